#include "uFbEnvironment.h"

#include "uErrors.h"
#include "uMessagesManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

// Where Debian's packages put the engine's own root folder.
const char* const systemRoot = "/usr/lib/x86_64-linux-gnu/firebird/3.0";

// SuperClassic lets several processes open one database file; without
// Loopback a failed local open is never retried through a server.
const char* const firebirdConf = "# Written by Quillory: the private root of its Firebird client.\n"
                                 "ServerMode = SuperClassic\n"
                                 "Providers = Remote, Engine12\n"
                                 "DefaultDbCachePages = 2048\n";

QString cacheBase() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.cache");
    return base + QStringLiteral("/quillory");
}

void ensureDir(const QString& path) {
    if (!QDir().mkpath(path))
        throw QuilloryError(QStringLiteral("Cannot create the folder %1.").arg(path));
}

// Writes the file only when its content differs, atomically, so that
// processes starting together never see a half-written file.
void ensureFile(const QString& path, const QByteArray& content) {
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == content)
        return;
    existing.close();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
        throw QuilloryError(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
}

// The engine refuses a character-set library reached through a link, so the
// root holds a real copy.
void ensureCopy(const QString& from, const QString& to) {
    QFileInfo source(from), target(to);
    if (!source.exists())
        throw QuilloryError(QStringLiteral("The Firebird file %1 is missing.").arg(from));
    if (target.exists() && !target.isSymLink() && target.size() == source.size())
        return;
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        throw QuilloryError(QStringLiteral("Cannot read %1: %2").arg(from, in.errorString()));
    ensureFile(to, in.readAll());
}

// What the process knows of its lock area once prepared.
struct LockArea {
    QString folder;
    quint64 token = 0;
    QString problem; // why local files are refused; empty when ready
};

LockArea& lockArea() {
    static LockArea area{QString(), 0,
                         catalogueText("Login", "EmbeddedUnavailable")
                             .arg(privateFirebirdLock(),
                                  QStringLiteral("prepareFirebirdEnvironment was not called"))};
    return area;
}

// The folder's token, made by the first process that needs it: written to a
// file of this process's own and linked into place, so that of processes
// starting together exactly one token wins and all of them read it.
quint64 ensureLockAreaToken(const QString& folder) {
    if (const quint64 token = readLockAreaToken(folder))
        return token;
    quint64 token = 0;
    while (token == 0)
        token = QRandomGenerator::system()->generate64() & ((quint64(1) << 40) - 1);
    const QString mine =
        folder + QStringLiteral("/.quillory-lock-area.%1.%2").arg(getpid()).arg(token, 0, 16);
    const QByteArray content = QByteArray::number(token, 16) + '\n';
    {
        QFile file(mine);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() ||
            !file.flush())
            throw QuilloryError(file.errorString());
    }
    const int linked = ::link(QFile::encodeName(mine).constData(),
                              QFile::encodeName(lockAreaTokenFile(folder)).constData());
    const int linkError = errno;
    QFile::remove(mine);
    if (linked != 0 && linkError != EEXIST)
        throw QuilloryError(QString::fromLocal8Bit(std::strerror(linkError)));
    if (const quint64 winner = readLockAreaToken(folder))
        return winner;
    throw QuilloryError(QStringLiteral("%1 is unreadable").arg(lockAreaTokenFile(folder)));
}

} // namespace

QString lockAreaTokenFile(const QString& folder) {
    return folder + QStringLiteral("/quillory-lock-area");
}

quint64 readLockAreaToken(const QString& folder) {
    QFile file(lockAreaTokenFile(folder));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    bool ok = false;
    const quint64 token = file.readLine(64).trimmed().toULongLong(&ok, 16);
    return ok ? token : 0;
}

QString embeddedEngineProblem() {
    return lockArea().problem;
}

QString lockAreaFolder() {
    return lockArea().folder;
}

quint64 lockAreaToken() {
    return lockArea().token;
}

QString privateFirebirdRoot() {
    return cacheBase() + QStringLiteral("/firebird-root");
}

QString privateFirebirdLock() {
    return cacheBase() + QStringLiteral("/firebird-lock");
}

void prepareFirebirdEnvironment() {
    const QString lock = qEnvironmentVariableIsEmpty("FIREBIRD_LOCK")
                             ? privateFirebirdLock()
                             : QFile::decodeName(qgetenv("FIREBIRD_LOCK"));
    QString problem;
    try {
        ensureDir(lock);
        lockArea().token = ensureLockAreaToken(lock);
        lockArea().folder = lock;
        qputenv("FIREBIRD_LOCK", QFile::encodeName(lock));
    } catch (const QuilloryError& error) {
        problem = catalogueText("Login", "EmbeddedUnavailable").arg(lock, error.message());
    }
    if (qEnvironmentVariableIsEmpty("FIREBIRD")) {
        const QString root = privateFirebirdRoot();
        const QString system = QString::fromLatin1(systemRoot);
        try {
            ensureDir(root + QStringLiteral("/intl"));
            ensureFile(root + QStringLiteral("/firebird.conf"), QByteArray(firebirdConf));
            ensureCopy(system + QStringLiteral("/intl/libfbintl.so"),
                       root + QStringLiteral("/intl/libfbintl.so"));
            ensureCopy(system + QStringLiteral("/intl/fbintl.conf"),
                       root + QStringLiteral("/intl/fbintl.conf"));
            ensureCopy(system + QStringLiteral("/firebird.msg"),
                       root + QStringLiteral("/firebird.msg"));
            qputenv("FIREBIRD", QFile::encodeName(root));
        } catch (const QuilloryError& error) {
            // Without the private root the engine would run in the system's
            // mode with the system's settings: local files stay closed.
            if (problem.isEmpty())
                problem = catalogueText("Login", "EmbeddedUnavailable").arg(root, error.message());
        }
    }
    lockArea().problem = problem;
    if (!problem.isEmpty())
        throw QuilloryError(problem);
}
