#include "uMain.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMdiArea>
#include <QScreen>

#include "uResources.h"

TMainForm* MainForm = nullptr;

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
    initQuilloryResources();
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Varnetic Quillory"));
    setWindowIcon(QIcon(QStringLiteral(":/quillory.png")));
    setMinimumSize(500, 400);
    resize(798, 598);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    mdiArea_ = new QMdiArea(this);
    mdiArea_->setObjectName(QStringLiteral("mdiArea"));
    setCentralWidget(mdiArea_);
}

void TMainForm::BringToFront() {
    // Before the login the main window is hidden: the dialog in front of the
    // user is what comes forward then.
    QWidget* target = isVisible() ? this : QApplication::activeModalWidget();
    if (!target)
        return;
    if (target->isMinimized())
        target->showNormal();
    target->raise();
    target->activateWindow();
}
