#include "uFbApi.h"

#include "uFbConnection.h"

#include <QDir>
#include <QList>
#include <vector>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

using namespace Firebird;

namespace fbapi {

IMaster* master() {
    static IMaster* const instance = fb_get_master_interface();
    return instance;
}

IUtil* util() {
    static IUtil* const instance = master()->getUtilInterface();
    return instance;
}

IProvider* provider() {
    // The dispatcher lives as long as the process; releasing it at exit
    // would race with the engine's own shutdown.
    static IProvider* const instance = master()->getDispatcher();
    return instance;
}

Status::Status() : status_(master()->getStatus()), wrapper_(status_) {}

Status::~Status() {
    status_->dispose();
}

namespace {

// isc_arg_gds entries of the status vector, and the first isc_arg_unix one.
std::vector<long> errorCodes(const intptr_t* vector, int* systemError) {
    std::vector<long> codes;
    for (const intptr_t* p = vector; p && *p != isc_arg_end;) {
        const intptr_t kind = *p++;
        const intptr_t value = *p++;
        if (kind == isc_arg_gds)
            codes.push_back(static_cast<long>(value));
        else if (kind == isc_arg_unix && *systemError == 0)
            *systemError = static_cast<int>(value);
        else if (kind == isc_arg_cstring)
            ++p; // length, then pointer
    }
    return codes;
}

} // namespace

void raise(const FbException& error, TFbConnection* connection) {
    IStatus* status = error.getStatus();
    char text[2048];
    util()->formatStatus(text, sizeof text, status);
    char state[FB_SQLSTATE_SIZE] = {};
    fb_sqlstate(state, reinterpret_cast<const ISC_STATUS*>(status->getErrors()));
    // The engine's messages are plain ASCII apart from echoed names and
    // values, which arrive in the connection character set.
    const QString message = QString::fromLatin1(text).trimmed();
    const QString sqlState = QString::fromLatin1(state);
    int systemError = 0;
    std::vector<long> codes = errorCodes(status->getErrors(), &systemError);
    auto has = [&codes](long code) {
        for (long c : codes)
            if (c == code)
                return true;
        return false;
    };
    if (sqlState == QLatin1String("40001") || has(isc_deadlock) || has(isc_update_conflict) ||
        has(isc_lock_conflict) || has(isc_concurrent_transaction) || has(isc_lock_timeout))
        throw EFbLockConflict(message, sqlState, std::move(codes), systemError);
    EFbError converted(message, sqlState, std::move(codes), systemError);
    if (connection && converted.isConnectionLost())
        connection->markLost();
    throw converted;
}

void raiseMessage(const QString& message) {
    throw EFbError(message);
}

QByteArray toLatin1Checked(const QString& text, const QString& what) {
    QByteArray bytes(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c > 0xFF) {
            QString shown = text.mid(i, text.at(i).isHighSurrogate() ? 2 : 1);
            const uint code = shown.toUcs4().value(0, c);
            throw EFbTextEncoding(
                QStringLiteral("The text%1 contains the character \"%2\" (U+%3), which the "
                               "database cannot store: only Latin-1 (ISO8859_1) characters are "
                               "allowed. Nothing was written.")
                    .arg(what.isEmpty() ? QString() : QStringLiteral(" of ") + what, shown,
                         QStringLiteral("%1").arg(code, 4, 16, QLatin1Char('0')).toUpper()));
        }
        bytes[i] = static_cast<char>(c);
    }
    return bytes;
}

std::set<int> openDescriptors() {
    std::set<int> fds;
    const QStringList entries =
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System);
    for (const QString& entry : entries) {
        bool ok = false;
        const int fd = entry.toInt(&ok);
        if (ok)
            fds.insert(fd);
    }
    return fds;
}

// The client library keeps its socket to itself and asks only for the
// system's keep-alive (a dead server noticed after two hours or more). The
// TCP sockets the attach opened get probes after 10 s of silence, every 5 s,
// three unanswered ones ending the connection, and the same limit for data
// the server never acknowledges: a server that stops answering is noticed
// within LostServerSeconds.
void shortenKeepAlive(const std::set<int>& before) {
    for (int fd : openDescriptors()) {
        if (before.count(fd))
            continue;
        int type = 0;
        socklen_t length = sizeof type;
        sockaddr_storage address = {};
        socklen_t addressLength = sizeof address;
        if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_STREAM ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&address), &addressLength) != 0 ||
            (address.ss_family != AF_INET && address.ss_family != AF_INET6))
            continue;
        const int on = 1, idle = 10, interval = 5, count = 3;
        const unsigned userTimeoutMs = (idle + interval * count) * 1000;
        setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
        setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
        setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
        setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
        setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &userTimeoutMs, sizeof userTimeoutMs);
    }
}

} // namespace fbapi

bool EFbError::isConnectionLost() const {
    static const long lost[] = {isc_network_error,      isc_net_read_err, isc_net_write_err,
                                isc_lost_db_connection, isc_shutdown,     isc_att_shutdown,
                                isc_conn_lost,          isc_bad_db_handle};
    for (long code : lost)
        if (hasCode(code))
            return true;
    return false;
}
