#include "uIncidentHistory.h"

#include "uDateTimeText.h"
#include "uIncidentFormat.h"

#include <QCollator>
#include <algorithm>

void LoadHistoryRows(TdmData& data, int incidentId, QList<QStringList>& rows) {
    TFbQuery& query = data.qrGetHistory;
    query.setInteger(QStringLiteral("ID_INCIDENT"), incidentId);
    TFbCursor cursor(query);
    while (cursor.next()) {
        const QString path = query.asString(QStringLiteral("PATH"));
        rows << QStringList{
            path,
            query.asString(QStringLiteral("DESCRIPTION")),
            LookupText(data.StatusList, query.asInteger(QStringLiteral("ID_STATUS"))),
            LookupText(data.PriorityList, query.asInteger(QStringLiteral("ID_PRIORITY"))),
            LookupText(data.SeverityList, query.asInteger(QStringLiteral("ID_SEVERITY"))),
            LookupText(data.CategoryList, query.asInteger(QStringLiteral("ID_CATEGORY"))),
            UserNameById(query.asInteger(QStringLiteral("FROM_USER"))),
            UserNameById(query.asInteger(QStringLiteral("TO_USER"))),
            path,
            UserNameById(query.asInteger(QStringLiteral("LAST_MODIFIED_BY"))),
            DateTimeText(query.asDateTime(QStringLiteral("MODIFIED_DATE"))),
            query.asString(QStringLiteral("PROJECT_VERSION"))};
    }
}

void SortHistoryRows(QList<QStringList>& rows) {
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseSensitive);
    std::stable_sort(rows.begin(), rows.end(), [&](const QStringList& a, const QStringList& b) {
        return collator.compare(a.value(hcId), b.value(hcId)) < 0;
    });
}
