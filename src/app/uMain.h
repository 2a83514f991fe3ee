#pragma once

#include <QMainWindow>

class QMdiArea;

// The program's main window: a frame of child windows (browsers, incident
// editors, incidents lists). Created hidden at start-up, shown only after a
// successful login; closing it ends the program.
class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);

    QMdiArea* mdiArea() const { return mdiArea_; }

    // Another copy of the program asked this one to come forward.
    void BringToFront();

private:
    QMdiArea* mdiArea_;
};

extern TMainForm* MainForm;
