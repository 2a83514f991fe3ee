#pragma once

#include "uLimitedTextEdit.h"

// The incident editor's memo: its limit applies to the stored form of the
// text, where every line break takes two characters (CR LF).
//
// Tab moves the focus on, like in every other control of the editor;
// Ctrl+Tab types a tab character, also inside the workspace, which otherwise
// takes Ctrl+Tab to switch child windows.
class TIncidentMemo : public TLimitedTextEdit {
    Q_OBJECT
public:
    explicit TIncidentMemo(int maxStoredLength, QWidget* parent = nullptr);

    int maxStoredLength() const { return maxLength(); }
    // The length of the text in its stored form.
    static int storedLength(const QString& text);
    // Replaces the text, whatever its length.
    void setMemoText(const QString& text) { setText(text); }

    bool eventFilter(QObject* watched, QEvent* event) override;

protected:
    int limitedLength(const QString& text) const override { return storedLength(text); }
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};
