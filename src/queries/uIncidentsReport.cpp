#include "uIncidentsReport.h"

#include "uErrors.h"
#include "udmData.h"

#include <QHash>

bool ReportKindInfo(const QString& kind, TReportKindInfo& info) {
    static const char* const kinds[] = {"status", "category", "priority", "severity"};
    for (const char* known : kinds) {
        if (kind == QLatin1String(known)) {
            info.Table = kind;
            info.IdColumn = QStringLiteral("id_") + kind;
            return true;
        }
    }
    return false;
}

QString ReportDescriptionColumn(const QString& language) {
    return language == QLatin1String("Romana") ? QStringLiteral("DESCRIPTION_RO")
                                               : QStringLiteral("DESCRIPTION_ENG");
}

QString ReportStatement(const QString& kind, const QString& descriptionColumn) {
    TReportKindInfo info;
    if (!ReportKindInfo(kind, info))
        throw QuilloryError(QStringLiteral("Unknown report kind \"%1\".").arg(kind));
    const QString& t = info.Table;
    const QString& id = info.IdColumn;
    // The lookup rows as the table gives them (NR null), then the project's
    // incidents counted per value in one pass over them; the two are matched
    // by ID when read, so that a value without incidents still shows 0.
    return QStringLiteral("select %1.%2 as ID, %1.%3 as DESCRIPTION, cast(null as bigint) as NR\n")
               .arg(t, id, descriptionColumn) +
           QStringLiteral("from %1\n").arg(t) +
           // "+ 0" keeps the engine from walking the lookup column's index
           // (all projects, records in random order): the project's
           // incidents are read in storage order and their values sorted.
           QStringLiteral(
               "union all select i.K, null, count(*) from (select incidents.%1 + 0 as K\n")
               .arg(id) +
           QStringLiteral(
               "from incidents where incidents.ID_PROJECT = :ID_PROJECT) i group by i.K");
}

TIncidentsReport BuildIncidentsReport(TdmData& data, const QString& kind, const QString& language) {
    // Checked first, so an unknown kind reads nothing.
    const QString statement = ReportStatement(kind, ReportDescriptionColumn(language));
    TIncidentsReport report;
    TFbQuery& rap = data.qrRapIncidents;
    if (rap.sql() != statement)
        rap.setSQL(statement);
    rap.setInteger(QStringLiteral("ID_PROJECT"), data.CurrentProjectId());
    QHash<int, qint64> counts;
    QList<int> ids;
    {
        TFbCursor cursor(rap);
        const int id = rap.fieldIndex(QStringLiteral("ID"));
        const int description = rap.fieldIndex(QStringLiteral("DESCRIPTION"));
        const int nr = rap.fieldIndex(QStringLiteral("NR"));
        qint64 total = 0;
        while (cursor.next()) {
            if (rap.isNull(nr)) {
                ids.append(rap.asInteger(id));
                report.Rows.append({rap.asString(description), 0});
            } else {
                // Every incident carries a value (the column is NOT NULL), so
                // the groups add up to the project's count.
                counts.insert(rap.asInteger(id), rap.asInt64(nr));
                total += rap.asInt64(nr);
            }
        }
        report.Total = static_cast<int>(total);
    }
    for (int row = 0; row < report.Rows.size(); ++row)
        report.Rows[row].Nr = static_cast<int>(counts.value(ids.at(row)));
    return report;
}
