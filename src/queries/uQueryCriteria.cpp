/*
 * Turns one criterion read by the builder into an SQL fragment plus a display value, and joins
 * fragments into criteria text and a full statement. columnOf maps each Kind to its column; Build
 * chooses the fragment's shape by kind; CriteriaText and Statement depend only on the fragment
 * list.
 */
#include "uQueryCriteria.h"

#include "udmData.h"

#include <QLocale>

namespace QueryCriteria {

namespace {

// Cases follow Kind's order; a value outside the enum falls through to an empty column name.
const char* columnOf(Kind kind) {
    switch (kind) {
    case Kind::NrIncident:
        return "ID_INCIDENT";
    case Kind::NrFolder:
        return "ID_PARENT";
    case Kind::CreationDate:
        return "DATE_START";
    case Kind::ModifiedDate:
        return "DATE_LAST_MODIFIED";
    case Kind::FromUser:
        return "FROM_USER";
    case Kind::ToUser:
        return "TO_USER";
    case Kind::Priority:
        return "ID_PRIORITY";
    case Kind::Severity:
        return "ID_SEVERITY";
    case Kind::Category:
        return "ID_CATEGORY";
    case Kind::State:
        return "ID_STATUS";
    case Kind::ProjectVersion:
        return "PROJECT_VERSION";
    }
    return "";
}

// op + " " + column + " " + cmp + " " + value: the common shape.
QString simple(const QString& op, Kind kind, const QString& cmp, const QString& value) {
    // With "AND", Kind::Priority, "=" and "2" the result is "AND ID_PRIORITY = 2".
    return op + QLatin1Char(' ') + QLatin1String(columnOf(kind)) + QLatin1Char(' ') + cmp +
           QLatin1Char(' ') + value;
}

} // namespace

// Built once on first call and shared; index 0 is "=".
const QStringList& Comparisons() {
    static const QStringList list{QStringLiteral("="),  QStringLiteral("!="), QStringLiteral(">"),
                                  QStringLiteral(">="), QStringLiteral("<"),  QStringLiteral("<=")};
    return list;
}

QString DateText(const QDate& date) {
    // C locale keeps digits and separators the same on every system, so the stored text stays
    // readable by Parse's dd.MM.yyyy pattern.
    const QDate day = date.isValid() ? date : QDate::currentDate();
    return QLocale::c().toString(day, QStringLiteral("dd.MM.yyyy"));
}

// Doubling quotes keeps the text one SQL literal: it's becomes 'it''s'.
QString QuotedText(const QString& text) {
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

Criterion Build(const Input& input) {
    // The SQL keyword stays English whatever the catalogue displays.
    const QString op = input.orOperator ? QStringLiteral("OR") : QStringLiteral("AND");
    const QString& cmp = input.comparison;
    Criterion c;
    switch (input.kind) {
    case Kind::NrIncident:
        c.value = QString::number(input.number);
        c.fragment = simple(op, input.kind, cmp, c.value);
        break;
    case Kind::NrFolder:
        c.value = QString::number(input.number);
        // Folder 0 is the project root, stored as NULL: no comparison applies.
        c.fragment = input.number != 0 ? simple(op, input.kind, cmp, c.value)
                                       : op + QStringLiteral(" ID_PARENT IS NULL");
        break;
    case Kind::CreationDate:
    case Kind::ModifiedDate: {
        // The row shows the date in the user's short format, while the fragment uses DateText's
        // fixed format.
        const QDate day = input.date.isValid() ? input.date : QDate::currentDate();
        c.value = QLocale::system().toString(day, QLocale::ShortFormat);
        c.fragment = op + QStringLiteral(" CAST( ") + QLatin1String(columnOf(input.kind)) +
                     QStringLiteral(" as DATE ) ") + cmp + QStringLiteral(" CAST( '") +
                     DateText(day) + QStringLiteral("' as DATE ) ");
        break;
    }
    case Kind::FromUser:
    case Kind::ToUser:
        c.value = QString::number(input.userId);
        c.fragment = simple(op, input.kind, cmp, c.value);
        break;
    case Kind::Priority:
    case Kind::Severity:
    case Kind::Category:
    case Kind::State:
        // Entry p of a lookup list has id p + 1; no entry gives 0, which
        // matches nothing.
        c.value = QString::number(input.position < 0 ? 0 : input.position + 1);
        c.fragment = simple(op, input.kind, cmp, c.value);
        break;
    case Kind::ProjectVersion:
        c.value = input.text;
        // No blank between comparison and quote, as in "AND PROJECT_VERSION ='1.0'"; Parse's
        // version pattern allows none.
        c.fragment = op + QStringLiteral(" PROJECT_VERSION ") + cmp + QuotedText(input.text);
        break;
    }
    return c;
}

// For "AND A = 1" and "OR B = 2" the text is " AND A = 1 OR B = 2".
QString CriteriaText(const QStringList& fragments) {
    QString text;
    for (const QString& fragment : fragments)
        text += QLatin1Char(' ') + fragment;
    return text;
}

QString Statement(int projectId, const QStringList& fragments) {
    return TdmData::IncidentsStatement(projectId, CriteriaText(fragments));
}

} // namespace QueryCriteria
