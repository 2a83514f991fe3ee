#include "uIncidentsReport.h"

#include "uErrors.h"
#include "udmData.h"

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
    return QStringLiteral("select %1.%2 as DESCRIPTION,\n").arg(t, descriptionColumn) +
           QStringLiteral("( select count(*) from incidents where incidents.%2 = %1.%2"
                          " and incidents.ID_PROJECT = :ID_PROJECT ) as NR\n")
               .arg(t, id) +
           QStringLiteral("from %1").arg(t);
}

TIncidentsReport BuildIncidentsReport(TdmData& data, const QString& kind, const QString& language) {
    // Checked first, so an unknown kind reads nothing.
    const QString statement = ReportStatement(kind, ReportDescriptionColumn(language));
    const int project = data.CurrentProjectId();
    TIncidentsReport report;
    {
        TFbQuery& total = data.qrGetTotalIncidents;
        total.setInteger(QStringLiteral("ID_PROJECT"), project);
        TFbCursor cursor(total);
        if (cursor.next())
            report.Total = total.asInteger(QStringLiteral("COUNT"));
    }
    TFbQuery& rap = data.qrRapIncidents;
    rap.setSQL(statement);
    rap.setInteger(QStringLiteral("ID_PROJECT"), project);
    TFbCursor cursor(rap);
    const int description = rap.fieldIndex(QStringLiteral("DESCRIPTION"));
    const int nr = rap.fieldIndex(QStringLiteral("NR"));
    while (cursor.next())
        report.Rows.append({rap.asString(description), rap.asInteger(nr)});
    return report;
}
