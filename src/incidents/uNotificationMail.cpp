/*
 * Builds and sends the assignment notice mail. NotificationBodyLines turns a TMailNotice into
 * text, ComposeMessage wraps a TMailMessage in headers, and TSmtpClient::Send hands those bytes to
 * libcurl, feeding them through readUpload and collecting the server's replies into ServerReplies
 * through collectReplies. ReadMailSettings and StoredMailSecurity read the stored options, and
 * SmtpClientFor and MailConnectTimeoutMs turn them into a client and a connect time-out.
 * SendNotice and SendTestMail run the whole chain and catch each exception into a TMailResult.
 * Send checks the addresses, host, port and security before any connection is made, so bad
 * settings fail with no network traffic.
 */
#include "uNotificationMail.h"

#include "uDateTimeText.h"
#include "uErrors.h"
#include "uSettingsStore.h"

#include <curl/curl.h>

#include <QLocale>
#include <QRegularExpression>
#include <cstring>
#include <memory>
#include <mutex>

namespace NotificationMail {
// A variable so it can be changed at run time; SmtpClientFor reads it each time the settings hold
// no MailPort.
int SmtpPort = 25;
}

namespace {

QString oneLine(const QString& value) {
    // The alternation tries "\r\n" first, so a CR LF becomes one blank, not two: "a\r\nb" gives "a
    // b". It is static so the pattern is compiled once.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    QString text = value;
    return text.replace(breaks, QStringLiteral(" "));
}

// The message bytes and how many of them libcurl has already taken; Send keeps this on its stack
// for the whole transfer.
struct UploadSource {
    QByteArray bytes;
    qsizetype offset = 0;
};

// libcurl's read callback copies at most size * count bytes from offset on and advances offset.
// Once offset reaches the end it returns 0, which libcurl takes as the end of the upload. For
// example, 300 bytes with room for 256 give 256, then 44, then 0.
size_t readUpload(char* buffer, size_t size, size_t count, void* userData) {
    auto* source = static_cast<UploadSource*>(userData);
    const size_t room = size * count;
    const size_t left = size_t(source->bytes.size() - source->offset);
    const size_t n = left < room ? left : room;
    std::memcpy(buffer, source->bytes.constData() + source->offset, n);
    source->offset += qsizetype(n);
    return n;
}

// curl_global_init must run before any easy handle is used; call_once runs it a single time even
// if sends start on several threads.
void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The host part of an smtp:// address; an IPv6 address needs brackets.
QString urlHost(const QString& host) {
    // A colon marks an IPv6 literal, so "::1" becomes "[::1]"; a host already in brackets, or a
    // name, is left as it is.
    if (host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('[')))
        return QLatin1Char('[') + host + QLatin1Char(']');
    return host;
}

// The server's replies as libcurl's debug output shows them, one line at a
// time. Only incoming lines are looked at: outgoing ones carry the login.
struct ServerReplies {
    QStringList replies; // complete replies, their lines joined by line breaks
    QStringList current; // the lines of the reply being read

    void add(const QByteArray& chunk) {
        // Each chunk is split on '\n', and trailing '\r' characters and empty pieces are dropped,
        // so only bare reply lines remain.
        for (QByteArray line : chunk.split('\n')) {
            while (line.endsWith('\r'))
                line.chop(1);
            if (line.isEmpty())
                continue;
            // The line joins current before the check, so the closing line belongs to its own
            // reply: "250-HELLO", "250-SIZE 100", "250 OK" make one reply of three lines.
            current << QString::fromUtf8(line);
            // "250-..." continues a reply, "250 ..." or a bare code ends it.
            if (line.size() < 4 || line.at(3) != '-') {
                replies << current.join(QLatin1Char('\n'));
                current.clear();
            }
        }
    }
    // The last reply to the exchange itself: a failure makes libcurl close
    // the connection with QUIT, whose goodbye says nothing.
    QString last() const {
        // Walks back from the newest reply and skips each 221. For replies 220, 250, 550, 221 it
        // returns the 550 one; it is empty when nothing else came.
        for (qsizetype i = replies.size() - 1; i >= 0; --i)
            if (!replies.at(i).startsWith(QLatin1String("221")))
                return replies.at(i);
        return QString();
    }
    // That reply when the server refused something with it.
    QString refusal() const {
        const QString reply = last();
        // SMTP codes starting with 4 or 5 mean a temporary or permanent failure. In the example
        // above refusal is the 550 reply, while a last 250 gives empty.
        return reply.startsWith(QLatin1Char('4')) || reply.startsWith(QLatin1Char('5')) ? reply
                                                                                        : QString();
    }
};

// libcurl calls this only while CURLOPT_VERBOSE is on. Only CURLINFO_HEADER_IN, the server's
// response lines, is passed on, and the callback must return 0.
int collectReplies(CURL*, curl_infotype type, char* data, size_t size, void* userData) {
    if (type == CURLINFO_HEADER_IN)
        static_cast<ServerReplies*>(userData)->add(QByteArray(data, qsizetype(size)));
    return 0;
}

// These deleters let unique_ptr free the easy handle and the recipient list on every way out of
// Send, including each throw after they are made.
struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

} // namespace

// Twelve entries in a fixed order; the two empty strings leave a gap before the separator line.
// Each text value goes through oneLine, so a value with line breaks cannot add lines or shift the
// later ones.
QStringList NotificationBodyLines(const TMailNotice& notice) {
    return {QStringLiteral("On ") + DateTimeText(notice.moment) +
                QStringLiteral(" a new incident has been assigned to you by the user: ") +
                oneLine(notice.fromName) + QLatin1Char('.'),
            QStringLiteral("Project: ") + oneLine(notice.projectName),
            QStringLiteral("Incident no: ") + QString::number(notice.incidentId),
            QStringLiteral("Subject: ") + oneLine(notice.subject),
            QStringLiteral("Path: ") + oneLine(notice.path),
            QStringLiteral("State: ") + oneLine(notice.state),
            QStringLiteral("Priority: ") + oneLine(notice.priority),
            QString(),
            QString(),
            QStringLiteral("-------------------------------"),
            QStringLiteral("Powered by Quillory"),
            QStringLiteral("This notice was sent automatically; please do not reply to it.")};
}

QString NotificationBody(const TMailNotice& notice) {
    // SMTP message lines end in CR LF; ComposeMessage adds the line end after the last one.
    return NotificationBodyLines(notice).join(QStringLiteral("\r\n"));
}

QByteArray ComposeMessage(const TMailMessage& message, const QDateTime& date) {
    QByteArray bytes;
    // Send checks both addresses with IsSendableAddress before composing, so neither can hold '<',
    // '>' or a line break that would end the header early.
    bytes += "From: <" + message.sender.toUtf8() + ">\r\n";
    bytes += "To: <" + message.recipient.toUtf8() + ">\r\n";
    bytes += "Subject: " + oneLine(message.subject).toUtf8() + "\r\n";
    // The weekday comes from the C locale, so its abbreviation stays English whatever the user's
    // locale is; the rest is Qt's RFC 2822 form with the UTC offset.
    bytes += "Date: " + QLocale::c().toString(date, QStringLiteral("ddd, ")).toLatin1() +
             date.toString(Qt::RFC2822Date).toLatin1() + "\r\n";
    bytes += "MIME-Version: 1.0\r\n";
    bytes += "Content-Type: text/plain; charset=UTF-8\r\n";
    bytes += "Content-Transfer-Encoding: 8bit\r\n";
    // The empty line ends the headers, and the closing CR LF ends the body's last line.
    bytes += "\r\n";
    bytes += message.body.toUtf8();
    bytes += "\r\n";
    return bytes;
}

QString MailAddressOfUser(const QList<TUser>& users, const QString& name) {
    QString address;
    for (const TUser& user : users)
        if (user.Name == name)
            address = user.Email;
    return address;
}

bool IsSendableAddress(const QString& address) {
    if (address.isEmpty())
        return false;
    // Checks each UTF-16 unit. Other_Control covers CR and LF, which could otherwise start a new
    // SMTP command or header line.
    for (QChar c : address)
        if (c.category() == QChar::Other_Control || c == u'<' || c == u'>')
            return false;
    return true;
}

bool IsKnownMailSecurity(MailSecurity security) {
    // An enum class can still hold any int, such as the value StoredMailSecurity casts, so the
    // three named values are tested one by one.
    return security == MailSecurity::None || security == MailSecurity::StartTls ||
           security == MailSecurity::SslTls;
}

int DefaultMailPort(MailSecurity security) {
    switch (security) {
    case MailSecurity::StartTls:
        return 587;
    case MailSecurity::SslTls:
        return 465;
    // None, and any value outside the three, leaves the switch and gets 25.
    case MailSecurity::None:
        break;
    }
    return 25;
}

QString TSmtpClient::Send(const TMailMessage& message, int connectTimeoutMs) {
    // Addresses are checked first, so a bad address is reported even when no server is set; the
    // error quotes the address.
    for (const QString& address : {message.sender, message.recipient})
        if (!IsSendableAddress(address))
            throw QuilloryError(QStringLiteral("The address \"%1\" cannot be used.").arg(address));
    // A host of blanks counts as none; the trimmed host is what goes into the URL.
    if (Host.trimmed().isEmpty())
        throw QuilloryError(QStringLiteral("No mail server is set."));
    if (Port < 1 || Port > 65535)
        throw QuilloryError(QStringLiteral("The mail server port %1 cannot be used.").arg(Port));
    // An unknown kind of security is never taken for none: the mail stays unsent.
    if (!IsKnownMailSecurity(Security))
        throw QuilloryError(
            QStringLiteral("The mail security %1 is not known.").arg(int(Security)));

    initCurlOnce();
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl)
        throw QuilloryError(QStringLiteral("The mail client could not be started."));

    // SslTls uses smtps, where TLS starts with the connection; StartTls keeps smtp and relies on
    // CURLOPT_USE_SSL below.
    const QString scheme =
        Security == MailSecurity::SslTls ? QStringLiteral("smtps://") : QStringLiteral("smtp://");
    const QByteArray url =
        (scheme + urlHost(Host.trimmed()) + QLatin1Char(':') + QString::number(Port)).toUtf8();
    const QByteArray from = "<" + message.sender.toUtf8() + ">";
    std::unique_ptr<curl_slist, SlistDeleter> recipients(
        curl_slist_append(nullptr, ("<" + message.recipient.toUtf8() + ">").constData()));
    // The Date header holds the moment of sending.
    UploadSource source{ComposeMessage(message, QDateTime::currentDateTime()), 0};
    const QByteArray user = User.toUtf8();
    const QByteArray password = Password.toUtf8();
    const QByteArray loginOptions = LoginOptions.toUtf8();
    const QByteArray caFile = CaFile.toLocal8Bit();
    // source, replies, errorText and the recipient list are passed to libcurl as pointers and used
    // during curl_easy_perform, so they have to live until it returns.
    ServerReplies replies;
    char errorText[CURL_ERROR_SIZE] = {0};

    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    // Limits the transfer to smtp and smtps, whatever the URL says.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(h, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(h, CURLOPT_MAIL_RCPT, recipients.get());
    curl_easy_setopt(h, CURLOPT_READFUNCTION, readUpload);
    curl_easy_setopt(h, CURLOPT_READDATA, &source);
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(connectTimeoutMs));
    // With 0 the whole exchange is bounded only by the connect time-out and libcurl's wait for
    // each reply.
    if (ExchangeTimeoutMs > 0)
        curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, long(ExchangeTimeoutMs));
    // Keeps libcurl from using signals for its time-outs, which matters when sending runs off the
    // main thread.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, collectReplies);
    curl_easy_setopt(h, CURLOPT_DEBUGDATA, &replies);
    // VERBOSE is what makes libcurl call the debug function; without it replies stays empty and
    // Send returns an empty answer.
    curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);
    if (Security == MailSecurity::StartTls)
        curl_easy_setopt(h, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.isEmpty())
        curl_easy_setopt(h, CURLOPT_CAINFO, caFile.constData());
    // Without a user name no login is tried and the password is not passed.
    if (!user.isEmpty()) {
        curl_easy_setopt(h, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(h, CURLOPT_PASSWORD, password.constData());
        if (!loginOptions.isEmpty())
            curl_easy_setopt(h, CURLOPT_LOGIN_OPTIONS, loginOptions.constData());
    }

    const CURLcode code = curl_easy_perform(h);
    if (code != CURLE_OK) {
        // The error buffer holds libcurl's detailed message when it wrote one; otherwise the
        // generic text for the code is used. A server refusal follows on a new line.
        QString reason = errorText[0] ? QString::fromUtf8(errorText)
                                      : QString::fromUtf8(curl_easy_strerror(code));
        const QString refusal = replies.refusal();
        if (!refusal.isEmpty())
            reason += QStringLiteral("\n") + refusal;
        throw QuilloryError(reason);
    }
    // On success this is the last reply other than 221, normally the server's answer to the
    // message data.
    return replies.last();
}

TMailSettings ReadMailSettings() {
    TMailSettings settings;
    const SettingsStore store(SettingsStore::OpenMode::NoCreate);
    const std::optional<bool> notify = store.ReadBool(QStringLiteral("MailNotify"));
    // A missing or false MailNotify returns the defaults at once, and nothing else is read.
    if (!notify || !*notify)
        return settings;
    settings.notify = true;
    settings.server = store.ReadString(QStringLiteral("EmailServer"));
    // The optional is kept as it is; SmtpClientFor fills in a missing port later.
    settings.port = store.ReadInteger(QStringLiteral("MailPort"));
    settings.security = StoredMailSecurity(store);
    settings.user = store.ReadString(QStringLiteral("MailUser"));
    settings.password = store.ReadString(QStringLiteral("MailPassword"));
    settings.caFile = store.ReadString(QStringLiteral("MailCaFile"));
    return settings;
}

MailSecurity StoredMailSecurity(const SettingsStore& store) {
    // Only a missing value means no security; anything else that is not one
    // of the known numbers stays unknown, so that nothing goes out in the clear.
    if (store.ReadString(QStringLiteral("MailSecurity")).isEmpty())
        return MailSecurity::None;
    // Text that is not a number gives -1 through value_or, and a number such as 7 stays 7. Both
    // fail IsKnownMailSecurity, so Send refuses them.
    return MailSecurity(store.ReadInteger(QStringLiteral("MailSecurity")).value_or(-1));
}

TSmtpClient SmtpClientFor(const TMailSettings& settings) {
    TSmtpClient client;
    client.Host = settings.server;
    // LoginOptions and ExchangeTimeoutMs keep their defaults: the login mechanism is left to
    // libcurl, and there is no overall limit.
    client.Port = settings.port.value_or(NotificationMail::SmtpPort);
    client.Security = settings.security;
    client.User = settings.user;
    client.Password = settings.password;
    client.CaFile = settings.caFile;
    return client;
}

int MailConnectTimeoutMs(const TMailSettings& settings) {
    // Only plain smtp without a login gets the short 1000 ms; any TLS or login gets 5000 ms.
    return settings.security == MailSecurity::None && settings.user.isEmpty()
               ? NotificationMail::ConnectTimeoutMs
               : NotificationMail::SecureConnectTimeoutMs;
}

TMailResult SendNotice(const TMailSettings& settings, const QList<TUser>& users,
                       const QString& toName, const TMailNotice& notice) {
    TMailResult result;
    // With notify off the outcome is Off and every other field stays empty.
    if (!settings.notify)
        return result;
    const QString sender = MailAddressOfUser(users, notice.fromName);
    // The recipient is looked up before the sender check, so the result carries it even when the
    // outcome is NoSenderAddress.
    result.recipient = MailAddressOfUser(users, toName);
    if (sender.isEmpty()) {
        result.outcome = MailOutcome::NoSenderAddress;
        return result;
    }
    if (result.recipient.isEmpty()) {
        result.outcome = MailOutcome::NoRecipientAddress;
        return result;
    }
    TSmtpClient client = SmtpClientFor(settings);
    try {
        // The subject is fixed. An address that Send cannot use makes it throw, and that lands in
        // the catch below as SendFailed.
        result.answer = client.Send(
            {sender, result.recipient, QStringLiteral("Quillory"), NotificationBody(notice)},
            MailConnectTimeoutMs(settings));
        result.outcome = MailOutcome::Sent;
    } catch (const std::exception& error) {
        // A failed notice never undoes the save it follows: it becomes a warning.
        result.outcome = MailOutcome::SendFailed;
        result.reason = errorText(error);
    }
    return result;
}

TMailResult SendTestMail(const TMailSettings& settings, const TMailMessage& message) {
    TMailResult result;
    // The recipient is recorded before sending, so a failed test still says where it was going.
    // Unlike SendNotice, the notify flag is not looked at.
    result.recipient = message.recipient;
    TSmtpClient client = SmtpClientFor(settings);
    // The overall limit is set only for the test; notices run without one.
    client.ExchangeTimeoutMs = NotificationMail::TestMailTimeoutMs;
    try {
        result.answer = client.Send(message, MailConnectTimeoutMs(settings));
        result.outcome = MailOutcome::Sent;
    } catch (const std::exception& error) {
        // The failure is the test's answer.
        result.outcome = MailOutcome::SendFailed;
        result.reason = errorText(error);
    }
    return result;
}
