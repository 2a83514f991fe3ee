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
int SmtpPort = 25;
}

namespace {

QString oneLine(const QString& value) {
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    QString text = value;
    return text.replace(breaks, QStringLiteral(" "));
}

struct UploadSource {
    QByteArray bytes;
    qsizetype offset = 0;
};

size_t readUpload(char* buffer, size_t size, size_t count, void* userData) {
    auto* source = static_cast<UploadSource*>(userData);
    const size_t room = size * count;
    const size_t left = size_t(source->bytes.size() - source->offset);
    const size_t n = left < room ? left : room;
    std::memcpy(buffer, source->bytes.constData() + source->offset, n);
    source->offset += qsizetype(n);
    return n;
}

void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The host part of an smtp:// address; an IPv6 address needs brackets.
QString urlHost(const QString& host) {
    if (host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('[')))
        return QLatin1Char('[') + host + QLatin1Char(']');
    return host;
}

struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

} // namespace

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
    return NotificationBodyLines(notice).join(QStringLiteral("\r\n"));
}

QByteArray ComposeMessage(const TMailMessage& message, const QDateTime& date) {
    QByteArray bytes;
    bytes += "From: <" + message.sender.toUtf8() + ">\r\n";
    bytes += "To: <" + message.recipient.toUtf8() + ">\r\n";
    bytes += "Subject: " + oneLine(message.subject).toUtf8() + "\r\n";
    bytes += "Date: " + QLocale::c().toString(date, QStringLiteral("ddd, ")).toLatin1() +
             date.toString(Qt::RFC2822Date).toLatin1() + "\r\n";
    bytes += "MIME-Version: 1.0\r\n";
    bytes += "Content-Type: text/plain; charset=UTF-8\r\n";
    bytes += "Content-Transfer-Encoding: 8bit\r\n";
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
    for (QChar c : address)
        if (c.category() == QChar::Other_Control || c == u'<' || c == u'>')
            return false;
    return true;
}

void TSmtpClient::Send(const TMailMessage& message, int connectTimeoutMs) {
    for (const QString& address : {message.sender, message.recipient})
        if (!IsSendableAddress(address))
            throw QuilloryError(QStringLiteral("The address \"%1\" cannot be used.").arg(address));
    if (Host.trimmed().isEmpty())
        throw QuilloryError(QStringLiteral("No mail server is set."));

    initCurlOnce();
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl)
        throw QuilloryError(QStringLiteral("The mail client could not be started."));

    const QByteArray url = (QStringLiteral("smtp://") + urlHost(Host.trimmed()) + QLatin1Char(':') +
                            QString::number(Port))
                               .toUtf8();
    const QByteArray from = "<" + message.sender.toUtf8() + ">";
    std::unique_ptr<curl_slist, SlistDeleter> recipients(
        curl_slist_append(nullptr, ("<" + message.recipient.toUtf8() + ">").constData()));
    UploadSource source{ComposeMessage(message, QDateTime::currentDateTime()), 0};
    char errorText[CURL_ERROR_SIZE] = {0};

    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "smtp");
    curl_easy_setopt(h, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(h, CURLOPT_MAIL_RCPT, recipients.get());
    curl_easy_setopt(h, CURLOPT_READFUNCTION, readUpload);
    curl_easy_setopt(h, CURLOPT_READDATA, &source);
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(connectTimeoutMs));
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);

    const CURLcode code = curl_easy_perform(h);
    if (code != CURLE_OK) {
        const QString reason = errorText[0] ? QString::fromUtf8(errorText)
                                            : QString::fromUtf8(curl_easy_strerror(code));
        throw QuilloryError(reason);
    }
}

TMailSettings ReadMailSettings() {
    TMailSettings settings;
    const SettingsStore store(SettingsStore::OpenMode::NoCreate);
    const std::optional<bool> notify = store.ReadBool(QStringLiteral("MailNotify"));
    if (!notify || !*notify)
        return settings;
    settings.notify = true;
    settings.server = store.ReadString(QStringLiteral("EmailServer"));
    return settings;
}

TMailResult SendNotice(const TMailSettings& settings, const QList<TUser>& users,
                       const QString& toName, const TMailNotice& notice) {
    TMailResult result;
    if (!settings.notify)
        return result;
    const QString sender = MailAddressOfUser(users, notice.fromName);
    result.recipient = MailAddressOfUser(users, toName);
    if (sender.isEmpty()) {
        result.outcome = MailOutcome::NoSenderAddress;
        return result;
    }
    if (result.recipient.isEmpty()) {
        result.outcome = MailOutcome::NoRecipientAddress;
        return result;
    }
    TSmtpClient client;
    client.Host = settings.server;
    client.Port = NotificationMail::SmtpPort;
    try {
        client.Send(
            {sender, result.recipient, QStringLiteral("Quillory"), NotificationBody(notice)},
            NotificationMail::ConnectTimeoutMs);
        result.outcome = MailOutcome::Sent;
    } catch (const std::exception& error) {
        // A failed notice never undoes the save it follows: it becomes a warning.
        result.outcome = MailOutcome::SendFailed;
        result.reason = errorText(error);
    }
    return result;
}
