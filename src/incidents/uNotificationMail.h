#pragma once

#include "uRecords.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// The notice an incident editor mails to the assigned user after a save:
// its text, the message around it and its delivery over SMTP (libcurl).
// Non-visual; the editor turns the outcomes into its warnings.

// What the notice says; the values are those the editor shows.
struct TMailNotice {
    QDateTime moment; // when the notice is written
    QString fromName; // the reporting user (the From box)
    QString projectName;
    int incidentId = -1;
    QString subject;
    QString path;
    QString state;
    QString priority;
};

// The twelve body lines in order. Line breaks inside a value become blanks,
// so every value stays on its own line of the message.
QStringList NotificationBodyLines(const TMailNotice& notice);
// The body lines joined by CR LF, with no line end after the last one.
QString NotificationBody(const TMailNotice& notice);

// One plain-text message to one recipient.
struct TMailMessage {
    QString sender;
    QString recipient;
    QString subject;
    QString body;
};

// The message as sent after DATA: From, To, Subject, Date, MIME headers
// (UTF-8, 8 bit), an empty line and the body. date is written in the
// RFC 5322 form with its offset from UTC.
QByteArray ComposeMessage(const TMailMessage& message, const QDateTime& date);

// The Email of the last account whose Name equals name exactly; empty when
// there is none.
QString MailAddressOfUser(const QList<TUser>& users, const QString& name);

// True for an address that can go into an SMTP command and a header as it
// stands: not empty, no line breaks or other control characters, no angle
// brackets.
bool IsSendableAddress(const QString& address);

// One SMTP delivery through libcurl: no authentication, no encryption. The
// connect time-out bounds the connection attempt; after connecting, libcurl
// waits at most its own response time-out for each reply. Blocks the calling
// thread until the exchange ends. Throws QuilloryError with libcurl's reason
// when connecting or sending fails, or when an address cannot be sent.
class TSmtpClient {
public:
    QString Host;
    int Port = 25;

    void Send(const TMailMessage& message, int connectTimeoutMs);
};

// The settings that decide the mailing, read on every save.
struct TMailSettings {
    bool notify = false; // MailNotify; missing or unreadable counts as false
    QString server;      // EmailServer; not read when notify is false
};
TMailSettings ReadMailSettings();

enum class MailOutcome { Off, NoSenderAddress, NoRecipientAddress, SendFailed, Sent };

struct TMailResult {
    MailOutcome outcome = MailOutcome::Off;
    QString recipient; // the address the notice was for
    QString reason;    // why sending failed
};

namespace NotificationMail {
// The SMTP port; 25 in the program, tests point it at a local receiver.
extern int SmtpPort;
// How long a connection attempt may take.
inline constexpr int ConnectTimeoutMs = 1000;
} // namespace NotificationMail

// The whole mailing after a save: nothing when notify is off, else the
// sender (fromName) and recipient (toName) addresses from users, checked in
// that order, then one message with subject "Quillory" to the server named in
// settings. Never throws: every failure is an outcome.
TMailResult SendNotice(const TMailSettings& settings, const QList<TUser>& users,
                       const QString& toName, const TMailNotice& notice);
