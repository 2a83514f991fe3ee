/*
 * Builds the text a user sees when a connect fails. An error that is not an EFbError gets the
 * catalogue's general failure text plus errorText(error). An EFbError without codes comes back as
 * its own message. A coded error is tested in a fixed order (login, privileges, file format, I/O
 * by errno, host lookup, network), and the first match picks the catalogue key, with the general
 * text as the fallback. Each catalogue-based result puts the client's message after a blank line.
 */
#include "uFbReasons.h"

#include "uFbError.h"
#include "uMessagesManager.h"

#include <cerrno>
#include <firebird/Interface.h>

namespace {

QString withDetails(const QString& reason, const QString& details) {
    return reason + QStringLiteral("\n\n") + details;
}

} // namespace

QString connectionFailureText(const std::exception& error, const QString& server,
                              const QString& database) {
    const auto* fb = dynamic_cast<const EFbError*>(&error);
    if (!fb)
        return withDetails(catalogueText("Options", "ErrorConnectionFaild"), errorText(error));
    // The layer's own refusals carry no codes and are told in full already.
    if (fb->codes().empty())
        return fb->message();
    const QString details = fb->message();
    // Puts the server or database name into the text only when the catalogue entry has a %1, so an
    // entry without a placeholder is used unchanged.
    auto reason = [&](const char* key, const QString& argument) {
        const QString text = catalogueText("Options", key);
        return withDetails(text.contains(QLatin1String("%1")) ? text.arg(argument) : text, details);
    };
    if (fb->hasCode(isc_login))
        return reason("ConnectionBadLogin", QString());
    if (fb->hasCode(isc_no_priv))
        return reason("ConnectionNoRights", database);
    if (fb->hasCode(isc_bad_db_format))
        return reason("ConnectionNotDatabase", database);
    if (fb->hasCode(isc_io_error)) {
        // An I/O error whose errno is not one of the cases below falls through to the host and
        // network checks, and then to the general text.
        int system = fb->systemError();
        // Over the network the server's errno arrives as its text.
        if (system == 0 && details.contains(QLatin1String("No such file or directory")))
            system = ENOENT;
        if (system == 0 && details.contains(QLatin1String("Permission denied")))
            system = EACCES;
        switch (system) {
        case ENOENT:
        case ENOTDIR:
            return reason("ConnectionNoFile", database);
        case EACCES:
        case EPERM:
        case EROFS:
            return reason("ConnectionNoRights", database);
        default:
            break;
        }
    }
    if (fb->hasCode(isc_net_lookup_err) || fb->hasCode(isc_host_unknown))
        return reason("ConnectionUnknownHost", server);
    if (fb->hasCode(isc_network_error) || fb->hasCode(isc_net_connect_err) ||
        fb->hasCode(isc_net_read_err) || fb->isConnectionLost())
        return reason("ConnectionServerDown", server);
    return withDetails(catalogueText("Options", "ErrorConnectionFaild"), details);
}
