#include "uFbApi.h"

#include "uFbConnection.h"

#include <QList>
#include <vector>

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
