#pragma once

#include <functional>

class QMdiArea;
class QMdiSubWindow;
class QWidget;

// How the windows of the incident workspace reach each other without
// linking each other: start-up fills these once the windows exist.
namespace Workspace {

// The main window's frame of child windows; null in tests that show child
// windows on their own.
extern QMdiArea* ChildArea;

// Creates and shows an incident editor for dmData->IncidentToOpen (-1: a new
// incident in dmData->NewIncidentFolder). Empty until the editor exists.
extern std::function<void()> OpenIncidentEditor;

// Shows window as a child of ChildArea (or as a top-level window when there
// is none); the window is freed when closed.
QMdiSubWindow* AddChildWindow(QWidget* window);

} // namespace Workspace
