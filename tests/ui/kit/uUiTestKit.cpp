/*
 * Provides a UI test fixture and query helpers. The fixture points QSettings at a temporary
 * folder, loads English messages, records message boxes and owns the confirm form that the global
 * FConfirm points to. startTest resets settings and messages; endTest runs registered cleanups,
 * clears WindowHooks and logs out. logIn owns the global dmData until logOut. The free functions
 * read a database file through their own short connection, and ModalAnswer polls for a modal
 * window to act on.
 */
#include "uUiTestKit.h"

#include "uErrors.h"
#include "uLoginSession.h"
#include "uWindowHooks.h"

#include <QApplication>
#include <QPushButton>
#include <QSettings>

namespace uitestkit {

Fixture::Fixture() {
    // Never the settings of whoever runs the tests by hand.
    if (!settingsFolder_.isValid())
        throw QuilloryError(QStringLiteral("Cannot create a settings folder for the test."));
    // User-scope INI settings now live in the temporary folder, so the clear in startTest only
    // wipes test data.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsFolder_.path());
    catalogue_.LoadLanguage(languageFilePath(QStringLiteral("English")));
    MessagesManager = &catalogue_;
    TMessageBox::setRecording(true);
    confirm_ = std::make_unique<TFConfirm>();
    FConfirm = confirm_.get();
}

Fixture::~Fixture() {
    try {
        // A destructor must not throw, so a failing cleanup only raises a warning.
        endTest();
    } catch (const std::exception& error) {
        qWarning("Ending the last test failed: %s", qPrintable(errorText(error)));
    }
    // The global is cleared before the form it points to is destroyed.
    FConfirm = nullptr;
    confirm_.reset();
    MessagesManager = nullptr;
}

void Fixture::startTest() {
    {
        QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Varnetic"),
                           QStringLiteral("Quillory"));
        settings.clear();
        settings.sync();
    }
    catalogue_.LoadLanguage(languageFilePath(QStringLiteral("English")));
    // The returned list is dropped, so boxes recorded before this test are not seen by it.
    TMessageBox::takeShown();
}

void Fixture::endTest() {
    // Cleanups run newest first. Each is moved out and popped before it runs, so if one throws,
    // only the ones not yet run stay for the next call.
    while (!testCleanups_.empty()) {
        const std::function<void()> cleanup = std::move(testCleanups_.back());
        testCleanups_.pop_back();
        cleanup();
    }
    WindowHooks = {};
    logOut();
}

void Fixture::logIn(const QString& path, const QString& name, const QString& password,
                    int project) {
    // Closes any earlier session first, so calling logIn twice does not leak a data module.
    logOut();
    dbtestkit::prepare();
    dmData = new TdmData;
    dmData->OpenConnection(QString(), path, QStringLiteral("SYSDBA"), QString());
    if (!LoginSession::Open(*dmData, project, name, password))
        throw QuilloryError(
            QStringLiteral("The account %1 cannot log in to project %2.").arg(name).arg(project));
}

QString Fixture::logInToNewDemo(const QString& name, const QString& password) {
    const QString path = dbtestkit::newDatabase(true);
    logIn(path, name, password);
    return path;
}

void Fixture::logOut() {
    if (!dmData)
        return;
    // The unique_ptr deletes the module even if CloseConnection throws. The global is cleared
    // first.
    const std::unique_ptr<TdmData> data(dmData);
    dmData = nullptr;
    data->CloseConnection();
}

QList<QVariantList> rows(const QString& path, const QString& sql) {
    TFbConnection connection;
    connection.open(QString(), path, QStringLiteral("SYSDBA"), QString());
    TFbTransaction transaction(&connection);
    TFbQuery query(&connection, &transaction);
    query.setSQL(sql);
    query.open();
    QList<QVariantList> result;
    while (query.next()) {
        QVariantList row;
        for (int i = 0; i < query.fieldCount(); ++i)
            row << query.value(i);
        result << row;
    }
    query.close();
    transaction.commit();
    connection.close();
    return result;
}

QVariant value(const QString& path, const QString& sql) {
    const QList<QVariantList> found = rows(path, sql);
    // No row, or a row with no columns, gives a null QVariant.
    return found.isEmpty() || found.first().isEmpty() ? QVariant() : found.first().first();
}

int scalar(const QString& path, const QString& sql) {
    const QVariant found = value(path, sql);
    // A missing row or a NULL value both give -1.
    return found.isNull() ? -1 : found.toInt();
}

int folderId(const QString& path, const QString& name) {
    // Only folders of demoProject are searched.
    return scalar(path, QStringLiteral("SELECT ID_FOLDER FROM FOLDERS WHERE ID_PROJECT = %1 AND "
                                       "NAME = '%2'")
                            .arg(demoProject)
                            .arg(name));
}

ModalAnswer::ModalAnswer(std::function<void(QWidget*)> act) : act_(std::move(act)) {
    poll_.setInterval(5);
    QObject::connect(&poll_, &QTimer::timeout, [this] {
        QWidget* modal = QApplication::activeModalWidget();
        // Acting only once the modal is also the active window means it has been shown and focused
        // before act_ runs.
        if (!modal || !modal->isActiveWindow())
            return;
        // Polling stops before act_ runs, so act_ is called at most once.
        poll_.stop();
        seen = true;
        act_(modal);
    });
    poll_.start();
}

std::unique_ptr<ModalAnswer> answerConfirm(const QString& answer) {
    return answerModal<TFConfirm>([answer](TFConfirm* confirm) {
        // For example, "Yes" clicks the child button named butYes.
        if (answer == QLatin1String("Enter"))
            QTest::keyClick(confirm->focusWidget(), Qt::Key_Return);
        else
            confirm->findChild<QPushButton*>(QStringLiteral("but") + answer)->click();
    });
}

} // namespace uitestkit
