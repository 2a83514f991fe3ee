#pragma once

class QMdiSubWindow;
class QWidget;

namespace Workspace {

// Shows window as a child of the main window's frame (WindowHooks.childArea),
// or as a top-level window when there is none; the window is freed when
// closed.
QMdiSubWindow* AddChildWindow(QWidget* window);

} // namespace Workspace
