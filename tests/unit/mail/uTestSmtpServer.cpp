/*
 * Runs a scripted SMTP receiver on a worker thread for tests. start() stores the options, launches
 * the thread and blocks until run() has tried to listen on a loopback port chosen by the system,
 * then returns that port. run() serves one connection at a time: it reads CR LF lines, answers
 * each verb and, after DATA, appends a Mail record to mails_ under mutex_. takeMails() drains that
 * list from the test's thread. The shared stopping_ flag is polled every 100 ms by the accept loop
 * and by readLine, so stop(), which the destructor also calls, can join the thread.
 */
#include "uTestSmtpServer.h"

#include <QDir>
#include <QFile>
#include <QMutexLocker>
#include <QProcess>
#include <QSemaphore>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <memory>
#include <optional>
#include <utility>

namespace {
// Carries the semaphore of the start() call in progress to run(). It is set before the thread
// starts and cleared only after run() has released it.
QSemaphore* listenSignal = nullptr;

// Hands out every connection as a QSslSocket, so that any session can turn
// to TLS.
class SslServer : public QTcpServer {
protected:
    // Overridden so that every pending connection is a QSslSocket, because run() casts
    // nextPendingConnection() to that type and a qobject_cast of a plain QTcpSocket would give
    // null. A descriptor that cannot be adopted is dropped without being queued.
    void incomingConnection(qintptr descriptor) override {
        auto* socket = new QSslSocket(this);
        if (socket->setSocketDescriptor(descriptor))
            addPendingConnection(socket);
        else
            delete socket;
    }
};

// One line (without CR LF), or a null array when the client is gone or the
// server is stopping.
QByteArray readLine(QSslSocket& socket, const QAtomicInt& stopping) {
    // Polls in 100 ms steps rather than blocking, so a stop request or a closed connection ends
    // the wait within about that time.
    while (!socket.canReadLine()) {
        if (stopping.loadRelaxed() || socket.state() != QAbstractSocket::ConnectedState)
            return QByteArray();
        socket.waitForReadyRead(100);
    }
    QByteArray line = socket.readLine();
    // Strips every trailing CR and LF, so lines ending in CR LF and lines ending in a bare LF are
    // both accepted.
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    // Makes a blank line come back empty rather than null, since callers take a null array as the
    // end of the session.
    return line.isNull() ? QByteArray("") : line;
}

void reply(QSslSocket& socket, const QByteArray& text) {
    socket.write(text + "\r\n");
    // Waits up to a second for the reply to leave, so a reply sent just before disconnecting or
    // before the TLS handshake is on the wire first.
    socket.waitForBytesWritten(1000);
}

QString pathOf(const QByteArray& argument) {
    const int open = argument.indexOf('<');
    const int close = argument.lastIndexOf('>');
    if (open < 0 || close < open)
        return QString::fromUtf8(argument.trimmed());
    return QString::fromUtf8(argument.mid(open + 1, close - open - 1));
}

// Returns false when no certificate was read, the key file cannot be opened, or the handshake has
// not finished within 5 seconds. VerifyNone keeps the server from requesting a client certificate.
bool encrypt(QSslSocket& socket, const TTestSmtpServer::Options& options) {
    QFile key(options.keyFile);
    const QList<QSslCertificate> certificates =
        QSslCertificate::fromPath(options.certificateFile, QSsl::Pem);
    if (certificates.isEmpty() || !key.open(QIODevice::ReadOnly))
        return false;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(certificates.first());
    configuration.setPrivateKey(QSslKey(key.readAll(), QSsl::Rsa, QSsl::Pem));
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    socket.setSslConfiguration(configuration);
    socket.startServerEncryption();
    return socket.waitForEncrypted(5000);
}

// The login's answer lines after "AUTH mechanism [initial]": user and
// password, or nothing when the client gave up.
std::optional<std::pair<QString, QString>> readLogin(QSslSocket& socket, const QAtomicInt& stopping,
                                                     const QByteArray& mechanism,
                                                     const QByteArray& initial) {
    // Sends a 334 prompt and reads the answer. A lone "*" means the client cancelled, and it
    // becomes an empty array that the checks below reject.
    const auto ask = [&](const QByteArray& prompt) {
        reply(socket, "334 " + prompt);
        const QByteArray line = readLine(socket, stopping);
        return line == "*" ? QByteArray() : line;
    };
    if (mechanism == "PLAIN") {
        const QByteArray encoded = initial.isEmpty() ? ask("") : initial;
        // PLAIN carries three fields separated by NUL bytes: authorization identity, user and
        // password. Exactly three parts are needed, and the first is ignored.
        const QList<QByteArray> parts = QByteArray::fromBase64(encoded).split('\0');
        if (parts.size() != 3)
            return std::nullopt;
        return std::make_pair(QString::fromUtf8(parts[1]), QString::fromUtf8(parts[2]));
    }
    // Any other announced mechanism is handled as LOGIN. The user comes from the initial response
    // or the first prompt, and the password always comes from the second prompt. Both are base64.
    const QByteArray user = initial.isEmpty() ? ask("VXNlcm5hbWU6") : initial;
    const QByteArray password = ask("UGFzc3dvcmQ6");
    if (user.isEmpty() || password.isEmpty())
        return std::nullopt;
    return std::make_pair(QString::fromUtf8(QByteArray::fromBase64(user)),
                          QString::fromUtf8(QByteArray::fromBase64(password)));
}
} // namespace

TTestSmtpServer::TTestSmtpServer() = default;

// Joins the worker thread before the members it uses are destroyed.
TTestSmtpServer::~TTestSmtpServer() {
    stop();
}

quint16 TTestSmtpServer::start() {
    return start(Options());
}

// Blocks until run() has tried to listen, so port_ and listening_ are written before they are read
// here. On failure run() returns right after releasing the semaphore.
quint16 TTestSmtpServer::start(const Options& options) {
    options_ = options;
    QSemaphore listened;
    listenSignal = &listened;
    QThread::start();
    listened.acquire();
    listenSignal = nullptr;
    return listening_ ? port_ : 0;
}

void TTestSmtpServer::stop() {
    // A relaxed store is enough: the worker only has to see the flag at its next poll, and wait()
    // then joins it.
    stopping_.storeRelaxed(1);
    wait();
}

QList<TTestSmtpServer::Mail> TTestSmtpServer::takeMails() {
    // Swapping under the mutex hands over everything queued so far and leaves the list empty, so
    // each message is returned once.
    QMutexLocker lock(&mutex_);
    QList<Mail> mails;
    mails.swap(mails_);
    return mails;
}

bool TTestSmtpServer::makeCertificate(const QString& folder, QString* certificateFile,
                                      QString* keyFile, QString* error) {
    *certificateFile = QDir(folder).filePath(QStringLiteral("receiver-cert.pem"));
    *keyFile = QDir(folder).filePath(QStringLiteral("receiver-key.pem"));
    // The channels are merged so that one readAll() gets both the normal and the error output of
    // the tool.
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                   "/CN=localhost", "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost",
                   "-keyout", *keyFile, "-out", *certificateFile});
    // Success needs the process to finish within 30 seconds, exit normally and return code 0.
    // error is filled in every case, including success.
    const bool done = openssl.waitForFinished(30000) &&
                      openssl.exitStatus() == QProcess::NormalExit && openssl.exitCode() == 0;
    *error = QString::fromLocal8Bit(openssl.readAll()) + openssl.errorString();
    return done;
}

void TTestSmtpServer::run() {
    SslServer server;
    // Port 0 lets the system pick a free port, and serverPort() then reports it. The semaphore is
    // released before the failure check, so start() returns in both cases.
    listening_ = server.listen(QHostAddress::LocalHost, 0);
    port_ = server.serverPort();
    listenSignal->release();
    if (!listening_)
        return;
    // Serves one client at a time: the next connection is accepted only after the current session
    // has ended.
    while (!stopping_.loadRelaxed()) {
        if (!server.waitForNewConnection(100))
            continue;
        // The unique_ptr deletes the socket at the end of each iteration, including on the
        // continue below.
        std::unique_ptr<QSslSocket> socket(
            qobject_cast<QSslSocket*>(server.nextPendingConnection()));
        if (options_.implicitTls && !encrypt(*socket, options_))
            continue; // the client refused the certificate, or spoke no TLS
        reply(*socket, "220 receiver.test ESMTP ready");
        Mail mail;
        // session collects every command line of the connection and is never reset, so a second
        // message in the same connection also records the first one's commands. Lines that answer
        // a login prompt are read inside readLogin and are not collected.
        QStringList session;
        QString loggedIn;
        QString mechanismUsed;
        while (true) {
            const QByteArray line = readLine(*socket, stopping_);
            if (line.isNull())
                break;
            session << QString::fromUtf8(line);
            // The verb is matched in upper case, so "ehlo" works too; the arguments keep their
            // case.
            const QList<QByteArray> words = line.split(' ');
            const QByteArray verb = words.first().toUpper();
            if (verb == "EHLO") {
                // This is a multiline reply: "250-" lines continue it and the final "250 " line
                // ends it, which is why 8BITMIME comes last.
                reply(*socket, "250-receiver.test greets you");
                if (options_.offerStartTls && !socket->isEncrypted())
                    reply(*socket, "250-STARTTLS");
                if (!options_.mechanisms.isEmpty())
                    reply(*socket, "250-AUTH " + options_.mechanisms.join(' ').toLatin1());
                reply(*socket, "250 8BITMIME");
            } else if (verb == "STARTTLS" && options_.offerStartTls && !socket->isEncrypted()) {
                // A STARTTLS that was not offered, or that arrives after encryption, falls through
                // to 502. A failed handshake ends the session.
                reply(*socket, "220 2.0.0 Ready to start TLS");
                if (!encrypt(*socket, options_))
                    break;
                // What was said in the clear does not count after TLS starts.
                loggedIn.clear();
            } else if (verb == "AUTH" && words.size() >= 2 &&
                       options_.mechanisms.contains(QString::fromLatin1(words[1].toUpper()))) {
                // An entry in options.mechanisms matches only when it is written in upper case,
                // since the client's word is upper-cased before contains().
                const QByteArray mechanism = words[1].toUpper();
                const auto login =
                    readLogin(*socket, stopping_, mechanism, words.size() > 2 ? words[2] : "");
                // Both the user and the password are compared exactly, with case.
                if (login && login->first == options_.user && login->second == options_.password) {
                    loggedIn = login->first;
                    mechanismUsed = QString::fromLatin1(mechanism);
                    reply(*socket, "235 2.7.0 Authentication successful");
                } else {
                    reply(*socket, "535 5.7.8 Authentication credentials invalid");
                }
            } else if (verb == "HELO" || verb == "NOOP") {
                reply(*socket, "250 OK");
            } else if (verb == "MAIL") {
                // Only MAIL is refused with 530 while a login is required and none has succeeded;
                // RCPT and DATA are not checked.
                if (!options_.mechanisms.isEmpty() && loggedIn.isEmpty()) {
                    reply(*socket, "530 5.7.0 Authentication required");
                    continue;
                }
                // Without a ':', indexOf gives -1 and mid(0) passes the whole line, so "MAIL x"
                // records "MAIL x".
                mail.from = pathOf(line.mid(line.indexOf(':') + 1));
                reply(*socket, "250 OK");
            } else if (verb == "RCPT") {
                mail.to << pathOf(line.mid(line.indexOf(':') + 1));
                reply(*socket, "250 OK");
            } else if (verb == "RSET") {
                mail = Mail();
                reply(*socket, "250 OK");
            } else if (verb == "DATA") {
                // Data lines are read raw with their CR LF kept, so the stored message keeps its
                // original line ends.
                reply(*socket, "354 End data with <CR><LF>.<CR><LF>");
                QByteArray data;
                while (true) {
                    QByteArray raw;
                    while (!socket->canReadLine() && socket->state() == QTcpSocket::ConnectedState)
                        socket->waitForReadyRead(100);
                    raw = socket->readLine();
                    // An empty read means the connection closed before the terminating dot. What
                    // arrived is still stored as a message.
                    if (raw.isEmpty())
                        break;
                    // Only a dot followed by CR LF ends the data.
                    if (raw == ".\r\n")
                        break;
                    // Undoes dot-stuffing, so "..x" becomes ".x".
                    if (raw.startsWith(".."))
                        raw.remove(0, 1);
                    data += raw;
                }
                mail.data = data;
                // Takes a snapshot of the session so far, at the end of DATA.
                mail.commands = session;
                mail.encrypted = socket->isEncrypted();
                mail.mechanism = mechanismUsed;
                mail.user = loggedIn;
                {
                    QMutexLocker lock(&mutex_);
                    mails_ << mail;
                }
                reply(*socket, "250 OK: queued as 4711");
                // Clears the envelope for the next message in the same session. loggedIn and
                // mechanismUsed are kept.
                mail = Mail();
            } else if (verb == "QUIT") {
                reply(*socket, "221 Bye");
                socket->disconnectFromHost();
                break;
            } else {
                reply(*socket, "502 Command not implemented");
            }
        }
    }
}
