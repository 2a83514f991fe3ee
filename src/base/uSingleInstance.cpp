/*
 * Lets at most limit copies of one program file run at once. Each copy claims a numbered slot by
 * locking a file in a per-program folder, then listens on a local server named after that slot. A
 * copy that finds every slot locked sends its arguments to the copy that registered first, which
 * emits activationRequested with them. The lock lasts as long as the guard, and the destructor
 * removes the slot's start-time file.
 */
#include "uSingleInstance.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

namespace {
QString programKey() {
    // Hashing the executable's path keeps copies installed in different places apart; twelve hex
    // digits keep the names short.
    const QByteArray path = QCoreApplication::applicationFilePath().toUtf8();
    return QString::fromLatin1(
        QCryptographicHash::hash(path, QCryptographicHash::Sha1).toHex().left(12));
}

QString slotPath(int slot, const char* suffix) {
    return QDir(TSingleInstanceGuard::slotFolder())
        .filePath(QStringLiteral("slot-%1.%2").arg(slot).arg(QLatin1String(suffix)));
}

constexpr char ArgumentSeparator = '\0';
} // namespace

TSingleInstanceGuard::TSingleInstanceGuard(int limit, QObject* parent)
    : QObject(parent), limit_(limit) {}

TSingleInstanceGuard::~TSingleInstanceGuard() {
    if (slot_ >= 0)
        QFile::remove(slotPath(slot_, "started"));
}

QString TSingleInstanceGuard::slotFolder() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty())
        base = QDir::tempPath();
    return QDir(base).filePath(QStringLiteral("quillory-") + programKey());
}

QString TSingleInstanceGuard::serverName(int slot) const {
    // The home folder's name is part of the name, so copies run by different users on one machine
    // get different server names.
    return QStringLiteral("quillory-%1-%2-%3").arg(QDir::home().dirName(), programKey()).arg(slot);
}

bool TSingleInstanceGuard::Register(const QStringList& arguments) {
    QDir().mkpath(slotFolder());
    for (int slot = 0; slot < limit_; ++slot) {
        auto lock = std::make_unique<QLockFile>(slotPath(slot, "lock"));
        lock->setStaleLockTime(0);
        // tryLock(0) returns at once, so a slot locked by a running copy is passed over.
        if (!lock->tryLock(0))
            continue;
        slot_ = slot;
        lock_ = std::move(lock);

        // The registration time decides which copy is "the first".
        QFile started(slotPath(slot, "started"));
        if (started.open(QIODevice::WriteOnly | QIODevice::Truncate))
            started.write(QByteArray::number(QDateTime::currentMSecsSinceEpoch()));

        server_ = new QLocalServer(this);
        server_->setSocketOptions(QLocalServer::UserAccessOption);
        // Removes a server left over from a copy that ended without closing it, so that listen can
        // take the name.
        QLocalServer::removeServer(serverName(slot));
        server_->listen(serverName(slot));
        connect(server_, &QLocalServer::newConnection, this,
                &TSingleInstanceGuard::acceptConnection);
        return true;
    }
    handOver(arguments);
    return false;
}

void TSingleInstanceGuard::handOver(const QStringList& arguments) const {
    int first = -1;
    qint64 firstTime = 0;
    for (int slot = 0; slot < limit_; ++slot) {
        QFile started(slotPath(slot, "started"));
        if (!started.open(QIODevice::ReadOnly))
            continue;
        bool ok = false;
        const qint64 time = started.readAll().trimmed().toLongLong(&ok);
        // The lowest recorded time wins; a slot whose time file is missing or cannot be parsed is
        // left out.
        if (ok && (first < 0 || time < firstTime)) {
            first = slot;
            firstTime = time;
        }
    }
    if (first < 0)
        return;
    QLocalSocket socket;
    socket.connectToServer(serverName(first));
    if (!socket.waitForConnected(2000))
        return;
    QByteArray message;
    for (const QString& argument : arguments)
        message += argument.toUtf8() + ArgumentSeparator;
    socket.write(message);
    socket.waitForBytesWritten(2000);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(2000);
}

void TSingleInstanceGuard::acceptConnection() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        // The rejected copy writes its arguments and hangs up; they are
        // complete once the socket has closed.
        auto finish = [this, socket] {
            QStringList arguments;
            const QByteArray data = socket->readAll();
            for (const QByteArray& part : data.split(ArgumentSeparator))
                if (!part.isEmpty())
                    arguments << QString::fromUtf8(part);
            socket->deleteLater();
            emit activationRequested(arguments);
        };
        // The other copy may already have hung up before this runs; then its data is read at once.
        if (socket->state() == QLocalSocket::UnconnectedState)
            finish();
        else
            connect(socket, &QLocalSocket::disconnected, this, finish);
    }
}
