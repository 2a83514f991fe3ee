#pragma once

#include <QString>
#include <memory>
#include <vector>

namespace Firebird {
class IAttachment;
}
class TFbClient;

// One attachment to a Firebird database (dialect 3, connection character set
// ISO8859_1). Not copyable; UI thread only.
//
// The database name is server + ":" + database, or the database path alone
// when the server is empty: that path is opened by the embedded engine, never
// through a server, and only after the file was marked as this process's
// (guardEmbeddedFile: a copy that uses another lock area is refused with
// EFbError). Names, user and password go to the client library as UTF-8. Transactions and
// statements made on a connection register themselves with it; closing the connection commits their
// open transactions and releases their statements, so they can be used again after the next open
// (statements prepare themselves again).
class TFbConnection {
public:
    TFbConnection();
    ~TFbConnection(); // closes, ignoring errors
    TFbConnection(const TFbConnection&) = delete;
    TFbConnection& operator=(const TFbConnection&) = delete;

    // Closes first when connected. Throws EFbError with the database's message
    // when the server, the file or the credentials are wrong. A server that
    // does not answer the connect within ConnectTimeoutSeconds fails it; once
    // connected, one that stops answering is noticed within about
    // LostServerSeconds (TCP keep-alive and a time-out for unacknowledged
    // data on the connection's socket).
    void open(const QString& server, const QString& database, const QString& user,
              const QString& password);
    // Commits every open transaction of this connection, then detaches. The
    // connection is closed afterwards even when that fails; the first error
    // is then thrown.
    void close();
    // Opened by open() and not closed since (possibly lost meanwhile).
    bool connected() const { return attachment_ != nullptr || lost_; }

    static constexpr int ConnectTimeoutSeconds = 15;

    // The page size of the databases this program creates.
    static constexpr int PageSize = 8192;
    // The embedded engine (SuperClassic) gives each attachment a page cache
    // of its own: an embedded open asks for one that holds the whole file
    // and room to grow, so that a list or a report read again comes from
    // memory, between the private configuration's DefaultDbCachePages
    // (16 MiB) and 256 MiB. Only the pages read take memory.
    static constexpr int MinCachePages = 2048;
    static constexpr int MaxCachePages = 32768;
    static int EmbeddedCachePages(qint64 fileBytes);
    static constexpr int LostServerSeconds = 30;

    // The attachment is known to be gone (server stopped or restarted, network
    // cut, attachment killed): the layer marks it when a call fails so. The
    // next transaction or statement calls ensureAlive(), which opens the
    // database again with the values of the last open(): no restart of the
    // program is needed once the server is back.
    bool lost() const { return lost_; }
    void markLost();
    // Nothing when the attachment is not lost. Otherwise drops every handle of
    // the old attachment and attaches again; throws EFbError when that fails
    // (the next call tries again), or, after dropping, when a transaction held
    // writes that the loss discarded, so that its unit of work fails instead
    // of going on in a new transaction without them.
    void ensureAlive();

    // The name passed to the engine by the last open().
    const QString& databaseName() const { return databaseName_; }
    // Builds that name: server + ":" + database, or database alone.
    static QString makeDatabaseName(const QString& server, const QString& database);

    // Creates a new empty database (dialect 3, default character set
    // ISO8859_1) and leaves this connection attached to it.
    void createDatabase(const QString& server, const QString& database, const QString& user,
                        const QString& password);

    // Grows each time open() succeeds; statements compare it to know that
    // they must prepare again.
    unsigned generation() const { return generation_; }
    Firebird::IAttachment* handle() const { return attachment_; }

    // For transactions and statements of this connection.
    void registerClient(TFbClient* client);
    void unregisterClient(TFbClient* client);

private:
    void attach(const QString& server, const QString& database, const QString& user,
                const QString& password, bool create);

    void dropAttachment();

    Firebird::IAttachment* attachment_ = nullptr;
    std::shared_ptr<void> fileGuard_; // a local file's lock-area mark (uFbLockArea.h)
    bool lost_ = false;
    QString server_, database_, user_, password_; // of the last open(), for ensureAlive
    QString databaseName_;
    unsigned generation_ = 0;
    std::vector<TFbClient*> clients_;
};

// Something that holds resources of a connection and must give them up
// before it detaches.
class TFbClient {
public:
    virtual ~TFbClient() = default;
    // Called by TFbConnection::close(). A transaction commits (rolls back
    // when the commit fails and throws that error); a statement frees itself.
    virtual void connectionClosing() = 0;
    // The attachment was lost: let go of every handle without a word to the
    // server (there is none to hear it).
    virtual void connectionDropped() = 0;
    // Whether something written through this client would be lost with the
    // attachment (a transaction's uncommitted writes).
    virtual bool holdsUnsavedWrites() const { return false; }
};
