/*
 * The incident editor's attachments page. It lists the files stored for the incident together with
 * files added in the editor, and keeps additions and removals pending until the editor saves.
 * stored_ holds the rows read through IncidentFiles, added_ the prepared local files, and removed_
 * the stored files marked for removal. fill rebuilds the list from these three lists, and each row
 * records whether it is pending and its index into stored_ or added_. pendingChanges hands the
 * pending lists to whoever saves, and changesSaved clears them and rereads. Stored files are
 * copied into a temporary folder to be opened or previewed. With no files table, or read-only, the
 * changing controls are off and a notice says why.
 */
#include "uFilesPage.h"

#include "uConfirm.h"
#include "uDateTimeText.h"
#include "uIncidentFormat.h"
#include "uMessageBox.h"
#include "uMessagesManager.h"
#include "uNamed.h"
#include "uSlotGuard.h"
#include "udmData.h"

#include <QClipboard>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QMimeData>
#include <QMimeDatabase>
#include <QProgressDialog>
#include <QPushButton>
#include <QSaveFile>
#include <QShortcut>
#include <QStyle>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

// A replaceable static: openFile goes through it instead of calling QDesktopServices directly. The
// default passes on QDesktopServices' success flag.
std::function<bool(const QUrl&)> TFilesPage::openUrl = [](const QUrl& url) {
    return QDesktopServices::openUrl(url);
};

namespace {

enum FileColumn { fcName, fcSize, fcAddedBy, fcDate, FileColumnCount };
// Both roles sit on the name column. PendingRole is true for rows from added_, and IndexRole is
// the index into added_ or stored_, not the list row.
constexpr int PendingRole = Qt::UserRole;
constexpr int IndexRole = Qt::UserRole + 1;
constexpr int PreviewSide = 160;

} // namespace

TTransferProgress FilesTransferProgress(QWidget* parent, const QString& label) {
    // The bar counts in thousandths: 3 MB done of 12 MB sets it to 250.
    auto dialog =
        std::make_shared<QProgressDialog>(label, MessagesManager->Confirm.Cancel, 0, 1000, parent);
    dialog->setObjectName(QStringLiteral("TransferProgress"));
    dialog->setWindowModality(Qt::WindowModal);
    // The dialog appears only when a transfer lasts longer than half a second.
    dialog->setMinimumDuration(500);
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    // The dialog is shared with the returned callback and lives as long as the callback does. The
    // callback returns true to go on and false once Cancel has been pressed.
    return [dialog](qint64 done, qint64 total) {
        // An unknown or zero total keeps the bar at 0 instead of dividing by zero.
        dialog->setValue(total > 0 ? static_cast<int>(done * 1000 / total) : 0);
        return !dialog->wasCanceled();
    };
}

namespace {

// The icon falls back from the type's theme icon, to its generic theme icon, to the style's plain
// file icon; an unknown type gets the plain one directly.
QIcon iconFor(const QString& contentType, const QStyle* style) {
    const QMimeType type = QMimeDatabase().mimeTypeForName(contentType);
    const QIcon fallback = style->standardIcon(QStyle::SP_FileIcon);
    if (!type.isValid())
        return fallback;
    return QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName(), fallback));
}

// Only local file URLs are kept; other URLs in the same drop or paste are ignored.
QStringList localFiles(const QMimeData* data) {
    QStringList paths;
    if (data && data->hasUrls())
        for (const QUrl& url : data->urls())
            if (url.isLocalFile())
                paths << url.toLocalFile();
    return paths;
}

} // namespace

TFilesPage::TFilesPage(QWidget* parent) : QWidget(parent) {
    setAcceptDrops(true);
    ViewFiles = makeNamed<QTreeWidget>("ViewFiles", this);
    ViewFiles->setColumnCount(FileColumnCount);
    ViewFiles->setRootIsDecorated(false);
    ViewFiles->setItemsExpandable(false);
    ViewFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
    ViewFiles->setSelectionMode(QAbstractItemView::SingleSelection);
    ViewFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ViewFiles->setUniformRowHeights(true);
    // The name is what tells files apart: it takes the room the rest leaves.
    ViewFiles->header()->setStretchLastSection(false);
    // All the other columns size to their contents.
    ViewFiles->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    ViewFiles->header()->setSectionResizeMode(fcName, QHeaderView::Stretch);
    butAdd = makeNamed<QPushButton>("butAdd", this);
    butPaste = makeNamed<QPushButton>("butPaste", this);
    butOpen = makeNamed<QPushButton>("butOpen", this);
    butSaveAs = makeNamed<QPushButton>("butSaveAs", this);
    butDelete = makeNamed<QPushButton>("butDelete", this);
    lbNotice = makeNamed<QLabel>("lbFilesNotice", this);
    lbNotice->setWordWrap(true);
    lbNotice->hide();
    imgPreview = makeNamed<QLabel>("imgPreview", this);
    imgPreview->setAlignment(Qt::AlignCenter);
    imgPreview->setMinimumSize(PreviewSide, PreviewSide);
    imgPreview->setFrameShape(QFrame::StyledPanel);
    imgPreview->hide();

    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {butAdd, butPaste, butOpen, butSaveAs, butDelete})
        buttons->addWidget(button);
    buttons->addStretch(1);
    buttons->addWidget(imgPreview);
    auto* row = new QHBoxLayout;
    row->addWidget(ViewFiles, 1);
    row->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbNotice);
    layout->addLayout(row, 1);

    connect(butAdd, &QPushButton::clicked, this, guardedSlot(this, &TFilesPage::chooseFiles));
    connect(butPaste, &QPushButton::clicked, this,
            guardedSlot([this] { paste(QGuiApplication::clipboard()->mimeData()); }));
    connect(butOpen, &QPushButton::clicked, this, guardedSlot([this] { openFile(currentRow()); }));
    connect(butSaveAs, &QPushButton::clicked, this, guardedSlot(this, &TFilesPage::chooseSaveAs));
    connect(butDelete, &QPushButton::clicked, this, guardedSlot(this, &TFilesPage::deleteSelected));
    connect(ViewFiles, &QTreeWidget::itemActivated, this,
            guardedSlot([this] { openFile(currentRow()); }));
    connect(ViewFiles, &QTreeWidget::currentItemChanged, this, guardedSlot([this] {
                updateButtons();
                showPreview();
            }));
    // The paste shortcut works while focus is anywhere in the page. It checks canChange itself,
    // because a shortcut fires even when the Paste button is disabled.
    auto* pasteKey =
        new QShortcut(QKeySequence::Paste, this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(pasteKey, &QShortcut::activated, this, guardedSlot([this] {
                if (canChange())
                    paste(QGuiApplication::clipboard()->mimeData());
            }));
    // Delete acts only while the list itself has focus, so the key keeps its usual meaning in
    // other fields.
    auto* deleteKey =
        new QShortcut(QKeySequence::Delete, ViewFiles, nullptr, nullptr, Qt::WidgetShortcut);
    connect(deleteKey, &QShortcut::activated, this, guardedSlot([this] {
                if (canChange())
                    deleteSelected();
            }));
    LoadMessages();
    updateButtons();
}

TFilesPage::~TFilesPage() = default;

void TFilesPage::LoadMessages() {
    const auto& texts = MessagesManager->IncidentsDetails;
    ViewFiles->setAccessibleName(texts.FilesName);
    ViewFiles->setHeaderLabels({texts.FilesColumnName, texts.FilesColumnSize,
                                texts.FilesColumnAddedBy, texts.FilesColumnDate});
    butAdd->setText(texts.FilesAdd);
    butPaste->setText(texts.FilesPaste);
    butOpen->setText(texts.FilesOpen);
    butSaveAs->setText(texts.FilesSaveAs);
    butDelete->setText(texts.FilesDelete);
    imgPreview->setAccessibleName(texts.FilesPreview);
    // A missing table takes precedence over read-only in the notice text.
    if (!tableExists_)
        lbNotice->setText(texts.FilesNeedUpgrade);
    else if (readOnly_)
        lbNotice->setText(texts.FilesGuest);
}

void TFilesPage::load(int incidentId, bool readOnly) {
    incidentId_ = incidentId;
    readOnly_ = readOnly;
    // A load discards any unsaved additions and removals.
    added_.clear();
    removed_.clear();
    stored_.clear();
    tableExists_ = IncidentFiles::TableExists(*dmData);
    lbNotice->setVisible(!tableExists_ || readOnly_);
    LoadMessages();
    if (tableExists_) {
        // The size limit is read once per load and applies to every file prepared until the next
        // load.
        limitBytes_ = IncidentFiles::megabytesToBytes(IncidentFiles::LimitMegabytes(*dmData));
        // An id of -1 lists nothing: such an incident has no stored files to read.
        if (incidentId_ != -1)
            stored_ = IncidentFiles::List(*dmData, incidentId_);
    }
    fill();
}

void TFilesPage::reloadStored() {
    if (!tableExists_ || incidentId_ == -1)
        return;
    // Only the stored list is reread; pending additions stay as they are.
    stored_ = IncidentFiles::List(*dmData, incidentId_);
    // What another copy removed meanwhile is no longer to be removed.
    QList<TIncidentFile> stillThere;
    // If removed_ held ids 4 and 7 and the reread list has only 7, removed_ keeps 7.
    for (const TIncidentFile& gone : removed_)
        for (const TIncidentFile& file : stored_)
            if (file.Id == gone.Id)
                stillThere << gone;
    removed_ = stillThere;
    fill();
}

bool TFilesPage::hasPendingChanges() const {
    return !added_.isEmpty() || !removed_.isEmpty();
}

TFileChanges TFilesPage::pendingChanges() const {
    TFileChanges changes;
    changes.Added = added_;
    changes.Removed = removed_;
    return changes;
}

void TFilesPage::changesSaved(int incidentId) {
    // The id may differ from the one given to load, as when the first save gives a new incident
    // its id; later reads use it.
    incidentId_ = incidentId;
    added_.clear();
    removed_.clear();
    reloadStored();
}

bool TFilesPage::canChange() const {
    return tableExists_ && !readOnly_;
}

void TFilesPage::fill() {
    ViewFiles->clear();
    QList<QTreeWidgetItem*> items;
    // i indexes stored_, not the list, since rows marked removed are skipped and leave gaps.
    for (int i = 0; i < stored_.size(); ++i) {
        const TIncidentFile& file = stored_.at(i);
        bool removed = false;
        for (const TIncidentFile& gone : removed_)
            removed = removed || gone.Id == file.Id;
        if (removed)
            continue;
        auto* item = new QTreeWidgetItem(QStringList{file.Name, IncidentFiles::SizeText(file.Size),
                                                     UserNameById(file.AddedBy),
                                                     DateTimeText(file.DateAdded)});
        item->setIcon(fcName, iconFor(file.ContentType, style()));
        item->setData(fcName, PendingRole, false);
        item->setData(fcName, IndexRole, i);
        items << item;
    }
    for (int i = 0; i < added_.size(); ++i) {
        const TPendingFile& file = added_.at(i);
        auto* item = new QTreeWidgetItem(
            QStringList{file.Name, IncidentFiles::SizeText(file.Size), dmData->UserName,
                        MessagesManager->IncidentsDetails.FilesNotSaved});
        item->setIcon(fcName, iconFor(file.ContentType, style()));
        item->setData(fcName, PendingRole, true);
        item->setData(fcName, IndexRole, i);
        items << item;
    }
    // Stored rows come first and added rows after them; the first row becomes current.
    ViewFiles->addTopLevelItems(items);
    if (!items.isEmpty())
        ViewFiles->setCurrentItem(items.first());
    updateButtons();
    showPreview();
}

void TFilesPage::updateButtons() {
    const bool chosen = currentRow() >= 0;
    butAdd->setEnabled(canChange());
    butPaste->setEnabled(canChange());
    butDelete->setEnabled(canChange() && chosen);
    // Open and Save as need only the table, so read-only users can still read files.
    butOpen->setEnabled(tableExists_ && chosen);
    butSaveAs->setEnabled(tableExists_ && chosen);
    ViewFiles->setEnabled(tableExists_);
}

int TFilesPage::currentRow() const {
    QTreeWidgetItem* item = ViewFiles->currentItem();
    // The list is flat, so the top-level index is the row number that localCopy and saveFileAs
    // expect.
    return item ? ViewFiles->indexOfTopLevelItem(item) : -1;
}

void TFilesPage::addFiles(const QStringList& paths) {
    if (!canChange())
        return;
    bool any = false;
    for (const QString& path : paths) {
        try {
            // Each path is prepared on its own: a refused file is warned about, and the others are
            // still added.
            added_ << IncidentFiles::PrepareFile(path, limitBytes_);
            any = true;
        } catch (const QuilloryError& refused) {
            TMessageBox::warning(this, refused.message());
        }
    }
    if (!any)
        return;
    fill();
    // The last row is always the last added file, because added rows come after stored ones.
    ViewFiles->setCurrentItem(ViewFiles->topLevelItem(ViewFiles->topLevelItemCount() - 1));
}

QString TFilesPage::newImageFolder() {
    if (!folder_)
        folder_ = std::make_unique<QTemporaryDir>();
    // The counter gives each paste its own subfolder, so two pastes with the same name do not
    // overwrite each other.
    const QString path = folder_->filePath(QStringLiteral("pasted-%1").arg(++folders_));
    QDir().mkpath(path);
    return path;
}

void TFilesPage::paste(const QMimeData* copied) {
    if (!canChange() || !copied)
        return;
    // Copied local files take precedence over image data on the clipboard.
    const QStringList files = localFiles(copied);
    if (!files.isEmpty()) {
        addFiles(files);
        return;
    }
    if (!copied->hasImage())
        return;
    const QImage image = qvariant_cast<QImage>(copied->imageData());
    const QString name =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH.mm.ss")) +
        QStringLiteral(".png");
    const QString path = newImageFolder() + QLatin1Char('/') + name;
    // A null image or a failed save shows a warning and adds nothing.
    if (image.isNull() || !image.save(path, "PNG")) {
        TMessageBox::warning(this, MessagesManager->IncidentsDetails.FilesUnreadable.arg(
                                       name, QStringLiteral("PNG")));
        return;
    }
    addFiles({path});
}

void TFilesPage::dragEnterEvent(QDragEnterEvent* event) {
    // The drag is accepted only when the drop would be taken, so the cursor shows refusal
    // otherwise.
    if (canChange() && !localFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TFilesPage::dropEvent(QDropEvent* event) {
    const QStringList files = localFiles(event->mimeData());
    if (!canChange() || files.isEmpty())
        return;
    event->acceptProposedAction();
    runGuarded([&] { addFiles(files); });
}

void TFilesPage::chooseFiles() {
    const QStringList paths = QFileDialog::getOpenFileNames(
        this, MessagesManager->IncidentsDetails.FilesAddCaption, QDir::homePath());
    // A canceled dialog gives an empty list, which adds nothing.
    addFiles(paths);
}

QString TFilesPage::localCopy(int row) {
    const QTreeWidgetItem* item = ViewFiles->topLevelItem(row);
    if (!item)
        return QString();
    const int index = item->data(fcName, IndexRole).toInt();
    // A pending file is already on disk, so its source path is used without copying.
    if (item->data(fcName, PendingRole).toBool())
        return added_.value(index).SourcePath;
    const TIncidentFile file = stored_.value(index);
    // A stored file is copied only once per id, for as long as copies_ keeps it; later opens and
    // previews reuse the path.
    if (const auto found = copies_.constFind(file.Id); found != copies_.constEnd())
        return *found;
    if (!folder_)
        folder_ = std::make_unique<QTemporaryDir>();
    // Each file gets a folder named by its id, so two stored files with the same name do not clash
    // and each copy keeps its own name.
    const QString folder = folder_->filePath(QStringLiteral("file-%1").arg(file.Id));
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + file.Name;
    // saveFileAs has already reported any failure. An empty result makes the caller do nothing,
    // and no path is cached.
    if (!saveFileAs(row, path))
        return QString();
    copies_.insert(file.Id, path);
    return path;
}

void TFilesPage::openFile(int row) {
    const QString path = localCopy(row);
    if (path.isEmpty())
        return;
    // A false result from openUrl becomes a warning naming the file.
    if (!openUrl(QUrl::fromLocalFile(path)))
        TMessageBox::warning(this, MessagesManager->IncidentsDetails.FilesOpenFailed.arg(
                                       QFileInfo(path).fileName()));
}

bool TFilesPage::saveFileAs(int row, const QString& path) {
    const QTreeWidgetItem* item = ViewFiles->topLevelItem(row);
    if (!item || path.isEmpty())
        return false;
    const auto& texts = MessagesManager->IncidentsDetails;
    const int index = item->data(fcName, IndexRole).toInt();
    const QString name = item->text(fcName);
    try {
        // QSaveFile writes to a temporary file and replaces the target only on commit, so an error
        // thrown before commit leaves any existing file at path as it was.
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly))
            throw QuilloryError(texts.FilesWriteFailed.arg(out.errorString()));
        if (item->data(fcName, PendingRole).toBool()) {
            QFile source(added_.value(index).SourcePath);
            if (!source.open(QIODevice::ReadOnly))
                throw QuilloryError(texts.FilesUnreadable.arg(name, source.errorString()));
            // A pending file is copied in chunks of FbBlob::SegmentSize bytes; a short write
            // throws.
            QByteArray buffer(FbBlob::SegmentSize, Qt::Uninitialized);
            for (qint64 got; (got = source.read(buffer.data(), buffer.size())) > 0;)
                if (out.write(buffer.constData(), got) != got)
                    throw QuilloryError(texts.FilesWriteFailed.arg(out.errorString()));
        } else {
            // Stored content is read through IncidentFiles into out, with a progress dialog named
            // after the file.
            IncidentFiles::ReadContent(*dmData, stored_.value(index).Id, out,
                                       FilesTransferProgress(this, texts.FilesReading.arg(name)));
        }
        if (!out.commit())
            throw QuilloryError(texts.FilesWriteFailed.arg(out.errorString()));
    } catch (const std::exception& error) {
        TMessageBox::error(this, failureText(texts.FilesErrorReading.arg(name), error));
        return false;
    }
    return true;
}

void TFilesPage::chooseSaveAs() {
    const int row = currentRow();
    if (row < 0)
        return;
    const QString path = QFileDialog::getSaveFileName(
        this, MessagesManager->IncidentsDetails.FilesSaveAsCaption,
        QDir::home().filePath(ViewFiles->topLevelItem(row)->text(fcName)));
    if (!path.isEmpty())
        saveFileAs(row, path);
}

void TFilesPage::deleteSelected() {
    const int row = currentRow();
    if (!canChange() || row < 0)
        return;
    // The file asked about, whatever the list holds when it is answered.
    const QTreeWidgetItem* item = ViewFiles->topLevelItem(row);
    const bool pending = item->data(fcName, PendingRole).toBool();
    const int index = item->data(fcName, IndexRole).toInt();
    // Pending rows have no stored entry, so they carry a default TIncidentFile that is never used.
    const TIncidentFile file = pending ? TIncidentFile() : stored_.value(index);
    FConfirm->QuestionText =
        MessagesManager->IncidentsDetails.FilesConfirmDelete.arg(item->text(fcName));
    // No is the default, so pressing Enter in the dialog does not remove the file.
    FConfirm->DefaultAnswer = QStringLiteral("No");
    FConfirm->exec();
    if (FConfirm->Answer != QLatin1String("Yes"))
        return;
    // A pending file is dropped from added_ outright. A stored one is only marked in removed_ and
    // stays stored until the editor saves.
    if (pending)
        added_.removeAt(index);
    else
        removed_ << file;
    fill();
}

void TFilesPage::showPreview() {
    const QTreeWidgetItem* item = ViewFiles->currentItem();
    QString type;
    if (item) {
        const int index = item->data(fcName, IndexRole).toInt();
        type = item->data(fcName, PendingRole).toBool() ? added_.value(index).ContentType
                                                        : stored_.value(index).ContentType;
    }
    // Only image content types get a preview; anything else clears and hides it.
    if (!type.startsWith(QLatin1String("image/"))) {
        imgPreview->clear();
        imgPreview->hide();
        return;
    }
    // The preview reads from the local copy, so selecting a stored image for the first time copies
    // it, possibly with a progress dialog. If no copy is made, the read gives a null image and the
    // preview stays hidden.
    QImageReader reader(localCopy(currentRow()));
    const QSize size = reader.size();
    if (size.isValid())
        reader.setScaledSize(size.scaled(PreviewSide, PreviewSide, Qt::KeepAspectRatio));
    const QImage image = reader.read();
    imgPreview->setPixmap(QPixmap::fromImage(image));
    imgPreview->setVisible(!image.isNull());
}
