#include "uLogin.h"

#include "uErrors.h"
#include "uFbReasons.h"
#include "uLoginSession.h"
#include "uMessageBox.h"
#include "uMessagesManager.h"
#include "uNamed.h"
#include "uResources.h"
#include "uSettingsStore.h"
#include "uSlotGuard.h"
#include "uTeamEvents.h"
#include "uWindowHooks.h"
#include "udmData.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

TFLogin* FLogin = nullptr;

namespace {
// The connection settings, shown modally: false when the user cancels them
// or nothing is wired to show them.
bool askConnectionSettings() {
    const auto& show = WindowHooks.showConnectionSettings;
    return show && show();
}
} // namespace

TFLogin::TFLogin(QWidget* parent) : QDialog(parent) {
    initQuilloryResources();
    setObjectName(QStringLiteral("FLogin"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // The box that has the focus stands out in light yellow.
    setStyleSheet(QStringLiteral("QComboBox:focus, QLineEdit:focus { background: rgb(255, 255, "
                                 "225); } QComboBox, QLineEdit { background: white; }"));

    auto* banner = makeNamed<QLabel>("imgBanner", this);
    banner->setPixmap(QPixmap(QStringLiteral(":/banner.png")));

    lbDataBase = makeNamed<QLabel>("lbDataBase", this);
    lbDatabaseAlias = makeNamed<QLabel>("lbDatabaseAlias", this);
    QFont bold = lbDatabaseAlias->font();
    bold.setBold(true);
    lbDatabaseAlias->setFont(bold);
    lbProject = makeNamed<QLabel>("lbProject", this);
    comboProjects = makeNamed<QComboBox>("comboProjects", this);
    lbName = makeNamed<QLabel>("lbName", this);
    editName = makeNamed<QLineEdit>("editName", this);
    editName->setMaxLength(50);
    lbPassword = makeNamed<QLabel>("lbPassword", this);
    editRassword = makeNamed<QLineEdit>("editRassword", this);
    editRassword->setEchoMode(QLineEdit::Password);
    editRassword->setMaxLength(50);
    lbChangeDatabase = makeNamed<QLabel>("lbChangeDatabase", this);
    lbChangeDatabase->setCursor(Qt::PointingHandCursor);
    lbChangeDatabase->setTextFormat(Qt::RichText);
    // The link is reached with Tab and followed with Enter, like a button.
    lbChangeDatabase->setTextInteractionFlags(Qt::LinksAccessibleByMouse |
                                              Qt::LinksAccessibleByKeyboard);
    lbChangeDatabase->setFocusPolicy(Qt::StrongFocus);
    connect(lbChangeDatabase, &QLabel::linkActivated, this, [this] { ChangeDataBase(); });
    BtnOK = makeNamed<QPushButton>("BtnOK", this);
    BtnOK->setDefault(true);
    BtnOK->setAutoDefault(true);
    BtnCancel = makeNamed<QPushButton>("BtnCancel", this);
    BtnCancel->setAutoDefault(false);

    // Each label names its box (for screen readers, and Alt with the
    // label's marked letter).
    lbProject->setBuddy(comboProjects);
    lbName->setBuddy(editName);
    lbPassword->setBuddy(editRassword);

    auto* form = new QFormLayout;
    form->addRow(lbDataBase, lbDatabaseAlias);
    form->addRow(lbProject, comboProjects);
    form->addRow(lbName, editName);
    form->addRow(lbPassword, editRassword);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lbChangeDatabase);
    buttons->addStretch();
    buttons->addWidget(BtnOK);
    buttons->addWidget(BtnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(banner);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(comboProjects, &QComboBox::currentIndexChanged, this, [this] { ChangeProject(); });
    // OK reads the account and the login state.
    connect(BtnOK, &QPushButton::clicked, this, guardedSlot(this, &TFLogin::OnOK));
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);

    FormCreate();
}

void TFLogin::LoadMessages() {
    const auto& m = MessagesManager->Login;
    setWindowTitle(m.Caption);
    lbDataBase->setText(m.Database);
    lbProject->setText(m.Project);
    lbName->setText(m.Name);
    lbPassword->setText(m.Password);
    lbChangeDatabase->setText(
        QStringLiteral("<a href=\"#\">%1</a>").arg(m.ChangeDatabase.toHtmlEscaped()));
    lbChangeDatabase->setToolTip(m.ChangeDatabaseHint);
    lbChangeDatabase->setAccessibleName(m.ChangeDatabase);
    lbChangeDatabase->setAccessibleDescription(m.ChangeDatabaseHint);
    BtnOK->setText(m.OK);
    BtnOK->setToolTip(m.OKHint);
    BtnCancel->setText(m.Cancel);
    BtnCancel->setToolTip(m.CancelHint);
}

bool TFLogin::connectLoop() {
    for (;;) {
        const auto& hook = WindowHooks.connectionFields;
        const TConnectionFields fields = hook ? hook() : TConnectionFields{};
        try {
            dmData->OpenConnection(fields.server, fields.database, fields.user, fields.password);
            return true;
        } catch (const std::exception& error) {
            // Which of the settings to correct, before they open; a program
            // that names no database yet simply opens them.
            if (!fields.database.trimmed().isEmpty())
                TMessageBox::error(this,
                                   connectionFailureText(error, fields.server, fields.database));
        }
        if (!askConnectionSettings())
            return false;
    }
}

QString TFLogin::prepareDatabase() {
    const auto& m = MessagesManager->Login;
    try {
        const TDatabaseCheck check = dmData->CheckDatabase();
        switch (check.verdict) {
        case TDatabaseCheck::Verdict::Usable:
            break;
        case TDatabaseCheck::Verdict::NoQuilloryTables:
            return m.NoQuilloryTables;
        case TDatabaseCheck::Verdict::MissingTables:
            return m.MissingTables.arg(check.missingTables.join(QStringLiteral(", ")));
        case TDatabaseCheck::Verdict::OtherVersion:
            return m.OtherVersion.arg(check.version, QLatin1String(TdmData::SchemaVersion));
        }
        dmData->LoadActiveProjects();
    } catch (const std::exception& error) {
        // An account without read rights, a damaged database: the
        // database's own words say what to correct.
        return m.DatabaseUnreadable + QStringLiteral("\n\n") + errorText(error);
    }
    return QString();
}

void TFLogin::leaveDatabase() {
    if (teamEvents)
        teamEvents->stopListening();
    try {
        dmData->CloseConnection();
    } catch (const EFbError& error) {
        // The connection is gone whatever its last commit said; this
        // database is being left because of what the user is told next.
        qWarning("Closing the database connection failed: %s", qPrintable(error.message()));
    }
}

void TFLogin::FormCreate() {
    LoadMessages();
    {
        const QSignalBlocker block(comboProjects);
        comboProjects->clear();
        boxProjects_.clear();
    }
    for (;;) {
        if (!connectLoop())
            return;
        const QString problem = prepareDatabase();
        if (problem.isEmpty())
            break;
        // A database that answers but cannot be logged into is left, so that
        // cancelling the connection settings ends the program just as with
        // an unreachable one; confirming them tries the new values.
        leaveDatabase();
        TMessageBox::error(this, problem);
        if (!askConnectionSettings())
            return;
    }

    const auto& fields = WindowHooks.connectionFields;
    const QString alias = fields ? fields().alias : QString();
    lbDatabaseAlias->setText(alias.isEmpty() ? QStringLiteral("Alias") : alias);

    {
        const QSignalBlocker block(comboProjects);
        boxProjects_ = dmData->ProjectsList;
        for (const TProject& project : std::as_const(boxProjects_))
            comboProjects->addItem(project.Name);
    }
    const int savedProject =
        SettingsStore().ReadInteger(QStringLiteral("Project")).value_or(SettingsDefaults::Project);
    if (comboProjects->count() == 0) {
        TMessageBox::error(this, MessagesManager->Login.NoProject);
        return;
    }
    int selected = 0;
    for (int i = 0; i < boxProjects_.size(); ++i)
        if (boxProjects_[i].Id == savedProject) {
            selected = i;
            break;
        }
    {
        const QSignalBlocker block(comboProjects);
        comboProjects->setCurrentIndex(selected);
    }
    ChangeProject();
    restoreMainWindowGeometry();
}

void TFLogin::ChangeProject() {
    const int index = comboProjects->currentIndex();
    if (index < 0 || index >= boxProjects_.size())
        return;
    const TProject& project = boxProjects_[index];
    comboProjects->setToolTip(project.Description);
    SelectedProjectId = project.Id;
}

void TFLogin::restoreMainWindowGeometry() {
    QWidget* window = WindowHooks.mainWindow;
    if (!window)
        return;
    const SettingsStore store;
    // Each value is applied as soon as it is read; the first one missing
    // ends the sequence and the rest keep the window's own values.
    const auto top = store.ReadInteger(QStringLiteral("WindowsTop"));
    if (!top)
        return;
    window->move(window->x(), *top);
    const auto left = store.ReadInteger(QStringLiteral("WindowLeft"));
    if (!left)
        return;
    window->move(*left, window->y());
    const auto width = store.ReadInteger(QStringLiteral("WindowWidth"));
    if (!width)
        return;
    window->resize(*width, window->height());
    const auto height = store.ReadInteger(QStringLiteral("WindowHeight"));
    if (!height)
        return;
    window->resize(window->width(), *height);
    const auto maximized = store.ReadBool(QStringLiteral("WindowMaximized"));
    if (!maximized)
        return;
    window->setWindowState(*maximized ? (window->windowState() | Qt::WindowMaximized)
                                      : (window->windowState() & ~Qt::WindowMaximized));
}

void TFLogin::markFailedAttempt() {
    editName->clear();
    editRassword->clear();
    for (QLabel* label : {lbName, lbPassword}) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, Qt::red);
        label->setPalette(palette);
    }
    editName->setFocus();
}

void TFLogin::OnOK() {
    const int index = comboProjects->currentIndex();
    if (index < 0 || index >= boxProjects_.size()) {
        TMessageBox::error(this, MessagesManager->Login.SelectProject);
        return;
    }
    const TProject project = boxProjects_[index];
    const auto account =
        LoginSession::Open(*dmData, project.Id, editName->text(), editRassword->text());
    if (!account) {
        markFailedAttempt();
        return;
    }

    const TWindowHooks& hooks = WindowHooks;
    if (hooks.mainWindow)
        hooks.mainWindow->setWindowTitle(QStringLiteral("Varnetic Quillory - ") + project.Name);
    if (hooks.preparePagesForLevel)
        hooks.preparePagesForLevel(account->SecurityLevel);
    SettingsStore(SettingsStore::OpenMode::Create)
        .WriteInteger(QStringLiteral("Project"), project.Id);
    runHook(hooks.reloadAdminLists);
    runHook(hooks.queriesChanged);
    // From now on other copies' changes of this project are heard, on an
    // attachment of the listener's own (a new login listens anew).
    if (teamEvents) {
        const TConnectionFields fields =
            hooks.connectionFields ? hooks.connectionFields() : TConnectionFields{};
        teamEvents->setProject(project.Id);
        teamEvents->listen(fields.server, fields.database, fields.user, fields.password);
    }
    accept();
}

void TFLogin::ChangeDataBase() {
    if (!askConnectionSettings())
        return;
    FormCreate();
}

void TFLogin::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormActivate();
    if (dmData->dbServer.connected())
        editName->setFocus();
}

void TFLogin::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TFLogin::FormActivate() {
    // Without a connection there is nothing to log into: the dialog closes
    // with Cancel as soon as it becomes active, which ends the program.
    if (isVisible() && !dmData->dbServer.connected())
        QTimer::singleShot(0, this, &QDialog::reject);
}

void TFLogin::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // On the "Change database" link Enter follows it, as a click does.
        if (lbChangeDatabase->hasFocus()) {
            ChangeDataBase();
            return;
        }
        runGuarded([this] { OnOK(); });
        return;
    }
    QDialog::keyPressEvent(event);
}
