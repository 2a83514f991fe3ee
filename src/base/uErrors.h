#pragma once

#include <QString>
#include <stdexcept>

// Base of the program's own run-time errors. The message is the text the
// user sees when no window handles the error (the general error handler
// shows it as it stands).
class QuilloryError : public std::runtime_error {
public:
    explicit QuilloryError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

// The text to show for any exception: our own message, or what() decoded as UTF-8.
inline QString errorText(const std::exception& error) {
    if (const auto* own = dynamic_cast<const QuilloryError*>(&error))
        return own->message();
    return QString::fromUtf8(error.what());
}

// A window's report of a failed write: its own catalogue message, then the
// reason, so the user learns what to correct (a character the database
// cannot store, a value too long, a record another user holds).
inline QString failureText(const QString& message, const QString& reason) {
    return message + QStringLiteral("\n\n") + reason;
}
inline QString failureText(const QString& message, const std::exception& error) {
    return failureText(message, errorText(error));
}
