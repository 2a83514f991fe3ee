#include "uIncidentMemo.h"

#include <QApplication>
#include <QTextCursor>

TIncidentMemo::TIncidentMemo(int maxStoredLength, QWidget* parent)
    : QPlainTextEdit(parent), maxStoredLength_(maxStoredLength) {
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(this, &QPlainTextEdit::textChanged, this, &TIncidentMemo::enforceLimit);
}

int TIncidentMemo::storedLength(const QString& text) {
    return int(text.length() + text.count(QLatin1Char('\n')));
}

void TIncidentMemo::setMemoText(const QString& text) {
    restoring_ = true;
    setPlainText(text);
    accepted_ = text;
    restoring_ = false;
}

void TIncidentMemo::enforceLimit() {
    if (restoring_)
        return;
    const QString now = toPlainText();
    const int length = storedLength(now);
    if (length <= maxStoredLength_ || length <= storedLength(accepted_)) {
        accepted_ = now;
        return;
    }
    // The cursor stood after the refused insertion: put it back where it began.
    const int inserted = int(now.length() - accepted_.length());
    const int position = qBound(0, textCursor().position() - inserted, int(accepted_.length()));
    restoring_ = true;
    setPlainText(accepted_);
    QTextCursor cursor = textCursor();
    cursor.setPosition(position);
    setTextCursor(cursor);
    restoring_ = false;
    QApplication::beep();
}
