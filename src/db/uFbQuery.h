#pragma once

#include "uFbBlob.h"
#include "uFbConnection.h"
#include "uFbTransaction.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

namespace Firebird {
class IStatement;
class IResultSet;
class IMessageMetadata;
} // namespace Firebird
namespace fbapi {
class Status;
}

// A statement with :NAME parameters, prepared once and executed many times
// (it prepares again by itself after its text changes or the connection was
// re-opened). Runs in its transaction, starting it when it is not active and
// never ending it.
//
// Rows are read one at a time; values are decoded straight from the fetch
// buffer, by column name (case-insensitive) or by index. NULL is told apart
// with isNull(); the typed readers give 0 / empty text for NULL.
//
// Errors: EFbError (database errors, unknown column or parameter names, reads
// with no current row), EFbTextEncoding for text that ISO8859_1 cannot hold.
// UI thread only; not copyable.
class TFbQuery : public TFbClient {
public:
    explicit TFbQuery(TFbConnection* database = nullptr, TFbTransaction* transaction = nullptr);
    ~TFbQuery() override;
    TFbQuery(const TFbQuery&) = delete;
    TFbQuery& operator=(const TFbQuery&) = delete;

    void setDatabase(TFbConnection* database);
    void setTransaction(TFbTransaction* transaction);
    TFbConnection* database() const { return database_; }
    TFbTransaction* transaction() const { return transaction_; }

    // Replaces the statement text (closes the query; parameters are cleared).
    void setSQL(const QString& sql);
    const QString& sql() const { return sql_; }
    // Prepares now; otherwise open()/execute() prepare when needed.
    void prepare();
    bool prepared() const;
    // Parameter names in order of appearance, each once.
    QStringList parameterNames();

    // Parameters by name; every marker of that name gets the value. A value
    // stays set for later executions until changed or the text changes.
    void setInteger(const QString& name, int value);
    void setInt64(const QString& name, qint64 value);
    void setDouble(const QString& name, double value);
    // Text longer than 32,765 characters (the longest VARCHAR) fails here.
    void setString(const QString& name, const QString& value);
    void setDateTime(const QString& name, const QDateTime& value);
    // Text sent as a text blob (for BLOB SUB_TYPE TEXT parameters).
    void setTextBlob(const QString& name, const QString& value);
    // A binary blob already written in this statement's transaction
    // (TFbBlobWriter, uFbBlob.h).
    void setBlobId(const QString& name, const TFbBlobId& id);
    void setNull(const QString& name);
    // Null, integer, 64-bit integer, double, string, date-time by type.
    void setValue(const QString& name, const QVariant& value);
    void clearParameters();

    // Runs a statement that returns rows; next() then moves to each row.
    void open();
    // Moves to the next row; false (and no current row) at the end.
    bool next();
    bool isOpen() const { return cursor_ != nullptr; }
    // Closes the cursor; the transaction stays as it is.
    void close();
    // Runs a statement without a result set (INSERT, DELETE, EXECUTE
    // PROCEDURE ...). A singleton result (EXECUTE PROCEDURE outputs,
    // RETURNING) becomes the current row.
    void execute();
    // Rows changed by the last execute() (INSERT, UPDATE, DELETE).
    qint64 rowsAffected() const { return rowsAffected_; }

    // Result columns, known once prepared.
    int fieldCount();
    QString fieldName(int index);
    // -1 when there is no such column (case-insensitive).
    int fieldIndex(const QString& name);
    bool hasRow() const { return hasRow_; }

    bool isNull(int index) const;
    int asInteger(int index) const;
    qint64 asInt64(int index) const;
    double asDouble(int index) const;
    QString asString(int index) const; // blobs of text are read as text too
    QDateTime asDateTime(int index) const;
    QVariant value(int index) const; // null QVariant for NULL
    // The id of a blob column's value, to read it a segment at a time
    // (TFbBlobReader); a null id for NULL.
    TFbBlobId asBlobId(int index) const;

    bool isNull(const QString& name) const { return isNull(column(name)); }
    int asInteger(const QString& name) const { return asInteger(column(name)); }
    qint64 asInt64(const QString& name) const { return asInt64(column(name)); }
    double asDouble(const QString& name) const { return asDouble(column(name)); }
    QString asString(const QString& name) const { return asString(column(name)); }
    QDateTime asDateTime(const QString& name) const { return asDateTime(column(name)); }
    QVariant value(const QString& name) const { return value(column(name)); }

    void connectionClosing() override;
    void connectionDropped() override;

    // Statements run (open() and execute()) by every query of the process
    // since it started, for the benchmarks that tell what an action costs.
    static quint64 executedCount();

private:
    struct Param;
    struct Column;
    int column(const QString& name) const;  // throws for an unknown name
    int findColumn(QStringView name) const; // -1 for an unknown name
    const Column& checkedColumn(int index) const;
    void ensurePrepared();
    void release();
    void buildInput();
    Param& param(const QString& name);
    void beginRun();

    TFbConnection* database_ = nullptr;
    TFbTransaction* transaction_ = nullptr;
    QString sql_;
    QStringList markerNames_;
    std::vector<Param> params_; // one per distinct name
    std::vector<int> markerParam_;
    unsigned preparedGeneration_ = 0;
    Firebird::IStatement* statement_ = nullptr;
    Firebird::IResultSet* cursor_ = nullptr;
    Firebird::IMessageMetadata* inMeta_ = nullptr;
    Firebird::IMessageMetadata* outMeta_ = nullptr;
    QByteArray inBuffer_;
    QByteArray outBuffer_;
    std::vector<Column> columns_;
    mutable int lastColumn_ = -1;
    unsigned statementType_ = 0;
    bool hasRow_ = false;
    bool inputDirty_ = true;
    qint64 rowsAffected_ = 0;
    std::unique_ptr<fbapi::Status> fetchStatus_;
};

// One reading of a query: opens it (a cursor left open is closed first) and
// closes it when the scope ends, however the reading ends. The data module's
// shared query objects are read through it, so that an error while fetching
// never leaves a cursor for the next window that uses the same object.
// The transaction stays as it is.
class TFbCursor {
public:
    explicit TFbCursor(TFbQuery& query) : query_(query) { query_.open(); }
    ~TFbCursor() { query_.close(); }
    TFbCursor(const TFbCursor&) = delete;
    TFbCursor& operator=(const TFbCursor&) = delete;

    bool next() { return query_.next(); }

private:
    TFbQuery& query_;
};
