#include "uIncidentMemo.h"

TIncidentMemo::TIncidentMemo(int maxStoredLength, QWidget* parent)
    : TLimitedTextEdit(maxStoredLength, parent) {
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

int TIncidentMemo::storedLength(const QString& text) {
    return int(text.length() + text.count(QLatin1Char('\n')));
}
