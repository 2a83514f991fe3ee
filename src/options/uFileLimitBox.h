#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QSpinBox;

// The largest file that may be attached to an incident, for the whole team
// (SYSTEM_TABLE, IncidentFiles::LimitMegabytes), on the administrator's
// projects page. Set writes it at once, in a transaction of its own, apart
// from the dialog's OK: it is no part of the project and account lists.
// A failed read leaves the box disabled with the reason as its tool tip; a
// failed write shows the error and keeps the value typed. UI thread only.
class TFileLimitBox : public QWidget {
    Q_OBJECT
public:
    explicit TFileLimitBox(QWidget* parent = nullptr);

    void LoadMessages();
    // Reads the stored limit from dmData.
    void load();
    // Writes the value of spinFileLimit; false after a message.
    bool apply();

    QLabel* lbFileLimit;
    QSpinBox* spinFileLimit;
    QPushButton* butSetFileLimit;
};
