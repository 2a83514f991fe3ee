#pragma once

#include <QFrame>
#include <QGroupBox>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The editor's notice at its top that another copy changed or deleted its
// incident: a line of text and, for a change, a Reload button. Hidden until
// told what to show. UI thread only.
class TChangedBar : public QFrame {
    Q_OBJECT
public:
    explicit TChangedBar(QWidget* parent = nullptr);

    // "Changed by maria at 14:02" [Reload].
    void showChanged(const QString& text);
    // "This incident was deleted by someone else." (nothing to reload).
    void showDeleted(const QString& text);
    void LoadMessages();

    QLabel* lbChanged;
    QPushButton* butReload;

signals:
    void reloadRequested();
};

// What the user had typed before the editor took the stored incident
// instead: the subject and the description, read-only but selectable, so
// that what is still wanted can be copied back. Hidden until kept. UI thread
// only.
class TKeptText : public QGroupBox {
    Q_OBJECT
public:
    explicit TKeptText(QWidget* parent = nullptr);

    // Shows the subject and the description (the text box's form).
    void keep(const QString& subject, const QString& description);
    void LoadMessages();

    QLabel* lbKeptSubject;
    QLineEdit* editKeptSubject;
    QLabel* lbKeptDescription;
    QPlainTextEdit* memoKept;
    QPushButton* butHideKept;
};
