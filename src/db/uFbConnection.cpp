#include "uFbConnection.h"

#include "uFbApi.h"
#include "uFbLockArea.h"
#include "uMessagesManager.h"

#include <QFileInfo>
#include <algorithm>

using namespace Firebird;

TFbConnection::TFbConnection() = default;

TFbConnection::~TFbConnection() {
    try {
        close();
    } catch (const EFbError&) {
        // Nothing can be reported from a destructor; close() has already
        // released the attachment whatever failed.
    }
}

int TFbConnection::EmbeddedCachePages(qint64 fileBytes) {
    // A quarter more than the file holds now, for what it gains while open.
    const qint64 pages = fileBytes / PageSize + fileBytes / PageSize / 4;
    return static_cast<int>(std::clamp<qint64>(pages, MinCachePages, MaxCachePages));
}

QString TFbConnection::makeDatabaseName(const QString& server, const QString& database) {
    if (server.isEmpty())
        return database;
    return server + QLatin1Char(':') + database;
}

void TFbConnection::open(const QString& server, const QString& database, const QString& user,
                         const QString& password) {
    attach(server, database, user, password, false);
}

void TFbConnection::createDatabase(const QString& server, const QString& database,
                                   const QString& user, const QString& password) {
    attach(server, database, user, password, true);
}

void TFbConnection::attach(const QString& server, const QString& database, const QString& user,
                           const QString& password, bool create) {
    close();
    const QString name = makeDatabaseName(server, database);
    // File names and the account travel as UTF-8, flagged as such, so that a
    // path like /home/josé/bugs.fdb reaches the engine or the server intact.
    const QByteArray nameBytes = name.toUtf8();
    const QByteArray userBytes = user.toUtf8();
    const QByteArray passwordBytes = password.toUtf8();
    // A local file is marked as this process's before the engine reads a page
    // of it: a copy with another lock area is refused first (uFbLockArea.h).
    std::shared_ptr<void> guard;
    if (server.isEmpty() && !create)
        guard = guardEmbeddedFile(database);
    fbapi::Status status;
    IXpbBuilder* dpb = nullptr;
    try {
        dpb = fbapi::util()->getXpbBuilder(status.get(), IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(status.get(), isc_dpb_user_name, userBytes.constData());
        dpb->insertString(status.get(), isc_dpb_password, passwordBytes.constData());
        dpb->insertString(status.get(), isc_dpb_lc_ctype, "ISO8859_1");
        dpb->insertInt(status.get(), isc_dpb_sql_dialect, 3);
        dpb->insertTag(status.get(), isc_dpb_utf8_filename);
        // A local path goes to the embedded engine only: never fall back to
        // a server on loopback, whose error would hide the real one.
        if (server.isEmpty())
            dpb->insertString(status.get(), isc_dpb_config, "Providers=Engine12");
        if (server.isEmpty() && !create)
            dpb->insertInt(status.get(), isc_dpb_num_buffers,
                           EmbeddedCachePages(QFileInfo(database).size()));
        if (!server.isEmpty())
            dpb->insertInt(status.get(), isc_dpb_connect_timeout, ConnectTimeoutSeconds);
        if (create) {
            dpb->insertInt(status.get(), isc_dpb_page_size, PageSize);
            dpb->insertString(status.get(), isc_dpb_set_db_charset, "ISO8859_1");
        }
        IProvider* provider = fbapi::provider();
        const unsigned length = dpb->getBufferLength(status.get());
        const unsigned char* buffer = dpb->getBuffer(status.get());
        const std::set<int> before = server.isEmpty() ? std::set<int>() : fbapi::openDescriptors();
        attachment_ =
            create ? provider->createDatabase(status.get(), nameBytes.constData(), length, buffer)
                   : provider->attachDatabase(status.get(), nameBytes.constData(), length, buffer);
        dpb->dispose();
        if (!server.isEmpty())
            fbapi::shortenKeepAlive(before);
    } catch (const FbException& error) {
        if (dpb)
            dpb->dispose();
        fbapi::raise(error, this);
    }
    databaseName_ = name;
    server_ = server;
    database_ = database;
    user_ = user;
    password_ = password;
    lost_ = false;
    ++generation_;
    if (server.isEmpty() && create) {
        try {
            guard = guardEmbeddedFile(database);
        } catch (const EFbError&) {
            close();
            throw;
        }
    }
    fileGuard_ = std::move(guard);
}

void TFbConnection::markLost() {
    if (attachment_)
        lost_ = true;
}

void TFbConnection::dropAttachment() {
    const std::vector<TFbClient*> clients = clients_;
    for (TFbClient* client : clients)
        client->connectionDropped();
    if (attachment_) {
        attachment_->release();
        attachment_ = nullptr;
    }
    fileGuard_.reset();
}

void TFbConnection::ensureAlive() {
    if (!lost_)
        return;
    bool discarded = false;
    for (const TFbClient* client : clients_)
        discarded = discarded || client->holdsUnsavedWrites();
    dropAttachment();
    if (discarded)
        fbapi::raiseMessage(catalogueText("Login", "ConnectionLostUnsaved"));
    const QString server = server_, database = database_, user = user_, password = password_;
    try {
        attach(server, database, user, password, false);
    } catch (const EFbError&) {
        lost_ = true; // the next call tries again
        throw;
    }
}

void TFbConnection::close() {
    if (lost_) {
        // Nothing of the old attachment can be committed or detached now.
        dropAttachment();
        lost_ = false;
        return;
    }
    if (!attachment_)
        return;
    std::exception_ptr first;
    // Copy: a client may unregister itself while it lets go.
    const std::vector<TFbClient*> clients = clients_;
    for (TFbClient* client : clients) {
        try {
            client->connectionClosing();
        } catch (const EFbError&) {
            if (!first)
                first = std::current_exception();
        }
    }
    IAttachment* attachment = attachment_;
    attachment_ = nullptr;
    fbapi::Status status;
    // The file's mark goes once the engine has let go of the file.
    const std::shared_ptr<void> guard = std::move(fileGuard_);
    try {
        attachment->detach(status.get());
    } catch (const FbException& error) {
        // A lost attachment cannot detach; drop our handle all the same.
        attachment->release();
        if (!first) {
            try {
                fbapi::raise(error, this);
            } catch (const EFbError&) {
                first = std::current_exception();
            }
        }
    }
    if (first)
        std::rethrow_exception(first);
}

void TFbConnection::registerClient(TFbClient* client) {
    if (std::find(clients_.begin(), clients_.end(), client) == clients_.end())
        clients_.push_back(client);
}

void TFbConnection::unregisterClient(TFbClient* client) {
    clients_.erase(std::remove(clients_.begin(), clients_.end(), client), clients_.end());
}
