#include "uIncidentRecord.h"

#include "uDateTimeText.h"

#include <QRegularExpression>

TIncidentRecord LoadIncident(TdmData& data, int incidentId) {
    TIncidentRecord record;
    record.Id = incidentId;
    TFbQuery& query = data.qrGetIncident;
    query.setInteger(QStringLiteral("ID_INCIDENT"), incidentId);
    TFbCursor cursor(query);
    if (cursor.next()) {
        record.ParentId = query.asInteger(QStringLiteral("ID_PARENT")); // NULL reads as 0
        record.Description = query.asString(QStringLiteral("DESCRIPTION"));
        record.Text = query.asString(QStringLiteral("TEXT"));
        record.ProjectVersion = query.asString(QStringLiteral("PROJECT_VERSION"));
        record.FromUser = query.asInteger(QStringLiteral("FROM_USER"));
        record.ToUser = query.asInteger(QStringLiteral("TO_USER"));
        record.LastModifiedBy = query.asInteger(QStringLiteral("LAST_MODIFIED_BY"));
        record.IdStatus = query.asInteger(QStringLiteral("ID_STATUS"));
        record.IdPriority = query.asInteger(QStringLiteral("ID_PRIORITY"));
        record.IdSeverity = query.asInteger(QStringLiteral("ID_SEVERITY"));
        record.IdCategory = query.asInteger(QStringLiteral("ID_CATEGORY"));
        record.DateStart = query.asDateTime(QStringLiteral("DATE_START"));
        record.DateLastModified = query.asDateTime(QStringLiteral("DATE_LAST_MODIFIED"));
    }
    return record;
}

int SaveIncident(TdmData& data, const TIncidentRecord& record, int projectId) {
    TFbStoredProc& proc = data.procAddEditIncident;
    TWriteUnit unit(data);
    proc.clearParameters();
    proc.setInteger(QStringLiteral("ID_INCIDENT"), record.Id);
    proc.setInteger(QStringLiteral("ID_PARENT"), record.ParentId);
    proc.setString(QStringLiteral("DESCRIPTION"), record.Description);
    proc.setString(QStringLiteral("TEXT"), record.Text);
    proc.setString(QStringLiteral("PROJECT_VERSION"), record.ProjectVersion);
    proc.setInteger(QStringLiteral("FROM_USER"), record.FromUser);
    proc.setInteger(QStringLiteral("TO_USER"), record.ToUser);
    proc.setInteger(QStringLiteral("LAST_MODIFIED_BY"), record.LastModifiedBy);
    proc.setInteger(QStringLiteral("ID_PROJECT"), projectId);
    proc.setInteger(QStringLiteral("ID_PRIORITY"), record.IdPriority);
    proc.setInteger(QStringLiteral("ID_SEVERITY"), record.IdSeverity);
    proc.setInteger(QStringLiteral("ID_CATEGORY"), record.IdCategory);
    proc.setInteger(QStringLiteral("ID_STATUS"), record.IdStatus);
    proc.execute();
    const int id = proc.asInteger(QStringLiteral("RESULT_ID"));
    unit.commit();
    return id;
}

int UserIdByName(const QList<TUser>& users, const QString& name) {
    int id = 0;
    for (const TUser& user : users)
        if (user.Name == name)
            id = user.Id;
    return id;
}

QString EditStamp(const QString& userName, const QDateTime& now) {
    return QStringLiteral("[ ") + userName + QLatin1Char(' ') + ShortDateText(now.date()) +
           QLatin1Char(' ') + LongTimeText(now.time()) + QStringLiteral(" ]");
}

QString StoredTextToMemo(const QString& stored) {
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r"));
    QString text = stored;
    return text.replace(breaks, QStringLiteral("\n"));
}

QString MemoTextToStored(const QString& memo) {
    QString text = memo;
    return text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

QString MemoWithStamp(const QString& memo, const QString& stamp) {
    if (memo.isEmpty())
        return stamp;
    return memo + QStringLiteral("\n\n") + stamp;
}
