/*
 * Connection page of the options dialog: server, database path, alias, user and password fields in
 * a group box. They are read from and written to a SettingsStore under the keys Server, Database,
 * Alias, User and Password. TryConnect opens and closes dbServerTest with the fields as they
 * stand, whether saved or not. The Test button shows that result in a message box, and the Browse
 * button fills the database field from a file dialog. LoadMessages sets every caption, including
 * the window title that the options dialog shows in its header.
 */
#include "uOptionsConnection.h"

#include "uFbReasons.h"
#include "uMessageBox.h"
#include "uMessagesManager.h"
#include "uNamed.h"
#include "uSettingsStore.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TConnectionPage::TConnectionPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("tabDataBase"));
    lbSQLTabDescription = named(new QLabel(this), "lbSQLTabDescription");
    lbSQLTabDescription->setWordWrap(true);
    lbLocalDatabaseHint = named(new QLabel(this), "lbLocalDatabaseHint");
    lbLocalDatabaseHint->setWordWrap(true);
    SQLGroupBox = named(new QGroupBox(this), "SQLGroupBox");
    // The field labels and edits are children of SQLGroupBox, so the grid set on the box at its
    // creation below lays them out inside it.
    lbEditServer = named(new QLabel(SQLGroupBox), "lbEditServer");
    editServer = named(new QLineEdit(SQLGroupBox), "editServer");
    lbEditDatabase = named(new QLabel(SQLGroupBox), "lbEditDatabase");
    editDatabase = named(new QLineEdit(SQLGroupBox), "editDatabase");
    // Its "..." text is fixed here and LoadMessages leaves it alone, unlike every other caption on
    // the page.
    butBrowseDatabase =
        named(new QPushButton(QStringLiteral("..."), SQLGroupBox), "butBrowseDatabase");
    lbEditAlias = named(new QLabel(SQLGroupBox), "lbEditAlias");
    editAlias = named(new QLineEdit(SQLGroupBox), "editAlias");
    lbEditAdminServerName = named(new QLabel(SQLGroupBox), "lbEditAdminServerName");
    editUser = named(new QLineEdit(SQLGroupBox), "editUser");
    lbEditServerPassword = named(new QLabel(SQLGroupBox), "lbEditServerPassword");
    editPassword = named(new QLineEdit(SQLGroupBox), "editPassword");
    editPassword->setEchoMode(QLineEdit::Password);
    butTestConnection = named(new QPushButton(SQLGroupBox), "butTestConnection");
    // Enter anywhere in the dialog means OK, never one of these buttons.
    butBrowseDatabase->setAutoDefault(false);
    butTestConnection->setAutoDefault(false);

    // The database edit and its browse button share grid cell (1, 1), so the button sits at the
    // end of the path field.
    auto* databaseRow = new QHBoxLayout;
    databaseRow->addWidget(editDatabase);
    databaseRow->addWidget(butBrowseDatabase);
    auto* grid = new QGridLayout(SQLGroupBox);
    grid->addWidget(lbEditServer, 0, 0);
    grid->addWidget(editServer, 0, 1);
    grid->addWidget(lbEditDatabase, 1, 0);
    grid->addLayout(databaseRow, 1, 1);
    grid->addWidget(lbEditAlias, 2, 0);
    grid->addWidget(editAlias, 2, 1);
    grid->addWidget(lbEditAdminServerName, 3, 0);
    grid->addWidget(editUser, 3, 1);
    grid->addWidget(lbEditServerPassword, 4, 0);
    grid->addWidget(editPassword, 4, 1);
    // Only column 1 is used, and the button is aligned right under the fields rather than
    // stretched.
    grid->addWidget(butTestConnection, 5, 1, Qt::AlignRight);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbSQLTabDescription);
    layout->addWidget(SQLGroupBox);
    layout->addWidget(lbLocalDatabaseHint);
    layout->addStretch();

    connect(butTestConnection, &QPushButton::clicked, this,
            &TConnectionPage::TestConnectionWithDatabase);
    connect(butBrowseDatabase, &QPushButton::clicked, this, &TConnectionPage::BrowseDatabase);
}

// Server, Database and Alias take whatever ReadString gives for a missing key, while User and
// Password fall back to SettingsDefaults through readStringOr. TFOptions calls this once, in its
// constructor.
void TConnectionPage::LoadSettings(const SettingsStore& store) {
    editServer->setText(store.ReadString(QStringLiteral("Server")));
    editDatabase->setText(store.ReadString(QStringLiteral("Database")));
    editAlias->setText(store.ReadString(QStringLiteral("Alias")));
    editUser->setText(
        readStringOr(store, QStringLiteral("User"), QLatin1String(SettingsDefaults::User)));
    editPassword->setText(
        readStringOr(store, QStringLiteral("Password"), QLatin1String(SettingsDefaults::Password)));
}

// The keys match the ones LoadSettings reads, so a stored value comes back into the same field at
// the next start. The order of the appends is the order of writing.
void TConnectionPage::AppendSettings(QList<SettingValue>& values) const {
    values.append({QStringLiteral("Server"), editServer->text()});
    values.append({QStringLiteral("Database"), editDatabase->text()});
    values.append({QStringLiteral("Alias"), editAlias->text()});
    values.append({QStringLiteral("User"), editUser->text()});
    values.append({QStringLiteral("Password"), editPassword->text()});
}

void TConnectionPage::LoadMessages() {
    const auto& texts = MessagesManager->Options;
    // This title is what TFOptions puts in its header when the page is chosen, so the header
    // follows the catalogue language.
    setWindowTitle(texts.SQLServer);
    lbSQLTabDescription->setText(texts.SQLTabDescription);
    lbLocalDatabaseHint->setText(texts.LocalDatabaseHint);
    SQLGroupBox->setTitle(texts.SQLServer);
    lbEditServer->setText(texts.LabelSQL);
    lbEditDatabase->setText(texts.LabelDatabase);
    lbEditAlias->setText(texts.LabelAlias);
    lbEditAdminServerName->setText(texts.LabelSystemName);
    lbEditServerPassword->setText(texts.LabelSystemPassword);
    butTestConnection->setText(texts.TestConnection);
}

// A test connection left open is closed first, so every try starts from closed, and success closes
// it again. Only server, database, user and password go to open.
bool TConnectionPage::TryConnect(QString* reason) {
    try {
        if (dbServerTest.connected())
            dbServerTest.close();
        dbServerTest.open(editServer->text(), editDatabase->text(), editUser->text(),
                          editPassword->text());
        // This close is inside the try, so an error while closing also counts as a failed test.
        dbServerTest.close();
        return true;
    } catch (const std::exception& error) {
        // The parameters do not connect: that answer is the result itself,
        // the caller decides what to show.
        if (reason)
            *reason = connectionFailureText(error, editServer->text(), editDatabase->text());
        return false;
    }
}

void TConnectionPage::TestConnectionWithDatabase() {
    QString reason;
    // The boxes take the top-level window as parent rather than the page.
    if (TryConnect(&reason))
        TMessageBox::information(window(), MessagesManager->Options.ErrorConnectionSucces);
    else
        TMessageBox::error(window(), reason);
}

void TConnectionPage::BrowseDatabase() {
    // An empty field gives an empty start folder and leaves the choice to QFileDialog. Otherwise
    // the folder of the path is used, for example "/srv/db/main.fdb" gives "/srv/db"; a relative
    // path is resolved against the working directory.
    const QString start =
        editDatabase->text().isEmpty() ? QString() : QFileInfo(editDatabase->text()).absolutePath();
    const QString chosen =
        QFileDialog::getOpenFileName(window(), lbEditDatabase->text(), start,
                                     QStringLiteral("GDB files (*.gdb *.fdb);;All files (*)"));
    // A cancelled file dialog returns an empty string, and the field keeps its path.
    if (!chosen.isEmpty())
        editDatabase->setText(chosen);
}
