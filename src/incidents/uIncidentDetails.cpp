/*
 * Implements the incident editor window: it builds its tabs, then on its first show loads the
 * lookup lists, the project's folders, and either a blank new incident or a stored one. base_
 * keeps the stored row the editor started from, and save hands it to SaveIncident, which reports a
 * deletion or a change made elsewhere; changes go through the collision dialog and a retry.
 * Between saves, team events or window activation compare the stored row with base_. The stored
 * row is taken silently when there are no field edits; otherwise the changed bar is shown. Free
 * functions open editors, jump to an incident and close editors with unsaved changes.
 */
#include "uIncidentDetails.h"

#include "uChangedBar.h"
#include "uCollisionDialog.h"
#include "uConfirm.h"
#include "uDateTimeText.h"
#include "uFilesPage.h"
#include "uFolderPathBox.h"
#include "uHistoryList.h"
#include "uIncidentGeneralPage.h"
#include "uIncidentMemo.h"
#include "uIncidentRecord.h"
#include "uMessageBox.h"
#include "uMessagesManager.h"
#include "uNotificationMail.h"
#include "uOptionsLogic.h"
#include "uSaveCollision.h"
#include "uSettingsStore.h"
#include "uSlotGuard.h"
#include "uTeamEvents.h"
#include "uWindowHooks.h"
#include "uWorkspace.h"
#include "udmData.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScopeGuard>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <limits>

namespace {

// Entries keep the list's order; selectLookupId and selectedLookupId read a position as the id
// minus one.
void fillLookupBox(QComboBox* box, const QList<TInfoCel>& list) {
    box->clear();
    for (const TInfoCel& entry : list)
        box->addItem(entry.Description);
}

void fillUserBox(QComboBox* box) {
    box->clear();
    for (const TUser& user : dmData->UsersList)
        box->addItem(user.Name);
}

// Lookup id k stands at position k - 1; an id without an entry selects nothing.
void selectLookupId(QComboBox* box, int id) {
    // Example: id 3 in a box of 5 entries selects position 2; id 0 or 6 selects nothing.
    box->setCurrentIndex(id >= 1 && id <= box->count() ? id - 1 : -1);
}

int selectedLookupId(const QComboBox* box) {
    // No selection (-1) gives 0, so an empty box saves id 0.
    return box->currentIndex() + 1;
}

// A stored default outside the list means none was chosen: the first entry.
void selectDefault(QComboBox* box, LookupKind kind, const SettingsStore& store) {
    const int position = StoredDefaultPosition(store, kind);
    box->setCurrentIndex(position >= 0 && position < box->count() ? position : 0);
}

// Date and time joined by a space, the text the created and modified labels show for a new
// incident.
QString nowText() {
    const QDateTime now = QDateTime::currentDateTime();
    return ShortDateText(now.date()) + QLatin1Char(' ') + LongTimeText(now.time());
}

} // namespace

// The edit signals wired below set IsModified on every change, including changes made while
// loading; showRecord and prepareNewIncident set it again at their end. Texts come from
// LoadMessages, called last, once every widget it labels exists.
TFIncidentDetails::TFIncidentDetails(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FIncidentDetails"));
    resize(640, 540);

    pageControl = new QTabWidget(this);
    pageControl->setObjectName(QStringLiteral("pageControl"));
    tabGeneral = new TIncidentGeneralPage(pageControl);
    tabGeneral->setObjectName(QStringLiteral("tabGeneral"));
    tabHistory = new QWidget(pageControl);
    tabHistory->setObjectName(QStringLiteral("tabHistory"));
    tabFiles = new TFilesPage(pageControl);
    tabFiles->setObjectName(QStringLiteral("tabFiles"));
    pageControl->addTab(tabGeneral, QString());
    pageControl->addTab(tabHistory, QString());
    pageControl->addTab(tabFiles, QString());

    ViewHistoryList = new QTreeWidget(tabHistory);
    ViewHistoryList->setObjectName(QStringLiteral("ViewHistoryList"));
    ViewHistoryList->setColumnCount(HistoryColumnCount);
    ViewHistoryList->setRootIsDecorated(false);
    ViewHistoryList->setItemsExpandable(false);
    ViewHistoryList->setSelectionBehavior(QAbstractItemView::SelectRows);
    ViewHistoryList->setSelectionMode(QAbstractItemView::SingleSelection);
    ViewHistoryList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ViewHistoryList->setUniformRowHeights(true);
    SetupHistoryList(ViewHistoryList);
    auto* historyLayout = new QVBoxLayout(tabHistory);
    historyLayout->setContentsMargins(0, 0, 0, 0);
    historyLayout->addWidget(ViewHistoryList);

    lbReadOnly = new QLabel(this);
    lbReadOnly->setObjectName(QStringLiteral("lbReadOnly"));
    lbReadOnly->setWordWrap(true);
    lbReadOnly->setFrameShape(QFrame::StyledPanel);
    lbReadOnly->setMargin(4);
    lbReadOnly->hide();
    barChanged = new TChangedBar(this);
    groupKeptText = new TKeptText(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(barChanged);
    layout->addWidget(lbReadOnly);
    layout->addWidget(pageControl, 1);
    layout->addWidget(groupKeptText);
    connect(barChanged, &TChangedBar::reloadRequested, this,
            guardedSlot(this, &TFIncidentDetails::ReloadTheirs));
    // Without teamEvents, only window activation (frameStateChanged) checks the stored row.
    if (teamEvents)
        connect(teamEvents, &TTeamEvents::incidentsChanged, this,
                guardedSlot(this, &TFIncidentDetails::CheckStoredIncident));

    const TIncidentGeneralPage* g = tabGeneral;
    // Every field edit marks the editor modified; the path box is not among them, and chosenFolder
    // covers folder moves.
    const auto changed = [this] { ChangeModifiedState(); };
    connect(g->editSubject, &QLineEdit::textChanged, this, changed);
    connect(g->editVersion, &QLineEdit::textChanged, this, changed);
    connect(g->Memo, &QPlainTextEdit::textChanged, this, changed);
    for (QComboBox* box : {g->comboState, g->comboPriority, g->comboSeverity, g->comboCategory,
                           g->comboTo, g->comboFrom})
        connect(box, &QComboBox::currentIndexChanged, this, changed);
    LoadMessages();
}

void TFIncidentDetails::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // shown_ makes ShowForm run only at the first show, so showing the window again later reloads
    // nothing.
    if (shown_)
        return;
    shown_ = true;
    ShowForm();
}

bool TFIncidentDetails::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::WindowActivate:
        // Only a top-level window gets this event for itself; inside an MDI frame, ParentChange
        // wires the frame's state changes instead.
        if (isWindow())
            frameStateChanged(Qt::WindowNoState, Qt::WindowActive);
        break;
    case QEvent::ParentChange:
        // Inside the main window the frame, not this widget, is what gets
        // activated.
        if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
            connect(frame, &QMdiSubWindow::windowStateChanged, this,
                    &TFIncidentDetails::frameStateChanged, Qt::UniqueConnection);
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

// Without events from the database a look at the stored row on activation
// (one point select) is what tells of another copy's change.
void TFIncidentDetails::frameStateChanged(Qt::WindowStates before, Qt::WindowStates now) {
    // Acts only on the step into the active state, and only when no event listener is running,
    // since a listening teamEvents already drives CheckStoredIncident.
    if (now.testFlag(Qt::WindowActive) && !before.testFlag(Qt::WindowActive) &&
        (!teamEvents || !teamEvents->listening()))
        runGuarded([this] { CheckStoredIncident(); });
}

void TFIncidentDetails::closeEvent(QCloseEvent* event) {
    // Ignoring the event keeps the window open, as when the user cancels or the save fails.
    if (FormClose())
        event->accept();
    else
        event->ignore();
}

void TFIncidentDetails::ChangeModifiedState() {
    IsModified = true;
}

void TFIncidentDetails::LoadMessages() {
    const auto& texts = MessagesManager->IncidentsDetails;
    setWindowTitle(texts.Caption);
    pageControl->setTabText(0, texts.tabGeneral);
    pageControl->setTabText(1, texts.tabHistory);
    pageControl->setTabText(2, texts.tabFiles);
    lbReadOnly->setText(texts.GuestAccount);
    barChanged->LoadMessages();
    groupKeptText->LoadMessages();
    tabFiles->LoadMessages();
    ViewHistoryList->setAccessibleName(texts.HistoryName);
    tabGeneral->LoadMessages();
    const auto& columns = MessagesManager->IncidentsList;
    ViewHistoryList->setHeaderLabels({columns.ColumnID, columns.ColumnSubject, columns.ColumnState,
                                      columns.ColumnPriority, columns.ColumnSeverity,
                                      columns.ColumnCategory, columns.ColumnFrom, columns.ColumnTo,
                                      columns.ColumnPath, columns.ColumnLastModify,
                                      columns.ColumnLastModifyDate, columns.ColumnProjectVersion});
}

// The user boxes follow UsersList order, so position i in them is UsersList.at(i);
// prepareNewIncident and showRecord rely on this.
void TFIncidentDetails::fillLists() {
    TIncidentGeneralPage* g = tabGeneral;
    fillLookupBox(g->comboState, dmData->StatusList);
    fillLookupBox(g->comboPriority, dmData->PriorityList);
    fillLookupBox(g->comboSeverity, dmData->SeverityList);
    fillLookupBox(g->comboCategory, dmData->CategoryList);
    fillUserBox(g->comboFrom);
    fillUserBox(g->comboTo);
    fillUserBox(g->comboLastModified);
}

void TFIncidentDetails::ShowForm() {
    try {
        pageControl->setCurrentIndex(0);
        // readOnly_ is set before anything fills the boxes, because prepareNewIncident and
        // showRecord read it to decide on the stamp and caret.
        readOnly_ = dmData->SecurityLevel == slGuest;
        if (readOnly_)
            showReadOnly();
        fillLists();
        // The folders must be loaded before prepareNewIncident or loadIncident calls SelectFolder
        // on the box.
        tabGeneral->comboPath->LoadCurrentProject();
        IncidentId = dmData->IncidentToOpen;
        LoadMessages();
        tabGeneral->editSubject->setFocus();
        // IncidentToOpen -1 means a new incident; any other value is read as a stored incident id.
        if (IncidentId == -1)
            prepareNewIncident();
        else
            loadIncident();
    } catch (const std::exception&) {
        // Filling the boxes fires their change events. After a failed read
        // they hold a part of the incident, or nothing: closing must not
        // offer to save that over the stored incident unless the user edits.
        IsModified = false;
        throw;
    }
}

// Guests may read incidents but not change them: nothing they could type
// would ever be saved, so nothing can be typed.
void TFIncidentDetails::showReadOnly() {
    // Every input is made read-only or disabled, and the guest label is shown above the tabs.
    TIncidentGeneralPage* g = tabGeneral;
    g->editVersion->setReadOnly(true);
    g->editSubject->setReadOnly(true);
    g->Memo->setReadOnly(true);
    // Still read from the keyboard alone, caret and all.
    g->Memo->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    for (QComboBox* box : {static_cast<QComboBox*>(g->comboPath), g->comboState, g->comboPriority,
                           g->comboSeverity, g->comboCategory, g->comboFrom, g->comboTo})
        box->setEnabled(false);
    lbReadOnly->show();
}

// The stamp goes under the text, and the caret waits on a line of its own
// below it, where the next note is written.
void TFIncidentDetails::placeCaretUnderStamp(const QString& text, const QString& stamp) {
    // Remembered so collectRecord can drop the empty line under the stamp when it reads the memo
    // back.
    stamp_ = stamp;
    TIncidentMemo* memo = tabGeneral->Memo;
    memo->setMemoText(MemoWithStamp(text, stamp) + QLatin1Char('\n'));
    memo->moveCursor(QTextCursor::End);
    memo->setFocus();
}

void TFIncidentDetails::prepareNewIncident() {
    TIncidentGeneralPage* g = tabGeneral;
    // The new incident goes to the folder the caller set in NewIncidentFolder.
    ParentFolderId = dmData->NewIncidentFolder;
    {
        const SettingsStore store;
        selectDefault(g->comboState, LookupKind::Status, store);
        selectDefault(g->comboPriority, LookupKind::Priority, store);
        selectDefault(g->comboSeverity, LookupKind::Severity, store);
        selectDefault(g->comboCategory, LookupKind::Category, store);
    }
    const TProject* project = dmData->CurrentProject();
    g->editVersion->setText(project ? project->Version : QString());
    if (!readOnly_)
        placeCaretUnderStamp(QString(), EditStamp(dmData->UserName, QDateTime::currentDateTime()));
    // The first user whose name equals the login name; if none matches, user stays -1 and both
    // boxes show nothing.
    int user = -1;
    for (int i = 0; i < dmData->UsersList.size() && user < 0; ++i)
        if (dmData->UsersList.at(i).Name == dmData->UserName)
            user = i;
    g->comboFrom->setCurrentIndex(user);
    g->comboTo->setCurrentIndex(user);
    g->comboLastModified->setEditText(dmData->UserName);
    g->lbCreatedDate->setText(nowText());
    g->lbModifiedDate->setText(nowText());
    g->comboPath->SelectFolder(ParentFolderId);
    tabFiles->load(-1, readOnly_);
    IsModified = true; // a new incident is always offered for saving
}

void TFIncidentDetails::loadIncident() {
    // A missing row still shows, with only its id filled in; baseFound_ then stays false, so a
    // later check does not report it as deleted elsewhere.
    const std::optional<TIncidentRecord> found = FindIncident(*dmData, IncidentId);
    TIncidentRecord record;
    record.Id = IncidentId;
    if (found)
        record = *found;
    showRecord(record, true);
    base_ = record;
    baseFound_ = found.has_value();
    tabFiles->load(IncidentId, readOnly_);
}

// The incident's fields, history and folder as stored, the stamp under the
// text; no edits afterwards.
void TFIncidentDetails::showRecord(const TIncidentRecord& record, bool takeFocus) {
    TIncidentGeneralPage* g = tabGeneral;
    // Set before the boxes change, so chosenFolder matches it once SelectFolder has run and
    // loading counts as no folder edit.
    ParentFolderId = record.ParentId;
    g->editID->setText(QString::number(IncidentId));
    g->editSubject->setText(record.Description);
    selectLookupId(g->comboState, record.IdStatus);
    selectLookupId(g->comboPriority, record.IdPriority);
    selectLookupId(g->comboSeverity, record.IdSeverity);
    selectLookupId(g->comboCategory, record.IdCategory);
    g->Memo->setMemoText(StoredTextToMemo(record.Text));
    // Cleared first so a user who is no longer in UsersList leaves the box empty instead of the
    // previous incident's value.
    g->comboFrom->setCurrentIndex(-1);
    g->comboTo->setCurrentIndex(-1);
    g->comboLastModified->setEditText(QString());
    for (int i = 0; i < dmData->UsersList.size(); ++i) {
        const TUser& user = dmData->UsersList.at(i);
        if (user.Id == record.FromUser)
            g->comboFrom->setCurrentIndex(i);
        if (user.Id == record.ToUser)
            g->comboTo->setCurrentIndex(i);
        if (user.Id == record.LastModifiedBy)
            g->comboLastModified->setEditText(user.Name);
    }
    g->lbCreatedDate->setText(DateTimeText(record.DateStart));
    g->lbModifiedDate->setText(DateTimeText(record.DateLastModified));
    g->editVersion->setText(record.ProjectVersion);
    fillHistory();
    g->comboPath->SelectFolder(ParentFolderId);
    if (!readOnly_) {
        const QString stamp = EditStamp(dmData->UserName, QDateTime::currentDateTime());
        if (takeFocus) {
            placeCaretUnderStamp(g->Memo->toPlainText(), stamp);
        } else {
            // Shown again by itself: where the user works stays as it is.
            stamp_ = stamp;
            g->Memo->setMemoText(MemoWithStamp(g->Memo->toPlainText(), stamp) + QLatin1Char('\n'));
            g->Memo->moveCursor(QTextCursor::End);
        }
    }
    if (takeFocus) {
        pageControl->setCurrentIndex(0);
        g->Memo->setFocus();
    }
    IsModified = false; // loading and the stamp are no changes of their own
}

// The stored row becomes what the editor shows and what its save writes over.
void TFIncidentDetails::takeStored(const TIncidentRecord& stored) {
    // takeFocus false: the stored values are shown without moving the tab or the focus.
    showRecord(stored, false);
    base_ = stored;
    baseFound_ = true;
    barChanged->hide();
    tabFiles->reloadStored();
}

void TFIncidentDetails::CheckStoredIncident() {
    // Skipped before the first show, during a save (whose own writes could look like a change
    // elsewhere), and for an incident not yet saved.
    if (!shown_ || saving_ || IncidentId == -1)
        return;
    std::optional<TIncidentRecord> stored;
    try {
        stored = FindIncident(*dmData, IncidentId);
    } catch (const EFbError&) {
        // Deliberately quiet: this look is a courtesy, made on every event
        // and activation, and a lost connection must not answer each one
        // with a message. The save reads the row again and reports.
        return;
    }
    if (!stored) {
        // A row that was there when the editor loaded and is now gone was deleted elsewhere; a row
        // never found is not reported.
        if (baseFound_)
            barChanged->showDeleted(MessagesManager->IncidentsDetails.DeletedElsewhere);
        return;
    }
    // The stored row still equals what the editor started from: nothing changed elsewhere.
    if (baseFound_ && SameStoredIncident(*stored, base_))
        return;
    // Added and removed files stay whatever is taken: they are no reason
    // to keep the stored fields off the screen.
    if (!hasFieldEdits()) {
        takeStored(*stored);
        return;
    }
    barChanged->showChanged(ChangedElsewhereText(*dmData, *stored, QDateTime::currentDateTime()));
    // Files are no edits that a reload could lose: the list shows the
    // stored ones at once, with this editor's additions and removals.
    tabFiles->reloadStored();
}

// Taken on the changed bar's request. Unsaved subject and memo go to groupKeptText before
// takeStored overwrites them; read errors are not caught here.
void TFIncidentDetails::ReloadTheirs() {
    if (IncidentId == -1)
        return;
    const std::optional<TIncidentRecord> stored = FindIncident(*dmData, IncidentId);
    if (!stored) {
        barChanged->showDeleted(MessagesManager->IncidentsDetails.DeletedElsewhere);
        return;
    }
    if (hasFieldEdits())
        groupKeptText->keep(tabGeneral->editSubject->text(), tabGeneral->Memo->toPlainText());
    takeStored(*stored);
}

// Rows read before a failure are still shown, then the error goes on to the caller.
void TFIncidentDetails::fillHistory() {
    QList<THistoryRow> rows;
    try {
        LoadHistoryRows(*dmData, IncidentId, rows);
    } catch (const std::exception&) {
        addHistoryItems(rows); // what was read stays on show
        throw;
    }
    addHistoryItems(rows);
}

void TFIncidentDetails::addHistoryItems(const QList<THistoryRow>& rows) {
    ShowHistoryRows(ViewHistoryList, rows, style()->standardIcon(QStyle::SP_FileIcon));
}

int TFIncidentDetails::chosenFolder() const {
    const TFolderPathBox* path = tabGeneral->comboPath;
    // With nothing selected the folder counts as unchanged: ParentFolderId is returned.
    return path->HasSelection() ? path->SelectedFolderId() : ParentFolderId;
}

bool TFIncidentDetails::hasFieldEdits() const {
    // Guests never have edits. A folder picked in the path box counts as an edit even though the
    // box fires no ChangeModifiedState.
    return !readOnly_ && (IsModified || chosenFolder() != ParentFolderId);
}

bool TFIncidentDetails::HasUnsavedChanges() const {
    return hasFieldEdits() || (!readOnly_ && tabFiles->hasPendingChanges());
}

bool TFIncidentDetails::FormClose() {
    // Guests close without a question, since nothing of theirs can be saved.
    if (readOnly_)
        return true;
    const int folder = chosenFolder();
    // A new folder and pending file changes both turn into IsModified, and ParentFolderId takes
    // the new folder so collectRecord writes it.
    if (folder != ParentFolderId) {
        IsModified = true;
        ParentFolderId = folder;
    }
    if (tabFiles->hasPendingChanges())
        IsModified = true;
    if (!IsModified)
        return true;
    FConfirm->QuestionText = MessagesManager->IncidentsDetails.SaveChanges;
    FConfirm->exec();
    // Cancel keeps the window open and No closes without saving; any other answer saves, and a
    // failed save keeps the window open.
    if (FConfirm->Answer == QLatin1String("Cancel"))
        return false;
    if (FConfirm->Answer == QLatin1String("No"))
        return true;
    return save();
}

TIncidentRecord TFIncidentDetails::collectRecord() const {
    const TIncidentGeneralPage* g = tabGeneral;
    TIncidentRecord record;
    record.Id = IncidentId;
    record.ParentId = ParentFolderId;
    record.Description = g->editSubject->text();
    QString memo = g->Memo->toPlainText();
    // The empty line the caret waited on under the stamp is no text of its own.
    if (!stamp_.isEmpty() && memo.endsWith(stamp_ + QLatin1Char('\n')))
        memo.chop(1);
    record.Text = MemoTextToStored(memo);
    record.ProjectVersion = g->editVersion->text();
    record.FromUser = UserIdByName(dmData->UsersList, g->comboFrom->currentText());
    record.ToUser = UserIdByName(dmData->UsersList, g->comboTo->currentText());
    // The one who saves is the last modifier: that is what other copies are
    // told when this save meets their edits.
    const TUser* me = dmData->CurrentUser();
    // The box text is used only when no current user is found.
    record.LastModifiedBy =
        me ? me->Id : UserIdByName(dmData->UsersList, g->comboLastModified->currentText());
    record.IdStatus = selectedLookupId(g->comboState);
    record.IdPriority = selectedLookupId(g->comboPriority);
    record.IdSeverity = selectedLookupId(g->comboSeverity);
    record.IdCategory = selectedLookupId(g->comboCategory);
    return record;
}

bool TFIncidentDetails::save() {
    // saving_ stops CheckStoredIncident for the whole save; the scope guard clears it on every
    // return and on a throw.
    saving_ = true;
    const auto done = qScopeGuard([this] { saving_ = false; });
    // A local copy, so a retry can move the base forward while base_ changes only after a
    // successful save.
    TIncidentRecord base = base_;
    try {
        const TFileChanges files = tabFiles->pendingChanges();
        TIncidentRecord mine = collectRecord();
        const QStringList lines = IncidentFiles::HistoryLines(files);
        if (!lines.isEmpty())
            mine.Text += QStringLiteral("\r\n") + lines.join(QStringLiteral("\r\n"));
        std::function<void(int)> writeFiles;
        // With no file changes writeFiles stays empty; otherwise it writes them under the id
        // SaveIncident passes, capped by the configured megabyte limit.
        if (!files.isEmpty()) {
            const TUser* me = dmData->CurrentUser();
            const qint64 limit =
                IncidentFiles::megabytesToBytes(IncidentFiles::LimitMegabytes(*dmData));
            writeFiles = [this, files, me, limit](int id) {
                IncidentFiles::WriteChanges(
                    *dmData, id, files, me ? me->Id : 0, limit,
                    FilesTransferProgress(this, MessagesManager->IncidentsDetails.FilesWriting));
            };
        }
        // Repeats until the save succeeds or stops: a deletion stops it, and a change elsewhere
        // asks the user, retrying only on SaveMineAnyway.
        for (;;) {
            const TIncidentSaveResult result =
                SaveIncident(*dmData, mine, base, dmData->CurrentProjectId(), writeFiles);
            if (result.outcome == TIncidentSaveResult::Outcome::Deleted) {
                // The edits stay in the window, to be copied before it closes.
                barChanged->showDeleted(MessagesManager->IncidentsDetails.DeletedElsewhere);
                TMessageBox::warning(this, MessagesManager->IncidentsDetails.DeletedNotSaved);
                return false;
            }
            if (result.outcome == TIncidentSaveResult::Outcome::Changed) {
                if (!resolveCollision(result.stored, mine))
                    return false;
                base = result.stored; // saving mine over theirs, as seen now
                continue;
            }
            // A new incident takes the id the save assigned, so later saves and the status line
            // use it.
            if (IncidentId == -1) {
                IncidentId = result.id;
                tabGeneral->editID->setText(QString::number(result.id));
            }
            // The stored row after the save becomes the base the next check or save compares
            // against.
            base_ = result.stored;
            baseFound_ = true;
            tabFiles->changesSaved(IncidentId);
            break;
        }
    } catch (const std::exception& error) {
        // The edits stay in the window, so the user can correct them and close again.
        TMessageBox::error(this, MessagesManager->IncidentsDetails.ErrorSavingData +
                                     QStringLiteral("\n\n") + errorText(error));
        return false;
    }
    // Reached only after a successful save; the notification mail follows the status line.
    IsModified = false;
    barChanged->hide();
    showStatus(MessagesManager->IncidentsDetails.StatusSaved.arg(IncidentId));
    SendNotificationMail();
    return true;
}

bool TFIncidentDetails::resolveCollision(const TIncidentRecord& stored,
                                         const TIncidentRecord& mine) {
    const int project = dmData->CurrentProjectId();
    // Turns folder ids into path texts for the dialog's list of changed fields.
    const auto path = [project](int folder) { return FolderPathText(*dmData, folder, project); };
    TFCollision dialog(SavedByName(*dmData, stored),
                       SavedAtText(stored.DateLastModified, QDateTime::currentDateTime()),
                       ChangedFields(*dmData, base_, stored, mine, path), this);
    dialog.exec();
    // Only SaveMineAnyway returns true, which makes save retry; the other choices end the save
    // with the edits either kept aside or left in place.
    switch (dialog.choice()) {
    case TFCollision::Choice::SaveMineAnyway:
        return true;
    case TFCollision::Choice::ReloadTheirs:
        groupKeptText->keep(tabGeneral->editSubject->text(), tabGeneral->Memo->toPlainText());
        takeStored(stored);
        return false;
    case TFCollision::Choice::KeepEditing:
        barChanged->showChanged(
            ChangedElsewhereText(*dmData, stored, QDateTime::currentDateTime()));
        return false;
    }
    return false;
}

void TFIncidentDetails::SendNotificationMail() {
    const TIncidentGeneralPage* g = tabGeneral;
    const TMailSettings settings = ReadMailSettings();
    // Nothing is sent, and no message shown, when notification is off in the mail settings.
    if (!settings.notify)
        return;
    const TProject* project = dmData->CurrentProject();
    TMailNotice notice;
    notice.moment = QDateTime::currentDateTime();
    notice.fromName = g->comboFrom->currentText();
    notice.projectName = project ? project->Name : QString();
    notice.incidentId = IncidentId;
    notice.subject = g->editSubject->text();
    notice.path = g->comboPath->PathText();
    notice.state = g->comboState->currentText();
    notice.priority = g->comboPriority->currentText();

    // The wait cursor covers only the send; the outcome is reported after the cursor is restored.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const TMailResult result =
        SendNotice(settings, dmData->UsersList, g->comboTo->currentText(), notice);
    QApplication::restoreOverrideCursor();

    const auto& texts = MessagesManager->IncidentsDetails;
    // Missing addresses and a failed send each show a warning; Off and Sent show nothing.
    switch (result.outcome) {
    case MailOutcome::NoSenderAddress:
        TMessageBox::warning(this, texts.NoMailAdress);
        break;
    case MailOutcome::NoRecipientAddress:
        TMessageBox::warning(this, texts.NoSendToMailAdress);
        break;
    case MailOutcome::SendFailed:
        TMessageBox::warning(this, texts.ErrorSendingMail + QLatin1Char(' ') + result.recipient);
        break;
    case MailOutcome::Off:
    case MailOutcome::Sent:
        break;
    }
}

void OpenIncidentEditorWindow() {
    // The new editor reads dmData->IncidentToOpen only at its first show, so callers set it first.
    Workspace::AddChildWindow(new TFIncidentDetails);
}

void GoToIncident(QWidget* parent) {
    const auto& texts = MessagesManager->IncidentsDetails;
    QInputDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("GoToIncidentDialog"));
    dialog.setWindowTitle(texts.GoToCaption);
    dialog.setLabelText(texts.GoToNumber);
    dialog.setInputMode(QInputDialog::IntInput);
    // Only positive numbers can be entered; 0 and negatives are not offered.
    dialog.setIntRange(1, std::numeric_limits<int>::max());
    if (dialog.exec() != QDialog::Accepted)
        return;
    const int id = dialog.intValue();
    // An id outside the current project, or not stored at all, opens nothing and gets a warning.
    if (!IncidentInProject(*dmData, id, dmData->CurrentProjectId())) {
        TMessageBox::warning(parent, texts.NoSuchIncident.arg(id));
        return;
    }
    dmData->IncidentToOpen = id;
    OpenIncidentEditorWindow();
}

bool CloseModifiedIncidentEditors() {
    QMdiArea* area = WindowHooks.childArea;
    // Without an MDI area there are no editors, so nothing stops the close.
    if (!area)
        return true;
    for (QMdiSubWindow* frame : area->subWindowList()) {
        const auto* editor = qobject_cast<TFIncidentDetails*>(frame->widget());
        // Editors without unsaved changes are skipped and left open.
        if (!editor || !editor->HasUnsavedChanges())
            continue;
        // The question is about the editor in front of the user, also when
        // the program was minimised or in the tray.
        QWidget* frameWindow = area->window();
        if (frameWindow->isMinimized())
            frameWindow->setWindowState(frameWindow->windowState() & ~Qt::WindowMinimized);
        frameWindow->show();
        frameWindow->raise();
        frameWindow->activateWindow();
        if (frame->isMinimized())
            frame->showNormal();
        area->setActiveSubWindow(frame);
        // close runs the editor's closeEvent and FormClose; the first editor that stays open stops
        // the loop and returns false.
        if (!frame->close())
            return false;
    }
    return true;
}
