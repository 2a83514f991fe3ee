#pragma once

#include <QPlainTextEdit>

// A multi-line plain-text box that, like a line edit's maximum length, never
// holds more than maxLength() characters. A typed character or a paste that
// would go past the limit is refused as a whole (the text stays as it was),
// so nothing the user sees is ever cut silently.
class TLimitedTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TLimitedTextEdit(int maxLength, QWidget* parent = nullptr);

    int maxLength() const { return maxLength_; }
    // Replaces the text; a longer text is refused and the box keeps its own.
    // Returns whether the text was taken.
    bool setLimitedText(const QString& text);

private:
    void enforceLimit();

    int maxLength_;
    QString accepted_;
    bool restoring_ = false;
};
