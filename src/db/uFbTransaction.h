#pragma once

#include "uFbConnection.h"

namespace Firebird {
class ITransaction;
}

// A transaction of one connection with the parameters read_committed,
// no_rec_version, wait with a lock time-out of LockTimeoutSeconds: reads see
// the latest committed version of each row, waiting for a transaction that is
// changing it to end; a write to a row that another transaction has changed
// fails (EFbLockConflict) as soon as that transaction ends, and any wait ends
// after LockTimeoutSeconds with EFbLockConflict.
//
// Never ends by itself: it is started explicitly or by the first statement
// that needs it, and ends by commit(), rollback() or the connection's close
// (which commits). Destroying an active transaction rolls it back.
class TFbTransaction : public TFbClient {
public:
    static constexpr int LockTimeoutSeconds = 5;

    explicit TFbTransaction(TFbConnection* database = nullptr);
    ~TFbTransaction() override;
    TFbTransaction(const TFbTransaction&) = delete;
    TFbTransaction& operator=(const TFbTransaction&) = delete;

    void setDatabase(TFbConnection* database);
    TFbConnection* database() const { return database_; }

    bool active() const { return transaction_ != nullptr; }
    // Throws EFbError when already active or when the connection is closed.
    void start();
    // After a failed commit the transaction is rolled back (or dropped when
    // even that fails) and the commit's error is thrown.
    void commit();
    // A rollback on a lost attachment succeeds: the server has dropped the
    // work with the attachment.
    void rollback();

    // Whether a statement that may write ran in it since it started: such
    // work would be lost with the attachment (TFbConnection::ensureAlive).
    bool written() const { return written_; }
    void noteWrite() { written_ = true; }

    Firebird::ITransaction* handle() const { return transaction_; }
    void connectionClosing() override;
    void connectionDropped() override;
    bool holdsUnsavedWrites() const override { return active() && written_; }

private:
    TFbConnection* database_ = nullptr;
    Firebird::ITransaction* transaction_ = nullptr;
    bool written_ = false;
};

// Starts a transaction (when not already active) for one unit of work and
// rolls it back when it goes out of scope uncommitted, e.g. on an exception.
class TFbTransactionGuard {
public:
    explicit TFbTransactionGuard(TFbTransaction& transaction);
    ~TFbTransactionGuard();
    TFbTransactionGuard(const TFbTransactionGuard&) = delete;
    TFbTransactionGuard& operator=(const TFbTransactionGuard&) = delete;

    void commit();

private:
    TFbTransaction& transaction_;
    bool done_ = false;
};
