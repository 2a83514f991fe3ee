#pragma once

#include <QString>
#include <QStringList>

// Real databases for tests: embedded ones made from db/create.sql (and
// db/demo.sql) by scripts/create-db.sh in a temporary folder that lives as
// long as the test process, and databases on the private loopback server
// that scripts/fb-test-server.sh starts (its env file names it through the
// QUILLORY_TEST_FB_* variables).
//
// Call dbtestkit::prepare() (or prepareFirebirdEnvironment()) before the
// first Firebird call of the test. Functions throw QuilloryError when a
// database cannot be made; tests let it fail them.
namespace dbtestkit {

// What TdmData::OpenConnection needs to reach a database.
struct Target {
    QString server; // empty: embedded
    QString database;
    QString user;
    QString password;
};

void prepare();

// Path of a new embedded database (every call gives a new file).
QString newDatabase(bool withDemo = false);
Target embeddedTarget(bool withDemo = false);

// True when the loopback test server's variables are set.
bool serverAvailable();
// Why there is no server, for QSKIP.
const char* serverMissingReason();
// A new database on the loopback test server.
Target serverTarget(bool withDemo = false);

// The embedded or the server target, as a suite built for either engine asks.
Target newTarget(bool overServer, bool withDemo = false);

// Another workstation on the embedded file at path: the statements run on an
// attachment of their own and commit together. Database errors (EFbError)
// propagate.
void commitElsewhere(const QString& path, const QStringList& statements);

} // namespace dbtestkit
