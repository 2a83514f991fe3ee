#include "uFbEnvironment.h"

#include "uErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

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

} // namespace

QString privateFirebirdRoot() {
    return cacheBase() + QStringLiteral("/firebird-root");
}

QString privateFirebirdLock() {
    return cacheBase() + QStringLiteral("/firebird-lock");
}

void prepareFirebirdEnvironment() {
    if (qEnvironmentVariableIsEmpty("FIREBIRD")) {
        const QString root = privateFirebirdRoot();
        const QString system = QString::fromLatin1(systemRoot);
        ensureDir(root + QStringLiteral("/intl"));
        ensureFile(root + QStringLiteral("/firebird.conf"), QByteArray(firebirdConf));
        ensureCopy(system + QStringLiteral("/intl/libfbintl.so"),
                   root + QStringLiteral("/intl/libfbintl.so"));
        ensureCopy(system + QStringLiteral("/intl/fbintl.conf"),
                   root + QStringLiteral("/intl/fbintl.conf"));
        ensureCopy(system + QStringLiteral("/firebird.msg"),
                   root + QStringLiteral("/firebird.msg"));
        qputenv("FIREBIRD", QFile::encodeName(root));
    }
    if (qEnvironmentVariableIsEmpty("FIREBIRD_LOCK")) {
        const QString lock = privateFirebirdLock();
        ensureDir(lock);
        qputenv("FIREBIRD_LOCK", QFile::encodeName(lock));
    }
}
