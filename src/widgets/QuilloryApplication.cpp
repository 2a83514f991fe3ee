#include "QuilloryApplication.h"

#include "uErrors.h"
#include "uMessageBox.h"

#include <QIcon>

QuilloryApplication::QuilloryApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Quillory"));
    setOrganizationName(QStringLiteral("Varnetic"));
    // The desktop entry's name lets the desktop tie the windows to the menu
    // entry and its icon; the installed theme icon has every size, the built-in
    // one serves a program run from its build folder.
    setDesktopFileName(QStringLiteral("com.varnetic.Quillory"));
    setWindowIcon(QIcon::fromTheme(QStringLiteral("com.varnetic.Quillory"),
                                   QIcon(QStringLiteral(":/quillory.png"))));
}

bool QuilloryApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        showUnhandledError(error);
    }
    return false;
}

void QuilloryApplication::showUnhandledError(const std::exception& error) {
    TMessageBox::error(QApplication::activeWindow(), errorText(error));
}
