#include "uDateTimeText.h"

#include <QLocale>

namespace {
// The locale's long time format with its time-zone tokens removed; quoted
// literal text is kept as it is.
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

QString ShortDateText(const QDate& date) {
    return QLocale().toString(date, QLocale::ShortFormat);
}

QString LongTimeText(const QTime& time) {
    const QLocale locale;
    return locale.toString(time, longTimeFormat(locale));
}

QString DateTimeText(const QDateTime& moment) {
    if (moment.isNull())
        return QString();
    QString text = ShortDateText(moment.date());
    if (moment.time() != QTime(0, 0))
        text += QLatin1Char(' ') + LongTimeText(moment.time());
    return text;
}
