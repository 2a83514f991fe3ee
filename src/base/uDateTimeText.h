#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

// How the program writes dates and times, in the system locale.

// The short date format.
QString ShortDateText(const QDate& date);
// The long time format, without a time-zone name (as a desktop clock shows it).
QString LongTimeText(const QTime& time);
// Short date, a blank and long time; the time is left out when it is exactly
// midnight, and a null value gives empty text.
QString DateTimeText(const QDateTime& moment);
