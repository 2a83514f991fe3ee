/*
 * Reads criteria text back into criteria. Parse walks the text from offset 0, at each step
 * matching a logical operator and then one of the builder's four shapes anchored exactly there;
 * the first place that reads as neither stops it, and the remainder becomes rest. ValueName turns
 * numeric ids into names through Names. ReadableText builds one line per parsed criterion from the
 * catalogue captions, then adds rest unchanged.
 */
#include "uQueryNames.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>

namespace QueryCriteria {

namespace {

// The first entry with that id wins; none gives an empty text, which ValueName replaces by the id.
QString lookupName(const QList<TInfoCel>& list, int id) {
    for (const TInfoCel& entry : list)
        if (entry.Id == id)
            return entry.Description;
    return QString();
}

QString userName(const QList<TUser>& users, int id) {
    for (const TUser& user : users)
        if (user.Id == id)
            return user.Name;
    return QString();
}

// Checked after numberPattern matches, because that pattern accepts any column word.
struct Column {
    const char* name;
    Kind kind;
};
// The columns of the number-valued criteria.
const Column numberColumns[] = {
    {"ID_INCIDENT", Kind::NrIncident}, {"ID_PARENT", Kind::NrFolder},
    {"FROM_USER", Kind::FromUser},     {"TO_USER", Kind::ToUser},
    {"ID_PRIORITY", Kind::Priority},   {"ID_SEVERITY", Kind::Severity},
    {"ID_CATEGORY", Kind::Category},   {"ID_STATUS", Kind::State},
};

// Each shape the builder writes, anchored where the previous criterion
// ended; blanks are taken loosely, so that texts saved by other copies read
// too. A criterion ends with a blank or the end of the text.
const QString cmp = QStringLiteral("([<>=!]+)");
// A lookahead, so "ID_STATUS = 12x" is not read as 12 followed by text.
const QString end = QStringLiteral("(?=\\s|$)");
const QRegularExpression::PatternOption caseless = QRegularExpression::CaseInsensitiveOption;
// Blanks before the keyword are optional, but at least one must follow it.
const QRegularExpression opPattern(QStringLiteral("\\s*(AND|OR)\\s+"), caseless);
// Captures: 1 the column, 2 the comparison, 3 day, 4 month, 5 year.
const QRegularExpression datePattern(
    QStringLiteral("CAST\\(\\s*(DATE_START|DATE_LAST_MODIFIED)\\s+as\\s+DATE\\s*\\)\\s*") + cmp +
        QStringLiteral("\\s*CAST\\(\\s*'(\\d{2})\\.(\\d{2})\\.(\\d{4})'\\s+as\\s+DATE\\s*\\)") +
        end,
    caseless);
const QRegularExpression rootPattern(QStringLiteral("ID_PARENT\\s+IS\\s+NULL") + end, caseless);
// Capture 2 is the text between the outer quotes, where a doubled quote stays inside: 'it''s'
// gives it''s.
const QRegularExpression versionPattern(QStringLiteral("PROJECT_VERSION\\s*") + cmp +
                                            QStringLiteral("\\s*'((?:[^']|'')*)'") + end,
                                        caseless);
const QRegularExpression numberPattern(QStringLiteral("([A-Z_]+)\\s*") + cmp +
                                           QStringLiteral("\\s*(-?\\d+)") + end,
                                       caseless);

// Anchoring makes the match start exactly at at, so unreadable text is never skipped over.
QRegularExpressionMatch matchAt(const QRegularExpression& pattern, const QString& text, int at) {
    return pattern.match(text, at, QRegularExpression::NormalMatch,
                         QRegularExpression::AnchorAtOffsetMatchOption);
}

// The criterion at position at (after its logical operator); false when the
// text there is none of the builder's shapes.
bool readCriterion(const QString& text, int& at, Parsed& parsed) {
    if (const auto m = matchAt(datePattern, text, at); m.hasMatch()) {
        parsed.kind = m.captured(1).compare(QLatin1String("DATE_START"), Qt::CaseInsensitive) == 0
                          ? Kind::CreationDate
                          : Kind::ModifiedDate;
        parsed.comparison = m.captured(2);
        // QDate takes year, month, day, so captures 5, 4, 3 go in that order; an impossible day
        // such as month 13 keeps the digits as written.
        const QDate day(m.captured(5).toInt(), m.captured(4).toInt(), m.captured(3).toInt());
        parsed.value = day.isValid() ? QLocale::system().toString(day, QLocale::ShortFormat)
                                     : m.captured(3) + QLatin1Char('.') + m.captured(4) +
                                           QLatin1Char('.') + m.captured(5);
        at = m.capturedEnd();
        return true;
    }
    if (const auto m = matchAt(rootPattern, text, at); m.hasMatch()) {
        // Folder 0 stands for the project root, whatever was compared.
        parsed.kind = Kind::NrFolder;
        parsed.comparison = QStringLiteral("=");
        parsed.value = QStringLiteral("0");
        at = m.capturedEnd();
        return true;
    }
    if (const auto m = matchAt(versionPattern, text, at); m.hasMatch()) {
        parsed.kind = Kind::ProjectVersion;
        parsed.comparison = m.captured(1);
        parsed.value = m.captured(2).replace(QLatin1String("''"), QLatin1String("'"));
        at = m.capturedEnd();
        return true;
    }
    // A column word not in numberColumns ends the loop without a match and returns false.
    if (const auto m = matchAt(numberPattern, text, at); m.hasMatch()) {
        for (const Column& column : numberColumns) {
            if (m.captured(1).compare(QLatin1String(column.name), Qt::CaseInsensitive) != 0)
                continue;
            parsed.kind = column.kind;
            parsed.comparison = m.captured(2);
            parsed.value = m.captured(3);
            at = m.capturedEnd();
            return true;
        }
    }
    return false;
}

} // namespace

// Dates and version texts are not numbers and come back as given; a number-valued kind with
// nothing to look up, such as an incident number, also returns the number.
QString ValueName(Kind kind, const QString& value, const Names& names) {
    bool isNumber = false;
    const int id = value.toInt(&isNumber);
    if (!isNumber)
        return value;
    QString name;
    switch (kind) {
    case Kind::NrFolder:
        // An id not in the folder map gives an empty text, so the id is shown.
        name = names.folders.value(id);
        break;
    case Kind::FromUser:
    case Kind::ToUser:
        name = userName(names.users, id);
        break;
    case Kind::Priority:
        name = lookupName(names.priority, id);
        break;
    case Kind::Severity:
        name = lookupName(names.severity, id);
        break;
    case Kind::Category:
        name = lookupName(names.category, id);
        break;
    case Kind::State:
        name = lookupName(names.status, id);
        break;
    case Kind::NrIncident:
    case Kind::CreationDate:
    case Kind::ModifiedDate:
    case Kind::ProjectVersion:
        break;
    }
    // Nothing of that id, or nothing but blanks to show for it: the id
    // itself still tells the user what is compared.
    return name.trimmed().isEmpty() ? value : name;
}

// Given " AND ID_STATUS = 2 OR foo", it reads one criterion, then finds "foo" unreadable and
// leaves rest "OR foo".
ParsedText Parse(const QString& criteriaText) {
    ParsedText result;
    int at = 0;
    while (at < criteriaText.size()) {
        // start is kept so that rest includes the operator of the criterion that failed.
        const int start = at;
        const auto op = matchAt(opPattern, criteriaText, at);
        Parsed parsed;
        int next = op.hasMatch() ? op.capturedEnd() : at;
        if (!op.hasMatch() || !readCriterion(criteriaText, next, parsed)) {
            result.rest = criteriaText.mid(start).trimmed();
            break;
        }
        // Compared without case, as the patterns match "and" or "or" too.
        parsed.orOperator = op.captured(1).compare(QLatin1String("OR"), Qt::CaseInsensitive) == 0;
        result.criteria.append(parsed);
        at = next;
        // Blanks alone after the last criterion (a date's) are no rest.
        while (at < criteriaText.size() && criteriaText.at(at).isSpace())
            ++at;
    }
    return result;
}

QString ReadableText(const QString& criteriaText, const Names& names, const Captions& captions) {
    // Blank text gives the catalogue's no-criteria caption, not an empty result.
    if (criteriaText.trimmed().isEmpty())
        return captions.noCriteria;
    const ParsedText parsed = Parse(criteriaText);
    QStringList lines;
    for (const Parsed& criterion : parsed.criteria) {
        const QString& op = criterion.orOperator ? captions.orOperator : captions.andOperator;
        // QStringList::value returns an empty caption when captions.kinds is shorter than the Kind
        // index.
        lines << op + QLatin1Char(' ') + captions.kinds.value(static_cast<int>(criterion.kind)) +
                     QLatin1Char(' ') + criterion.comparison + QLatin1Char(' ') +
                     ValueName(criterion.kind, criterion.value, names);
    }
    if (!parsed.rest.isEmpty())
        lines << parsed.rest;
    return lines.join(QLatin1Char('\n'));
}

} // namespace QueryCriteria
