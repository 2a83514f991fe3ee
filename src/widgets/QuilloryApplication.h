#pragma once

#include <QApplication>

// The application object. Errors that escape an event handler (a failed
// read that no window catches) end up here: they are shown in a message box
// captioned "Quillory" with the error's own text, and the program goes on
// with whatever the window had loaded. Slots that may fail catch their
// errors themselves and hand them to showUnhandledError (uSlotGuard.h): Qt
// does not carry exceptions through signal-slot connections.
class QuilloryApplication : public QApplication {
public:
    QuilloryApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // The same handling, for code that runs outside an event handler.
    static void showUnhandledError(const std::exception& error);
};
