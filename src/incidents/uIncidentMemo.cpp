#include "uIncidentMemo.h"

#include <QApplication>
#include <QKeyEvent>

TIncidentMemo::TIncidentMemo(int maxStoredLength, QWidget* parent)
    : TLimitedTextEdit(maxStoredLength, parent) {
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setTabChangesFocus(true);
}

int TIncidentMemo::storedLength(const QString& text) {
    return int(text.length() + text.count(QLatin1Char('\n')));
}

// The workspace watches the keys of the whole application for Ctrl+Tab, ahead
// of the control that has the focus. A filter installed later runs first, so
// while the memo has the focus it sees Ctrl+Tab before the workspace does.
void TIncidentMemo::focusInEvent(QFocusEvent* event) {
    QApplication::instance()->installEventFilter(this);
    TLimitedTextEdit::focusInEvent(event);
}

void TIncidentMemo::focusOutEvent(QFocusEvent* event) {
    QApplication::instance()->removeEventFilter(this);
    TLimitedTextEdit::focusOutEvent(event);
}

bool TIncidentMemo::eventFilter(QObject* watched, QEvent* event) {
    if (watched == this && event->type() == QEvent::KeyPress && !isReadOnly()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::ControlModifier) {
            insertPlainText(QStringLiteral("\t"));
            return true;
        }
    }
    return TLimitedTextEdit::eventFilter(watched, event);
}
