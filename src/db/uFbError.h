#pragma once

#include "uErrors.h"

#include <QString>
#include <vector>

// Every failure of the Firebird layer: the database's own message (all lines
// of its status vector), its SQLSTATE and its error codes. The text is what a
// general error handler shows as it stands.
class EFbError : public QuilloryError {
public:
    explicit EFbError(const QString& message, const QString& sqlState = QString(),
                      std::vector<long> codes = {}, int systemError = 0)
        : QuilloryError(message), sqlState_(sqlState), codes_(std::move(codes)),
          systemError_(systemError) {}

    // Five-character SQLSTATE as the server sent it, empty when none.
    const QString& sqlState() const { return sqlState_; }
    // The isc_* codes of the status vector, in order.
    const std::vector<long>& codes() const { return codes_; }
    // The operating system's error number the status vector carries (errno of
    // a failed open of the database file), 0 when none.
    int systemError() const { return systemError_; }
    bool hasCode(long code) const {
        for (long c : codes_)
            if (c == code)
                return true;
        return false;
    }
    // An update or delete refused because another transaction holds or has
    // changed the row (our transactions wait only for a bounded time).
    virtual bool isLockConflict() const { return false; }
    // The attachment is gone (server down, network cut, database shut down).
    bool isConnectionLost() const;

private:
    QString sqlState_;
    std::vector<long> codes_;
    int systemError_ = 0;
};

// A transaction met a row that another transaction has changed or locked
// (SQLSTATE 40001: deadlock / update conflict / lock conflict), or waited for
// one longer than its lock time-out.
class EFbLockConflict : public EFbError {
public:
    using EFbError::EFbError;
    bool isLockConflict() const override { return true; }
};

// Text that the connection character set (ISO8859_1) cannot hold. Raised
// before anything is sent to the database.
class EFbTextEncoding : public EFbError {
public:
    using EFbError::EFbError;
};
