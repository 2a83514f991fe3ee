#include "uTestSmtpServer.h"

#include <QMutexLocker>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>

namespace {
QSemaphore* listenSignal = nullptr;

// One command line (without CR LF), or a null array when the client is gone
// or the server is stopping.
QByteArray readLine(QTcpSocket& socket, const QAtomicInt& stopping) {
    while (!socket.canReadLine()) {
        if (stopping.loadRelaxed() || socket.state() != QAbstractSocket::ConnectedState)
            return QByteArray();
        socket.waitForReadyRead(100);
    }
    QByteArray line = socket.readLine();
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return line.isNull() ? QByteArray("") : line;
}

void reply(QTcpSocket& socket, const QByteArray& text) {
    socket.write(text + "\r\n");
    socket.waitForBytesWritten(1000);
}

QString pathOf(const QByteArray& argument) {
    const int open = argument.indexOf('<');
    const int close = argument.lastIndexOf('>');
    if (open < 0 || close < open)
        return QString::fromUtf8(argument.trimmed());
    return QString::fromUtf8(argument.mid(open + 1, close - open - 1));
}
} // namespace

TTestSmtpServer::TTestSmtpServer() = default;

TTestSmtpServer::~TTestSmtpServer() {
    stop();
}

quint16 TTestSmtpServer::start() {
    QSemaphore listened;
    listenSignal = &listened;
    QThread::start();
    listened.acquire();
    listenSignal = nullptr;
    return listening_ ? port_ : 0;
}

void TTestSmtpServer::stop() {
    stopping_.storeRelaxed(1);
    wait();
}

QList<TTestSmtpServer::Mail> TTestSmtpServer::takeMails() {
    QMutexLocker lock(&mutex_);
    QList<Mail> mails;
    mails.swap(mails_);
    return mails;
}

void TTestSmtpServer::run() {
    QTcpServer server;
    listening_ = server.listen(QHostAddress::LocalHost, 0);
    port_ = server.serverPort();
    listenSignal->release();
    if (!listening_)
        return;
    while (!stopping_.loadRelaxed()) {
        if (!server.waitForNewConnection(100))
            continue;
        std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
        reply(*socket, "220 receiver.test ESMTP ready");
        Mail mail;
        QStringList session;
        while (true) {
            const QByteArray line = readLine(*socket, stopping_);
            if (line.isNull())
                break;
            session << QString::fromUtf8(line);
            const QByteArray verb =
                line.left(line.indexOf(' ') < 0 ? line.size() : line.indexOf(' ')).toUpper();
            if (verb == "EHLO") {
                reply(*socket, "250-receiver.test greets you");
                reply(*socket, "250 8BITMIME");
            } else if (verb == "HELO" || verb == "NOOP") {
                reply(*socket, "250 OK");
            } else if (verb == "MAIL") {
                mail.from = pathOf(line.mid(line.indexOf(':') + 1));
                reply(*socket, "250 OK");
            } else if (verb == "RCPT") {
                mail.to << pathOf(line.mid(line.indexOf(':') + 1));
                reply(*socket, "250 OK");
            } else if (verb == "RSET") {
                mail = Mail();
                reply(*socket, "250 OK");
            } else if (verb == "DATA") {
                reply(*socket, "354 End data with <CR><LF>.<CR><LF>");
                QByteArray data;
                while (true) {
                    QByteArray raw;
                    while (!socket->canReadLine() && socket->state() == QTcpSocket::ConnectedState)
                        socket->waitForReadyRead(100);
                    raw = socket->readLine();
                    if (raw.isEmpty())
                        break;
                    if (raw == ".\r\n")
                        break;
                    if (raw.startsWith(".."))
                        raw.remove(0, 1);
                    data += raw;
                }
                mail.data = data;
                mail.commands = session;
                {
                    QMutexLocker lock(&mutex_);
                    mails_ << mail;
                }
                reply(*socket, "250 OK: queued");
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
