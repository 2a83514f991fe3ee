#pragma once

#include "uRecords.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class SettingsStore;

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

// How the connection to the mail server is protected: nothing (plain SMTP),
// STARTTLS required (the mail is never sent in the clear when the server does
// not offer it), or TLS from the first byte (smtps, usually port 465). Stored
// as MailSecurity 0, 1, 2; any other value stays as it is and is refused when
// sending, never taken for "none".
enum class MailSecurity { None = 0, StartTls = 1, SslTls = 2 };
bool IsKnownMailSecurity(MailSecurity security);
// The usual port of each kind of security: 25, 587, 465.
int DefaultMailPort(MailSecurity security);

// One SMTP delivery through libcurl. The server's certificate is always
// verified, against the system's certificate authorities or, when CaFile is
// set, also against that PEM file (a team's own or self-signed certificate).
// With a User, libcurl logs in with the best mechanism the server offers
// (PLAIN, LOGIN, ...); LoginOptions, when set, picks one ("AUTH=LOGIN").
// The connect time-out bounds the connection attempt together with the
// greeting, the TLS handshake and the login; after that, libcurl waits at
// most its own response time-out for each reply, and ExchangeTimeoutMs, when
// not 0, bounds the whole delivery. Blocks the calling thread until the
// exchange ends. Returns the server's last reply (its answer to the message);
// throws QuilloryError with libcurl's reason, followed by the server's
// refusal when there was one, when connecting or sending fails, or when an
// address, the port or the security cannot be used.
class TSmtpClient {
public:
    QString Host;
    int Port = 25;
    MailSecurity Security = MailSecurity::None;
    QString User;
    QString Password;
    QString LoginOptions;
    QString CaFile;
    int ExchangeTimeoutMs = 0;

    QString Send(const TMailMessage& message, int connectTimeoutMs);
};

// The settings that decide the mailing, read on every save. A value that is
// missing keeps the plain delivery of old settings files: port 25, no
// security, no login.
struct TMailSettings {
    bool notify = false;     // MailNotify; missing or unreadable counts as false
    QString server;          // EmailServer; the rest is not read when notify is false
    std::optional<int> port; // MailPort; missing: NotificationMail::SmtpPort
    MailSecurity security = MailSecurity::None; // MailSecurity
    QString user;                               // MailUser; empty: no login
    QString password;                           // MailPassword
    QString caFile;                             // MailCaFile; empty: the system's authorities alone
};
TMailSettings ReadMailSettings();
// MailSecurity as stored: None when missing, the stored number otherwise, and
// an unknown value (-1) for text that is not a number.
MailSecurity StoredMailSecurity(const SettingsStore& store);

// A client set up from settings (the server, its port, security and login).
TSmtpClient SmtpClientFor(const TMailSettings& settings);
// The connect time-out for these settings: ConnectTimeoutMs for a plain
// exchange; with TLS or a login the connection phase also holds the
// handshake and the login, so it gets SecureConnectTimeoutMs.
int MailConnectTimeoutMs(const TMailSettings& settings);

enum class MailOutcome { Off, NoSenderAddress, NoRecipientAddress, SendFailed, Sent };

struct TMailResult {
    MailOutcome outcome = MailOutcome::Off;
    QString recipient; // the address the notice was for
    QString reason;    // why sending failed
    QString answer;    // the server's reply to a message it took
};

namespace NotificationMail {
// The SMTP port; 25 in the program, tests point it at a local receiver.
extern int SmtpPort;
// How long a connection attempt may take.
inline constexpr int ConnectTimeoutMs = 1000;
inline constexpr int SecureConnectTimeoutMs = 5000;
// How long a test mail from the options may take in all.
inline constexpr int TestMailTimeoutMs = 15000;
} // namespace NotificationMail

// The whole mailing after a save: nothing when notify is off, else the
// sender (fromName) and recipient (toName) addresses from users, checked in
// that order, then one message with subject "Quillory" to the server named in
// settings. Never throws: every failure is an outcome.
TMailResult SendNotice(const TMailSettings& settings, const QList<TUser>& users,
                       const QString& toName, const TMailNotice& notice);

// A test of the settings: message goes out as it is, within
// TestMailTimeoutMs. The outcome is Sent, with the server's answer, or
// SendFailed, with the reason. Never throws.
TMailResult SendTestMail(const TMailSettings& settings, const TMailMessage& message);
