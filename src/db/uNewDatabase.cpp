/*
 * Creates new database files. build checks the path, creates the file, runs the named built-in
 * schema scripts in order and then an optional fill step. If any step throws, it removes the file
 * again. create runs the creation script and fills a first project whose admin account gets the
 * given password. createDemo makes the target folder first, then runs the creation and demo
 * scripts without a fill.
 */
#include "uNewDatabase.h"

#include "uErrors.h"
#include "uFbConnection.h"
#include "uFbError.h"
#include "uFbQuery.h"
#include "uFbTransaction.h"
#include "uSchemaScript.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <functional>

namespace {
// The embedded engine checks neither user nor password when it creates a
// local file; these are the ones the scripts' tools use.
const QString CreatorUser = QStringLiteral("SYSDBA");
const QString CreatorPassword = QStringLiteral("tessaract");

void fillFirstProject(TFbConnection& connection, const QString& projectName,
                      const QString& adminPassword) {
    // One transaction covers the whole project setup; the guard rolls it back if any step throws
    // before the commit.
    TFbTransaction transaction(&connection);
    TFbTransactionGuard guard(transaction);
    TFbQuery project(&connection, &transaction);
    project.setSQL(QStringLiteral("EXECUTE PROCEDURE ADD_EDIT_PROJECT(-1, :NAME, '', 1, '')"));
    project.setString(QStringLiteral("NAME"), projectName);
    project.execute();
    // RESULT_ID is read from the singleton row that execute() made current.
    const int projectId = project.asInteger(QStringLiteral("RESULT_ID"));

    int adminId = 0;
    {
        TFbQuery admin(&connection, &transaction);
        // The project is expected to have an admin account once it is added; finding none throws
        // and so rolls the setup back.
        admin.setSQL(QStringLiteral(
            "SELECT ID_USER FROM USERS WHERE ID_PROJECT = :PROJECT AND NAME = 'admin'"));
        admin.setInteger(QStringLiteral("PROJECT"), projectId);
        TFbCursor cursor(admin);
        if (!admin.next())
            throw QuilloryError(QStringLiteral("The new project has no administrator account."));
        adminId = admin.asInteger(QStringLiteral("ID_USER"));
    }

    TFbQuery password(&connection, &transaction);
    // Rewrites the existing admin account through its id, which sets the chosen password on it.
    password.setSQL(QStringLiteral("EXECUTE PROCEDURE ADD_EDIT_USER(:ID_USER, :ID_PROJECT, "
                                   "'admin', :PASSW, 0, NULL)"));
    password.setInteger(QStringLiteral("ID_USER"), adminId);
    password.setInteger(QStringLiteral("ID_PROJECT"), projectId);
    password.setString(QStringLiteral("PASSW"), adminPassword);
    password.execute();
    guard.commit();
}

// Makes the file, runs the scripts and fill; a failure removes the file
// again (it is this call's own: checkPath made sure nothing was there).
void build(const QString& path, const QStringList& scripts,
           const std::function<void(TFbConnection&)>& fill) {
    // Maps each path problem to a message; an empty message means the path can be used.
    const QString problem = [&] {
        switch (NewDatabase::checkPath(path)) {
        case NewDatabase::PathProblem::None:
            return QString();
        case NewDatabase::PathProblem::NoPath:
            return QStringLiteral("No database path was given.");
        case NewDatabase::PathProblem::FileExists:
            return QStringLiteral("%1 exists already.").arg(path);
        case NewDatabase::PathProblem::FolderMissing:
            return QStringLiteral("The folder of %1 does not exist.").arg(path);
        }
        return QString();
    }();
    if (!problem.isEmpty())
        throw QuilloryError(problem);
    TFbConnection connection;
    // From here on the file exists and belongs to this call, so any failure below must remove it.
    connection.createDatabase(QString(), path, CreatorUser, CreatorPassword);
    try {
        for (const QString& name : scripts)
            SchemaScript::run(connection, SchemaScript::builtIn(name));
        if (fill)
            fill(connection);
        connection.close();
    } catch (const std::exception&) {
        // Closes the connection before the file is removed. A close error is only logged, so the
        // original exception is the one rethrown.
        try {
            connection.close();
        } catch (const EFbError& error) {
            // The file goes anyway; what made it go is the error to report.
            qWarning("Closing the unfinished database failed: %s", qPrintable(error.message()));
        }
        QFile::remove(path);
        throw;
    }
}
} // namespace

namespace NewDatabase {

QString demoPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Varnetic/Quillory/demo.fdb");
}

PathProblem checkPath(const QString& path) {
    if (path.trimmed().isEmpty())
        return PathProblem::NoPath;
    const QFileInfo info(path);
    // A dangling link counts as there: the engine would follow it.
    if (info.exists() || info.isSymLink())
        return PathProblem::FileExists;
    // Only the direct parent folder is checked; build does not create missing folders.
    if (!info.absoluteDir().exists())
        return PathProblem::FolderMissing;
    return PathProblem::None;
}

void create(const QString& path, const QString& projectName, const QString& adminPassword) {
    build(path, {QStringLiteral("create.sql")}, [&](TFbConnection& connection) {
        fillFirstProject(connection, projectName, adminPassword);
    });
}

void createDemo(const QString& path) {
    // mkpath creates the whole folder chain, so checkPath inside build does not report
    // FolderMissing for this path.
    QDir().mkpath(QFileInfo(path).absolutePath());
    build(path, {QStringLiteral("create.sql"), QStringLiteral("demo.sql")}, {});
}

} // namespace NewDatabase
