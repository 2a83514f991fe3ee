/*
 * Keeps a QPlainTextEdit within maxLength_ characters. Each textChanged runs enforceLimit, which
 * saves the last text within the limit in accepted_. An edit that goes past the limit gets that
 * text and the cursor put back, and a beep; restoring_ makes the restore's own textChanged pass
 * through.
 */
#include "uLimitedTextEdit.h"

#include <QApplication>
#include <QTextCursor>

TLimitedTextEdit::TLimitedTextEdit(int maxLength, QWidget* parent)
    : QPlainTextEdit(parent), maxLength_(maxLength) {
    connect(this, &QPlainTextEdit::textChanged, this, &TLimitedTextEdit::enforceLimit);
}

bool TLimitedTextEdit::setLimitedText(const QString& text) {
    if (text.length() > maxLength_)
        return false;
    setPlainText(text);
    return true;
}

void TLimitedTextEdit::enforceLimit() {
    if (restoring_)
        return;
    const QString now = toPlainText();
    if (now.length() <= maxLength_) {
        accepted_ = now;
        return;
    }
    // The cursor stood after the refused insertion: put it back where it began.
    const int inserted = now.length() - accepted_.length();
    // Example: accepted_ has 8 characters and a paste of 5 gives 13, so inserted is 5. A cursor
    // left at 8 goes back to 3, and qBound keeps it within 0..8.
    const int position = qBound(0, textCursor().position() - inserted, int(accepted_.length()));
    restoring_ = true;
    setPlainText(accepted_);
    QTextCursor cursor = textCursor();
    cursor.setPosition(position);
    setTextCursor(cursor);
    restoring_ = false;
    QApplication::beep();
}
