/*
 * Scans the statement once from left to right. Each quoted run or comment is copied whole, so a
 * colon or ? inside it is never taken for a marker. Each :NAME outside them becomes ? and its name
 * is recorded in upper case. A bare ? gets an empty name, so names stay in step with markers by
 * position.
 */
#include "uFbParams.h"

namespace {

bool isNameStart(QChar c) {
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || c == QLatin1Char('_');
}

bool isNamePart(QChar c) {
    return isNameStart(c) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
           c == QLatin1Char('$');
}

// Index just past the quoted run that starts at i (a doubled quote stays
// inside it); the end of the text when it is not closed.
qsizetype skipQuoted(const QString& sql, qsizetype i, QChar quote) {
    for (++i; i < sql.size(); ++i) {
        if (sql.at(i) == quote) {
            // Two quotes in a row, as in 'it''s', are one escaped quote: both are stepped over and
            // the run goes on.
            if (i + 1 < sql.size() && sql.at(i + 1) == quote)
                ++i;
            else
                return i + 1;
        }
    }
    return sql.size();
}

} // namespace

TFbNamedSql mapNamedParameters(const QString& sql) {
    TFbNamedSql result;
    result.sql.reserve(sql.size());
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        qsizetype end = i + 1;
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            end = skipQuoted(sql, i, c);
        } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            // A line comment ends before its newline, so the newline is copied as ordinary text on
            // the next pass; with no newline the comment runs to the end.
            end = sql.indexOf(QLatin1Char('\n'), i);
            end = end < 0 ? n : end;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            end = sql.indexOf(QLatin1String("*/"), i + 2);
            end = end < 0 ? n : end + 2;
        } else if (c == QLatin1Char(':') && i + 1 < n && isNameStart(sql.at(i + 1))) {
            // In "x = :a1$ + 1" the name runs from a to $, stops at the space and is stored as
            // A1$.
            end = i + 2;
            while (end < n && isNamePart(sql.at(end)))
                ++end;
            result.names.append(sql.mid(i + 1, end - i - 1).toUpper());
            result.sql.append(QLatin1Char('?'));
            i = end;
            continue;
        } else if (c == QLatin1Char('?')) {
            result.names.append(QString());
        }
        result.sql.append(QStringView(sql).mid(i, end - i));
        i = end;
    }
    return result;
}
