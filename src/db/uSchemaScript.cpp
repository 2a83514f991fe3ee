/*
 * Turns an isql script into statements a Firebird attachment can run, and runs them. split() walks
 * the text one character at a time, keeping the current terminator and a line count. It hands each
 * finished piece to checks built on leadingWords(), which drop SET TERM and other isql-only
 * commands and mark COMMIT and ROLLBACK. run() feeds the statements to execute() in one
 * TFbTransaction, committing after each metadata statement and at explicit COMMITs. builtIn()
 * reads the two bundled scripts from the Qt resource that registerScripts() registers on first
 * use.
 */
#include "uSchemaScript.h"

#include "uFbApi.h"
#include "uFbConnection.h"
#include "uFbTransaction.h"

#include <QFile>
#include <QRegularExpression>

using namespace Firebird;

// The resource of a static library registers itself only when called.
static void registerScripts() {
    // The function-local static runs Q_INIT_RESOURCE once, on the first call, however often
    // builtIn() is called; C++11 makes its initialisation thread-safe.
    static const bool registered = [] {
        Q_INIT_RESOURCE(schema);
        return true;
    }();
    Q_UNUSED(registered);
}

namespace {
// The first words of a statement, upper case, comments and blanks skipped:
// enough to tell isql's own commands from SQL.
QString leadingWords(const QString& text, int count) {
    static const QRegularExpression comments(QStringLiteral("/\\*.*?\\*/|--[^\\n]*"),
                                             QRegularExpression::DotMatchesEverythingOption);
    QString plain = text;
    plain.replace(comments, QStringLiteral(" "));
    // simplified() collapses every run of whitespace, so the split gives one word per entry; with
    // fewer words than count, mid() returns only those there, e.g. two words asked of "COMMIT"
    // give "COMMIT".
    const QStringList words = plain.simplified().toUpper().split(QLatin1Char(' '));
    return words.mid(0, count).join(QLatin1Char(' '));
}

bool isIsqlCommand(const QString& text) {
    const QString first = leadingWords(text, 1);
    if (first == QLatin1String("SET")) {
        const QString two = leadingWords(text, 2);
        // SET GENERATOR and SET STATISTICS stay as SQL; every other SET (TERM, NAMES, SQL DIALECT,
        // AUTODDL and the rest) counts as isql's own.
        return two != QLatin1String("SET GENERATOR") && two != QLatin1String("SET STATISTICS");
    }
    static const QStringList commands{QStringLiteral("CONNECT"), QStringLiteral("QUIT"),
                                      QStringLiteral("EXIT"),    QStringLiteral("INPUT"),
                                      QStringLiteral("OUTPUT"),  QStringLiteral("SHOW")};
    return commands.contains(first) || leadingWords(text, 2) == QLatin1String("CREATE DATABASE");
}

bool definesMetadata(const QString& text) {
    static const QStringList verbs{QStringLiteral("CREATE"),  QStringLiteral("ALTER"),
                                   QStringLiteral("DROP"),    QStringLiteral("RECREATE"),
                                   QStringLiteral("DECLARE"), QStringLiteral("GRANT"),
                                   QStringLiteral("REVOKE"),  QStringLiteral("COMMENT")};
    // Only the first word decides: "CREATE TABLE" and "GRANT SELECT" match, "INSERT" does not.
    return verbs.contains(leadingWords(text, 1));
}

// The new terminator of "SET TERM x", or empty for another statement.
QString newTerminator(const QString& text) {
    if (leadingWords(text, 2) != QLatin1String("SET TERM"))
        return QString();
    const QStringList words = leadingWords(text, 3).split(QLatin1Char(' '));
    // The terminator is taken from the original text, not the upper-cased words, so "set term ^"
    // gives "^".
    return words.size() == 3 ? text.simplified().split(QLatin1Char(' ')).value(2) : QString();
}

void execute(TFbConnection& connection, TFbTransaction& transaction, const QString& text) {
    const QByteArray sql = fbapi::toLatin1Checked(text);
    fbapi::Status status;
    // The transaction is marked as written before the call, so written() reports it even when
    // execute throws.
    transaction.noteWrite();
    // The 3 is the SQL dialect; no parameter or output buffers are passed.
    FB_CALL(&connection, connection.handle()->execute(
                             status.get(), transaction.handle(), static_cast<unsigned>(sql.size()),
                             sql.constData(), 3, nullptr, nullptr, nullptr, nullptr));
}
} // namespace

namespace SchemaScript {

QList<Statement> split(const QString& script) {
    QList<Statement> statements;
    // Statements end with ";" until a SET TERM names another terminator. startLine is the line of
    // the current statement's first character that is neither blank nor comment.
    QString terminator = QStringLiteral(";");
    QString current;
    int line = 1;
    int startLine = 0;
    const int length = script.size();
    int i = 0;
    const auto finish = [&] {
        // Runs at each terminator and once at the end. A SET TERM only changes the terminator and
        // isql commands are dropped; everything else becomes a statement, with COMMIT and ROLLBACK
        // (with or without WORK) marked by kind.
        const QString text = current.trimmed();
        current.clear();
        if (text.isEmpty())
            return;
        const QString term = newTerminator(text);
        if (!term.isEmpty()) {
            terminator = term;
            return;
        }
        if (isIsqlCommand(text))
            return;
        Statement statement;
        statement.text = text;
        statement.line = startLine;
        const QString words = leadingWords(text, 2);
        if (words == QLatin1String("COMMIT") || words == QLatin1String("COMMIT WORK"))
            statement.kind = Statement::Kind::Commit;
        else if (words == QLatin1String("ROLLBACK") || words == QLatin1String("ROLLBACK WORK"))
            statement.kind = Statement::Kind::Rollback;
        statements.append(statement);
    };
    // Copies script[i..end) into the statement, counting lines.
    const auto take = [&](int end) {
        for (int k = i; k < end; ++k)
            if (script[k] == QLatin1Char('\n'))
                ++line;
        // The line count advances over every copied character, so startLine stays right after
        // multi-line literals and comments.
        current += QStringView(script).mid(i, end - i);
        i = end;
    };
    while (i < length) {
        const QChar c = script[i];
        const bool blank = c.isSpace();
        // Only at the start of a statement: current holds nothing but blanks, and this character
        // is not one.
        if (current.trimmed().isEmpty() && !blank) {
            // Comments before a statement are not part of it.
            if (script.mid(i, 2) == QLatin1String("/*")) {
                const int end = script.indexOf(QLatin1String("*/"), i + 2);
                take(end < 0 ? length : end + 2);
                // The comment was taken only to count its lines; clearing drops it from the
                // statement.
                current.clear();
                continue;
            }
            if (script.mid(i, 2) == QLatin1String("--")) {
                const int end = script.indexOf(QLatin1Char('\n'), i);
                take(end < 0 ? length : end);
                current.clear();
                continue;
            }
            startLine = line;
        }
        // Quotes and comments are checked before the terminator, so a terminator inside '...',
        // "..." or a comment never ends the statement. In 'It''s' the first piece ends at the
        // second quote and the next starts at the third. An unclosed quote or comment runs to the
        // end of the script.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A doubled quote inside is two quoted pieces back to back.
            const int end = script.indexOf(c, i + 1);
            take(end < 0 ? length : end + 1);
        } else if (script.mid(i, 2) == QLatin1String("/*")) {
            const int end = script.indexOf(QLatin1String("*/"), i + 2);
            take(end < 0 ? length : end + 2);
        } else if (script.mid(i, 2) == QLatin1String("--")) {
            const int end = script.indexOf(QLatin1Char('\n'), i);
            take(end < 0 ? length : end);
        } else if (QStringView(script).mid(i).startsWith(terminator, Qt::CaseInsensitive)) {
            // The terminator is skipped, not copied, so it never reaches the statement text; the
            // match ignores case.
            i += terminator.size();
            finish();
        } else {
            take(i + 1);
        }
    }
    // A last statement without a terminator still counts.
    finish();
    return statements;
}

void run(TFbConnection& connection, const QString& script) {
    TFbTransaction transaction(&connection);
    for (const Statement& statement : split(script)) {
        // A COMMIT, a ROLLBACK or a metadata commit leaves no transaction active, so the next
        // statement starts a new one.
        if (!transaction.active())
            transaction.start();
        switch (statement.kind) {
        case Statement::Kind::Commit:
            transaction.commit();
            continue;
        case Statement::Kind::Rollback:
            transaction.rollback();
            continue;
        case Statement::Kind::Sql:
            break;
        }
        try {
            execute(connection, transaction, statement.text);
            // Committed at once, as isql does with AUTODDL on.
            if (definesMetadata(statement.text))
                transaction.commit();
        } catch (const EFbError& error) {
            if (transaction.active())
                transaction.rollback();
            throw EFbError(QStringLiteral("Line %1: %2").arg(statement.line).arg(error.message()),
                           error.sqlState(), error.codes(), error.systemError());
        }
    }
    if (transaction.active())
        transaction.commit();
}

QString builtIn(const QString& name) {
    registerScripts();
    // Only these two names are looked up. Any other name gives an empty string, as does a resource
    // that cannot be opened.
    if (name != QLatin1String("create.sql") && name != QLatin1String("demo.sql"))
        return QString();
    QFile file(QStringLiteral(":/db/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

} // namespace SchemaScript
