#pragma once

// Internal to the Firebird layer: the client library's entry points and the
// conversion of its errors and texts. Not for windows.

#include "uFbError.h"

#include <QByteArray>
#include <QString>
#include <firebird/Interface.h>
#include <set>

class TFbConnection;

namespace fbapi {

Firebird::IMaster* master();
Firebird::IUtil* util();
Firebird::IProvider* provider();

// A status wrapper on a fresh status object, disposed with it.
class Status {
public:
    Status();
    ~Status();
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;
    Firebird::ThrowStatusWrapper* operator&() { return &wrapper_; }
    Firebird::ThrowStatusWrapper* get() { return &wrapper_; }

private:
    Firebird::IStatus* status_;
    Firebird::ThrowStatusWrapper wrapper_;
};

// The exception the layer throws for a client-library error: EFbLockConflict
// for SQLSTATE 40001 and the conflict codes, EFbError otherwise. An error that
// says the attachment is gone marks connection lost (TFbConnection::markLost).
[[noreturn]] void raise(const Firebird::FbException& error, TFbConnection* connection = nullptr);
// The same, for errors of the layer itself.
[[noreturn]] void raiseMessage(const QString& message);

// ISO8859_1 bytes of text; EFbTextEncoding when a character is outside it.
QByteArray toLatin1Checked(const QString& text, const QString& what = QString());

// The descriptors open in this process now.
std::set<int> openDescriptors();
// Gives the TCP sockets opened since before (an attach, the first event
// request) short keep-alive and unacknowledged-data limits, so that a server
// that stops answering is noticed within TFbConnection::LostServerSeconds.
void shortenKeepAlive(const std::set<int>& before);

} // namespace fbapi

// Runs a client-library call on a connection, turning its FbException into
// our exceptions.
#define FB_CALL(connection, ...)                                                                   \
    do {                                                                                           \
        try {                                                                                      \
            __VA_ARGS__;                                                                           \
        } catch (const Firebird::FbException& fbError) {                                           \
            fbapi::raise(fbError, connection);                                                     \
        }                                                                                          \
    } while (0)
