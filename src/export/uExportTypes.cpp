#include "uExportTypes.h"

#include <QLocale>

namespace {

// The locale's long time format without its time-zone name, as a desktop's
// clock shows it ("h:mm:ss AP").
QString longTimeFormat(const QLocale& locale) {
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString kept;
    bool quoted = false;
    for (QChar c : format) {
        if (c == u'\'')
            quoted = !quoted;
        if (!quoted && c == u't')
            continue;
        kept += c;
    }
    return kept.trimmed();
}

} // namespace

QString ExportDateTimeText(const QDateTime& moment) {
    const QLocale locale;
    QString text = locale.toString(moment.date(), QLocale::ShortFormat);
    if (moment.time() != QTime(0, 0))
        text += QLatin1Char(' ') + locale.toString(moment.time(), longTimeFormat(locale));
    return text;
}
