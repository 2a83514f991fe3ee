/*
 * Makes the databases that tests run on, both built by scripts/create-db.sh. Embedded files are
 * copies of per-process templates in one temporary folder. Server databases are created fresh on
 * the loopback server that the QUILLORY_TEST_FB_* variables name. Both paths call prepare first
 * and report failures as QuilloryError.
 */
#include "uDbTestKit.h"

#include "uErrors.h"
#include "uFbConnection.h"
#include "uFbEnvironment.h"
#include "uFbQuery.h"
#include "uFbTransaction.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

namespace dbtestkit {
namespace {

// Created on the first call and kept for the rest of the process, so the templates are reused.
// Every later call still throws when the folder is invalid.
QTemporaryDir& scratch() {
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/quillory-db-XXXXXX"));
    if (!dir.isValid())
        throw QuilloryError(QStringLiteral("Cannot create a temporary folder for test databases."));
    return dir;
}

void runCreateScript(const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(QUILLORY_SOURCE_DIR "/scripts/create-db.sh"), arguments);
    // Fails on a 120 s time-out, a crash or a non-zero exit, and puts the script's merged output
    // in the message.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        throw QuilloryError(
            QStringLiteral("scripts/create-db.sh %1 failed: %2")
                .arg(arguments.join(QLatin1Char(' ')), QString::fromLocal8Bit(process.readAll())));
}

// A new UUID per call, so every database file has a new name.
QString uniqueName() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".fdb");
}

} // namespace

void prepare() {
    prepareFirebirdEnvironment();
}

QString newDatabase(bool withDemo) {
    prepare();
    // The script runs once per kind and process; later databases are copies
    // of that closed file, which is much faster.
    const QString templ = scratch().filePath(withDemo ? QStringLiteral("template-demo.fdb")
                                                      : QStringLiteral("template-empty.fdb"));
    if (!QFile::exists(templ)) {
        QStringList arguments{templ, QStringLiteral("--no-forced-writes")};
        if (withDemo)
            arguments << QStringLiteral("--demo");
        runCreateScript(arguments);
    }
    const QString path = scratch().filePath(uniqueName());
    if (!QFile::copy(templ, path))
        throw QuilloryError(QStringLiteral("Cannot copy %1 to %2.").arg(templ, path));
    // The copy takes the template's permissions; this makes it readable and writable by its owner.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

Target embeddedTarget(bool withDemo) {
    return Target{QString(), newDatabase(withDemo), QStringLiteral("SYSDBA"),
                  QStringLiteral("tessaract")};
}

// Both variables must be set and non-empty.
bool serverAvailable() {
    return !qEnvironmentVariableIsEmpty("QUILLORY_TEST_FB_SERVER") &&
           !qEnvironmentVariableIsEmpty("QUILLORY_TEST_FB_DIR");
}

const char* serverMissingReason() {
    return "No Firebird test server: QUILLORY_TEST_FB_SERVER is not set. Run ./test.sh, or "
           "scripts/fb-test-server.sh start DIR and source DIR/env before ctest.";
}

Target serverTarget(bool withDemo) {
    prepare();
    if (!serverAvailable())
        throw QuilloryError(QString::fromLatin1(serverMissingReason()));
    // The user falls back to SYSDBA when QUILLORY_TEST_FB_USER is unset.
    Target target{qEnvironmentVariable("QUILLORY_TEST_FB_SERVER"),
                  qEnvironmentVariable("QUILLORY_TEST_FB_DIR") + QLatin1Char('/') + uniqueName(),
                  qEnvironmentVariable("QUILLORY_TEST_FB_USER", QStringLiteral("SYSDBA")),
                  qEnvironmentVariable("QUILLORY_TEST_FB_PASSWORD")};
    // The script takes the database as "server:path".
    QStringList arguments{target.server + QLatin1Char(':') + target.database,
                          QStringLiteral("--user"),
                          target.user,
                          QStringLiteral("--password"),
                          target.password,
                          QStringLiteral("--no-forced-writes")};
    if (withDemo)
        arguments << QStringLiteral("--demo");
    runCreateScript(arguments);
    return target;
}

Target newTarget(bool overServer, bool withDemo) {
    return overServer ? serverTarget(withDemo) : embeddedTarget(withDemo);
}

// All statements share one transaction and commit together. If one throws, the commit is never
// reached.
void commitElsewhere(const QString& path, const QStringList& statements) {
    TFbConnection connection;
    connection.open(QString(), path, QStringLiteral("SYSDBA"), QString());
    TFbTransaction transaction(&connection);
    TFbQuery query(&connection, &transaction);
    for (const QString& sql : statements) {
        query.setSQL(sql);
        query.execute();
    }
    transaction.commit();
    connection.close();
}

} // namespace dbtestkit
