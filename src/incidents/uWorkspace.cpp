#include "uWorkspace.h"

#include "uWindowHooks.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace Workspace {

QMdiSubWindow* AddChildWindow(QWidget* window) {
    QMdiArea* const area = WindowHooks.childArea;
    window->setAttribute(Qt::WA_DeleteOnClose);
    if (!area) {
        window->show();
        return nullptr;
    }
    QMdiSubWindow* sub = area->addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowIcon(window->windowIcon());
    // A new child gets a size that shows its lists, within the frame.
    const QSize room = area->viewport()->size();
    const QSize wanted = sub->sizeHint().expandedTo(QSize(720, 460));
    sub->resize(wanted.boundedTo(room * 0.9).expandedTo(sub->minimumSizeHint()));
    // Each new child steps down and right from the last, staying inside.
    const int step = 24 * int(area->subWindowList().size() - 1);
    const int spareX = qMax(1, room.width() - sub->width());
    const int spareY = qMax(1, room.height() - sub->height());
    sub->move(step % spareX, step % spareY);
    window->show();
    sub->show();
    return sub;
}

} // namespace Workspace
