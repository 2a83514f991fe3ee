#pragma once

#include <QPlainTextEdit>

// The incident editor's memo: plain text whose stored form (line breaks as
// CR LF) never grows past maxStoredLength() characters through an edit. A
// typed character or a paste that would go past it is refused as a whole, so
// nothing is ever cut silently. Text set by the program is taken as it is;
// from there on only edits that shorten it are taken until it fits.
class TIncidentMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TIncidentMemo(int maxStoredLength, QWidget* parent = nullptr);

    int maxStoredLength() const { return maxStoredLength_; }
    // The length of the text in its stored form.
    static int storedLength(const QString& text);
    // Replaces the text, whatever its length.
    void setMemoText(const QString& text);

private:
    void enforceLimit();

    int maxStoredLength_;
    QString accepted_;
    bool restoring_ = false;
};
