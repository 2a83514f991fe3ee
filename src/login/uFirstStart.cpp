/*
 * Builds the first-start greeting and the new-database dialog, and stores the chosen database in
 * the settings. TFFirstStart offers three command links. The demo link makes the demo file if it
 * is missing, then records it only when no database is set yet. The create link runs TFNewDatabase
 * modally; that dialog checks its fields, creates the file and records it under an alias taken
 * from its file name. The connect link accepts without touching the settings. Each dialog builds
 * its widgets before LoadMessages fills their texts from MessagesManager->Login.
 */
#include "uFirstStart.h"

#include "uErrors.h"
#include "uMessageBox.h"
#include "uMessagesManager.h"
#include "uNamed.h"
#include "uNewDatabase.h"
#include "uResources.h"
#include "uSettingsStore.h"

#include <QApplication>
#include <QCommandLinkButton>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Work that keeps the user waiting a second or two, under a busy cursor.
template <typename Work> void busy(Work work) {
    // The wait cursor is pushed before the work and popped on both the normal and the throwing
    // path, so a failed creation never leaves the cursor stuck; the exception is rethrown for the
    // caller's message box.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        work();
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
}

// Column widths of USERS and PROJECTS.
constexpr int NameLength = 50;
constexpr int PasswordLength = 50;
} // namespace

// The alias is passed on only for a local database; with onlyWhenUnset the demo store call
// receives just the path. On a failed write the message names the settings file from
// SettingsStore::fileName() and the caller keeps its dialog open.
bool storeDatabaseSettings(QWidget* parent, const QString& database, const QString& alias,
                           bool onlyWhenUnset) {
    SettingsStore store(SettingsStore::OpenMode::Create);
    if (onlyWhenUnset)
        storeDemoDatabaseIfUnset(store, database);
    else
        storeLocalDatabase(store, database, alias);
    if (!store.WriteFailed())
        return true;
    TMessageBox::error(parent,
                       MessagesManager->Login.SettingsNotWritten.arg(SettingsStore::fileName()));
    return false;
}

TFFirstStart::TFFirstStart(QWidget* parent) : QDialog(parent) {
    initQuilloryResources();
    setObjectName(QStringLiteral("FFirstStart"));
    // CustomizeWindowHint drops Qt's default decorations, so only the title bar and the close
    // button are shown, with no minimize or maximize.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    auto* banner = makeNamed<QLabel>("imgBanner", this);
    banner->setPixmap(QPixmap(QStringLiteral(":/banner.png")));
    lbIntro = makeNamed<QLabel>("lbIntro", this);
    lbIntro->setWordWrap(true);
    btnDemo = makeNamed<QCommandLinkButton>("btnDemo", this);
    btnCreate = makeNamed<QCommandLinkButton>("btnCreate", this);
    btnConnect = makeNamed<QCommandLinkButton>("btnConnect", this);
    BtnCancel = makeNamed<QPushButton>("BtnCancel", this);
    // The demo link is the default, so Enter picks it. Cancel is kept from becoming the default
    // when it takes the focus.
    BtnCancel->setAutoDefault(false);
    btnDemo->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(banner);
    layout->addWidget(lbIntro);
    layout->addWidget(btnDemo);
    layout->addWidget(btnCreate);
    layout->addWidget(btnConnect);
    layout->addLayout(buttons);

    connect(btnDemo, &QPushButton::clicked, this, &TFFirstStart::OpenDemo);
    connect(btnCreate, &QPushButton::clicked, this, &TFFirstStart::CreateDatabase);
    // Connect only accepts; the settings still name no database, which is what sends the login on
    // to the connection settings.
    connect(btnConnect, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    LoadMessages();
}

void TFFirstStart::LoadMessages() {
    const auto& m = MessagesManager->Login;
    setWindowTitle(m.FirstStartCaption);
    lbIntro->setText(m.FirstStartIntro);
    // Each entry pairs a button with pointers to its caption and description in m, so one loop
    // fills all three buttons.
    const std::pair<QCommandLinkButton*, std::pair<const QString*, const QString*>> choices[] = {
        {btnDemo, {&m.FirstStartDemo, &m.FirstStartDemoText}},
        {btnCreate, {&m.FirstStartCreate, &m.FirstStartCreateText}},
        {btnConnect, {&m.FirstStartConnect, &m.FirstStartConnectText}}};
    for (const auto& [button, texts] : choices) {
        button->setText(*texts.first);
        button->setDescription(*texts.second);
        // Mnemonic markers are stripped for screen readers, e.g. "&Open demo" becomes "Open demo".
        button->setAccessibleName(QString(*texts.first).remove(QLatin1Char('&')));
        button->setAccessibleDescription(*texts.second);
    }
    BtnCancel->setText(m.Cancel);
    BtnCancel->setToolTip(m.CancelHint);
}

// A value of only spaces counts as unset, because trimmed() leaves it empty.
bool TFFirstStart::IsDue() {
    return SettingsStore().ReadString(QStringLiteral("Database")).trimmed().isEmpty();
}

void TFFirstStart::OpenDemo() {
    const QString path = NewDatabase::demoPath();
    // An existing demo file is reused as it is and never rebuilt.
    if (!QFileInfo::exists(path)) {
        try {
            busy([&] { NewDatabase::createDemo(path); });
        } catch (const std::exception& error) {
            TMessageBox::error(this, MessagesManager->Login.DemoFailed.arg(path) +
                                         QStringLiteral("\n\n") + errorText(error));
            // Returning here stores no settings, so the greeting stays open for another choice.
            return;
        }
    }
    // Passing true keeps a database that is already configured; accept follows only when the
    // settings were written.
    if (storeDatabaseSettings(this, path, QStringLiteral("Demo"), true))
        accept();
}

void TFFirstStart::CreateDatabase() {
    TFNewDatabase dialog(this);
    // TFNewDatabase stores the settings itself. If the user cancels it, the greeting stays open.
    if (dialog.exec() == QDialog::Accepted)
        accept();
}

TFNewDatabase::TFNewDatabase(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FNewDatabase"));
    lbFile = makeNamed<QLabel>("lbFile", this);
    editFile = makeNamed<QLineEdit>("editFile", this);
    btnBrowse = makeNamed<QPushButton>("btnBrowse", this);
    btnBrowse->setAutoDefault(false);
    lbProject = makeNamed<QLabel>("lbProject", this);
    editProject = makeNamed<QLineEdit>("editProject", this);
    editProject->setMaxLength(NameLength);
    lbPassword = makeNamed<QLabel>("lbPassword", this);
    editPassword = makeNamed<QLineEdit>("editPassword", this);
    editPassword->setEchoMode(QLineEdit::Password);
    editPassword->setMaxLength(PasswordLength);
    lbConfirm = makeNamed<QLabel>("lbConfirm", this);
    editConfirm = makeNamed<QLineEdit>("editConfirm", this);
    editConfirm->setEchoMode(QLineEdit::Password);
    editConfirm->setMaxLength(PasswordLength);
    BtnOK = makeNamed<QPushButton>("BtnOK", this);
    BtnOK->setDefault(true);
    BtnCancel = makeNamed<QPushButton>("BtnCancel", this);
    BtnCancel->setAutoDefault(false);
    lbFile->setBuddy(editFile);
    lbProject->setBuddy(editProject);
    lbPassword->setBuddy(editPassword);
    lbConfirm->setBuddy(editConfirm);

    auto* fileRow = new QHBoxLayout;
    // A stretch factor of 1 lets the path field take all the width the Browse button leaves.
    fileRow->addWidget(editFile, 1);
    fileRow->addWidget(btnBrowse);
    auto* form = new QFormLayout;
    form->addRow(lbFile, fileRow);
    form->addRow(lbProject, editProject);
    form->addRow(lbPassword, editPassword);
    form->addRow(lbConfirm, editConfirm);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnOK);
    buttons->addWidget(BtnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    setMinimumWidth(480);

    connect(btnBrowse, &QPushButton::clicked, this, &TFNewDatabase::Browse);
    connect(BtnOK, &QPushButton::clicked, this, &TFNewDatabase::OnOK);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    LoadMessages();
}

void TFNewDatabase::LoadMessages() {
    const auto& m = MessagesManager->Login;
    setWindowTitle(m.NewDatabaseCaption);
    lbFile->setText(m.NewDatabaseFile);
    btnBrowse->setText(m.NewDatabaseBrowse);
    lbProject->setText(m.NewDatabaseProject);
    lbPassword->setText(m.NewDatabasePassword);
    lbConfirm->setText(m.NewDatabaseConfirm);
    BtnOK->setText(m.NewDatabaseCreate);
    BtnCancel->setText(m.Cancel);
    BtnCancel->setToolTip(m.CancelHint);
}

void TFNewDatabase::Browse() {
    // With an empty field the dialog starts at quillory.fdb in the home folder; otherwise it
    // starts at whatever the user typed.
    const QString start = editFile->text().isEmpty()
                              ? QDir::homePath() + QStringLiteral("/quillory.fdb")
                              : editFile->text();
    // An existing file is refused on OK with the reason, never replaced.
    const QString path = QFileDialog::getSaveFileName(
        this, MessagesManager->Login.NewDatabaseCaption, start,
        QStringLiteral("Firebird (*.fdb);;* (*)"), nullptr, QFileDialog::DontConfirmOverwrite);
    // A cancelled file dialog returns an empty path, so the typed text stays. On Windows
    // "C:/data/a.fdb" becomes "C:\data\a.fdb".
    if (!path.isEmpty())
        editFile->setText(QDir::toNativeSeparators(path));
}

// The checks run in a fixed order: path, then project, password and confirmation. The first
// failure shows its message, focuses the field at fault and returns; no field is cleared. The path
// and project are trimmed, but the passwords are compared exactly as typed.
void TFNewDatabase::OnOK() {
    const auto& m = MessagesManager->Login;
    const QString path = editFile->text().trimmed();
    const auto refuse = [this](const QString& text, QLineEdit* field) {
        TMessageBox::error(this, text);
        field->setFocus();
    };
    switch (NewDatabase::checkPath(path)) {
    case NewDatabase::PathProblem::NoPath:
        return refuse(m.NewDatabaseNoFile, editFile);
    case NewDatabase::PathProblem::FileExists:
        return refuse(m.NewDatabaseFileExists.arg(path), editFile);
    case NewDatabase::PathProblem::FolderMissing:
        return refuse(m.NewDatabaseNoFolder.arg(path), editFile);
    case NewDatabase::PathProblem::None:
        break;
    }
    if (editProject->text().trimmed().isEmpty())
        return refuse(m.NewDatabaseNoProject, editProject);
    if (editPassword->text().isEmpty())
        return refuse(m.NewDatabaseNoPassword, editPassword);
    if (editPassword->text() != editConfirm->text())
        return refuse(m.NewDatabasePasswordMismatch, editConfirm);
    // A relative path is resolved against the current working directory, e.g. "team.fdb" becomes
    // "<cwd>/team.fdb", so the settings hold a full path.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    try {
        busy([&] {
            NewDatabase::create(absolute, editProject->text().trimmed(), editPassword->text());
        });
    } catch (const std::exception& error) {
        TMessageBox::error(this, m.NewDatabaseFailed.arg(absolute) + QStringLiteral("\n\n") +
                                     errorText(error));
        // A failed creation keeps the dialog open with every field as typed.
        return;
    }
    // The alias is the name without its last suffix, e.g. "/data/team.v2.fdb" gives "team.v2".
    // Passing false overwrites any database already set.
    if (storeDatabaseSettings(this, absolute, QFileInfo(absolute).completeBaseName(), false))
        accept();
}
