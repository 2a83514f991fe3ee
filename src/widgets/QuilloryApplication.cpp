#include "QuilloryApplication.h"

#include "uErrors.h"
#include "uMessageBox.h"

QuilloryApplication::QuilloryApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Quillory"));
    setOrganizationName(QStringLiteral("Varnetic"));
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
