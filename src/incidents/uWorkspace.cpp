#include "uWorkspace.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace Workspace {

QMdiArea* ChildArea = nullptr;
std::function<void()> OpenIncidentEditor;

QMdiSubWindow* AddChildWindow(QWidget* window) {
    window->setAttribute(Qt::WA_DeleteOnClose);
    if (!ChildArea) {
        window->show();
        return nullptr;
    }
    QMdiSubWindow* sub = ChildArea->addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowIcon(window->windowIcon());
    window->show();
    sub->show();
    return sub;
}

} // namespace Workspace
