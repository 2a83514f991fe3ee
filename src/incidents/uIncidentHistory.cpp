/*
 * Turns an incident's HISTORY rows into the twelve texts the history list shows, and orders them.
 * The row loader walks the shared qrGetHistory query under a cursor, turns lookup and user ids
 * into names, and keeps the stored modification date beside its text; the texts-only overload
 * wraps it. SortHistoryRows gives the default order, by the first text, and HistoryRowLess serves
 * a sort by any column.
 */
#include "uIncidentHistory.h"

#include "uDateTimeText.h"
#include "uIncidentFormat.h"

#include <QCollator>
#include <algorithm>

void LoadHistoryRows(TdmData& data, int incidentId, QList<THistoryRow>& rows) {
    TFbQuery& query = data.qrGetHistory;
    query.setInteger(QStringLiteral("ID_INCIDENT"), incidentId);
    TFbCursor cursor(query);
    while (cursor.next()) {
        const QString path = query.asString(QStringLiteral("PATH"));
        const QDateTime modified = query.asDateTime(QStringLiteral("MODIFIED_DATE"));
        // The texts follow the HistoryColumn order that the list indexes by. The path fills both
        // hcId and hcPath, so a sort by either column gives the same order.
        rows << THistoryRow{
            QStringList{
                path, query.asString(QStringLiteral("DESCRIPTION")),
                LookupText(data.StatusList, query.asInteger(QStringLiteral("ID_STATUS"))),
                LookupText(data.PriorityList, query.asInteger(QStringLiteral("ID_PRIORITY"))),
                LookupText(data.SeverityList, query.asInteger(QStringLiteral("ID_SEVERITY"))),
                LookupText(data.CategoryList, query.asInteger(QStringLiteral("ID_CATEGORY"))),
                UserNameById(query.asInteger(QStringLiteral("FROM_USER"))),
                UserNameById(query.asInteger(QStringLiteral("TO_USER"))), path,
                UserNameById(query.asInteger(QStringLiteral("LAST_MODIFIED_BY"))),
                DateTimeText(modified), query.asString(QStringLiteral("PROJECT_VERSION"))},
            modified};
    }
}

void LoadHistoryRows(TdmData& data, int incidentId, QList<QStringList>& rows) {
    QList<THistoryRow> read;
    try {
        LoadHistoryRows(data, incidentId, read);
    } catch (...) {
        // On a failure, the rows read so far are still appended before the error goes on, so both
        // overloads leave the caller the same partial list.
        for (const THistoryRow& row : read)
            rows << row.Texts;
        throw;
    }
    for (const THistoryRow& row : read)
        rows << row.Texts;
}

void SortHistoryRows(QList<THistoryRow>& rows) {
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseSensitive);
    // The sort is stable, so rows with the same path keep the order the query delivered them in.
    std::stable_sort(rows.begin(), rows.end(), [&](const THistoryRow& a, const THistoryRow& b) {
        return collator.compare(a.Texts.value(hcId), b.Texts.value(hcId)) < 0;
    });
}

bool HistoryRowLess(const QStringList& aTexts, const QDateTime& aModified,
                    const QStringList& bTexts, const QDateTime& bModified, int column) {
    if (column == hcLastModifyDate) {
        // A missing date sorts first: an invalid a is less only than a valid b, and two invalid
        // dates count as equal.
        if (!aModified.isValid() || !bModified.isValid())
            return !aModified.isValid() && bModified.isValid();
        return aModified < bModified;
    }
    // One collator for every comparison of a sort: making one costs more
    // than the comparison.
    static const QCollator collator = [] {
        QCollator made;
        made.setCaseSensitivity(Qt::CaseSensitive);
        return made;
    }();
    return collator.compare(aTexts.value(column), bTexts.value(column)) < 0;
}
