#pragma once

#include <QPlainTextEdit>

// A multi-line plain-text box that, like a line edit's maximum length, never
// grows past maxLength() through an edit. A typed character or a paste that
// would go past the limit is refused as a whole (the text stays as it was),
// so nothing the user sees is ever cut silently. Text the program puts in
// with setText is taken as it is; from there on only edits that do not make
// it longer are taken until it fits.
class TLimitedTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TLimitedTextEdit(int maxLength, QWidget* parent = nullptr);

    int maxLength() const { return maxLength_; }
    // Replaces the text; a longer text is refused and the box keeps its own.
    // Returns whether the text was taken.
    bool setLimitedText(const QString& text);
    // Replaces the text, whatever its length.
    void setText(const QString& text);

protected:
    // The length the limit applies to; the text's own length unless the
    // stored form of the text differs.
    virtual int limitedLength(const QString& text) const { return int(text.length()); }

private:
    void enforceLimit();

    int maxLength_;
    QString accepted_;
    bool restoring_ = false;
};
