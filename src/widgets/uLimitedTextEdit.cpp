/*
 * Holds the box to its limit after each change. Every textChanged runs enforceLimit, which keeps
 * the new text when it fits or is no longer than the last accepted text, and otherwise puts that
 * text back. The restoring_ flag stops the box's own setPlainText calls from being judged as
 * edits.
 */
#include "uLimitedTextEdit.h"

#include <QApplication>
#include <QTextCursor>

TLimitedTextEdit::TLimitedTextEdit(int maxLength, QWidget* parent)
    : QPlainTextEdit(parent), maxLength_(maxLength) {
    connect(this, &QPlainTextEdit::textChanged, this, &TLimitedTextEdit::enforceLimit);
}

bool TLimitedTextEdit::setLimitedText(const QString& text) {
    if (limitedLength(text) > maxLength_)
        return false;
    setText(text);
    return true;
}

void TLimitedTextEdit::setText(const QString& text) {
    restoring_ = true;
    setPlainText(text);
    accepted_ = text;
    restoring_ = false;
}

void TLimitedTextEdit::enforceLimit() {
    if (restoring_)
        return;
    const QString now = toPlainText();
    const int length = limitedLength(now);
    if (length <= maxLength_ || length <= limitedLength(accepted_)) {
        accepted_ = now;
        return;
    }
    // The cursor stood after the refused insertion: put it back where it began.
    const int inserted = int(now.length() - accepted_.length());
    // Example: with "abc" accepted, pasting "xy" after "a" gives "axybc" with the cursor at 3; 3 -
    // 2 puts it back at 1.
    const int position = qBound(0, textCursor().position() - inserted, int(accepted_.length()));
    restoring_ = true;
    setPlainText(accepted_);
    QTextCursor cursor = textCursor();
    cursor.setPosition(position);
    setTextCursor(cursor);
    restoring_ = false;
    QApplication::beep();
}
