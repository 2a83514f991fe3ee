#include "uOptions.h"

#include "uErrors.h"
#include "uLimitedTextEdit.h"
#include "uMessageBox.h"
#include "uMessagesManager.h"
#include "uOptionsConnection.h"
#include "uOptionsGeneral.h"
#include "uOptionsProjects.h"
#include "uOptionsUsers.h"
#include "uSettingsStore.h"
#include "uTeamEvents.h"
#include "udmData.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

TFOptions* FOptions = nullptr;

namespace {
constexpr int pageCount = 4;

QString nodeText(int node) {
    const auto& texts = MessagesManager->Options;
    switch (node) {
    case 0:
        return texts.SQLServer;
    case 1:
        return texts.GeneralSettings;
    case 2:
        return texts.Projects;
    default:
        return texts.Users;
    }
}

QIcon nodeIcon(int node) {
    static const QStyle::StandardPixmap pictures[pageCount] = {
        QStyle::SP_DriveNetIcon, QStyle::SP_FileDialogDetailedView, QStyle::SP_DirIcon,
        QStyle::SP_FileDialogInfoView};
    return QApplication::style()->standardIcon(pictures[node]);
}
} // namespace

TFOptions::TFOptions(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FOptions"));
    setModal(true);

    TreeOptions = new QTreeWidget(this);
    TreeOptions->setObjectName(QStringLiteral("TreeOptions"));
    TreeOptions->setHeaderHidden(true);
    TreeOptions->setRootIsDecorated(false);
    TreeOptions->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeOptions->setSelectionMode(QAbstractItemView::SingleSelection);
    TreeOptions->setMouseTracking(true); // hot tracking
    TreeOptions->setMaximumWidth(200);

    lbPanelCaption = new QLabel(QStringLiteral("Varnetic Quillory"), this);
    lbPanelCaption->setObjectName(QStringLiteral("lbPanelCaption"));
    QFont bold = lbPanelCaption->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    lbPanelCaption->setFont(bold);

    pageControl = new QStackedWidget(this);
    pageControl->setObjectName(QStringLiteral("pageControl"));
    tabDataBase = new TConnectionPage(pageControl);
    tabSetariGenerale = new TGeneralPage(pageControl);
    tabProiecte = new TProjectsPage(pageControl);
    tabUtilizatori = new TUsersPage(pageControl);
    pageControl->addWidget(tabDataBase);
    pageControl->addWidget(tabSetariGenerale);
    pageControl->addWidget(tabProiecte);
    pageControl->addWidget(tabUtilizatori);

    butOK = new QPushButton(this);
    butOK->setObjectName(QStringLiteral("butOK"));
    butOK->setDefault(true);
    butCancel = new QPushButton(this);
    butCancel->setObjectName(QStringLiteral("butCancel"));
    butCancel->setAutoDefault(false);

    auto* right = new QVBoxLayout;
    right->addWidget(lbPanelCaption);
    right->addWidget(pageControl, 1);
    auto* body = new QHBoxLayout;
    body->addWidget(TreeOptions);
    body->addLayout(right, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(butOK);
    buttons->addWidget(butCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);
    resize(640, 480);

    // The multi-line description would take Enter as a new line; in this
    // dialog Enter always means OK.
    tabProiecte->editProjectDescription->installEventFilter(this);

    connect(butOK, &QPushButton::clicked, this, &TFOptions::SaveSetings);
    connect(butCancel, &QPushButton::clicked, this, &TFOptions::OnCancel);
    connect(TreeOptions, &QTreeWidget::itemSelectionChanged, this, &TFOptions::TreeOptionsClick);

    buildTree(1);
    pageControl->setCurrentIndex(0);

    const SettingsStore store(SettingsStore::OpenMode::NoCreate);
    tabDataBase->LoadSettings(store);
    tabSetariGenerale->LoadSettings(store);
    LoadMessages();
    listenToTeam();
}

QString TFOptions::ServerText() const {
    return tabDataBase->editServer->text();
}
QString TFOptions::DatabaseText() const {
    return tabDataBase->editDatabase->text();
}
QString TFOptions::AliasText() const {
    return tabDataBase->editAlias->text();
}
QString TFOptions::UserText() const {
    return tabDataBase->editUser->text();
}
QString TFOptions::PasswordText() const {
    return tabDataBase->editPassword->text();
}

void TFOptions::buildTree(int nodeCount) {
    const QSignalBlocker quiet(TreeOptions);
    TreeOptions->clear();
    for (int node = 0; node < nodeCount; ++node) {
        auto* item = new QTreeWidgetItem(TreeOptions, {nodeText(node)});
        item->setIcon(0, nodeIcon(node));
    }
}

void TFOptions::selectConnectionPage() {
    pageControl->setCurrentIndex(0);
    if (QTreeWidgetItem* first = TreeOptions->topLevelItem(0)) {
        const QSignalBlocker quiet(TreeOptions);
        TreeOptions->setCurrentItem(first);
    }
    chosenPage_ = 0;
    lbPanelCaption->setText(tabDataBase->windowTitle());
}

void TFOptions::SetConnectionOnlyMode() {
    buildTree(1);
    selectConnectionPage();
}

void TFOptions::SetPagesForLevel(int securityLevel) {
    buildTree(securityLevel == slAdministrator ? 4 : 2);
    selectConnectionPage();
}

bool TFOptions::IsConnectionOnlyMode() const {
    return TreeOptions->topLevelItemCount() == 1;
}

bool TFOptions::HasAdminPages() const {
    return TreeOptions->topLevelItemCount() == pageCount;
}

void TFOptions::ReloadAdminLists() {
    if (dmData)
        loaded_ = {dmData->UsersList, dmData->ProjectsList};
    else
        loaded_ = {};
    accountsStale_ = false;
    projectsStale_ = false;
    tabProiecte->ReloadList();
    tabUtilizatori->ReloadList();
    listenToTeam();
}

void TFOptions::ActivateDefaults() {
    tabSetariGenerale->ActivateDefaults();
}

bool TFOptions::isTrayIconChecked() const {
    return tabSetariGenerale->checkTrayIcon->isChecked();
}

void TFOptions::LoadMessages() {
    const auto& texts = MessagesManager->Options;
    setWindowTitle(texts.Caption);
    butOK->setText(texts.OK);
    butCancel->setText(texts.Cancel);
    for (int node = 0; node < TreeOptions->topLevelItemCount(); ++node)
        TreeOptions->topLevelItem(node)->setText(0, nodeText(node));
    tabDataBase->LoadMessages();
    tabSetariGenerale->LoadMessages();
    tabProiecte->LoadMessages();
    tabUtilizatori->LoadMessages();
    if (chosenPage_ >= 0)
        lbPanelCaption->setText(pageControl->widget(chosenPage_)->windowTitle());
}

void TFOptions::TreeOptionsClick() {
    const QList<QTreeWidgetItem*> selected = TreeOptions->selectedItems();
    if (selected.isEmpty())
        return;
    const int page = TreeOptions->indexOfTopLevelItem(selected.first());
    if (page < 0 || page >= pageControl->count())
        return;
    pageControl->setCurrentIndex(page);
    chosenPage_ = page;
    lbPanelCaption->setText(pageControl->widget(page)->windowTitle());
}

QList<SettingValue> TFOptions::CollectSettings() const {
    const SettingsStore store(SettingsStore::OpenMode::NoCreate);
    QList<SettingValue> values;
    tabDataBase->AppendSettings(values);
    tabSetariGenerale->AppendSettings(values, store);
    return values;
}

void TFOptions::SaveSetings() {
    const QList<SettingValue> values = CollectSettings();
    {
        SettingsStore store(SettingsStore::OpenMode::Create);
        WriteSettingValues(store, values);
        // The values still hold for this run, so the rest of OK goes on; the
        // user must know that they will be gone at the next start.
        if (store.WriteFailed())
            TMessageBox::error(this, MessagesManager->Options.ErrorSavingSettings +
                                         QStringLiteral("\n\n") + SettingsStore::fileName());
    }
    MessagesManager->LoadLanguage(
        languageFilePath(tabSetariGenerale->comboLanguages->currentText()));

    if (IsConnectionOnlyMode()) {
        QString reason;
        if (tabDataBase->TryConnect(&reason))
            accept();
        else
            TMessageBox::error(this, reason);
        return;
    }
    // Without the projects and users pages nothing of them can have been
    // edited, and nothing of them is written.
    if (!HasAdminPages() || sendLists())
        accept();
}

bool TFOptions::sendLists() {
    if (!dmData)
        return true;
    TAdminWriteResult result;
    try {
        result = SendChangedAccountsAndProjects(*dmData, loaded_);
    } catch (const std::exception& error) {
        // The catalogue text first, then the database's reason, so the user
        // can tell which value to correct; nothing was kept, and the edits
        // stay in the dialog for a corrected OK or a Cancel.
        TMessageBox::error(this, failureText(MessagesManager->Options.ErrorSavingSettings, error));
        return false;
    }
    if (!result.changedElsewhere.isEmpty()) {
        reportChangedElsewhere(result.changedElsewhere);
        return false;
    }
    // New records get their real ids, so that a second OK creates nothing.
    if (result.written)
        reloadAdminListsFromDatabase();
    return true;
}

void TFOptions::reloadAdminListsFromDatabase() {
    const int index = dmData->ProjectIndex;
    try {
        ReloadAccountsAndProjects(*dmData);
    } catch (const std::exception& error) {
        // A reading cut short leaves partial lists: the ones last loaded
        // stand in until the next showing reads them again.
        dmData->UsersList = loaded_.users;
        dmData->ProjectsList = loaded_.projects;
        dmData->ProjectIndex = index;
        tabProiecte->ReloadList();
        tabUtilizatori->ReloadList();
        accountsStale_ = projectsStale_ = true;
        TMessageBox::error(this, errorText(error));
        return;
    }
    ReloadAdminLists();
}

void TFOptions::reportChangedElsewhere(const QList<TChangedElsewhere>& records) {
    const auto& texts = MessagesManager->Options;
    QStringList lines;
    for (const TChangedElsewhere& record : records) {
        const bool account = record.kind == TChangedElsewhere::Kind::Account;
        const QString& line =
            account
                ? (record.deleted ? texts.AccountDeletedElsewhere : texts.AccountChangedElsewhere)
                : (record.deleted ? texts.ProjectDeletedElsewhere : texts.ProjectChangedElsewhere);
        lines << line.arg(record.name);
    }
    // The edits were made on values that no longer hold: the administrator
    // redoes them on what the database has now.
    reloadAdminListsFromDatabase();
    const QString paragraph = QStringLiteral("\n\n");
    TMessageBox::warning(this, texts.ErrorChangedElsewhere + paragraph +
                                   lines.join(QLatin1Char('\n')) + paragraph +
                                   texts.ChangedElsewhereRedo);
}

void TFOptions::OnCancel() {
    // What this showing changed in the lists is dropped with it, so that the
    // other windows never offer an account or project the database lacks.
    if (dmData && HasAdminPages() && (accountsHoldEdits() || projectsHoldEdits())) {
        dmData->UsersList = loaded_.users;
        dmData->ProjectsList = loaded_.projects;
        tabProiecte->ReloadList();
        tabUtilizatori->ReloadList();
    }
    QDialog::reject();
}

void TFOptions::reject() {
    OnCancel();
}

void TFOptions::showEvent(QShowEvent* event) {
    listenToTeam();
    // Edits are told apart from the lists as this showing finds them (a
    // window manager's re-show of the open dialog is no new showing).
    if (dmData && HasAdminPages() && !event->spontaneous()) {
        loaded_ = {dmData->UsersList, dmData->ProjectsList};
        if (accountsStale_ || projectsStale_)
            QTimer::singleShot(0, this, &TFOptions::refreshStaleLists);
    }
    LoadMessages();
    // Refilled once per showing rather than at every activation: a message
    // box closing over the dialog re-activates it and must not throw away
    // the defaults the user has just chosen.
    ActivateDefaults();
    QDialog::showEvent(event);
}

bool TFOptions::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            SaveSetings();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFOptions::listenToTeam() {
    if (!teamEvents || heard_ == teamEvents)
        return;
    if (heard_)
        disconnect(heard_, nullptr, this, nullptr);
    heard_ = teamEvents;
    connect(heard_, &TTeamEvents::accountsChanged, this, &TFOptions::accountsChanged);
    connect(heard_, &TTeamEvents::projectsChanged, this, &TFOptions::projectsChanged);
}

bool TFOptions::accountsHoldEdits() const {
    return dmData && (!ChangedUsers(loaded_.users, dmData->UsersList).isEmpty() ||
                      tabUtilizatori->PanelHoldsEdits());
}

bool TFOptions::projectsHoldEdits() const {
    return dmData && (!ChangedProjects(loaded_.projects, dmData->ProjectsList).isEmpty() ||
                      tabProiecte->PanelHoldsEdits());
}

// Pending edits are never thrown away by a refresh: the list stays as it is
// (the OK's comparison protects the edits) and is reloaded at a later showing.
void TFOptions::accountsChanged() {
    if (!dmData || !HasAdminPages())
        return;
    if (!isVisible() || accountsHoldEdits() || !refreshAccounts())
        accountsStale_ = true;
}

void TFOptions::projectsChanged() {
    if (!dmData || !HasAdminPages())
        return;
    if (!isVisible() || projectsHoldEdits() || !refreshProjects())
        projectsStale_ = true;
}

void TFOptions::refreshStaleLists() {
    if (!dmData || !isVisible() || !HasAdminPages())
        return;
    if (accountsStale_ && !accountsHoldEdits())
        accountsStale_ = !refreshAccounts();
    if (projectsStale_ && !projectsHoldEdits())
        projectsStale_ = !refreshProjects();
}

// A refresh that cannot read is not reported: it comes from an event, not
// from the user, and a lost connection must not raise a box per event. The
// list stays as loaded and stale, to be read again at the next event or
// showing; the OK reports what keeps it from writing.
bool TFOptions::refreshAccounts() {
    try {
        dmData->LoadUsers(dmData->CurrentProjectId());
    } catch (const std::exception&) {
        dmData->UsersList = loaded_.users; // a reading cut short leaves a partial list
        return false;
    }
    loaded_.users = dmData->UsersList;
    tabUtilizatori->ReloadList();
    return true;
}

bool TFOptions::refreshProjects() {
    const int index = dmData->ProjectIndex;
    try {
        dmData->LoadAllProjects(dmData->CurrentProjectId());
    } catch (const std::exception&) {
        dmData->ProjectsList = loaded_.projects;
        dmData->ProjectIndex = index;
        return false;
    }
    loaded_.projects = dmData->ProjectsList;
    tabProiecte->ReloadList();
    return true;
}
