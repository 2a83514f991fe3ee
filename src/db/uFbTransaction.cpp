#include "uFbTransaction.h"

#include "uFbApi.h"

using namespace Firebird;

TFbTransaction::TFbTransaction(TFbConnection* database) {
    setDatabase(database);
}

TFbTransaction::~TFbTransaction() {
    if (active()) {
        try {
            rollback();
        } catch (const EFbError&) {
            // rollback() has dropped the handle; a destructor cannot report.
        }
    }
    if (database_)
        database_->unregisterClient(this);
}

void TFbTransaction::setDatabase(TFbConnection* database) {
    if (database == database_)
        return;
    if (active())
        fbapi::raiseMessage(
            QStringLiteral("Cannot move an active transaction to another database."));
    if (database_)
        database_->unregisterClient(this);
    database_ = database;
    if (database_)
        database_->registerClient(this);
}

void TFbTransaction::start() {
    if (active())
        fbapi::raiseMessage(QStringLiteral("The transaction is already active."));
    if (!database_ || !database_->connected())
        fbapi::raiseMessage(QStringLiteral("The database is not connected."));
    database_->ensureAlive();
    written_ = false;
    fbapi::Status status;
    IXpbBuilder* tpb = nullptr;
    try {
        tpb = fbapi::util()->getXpbBuilder(status.get(), IXpbBuilder::TPB, nullptr, 0);
        // Read committed without record versions: a read that meets a row
        // another transaction is changing waits for that transaction to end
        // and then reads what it left, instead of chasing the row's older
        // version. That chase races with the garbage collection of other
        // processes sharing an embedded file, and loses rows now and then
        // (an incident read empty, "no current record for fetch", a foreign
        // key that finds no parent). The wait is bounded; a write that meets
        // a row another transaction changed still fails as a lock conflict.
        tpb->insertTag(status.get(), isc_tpb_read_committed);
        tpb->insertTag(status.get(), isc_tpb_no_rec_version);
        tpb->insertTag(status.get(), isc_tpb_wait);
        tpb->insertInt(status.get(), isc_tpb_lock_timeout, LockTimeoutSeconds);
        tpb->insertTag(status.get(), isc_tpb_write);
        transaction_ = database_->handle()->startTransaction(
            status.get(), tpb->getBufferLength(status.get()), tpb->getBuffer(status.get()));
        tpb->dispose();
    } catch (const FbException& error) {
        if (tpb)
            tpb->dispose();
        fbapi::raise(error, database_);
    }
}

void TFbTransaction::commit() {
    if (!transaction_)
        fbapi::raiseMessage(QStringLiteral("The transaction is not active."));
    fbapi::Status status;
    try {
        transaction_->commit(status.get());
        transaction_ = nullptr; // commit() released the interface
        written_ = false;
    } catch (const FbException& error) {
        // A failed commit leaves the transaction open: undo it, and report
        // the commit's error, not the rollback's.
        try {
            fbapi::Status rollbackStatus;
            transaction_->rollback(rollbackStatus.get());
        } catch (const FbException&) {
            transaction_->release();
        }
        transaction_ = nullptr;
        written_ = false;
        fbapi::raise(error, database_);
    }
}

void TFbTransaction::rollback() {
    if (!transaction_)
        fbapi::raiseMessage(QStringLiteral("The transaction is not active."));
    ITransaction* transaction = transaction_;
    transaction_ = nullptr;
    written_ = false;
    fbapi::Status status;
    try {
        transaction->rollback(status.get());
    } catch (const FbException& error) {
        transaction->release();
        try {
            fbapi::raise(error, database_);
        } catch (const EFbError& converted) {
            // With the attachment gone the server has dropped the work
            // already: that is what a rollback asks for.
            if (!converted.isConnectionLost())
                throw;
        }
    }
}

void TFbTransaction::connectionClosing() {
    if (active())
        commit();
}

void TFbTransaction::connectionDropped() {
    if (transaction_)
        transaction_->release();
    transaction_ = nullptr;
}

TFbTransactionGuard::TFbTransactionGuard(TFbTransaction& transaction) : transaction_(transaction) {
    if (!transaction_.active())
        transaction_.start();
}

TFbTransactionGuard::~TFbTransactionGuard() {
    if (!done_ && transaction_.active()) {
        try {
            transaction_.rollback();
        } catch (const EFbError&) {
            // Already unwinding from the real error; the handle is dropped.
        }
    }
}

void TFbTransactionGuard::commit() {
    done_ = true;
    transaction_.commit();
}
