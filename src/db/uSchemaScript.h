#pragma once

#include <QList>
#include <QString>

class TFbConnection;

// Runs an isql script (db/create.sql, db/demo.sql) through the Firebird layer,
// the way isql runs it on a database it is connected to.
namespace SchemaScript {

struct Statement {
    enum class Kind {
        Sql,     // sent to the database
        Commit,  // COMMIT
        Rollback // ROLLBACK
    };
    Kind kind = Kind::Sql;
    QString text; // without its terminator
    int line = 0; // where it starts in the script, from 1
};

// Splits a script on its terminator as isql does: ";" until SET TERM names
// another (and back), never inside '...' literals, "..." identifiers, --
// line comments or /* */ comments. Comments between statements are dropped;
// those inside a statement stay in its text. The commands that only isql
// understands, or that the connection already settled, are left out: SET
// TERM, SET SQL DIALECT, SET NAMES, SET AUTODDL and the other SET commands
// (but not SET GENERATOR and SET STATISTICS, which are SQL), CREATE
// DATABASE, CONNECT, QUIT, EXIT, INPUT, OUTPUT and SHOW. Pure function.
QList<Statement> split(const QString& script);

// Runs the script's statements on the connection in a transaction of its
// own. As isql with AUTODDL on, a statement that defines or changes
// metadata (CREATE, ALTER, DROP, RECREATE, DECLARE, GRANT, REVOKE, COMMENT)
// is committed at once; other work is committed by COMMIT and at the end.
// Throws EFbError (its text names the script line of the statement that
// failed); uncommitted work of the failing statement's transaction is rolled
// back.
void run(TFbConnection& connection, const QString& script);

// The scripts that come with the program (compiled in, so that an installed
// program has them): "create.sql" and "demo.sql". Empty for another name.
QString builtIn(const QString& name);

} // namespace SchemaScript
