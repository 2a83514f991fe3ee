/*
 * Wraps one Firebird statement with named parameters. setSQL maps markers to positional ones and
 * lets markers that share a name share one value slot. ensurePrepared prepares the text on the
 * connection and caches the column layout and an output buffer; the setters store typed values per
 * slot. beginRun starts the transaction if needed, and buildInput encodes the values into an input
 * message whose metadata is rebuilt only when a value's type changes or its text grows. open and
 * next fetch rows, and execute runs statements returning at most one row, into the output buffer
 * that the as* getters decode. Preparation is tied to the connection's generation, so a reconnect
 * forces a fresh prepare.
 */
#include "uFbQuery.h"

#include "uFbApi.h"
#include "uFbParams.h"

#include <atomic>
#include <cmath>
#include <cstring>

using namespace Firebird;

namespace {
// Used both for VARCHAR markers and for text blobs, so the bytes made by toLatin1Checked are read
// by the engine in that set.
const unsigned latin1CharSet = 21; // ISO8859_1
// Size of each piece written by putSegment and of the stack buffer used when reading a blob: a
// 70000-byte text goes out as 32768, 32768 and 4464 bytes.
const unsigned blobSegment = 32768;
const qsizetype maxTextLength = 32765; // the longest VARCHAR value, in bytes
// Listener threads run statements of their own attachments too.
std::atomic<quint64> executed{0};
} // namespace

// Counts the calls to open and execute of all queries, including runs that fail after being
// counted. Relaxed order is enough because the count orders no other memory.
quint64 TFbQuery::executedCount() {
    return executed.load(std::memory_order_relaxed);
}

// One value slot per distinct name; several markers with the same name reach one slot through
// markerParam_. Only the fields of the current kind matter: bytes holds Latin-1 text for String
// and Blob, and the raw blob id for BlobId.
struct TFbQuery::Param {
    enum Kind { Null, Int64, Double, String, DateTime, Blob, BlobId };
    QString name;
    Kind kind = Null;
    qint64 integer = 0;
    double real = 0;
    QByteArray bytes;
    QDateTime dateTime;
};

// Layout of one output column taken from the output metadata: offset and nullOffset locate its
// value and its null indicator inside outBuffer_.
struct TFbQuery::Column {
    QString name;
    QString key;             // upper case, for the look-up by name
    bool firstOfName = true; // of columns with the same name, only the first is found
    unsigned type = 0;
    int subType = 0;
    int scale = 0;
    unsigned length = 0;
    unsigned offset = 0;
    unsigned nullOffset = 0;
};

TFbQuery::TFbQuery(TFbConnection* database, TFbTransaction* transaction) {
    setDatabase(database);
    setTransaction(transaction);
}

// Handles are freed through the connection before this query leaves its client list.
TFbQuery::~TFbQuery() {
    release();
    if (database_)
        database_->unregisterClient(this);
}

// Switching connection first frees every handle prepared on the old one, since statements and
// cursors belong to an attachment. Setting the same connection again keeps the prepared statement.
void TFbQuery::setDatabase(TFbConnection* database) {
    if (database == database_)
        return;
    release();
    if (database_)
        database_->unregisterClient(this);
    database_ = database;
    if (database_)
        database_->registerClient(this);
}

// An open cursor runs in the old transaction, so it is closed before the switch; the prepared
// statement is kept, and the next run reuses it.
void TFbQuery::setTransaction(TFbTransaction* transaction) {
    close();
    transaction_ = transaction;
}

// New text drops the prepared statement and rebuilds the slots, losing any values set before. For
// "a = :X or b = :x or c = ?" the marker names are X, X and empty, params_ holds X and one unnamed
// slot, and markerParam_ is 0, 0, 1. Each ? gets a slot of its own, because the search skips empty
// names.
void TFbQuery::setSQL(const QString& sql) {
    release();
    sql_ = sql;
    const TFbNamedSql mapped = mapNamedParameters(sql);
    markerNames_ = mapped.names;
    params_.clear();
    markerParam_.clear();
    for (const QString& name : markerNames_) {
        int found = -1;
        for (size_t p = 0; p < params_.size() && !name.isEmpty(); ++p)
            if (params_[p].name == name)
                found = static_cast<int>(p);
        if (found < 0) {
            params_.emplace_back();
            params_.back().name = name;
            found = static_cast<int>(params_.size()) - 1;
        }
        markerParam_.push_back(found);
    }
    inputDirty_ = true;
}

// Frees the cursor, both metadata objects and the statement, and resets the column layout. It
// leaves sql_ and the parameter values in place, so the next run prepares again with the same
// values.
void TFbQuery::release() {
    close();
    fbapi::Status status;
    if (inMeta_) {
        inMeta_->release();
        inMeta_ = nullptr;
    }
    if (outMeta_) {
        outMeta_->release();
        outMeta_ = nullptr;
    }
    if (statement_) {
        // statement_ is cleared before free, so a throw leaves no handle behind to be freed a
        // second time.
        IStatement* statement = statement_;
        statement_ = nullptr;
        try {
            statement->free(status.get());
        } catch (const FbException&) {
            // The attachment is gone with its statements; drop our handle.
            statement->release();
        }
    }
    columns_.clear();
    lastColumn_ = -1;
    hasRow_ = false;
    inputDirty_ = true;
}

// With the attachment gone, closing the cursor or freeing the statement would fail. Both handles
// are therefore only released and nulled first, and release then finds them gone and frees only
// the metadata.
void TFbQuery::connectionDropped() {
    hasRow_ = false;
    if (cursor_)
        cursor_->release();
    cursor_ = nullptr;
    if (statement_)
        statement_->release();
    statement_ = nullptr;
    release(); // what is left holds nothing of the attachment
}

// A statement prepared before the connection's generation changed belongs to an earlier
// attachment. It counts as not prepared, so ensurePrepared prepares it again.
bool TFbQuery::prepared() const {
    return statement_ && database_ && preparedGeneration_ == database_->generation();
}

void TFbQuery::prepare() {
    ensurePrepared();
}

void TFbQuery::ensurePrepared() {
    if (database_)
        database_->ensureAlive();
    if (prepared())
        return;
    // An absent or stale statement is dropped together with its layout before preparing anew.
    release();
    if (!database_ || !database_->connected())
        fbapi::raiseMessage(QStringLiteral("The database is not connected."));
    if (sql_.trimmed().isEmpty())
        fbapi::raiseMessage(QStringLiteral("The statement is empty."));
    // The engine gets the positional form of sql_, recomputed here and encoded as Latin-1.
    const QByteArray text =
        fbapi::toLatin1Checked(mapNamedParameters(sql_).sql, QStringLiteral("the statement"));
    fbapi::Status status;
    // The engine prepares only inside a transaction: the statement's own
    // when it is running, otherwise a short one, so that preparing never
    // starts the caller's transaction.
    ITransaction* own = nullptr;
    ITransaction* transaction =
        transaction_ && transaction_->active() ? transaction_->handle() : nullptr;
    FB_CALL(database_, {
        if (!transaction) {
            // The short transaction serves only the prepare and is committed right after, so
            // read-only read-committed is enough.
            static const unsigned char readOnly[] = {isc_tpb_version3, isc_tpb_read,
                                                     isc_tpb_read_committed, isc_tpb_rec_version};
            own = database_->handle()->startTransaction(status.get(), sizeof readOnly, readOnly);
            transaction = own;
        }
        try {
            // Dialect 3. Prefetching the metadata lets the calls below read types and layout
            // without further round trips.
            statement_ = database_->handle()->prepare(status.get(), transaction, text.size(),
                                                      text.constData(), 3,
                                                      IStatement::PREPARE_PREFETCH_METADATA);
        } catch (const FbException&) {
            // A failed prepare must not leak the short transaction. If even the rollback fails,
            // the handle is only released; either way the original error is rethrown.
            if (own) {
                fbapi::Status rollbackStatus;
                try {
                    own->rollback(rollbackStatus.get());
                } catch (const FbException&) {
                    own->release();
                }
            }
            throw;
        }
        if (own)
            own->commit(status.get());
        statementType_ = statement_->getType(status.get());
        outMeta_ = statement_->getOutputMetadata(status.get());
        const unsigned count = outMeta_->getCount(status.get());
        columns_.resize(count);
        for (unsigned i = 0; i < count; ++i) {
            Column& column = columns_[i];
            column.name = QString::fromLatin1(outMeta_->getAlias(status.get(), i));
            // The low bit of a type only marks the column as nullable. Clearing it lets the
            // getters' switches compare against the plain SQL_ constants.
            column.type = outMeta_->getType(status.get(), i) & ~1u;
            column.subType = outMeta_->getSubType(status.get(), i);
            column.scale = outMeta_->getScale(status.get(), i);
            column.length = outMeta_->getLength(status.get(), i);
            column.offset = outMeta_->getOffset(status.get(), i);
            column.nullOffset = outMeta_->getNullOffset(status.get(), i);
            column.key = column.name.toUpper();
            // Only the first of several columns sharing a name is found by name. For SELECT a.ID,
            // b.ID both keys are ID, so the second column can be reached only by index.
            column.firstOfName = true;
            for (unsigned earlier = 0; earlier < i; ++earlier)
                if (columns_[earlier].key == column.key)
                    column.firstOfName = false;
        }
        outBuffer_.fill('\0', static_cast<qsizetype>(outMeta_->getMessageLength(status.get())));
        IMessageMetadata* declared = statement_->getInputMetadata(status.get());
        const unsigned inputs = declared->getCount(status.get());
        declared->release();
        if (inputs != static_cast<unsigned>(markerParam_.size()))
            fbapi::raiseMessage(QStringLiteral("The statement has %1 parameters, but %2 markers "
                                               "were found in its text.")
                                    .arg(inputs)
                                    .arg(markerParam_.size()));
    });
    // The generation is recorded only after every step above has succeeded, including the check
    // that the engine counted as many inputs as there are markers; any failure leaves prepared()
    // false.
    preparedGeneration_ = database_->generation();
    // The input metadata must be rebuilt for the new statement even when no value has changed.
    inputDirty_ = true;
}

// Gives one name per slot, so a repeated name appears once and each ? appears as an empty name.
QStringList TFbQuery::parameterNames() {
    QStringList names;
    for (const Param& p : params_)
        names.append(p.name);
    return names;
}

TFbQuery::Param& TFbQuery::param(const QString& name) {
    // Names are looked up with or without a leading colon and in any case: ":id" and "ID" reach
    // the same slot. An unknown name throws.
    const QString key = name.startsWith(QLatin1Char(':')) ? name.mid(1).toUpper() : name.toUpper();
    for (Param& p : params_)
        if (p.name == key)
            return p;
    fbapi::raiseMessage(QStringLiteral("The statement has no parameter named %1.").arg(name));
}

void TFbQuery::setInteger(const QString& name, int value) {
    setInt64(name, value);
}

void TFbQuery::setInt64(const QString& name, qint64 value) {
    Param& p = param(name);
    // The input metadata is rebuilt only when the slot's type changes; a new integer in an Int64
    // slot changes only the bytes that buildInput writes.
    inputDirty_ = inputDirty_ || p.kind != Param::Int64;
    p.kind = Param::Int64;
    p.integer = value;
}

void TFbQuery::setDouble(const QString& name, double value) {
    Param& p = param(name);
    inputDirty_ = inputDirty_ || p.kind != Param::Double;
    p.kind = Param::Double;
    p.real = value;
}

void TFbQuery::setString(const QString& name, const QString& value) {
    Param& p = param(name);
    QByteArray bytes = fbapi::toLatin1Checked(value, p.name);
    // The message carries a text's length in 16 bits: a longer text would
    // arrive cut short, yet fit its column and be stored as if whole.
    if (bytes.size() > maxTextLength)
        fbapi::raiseMessage(QStringLiteral("The text of %1 is %2 characters long; the database "
                                           "takes at most %3. Nothing was written.")
                                .arg(p.name)
                                .arg(bytes.size())
                                .arg(maxTextLength));
    // A text forces a rebuild when it is longer than the slot's previous text, because the VARCHAR
    // room was sized from that text; a shorter text fits the existing room.
    inputDirty_ = inputDirty_ || p.kind != Param::String || bytes.size() > p.bytes.size();
    p.kind = Param::String;
    p.bytes = std::move(bytes);
}

void TFbQuery::setDateTime(const QString& name, const QDateTime& value) {
    // An invalid date-time is stored as NULL rather than encoded.
    if (!value.isValid()) {
        setNull(name);
        return;
    }
    Param& p = param(name);
    inputDirty_ = inputDirty_ || p.kind != Param::DateTime;
    p.kind = Param::DateTime;
    p.dateTime = value;
}

void TFbQuery::setTextBlob(const QString& name, const QString& value) {
    Param& p = param(name);
    QByteArray bytes = fbapi::toLatin1Checked(value, p.name);
    // Only the text is kept here; buildInput creates the blob itself on each run, in the run's
    // transaction.
    inputDirty_ = inputDirty_ || p.kind != Param::Blob;
    p.kind = Param::Blob;
    p.bytes = std::move(bytes);
}

void TFbQuery::setBlobId(const QString& name, const TFbBlobId& id) {
    Param& p = param(name);
    inputDirty_ = inputDirty_ || p.kind != Param::BlobId;
    p.kind = Param::BlobId;
    // The id's bytes are copied into the message unchanged, so the row refers to an existing blob
    // without copying its content.
    p.bytes = QByteArray(reinterpret_cast<const char*>(id.bytes.data()),
                         static_cast<qsizetype>(id.bytes.size()));
}

void TFbQuery::setNull(const QString& name) {
    Param& p = param(name);
    inputDirty_ = inputDirty_ || p.kind != Param::Null;
    p.kind = Param::Null;
}

// Bool becomes 0 or 1, and QDate becomes the start of that day. Any other type, unsigned long long
// and byte arrays included, goes through toString and the length limit of setString.
void TFbQuery::setValue(const QString& name, const QVariant& value) {
    if (value.isNull()) {
        setNull(name);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Bool:
        setInt64(name, value.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        setDouble(name, value.toDouble());
        break;
    case QMetaType::QDateTime:
        setDateTime(name, value.toDateTime());
        break;
    case QMetaType::QDate:
        setDateTime(name, value.toDate().startOfDay());
        break;
    default:
        setString(name, value.toString());
    }
}

// Every slot becomes NULL but keeps its name; each non-null value must be set again before the
// next run.
void TFbQuery::clearParameters() {
    for (Param& p : params_) {
        p.kind = Param::Null;
        p.bytes.clear();
    }
    inputDirty_ = true;
}

// Builds the input message from the values' own types (the engine converts
// them to the parameters' declared types, and refuses what does not fit).
void TFbQuery::buildInput() {
    // Works in two stages: it describes each marker's type when the metadata is missing or dirty,
    // and it writes every marker's value into inBuffer_ on every call.
    fbapi::Status status;
    FB_CALL(database_, {
        if (inputDirty_ || !inMeta_) {
            // The declared metadata is the starting point, so a NULL marker keeps its declared
            // type with only the nullable bit added.
            IMessageMetadata* declared = statement_->getInputMetadata(status.get());
            IMetadataBuilder* builder = declared->getBuilder(status.get());
            for (size_t m = 0; m < markerParam_.size(); ++m) {
                const unsigned i = static_cast<unsigned>(m);
                // A marker reads the slot of its name, so two markers named X carry the same
                // value.
                const Param& p = params_[static_cast<size_t>(markerParam_[m])];
                switch (p.kind) {
                case Param::Null:
                    builder->setType(status.get(), i, declared->getType(status.get(), i) | 1u);
                    break;
                case Param::Int64:
                    builder->setType(status.get(), i, SQL_INT64 | 1);
                    builder->setScale(status.get(), i, 0);
                    builder->setLength(status.get(), i, sizeof(ISC_INT64));
                    break;
                case Param::Double:
                    builder->setType(status.get(), i, SQL_DOUBLE | 1);
                    builder->setScale(status.get(), i, 0);
                    builder->setLength(status.get(), i, sizeof(double));
                    break;
                case Param::String: {
                    // Room for the longest value this marker has carried, so
                    // that repeated executions reuse the message.
                    unsigned length = static_cast<unsigned>(qMax<qsizetype>(p.bytes.size(), 1));
                    // After the qMax above, an empty text gets a VARCHAR of length 1 and a 40-byte
                    // text one of length 40.
                    builder->setType(status.get(), i, SQL_VARYING | 1);
                    builder->setCharSet(status.get(), i, latin1CharSet);
                    builder->setLength(status.get(), i, length);
                    break;
                }
                case Param::DateTime:
                    builder->setType(status.get(), i, SQL_TIMESTAMP | 1);
                    builder->setLength(status.get(), i, sizeof(ISC_TIMESTAMP));
                    break;
                case Param::Blob:
                    // Subtype 1 with the Latin-1 set makes the new blob a text blob, whereas a
                    // BlobId marker below uses subtype 0 and no character set.
                    builder->setType(status.get(), i, SQL_BLOB | 1);
                    builder->setSubType(status.get(), i, 1);
                    builder->setCharSet(status.get(), i, latin1CharSet);
                    builder->setLength(status.get(), i, sizeof(ISC_QUAD));
                    break;
                case Param::BlobId:
                    builder->setType(status.get(), i, SQL_BLOB | 1);
                    builder->setSubType(status.get(), i, 0);
                    builder->setLength(status.get(), i, sizeof(ISC_QUAD));
                    break;
                }
            }
            if (inMeta_)
                inMeta_->release();
            inMeta_ = builder->getMetadata(status.get());
            builder->release();
            declared->release();
            // The buffer is sized from the new metadata and zeroed; the offsets used below come
            // from that same metadata.
            inBuffer_.fill('\0', static_cast<qsizetype>(inMeta_->getMessageLength(status.get())));
            inputDirty_ = false;
        }
        char* buffer = inBuffer_.data();
        for (size_t m = 0; m < markerParam_.size(); ++m) {
            const unsigned i = static_cast<unsigned>(m);
            const Param& p = params_[static_cast<size_t>(markerParam_[m])];
            // Each value goes to the offset that the metadata gives, and its null indicator, -1
            // for NULL and 0 otherwise, goes to its own offset.
            char* data = buffer + inMeta_->getOffset(status.get(), i);
            auto* null = reinterpret_cast<short*>(buffer + inMeta_->getNullOffset(status.get(), i));
            *null = p.kind == Param::Null ? -1 : 0;
            switch (p.kind) {
            case Param::Null:
                break;
            case Param::Int64:
                std::memcpy(data, &p.integer, sizeof(ISC_INT64));
                break;
            case Param::Double:
                std::memcpy(data, &p.real, sizeof(double));
                break;
            case Param::String: {
                const unsigned room = inMeta_->getLength(status.get(), i);
                // Should a text exceed the room its VARCHAR was built with, the message is
                // rebuilt, and the recursive call writes every marker again, so this call returns
                // at once.
                if (static_cast<unsigned>(p.bytes.size()) > room) {
                    inputDirty_ = true; // grown since the message was built
                    buildInput();
                    return;
                }
                // A VARCHAR value is a 16-bit length followed by the bytes; setString keeps the
                // length within 32765, so this cast does not cut it.
                const auto length = static_cast<ISC_USHORT>(p.bytes.size());
                std::memcpy(data, &length, sizeof length);
                std::memcpy(data + sizeof length, p.bytes.constData(), length);
                break;
            }
            case Param::DateTime: {
                const QDate date = p.dateTime.date();
                const QTime time = p.dateTime.time();
                ISC_TIMESTAMP stamp;
                stamp.timestamp_date = fbapi::util()->encodeDate(
                    static_cast<unsigned>(date.year()), static_cast<unsigned>(date.month()),
                    static_cast<unsigned>(date.day()));
                // The engine's encoders turn calendar fields into its own date and time. Time
                // fractions are ten-thousandths of a second, so 250 ms becomes 2500.
                stamp.timestamp_time = fbapi::util()->encodeTime(
                    static_cast<unsigned>(time.hour()), static_cast<unsigned>(time.minute()),
                    static_cast<unsigned>(time.second()), static_cast<unsigned>(time.msec()) * 10);
                std::memcpy(data, &stamp, sizeof stamp);
                break;
            }
            case Param::Blob: {
                ISC_QUAD id;
                // A text blob is written anew on every run, in the query's transaction, and only
                // its id goes into the message.
                IBlob* blob = database_->handle()->createBlob(status.get(), transaction_->handle(),
                                                              &id, 0, nullptr);
                try {
                    for (qsizetype at = 0; at < p.bytes.size(); at += blobSegment) {
                        const auto piece = static_cast<unsigned>(
                            qMin<qsizetype>(blobSegment, p.bytes.size() - at));
                        blob->putSegment(status.get(), piece, p.bytes.constData() + at);
                    }
                    blob->close(status.get());
                } catch (const FbException&) {
                    fbapi::Status cancelStatus;
                    try {
                        // Cancel discards the partly written blob; if that fails too, the handle
                        // is only released before the original error is rethrown.
                        blob->cancel(cancelStatus.get());
                    } catch (const FbException&) {
                        blob->release();
                    }
                    throw;
                }
                std::memcpy(data, &id, sizeof id);
                break;
            }
            case Param::BlobId:
                std::memcpy(data, p.bytes.constData(), sizeof(ISC_QUAD));
                break;
            }
        }
    });
}

// The order matters. The cursor is closed and the transaction checked first. Preparing comes
// before the transaction starts, because it can use a short transaction of its own. The input is
// built last, because a text blob needs the started transaction.
void TFbQuery::beginRun() {
    if (database_)
        database_->ensureAlive();
    close();
    if (!transaction_)
        fbapi::raiseMessage(QStringLiteral("The statement has no transaction."));
    if (transaction_->database() != database_)
        fbapi::raiseMessage(QStringLiteral("The statement and its transaction belong to "
                                           "different databases."));
    ensurePrepared();
    if (!transaction_->active())
        transaction_->start();
    buildInput();
}

void TFbQuery::open() {
    beginRun();
    // Counted once the run is ready and before the cursor opens.
    executed.fetch_add(1, std::memory_order_relaxed);
    fbapi::Status status;
    // The cursor fetches in outMeta_'s layout, which the getters read through each column's
    // offsets.
    FB_CALL(database_, cursor_ = statement_->openCursor(status.get(), transaction_->handle(),
                                                        inMeta_, inBuffer_.data(), outMeta_, 0));
}

// hasRow_ is cleared first, so a failed or exhausted fetch leaves no stale row readable. Each
// fetch overwrites outBuffer_ in place, so the previous row's values are gone.
bool TFbQuery::next() {
    hasRow_ = false;
    if (!cursor_)
        fbapi::raiseMessage(QStringLiteral("The query is not open."));
    // One status object for all fetches: making one per row would cost more
    // than decoding the row.
    if (!fetchStatus_)
        fetchStatus_ = std::make_unique<fbapi::Status>();
    int result = IStatus::RESULT_NO_DATA;
    // Only RESULT_OK counts as a row; end of data leaves result at NO_DATA and next returns false.
    FB_CALL(database_, result = cursor_->fetchNext(fetchStatus_->get(), outBuffer_.data()));
    hasRow_ = result == IStatus::RESULT_OK;
    return hasRow_;
}

// The handle is detached before closing, so an exception leaves nothing to close twice; the
// statement stays prepared.
void TFbQuery::close() {
    hasRow_ = false;
    if (!cursor_)
        return;
    IResultSet* cursor = cursor_;
    cursor_ = nullptr;
    fbapi::Status status;
    try {
        cursor->close(status.get());
    } catch (const FbException&) {
        // Its transaction or attachment ended first and took the cursor with
        // it; nothing is left to close.
        cursor->release();
    }
}

void TFbQuery::execute() {
    beginRun();
    fbapi::Status status;
    // A statement with output columns that is not a SELECT returns a single row, which execute
    // fetches into outBuffer_ and leaves as the current row. A statement with output columns that
    // is a SELECT must go through open and next instead.
    const bool singleton = !columns_.empty() && statementType_ != isc_info_sql_stmt_select &&
                           statementType_ != isc_info_sql_stmt_select_for_upd;
    if (!singleton && !columns_.empty())
        fbapi::raiseMessage(QStringLiteral("A statement that returns rows must be opened."));
    // noteWrite is called on every execute, including a singleton that only reads.
    transaction_->noteWrite();
    executed.fetch_add(1, std::memory_order_relaxed);
    FB_CALL(database_, {
        statement_->execute(status.get(), transaction_->handle(), inMeta_, inBuffer_.data(),
                            singleton ? outMeta_ : nullptr,
                            singleton ? outBuffer_.data() : nullptr);
        rowsAffected_ = static_cast<qint64>(statement_->getAffectedRecords(status.get()));
    });
    // Set only after the call returns, so a failed run leaves no current row; rowsAffected_ holds
    // the engine's count from the same run.
    hasRow_ = singleton;
}

// Reading the layout prepares the statement if needed, without running it.
int TFbQuery::fieldCount() {
    ensurePrepared();
    return static_cast<int>(columns_.size());
}

QString TFbQuery::fieldName(int index) {
    ensurePrepared();
    return checkedColumn(index).name;
}

int TFbQuery::fieldIndex(const QString& name) {
    ensurePrepared();
    return findColumn(name);
}

// Rows are read field after field by name, usually in the same order for
// every row: the search starts after the last field found, so it mostly
// hits at once, and compares without allocating (names are nearly always
// written in upper case; other spellings take the slower second pass).
int TFbQuery::findColumn(QStringView name) const {
    const int count = static_cast<int>(columns_.size());
    // For columns A, B and C with lastColumn_ at 0, a look-up of B checks index 1 first and hits
    // at once. A look-up of A then wraps from 2 to 0 after one miss.
    for (int step = 0, i = lastColumn_ + 1; step < count; ++step, ++i) {
        if (i >= count)
            i = 0;
        const Column& c = columns_[static_cast<size_t>(i)];
        // The size test rejects most columns before any characters are compared; only exact
        // upper-case spellings match in this pass.
        if (c.firstOfName && c.key.size() == name.size() && QStringView(c.key) == name) {
            lastColumn_ = i;
            return i;
        }
    }
    // The case-insensitive pass does not move lastColumn_, so look-ups spelled in other cases get
    // no head start.
    for (int i = 0; i < count; ++i) {
        const Column& c = columns_[static_cast<size_t>(i)];
        if (c.firstOfName && name.compare(c.key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Same search as fieldIndex but without preparing, and it throws where fieldIndex returns -1.
int TFbQuery::column(const QString& name) const {
    const int index = findColumn(name);
    if (index < 0)
        fbapi::raiseMessage(QStringLiteral("The query has no column named %1.").arg(name));
    return index;
}

// Every getter goes through this check, so a negative or too-large index throws rather than
// reading outside columns_.
const TFbQuery::Column& TFbQuery::checkedColumn(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= columns_.size())
        fbapi::raiseMessage(QStringLiteral("The query has no column number %1.").arg(index));
    return columns_[static_cast<size_t>(index)];
}

// Valid only on a current row, that is after next returned true or after a singleton execute. A
// nonzero indicator means NULL.
bool TFbQuery::isNull(int index) const {
    const Column& c = checkedColumn(index);
    if (!hasRow_)
        fbapi::raiseMessage(QStringLiteral("The query has no current row."));
    return *reinterpret_cast<const short*>(outBuffer_.constData() + c.nullOffset) != 0;
}

namespace {
// For scale -2 a stored 12345 becomes 123.45; scale 0 skips pow.
double scaled(qint64 value, int scale) {
    return scale == 0 ? static_cast<double>(value)
                      : static_cast<double>(value) * std::pow(10.0, scale);
}
} // namespace

// NULL reads as 0. Scaled integers round to the nearest whole number: 12345 at scale -2 gives 123,
// and 12355 gives 124.
qint64 TFbQuery::asInt64(int index) const {
    if (isNull(index))
        return 0;
    const Column& c = columns_[static_cast<size_t>(index)];
    const char* data = outBuffer_.constData() + c.offset;
    switch (c.type) {
    case SQL_SHORT: {
        ISC_SHORT v;
        std::memcpy(&v, data, sizeof v);
        return c.scale ? std::llround(scaled(v, c.scale)) : v;
    }
    case SQL_LONG: {
        ISC_LONG v;
        std::memcpy(&v, data, sizeof v);
        return c.scale ? std::llround(scaled(v, c.scale)) : v;
    }
    case SQL_INT64: {
        ISC_INT64 v;
        std::memcpy(&v, data, sizeof v);
        return c.scale ? std::llround(scaled(v, c.scale)) : v;
    }
    case SQL_BOOLEAN:
        // A boolean column is one byte, and any nonzero byte reads as 1.
        return *reinterpret_cast<const unsigned char*>(data) ? 1 : 0;
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return std::llround(asDouble(index));
    // Text and other types are parsed after trimming, so a padded CHAR holding "42  " gives 42;
    // text that is no whole number throws.
    default: {
        bool ok = false;
        const qint64 v = asString(index).trimmed().toLongLong(&ok);
        if (!ok)
            fbapi::raiseMessage(
                QStringLiteral("The column %1 does not hold a number.").arg(c.name));
        return v;
    }
    }
}

// Values outside the int range are cut by the cast, not checked.
int TFbQuery::asInteger(int index) const {
    return static_cast<int>(asInt64(index));
}

double TFbQuery::asDouble(int index) const {
    if (isNull(index))
        return 0;
    const Column& c = columns_[static_cast<size_t>(index)];
    const char* data = outBuffer_.constData() + c.offset;
    switch (c.type) {
    case SQL_FLOAT: {
        float v;
        std::memcpy(&v, data, sizeof v);
        return v;
    }
    case SQL_DOUBLE: {
        double v;
        std::memcpy(&v, data, sizeof v);
        return v;
    }
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: {
        qint64 raw = 0;
        if (c.type == SQL_SHORT) {
            ISC_SHORT v;
            std::memcpy(&v, data, sizeof v);
            raw = v;
        } else if (c.type == SQL_LONG) {
            ISC_LONG v;
            std::memcpy(&v, data, sizeof v);
            raw = v;
        } else {
            std::memcpy(&raw, data, sizeof raw);
        }
        // Integer columns are brought to their scale here: a NUMERIC(9,2) column holding 1999
        // reads as 19.99.
        return scaled(raw, c.scale);
    }
    default:
        return asString(index).trimmed().toDouble();
    }
}

// NULL gives an invalid QDateTime, and a DATE column reads as midnight of its day. Other types are
// parsed as ISO text, so text that is not a date gives an invalid value.
QDateTime TFbQuery::asDateTime(int index) const {
    if (isNull(index))
        return QDateTime();
    const Column& c = columns_[static_cast<size_t>(index)];
    const char* data = outBuffer_.constData() + c.offset;
    unsigned year = 0, month = 0, day = 0, hours = 0, minutes = 0, seconds = 0, fractions = 0;
    switch (c.type) {
    case SQL_TIMESTAMP: {
        ISC_TIMESTAMP stamp;
        std::memcpy(&stamp, data, sizeof stamp);
        fbapi::util()->decodeDate(stamp.timestamp_date, &year, &month, &day);
        fbapi::util()->decodeTime(stamp.timestamp_time, &hours, &minutes, &seconds, &fractions);
        break;
    }
    case SQL_TYPE_DATE: {
        ISC_DATE date;
        std::memcpy(&date, data, sizeof date);
        fbapi::util()->decodeDate(date, &year, &month, &day);
        break;
    }
    default:
        return QDateTime::fromString(asString(index).trimmed(), Qt::ISODate);
    }
    return QDateTime(QDate(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day)),
                     QTime(static_cast<int>(hours), static_cast<int>(minutes),
                           static_cast<int>(seconds), static_cast<int>(fractions / 10)));
}

QString TFbQuery::asString(int index) const {
    if (isNull(index))
        return QString();
    const Column& c = columns_[static_cast<size_t>(index)];
    const char* data = outBuffer_.constData() + c.offset;
    switch (c.type) {
    case SQL_VARYING: {
        ISC_USHORT length;
        std::memcpy(&length, data, sizeof length);
        // A VARCHAR value starts with its 16-bit length, so only that many bytes are text rather
        // than the column's full length.
        return QString::fromLatin1(data + sizeof length, length);
    }
    case SQL_TEXT:
        // A CHAR value fills the column's whole length, trailing padding included; the numeric and
        // date getters trim it before parsing.
        return QString::fromLatin1(data, static_cast<qsizetype>(c.length));
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        if (c.scale == 0)
            return QString::number(asInt64(index));
        // Scaled integers print with as many decimals as the scale: 1999 at scale -2 gives
        // "19.99".
        return QString::number(asDouble(index), 'f', -c.scale);
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return QString::number(asDouble(index));
    case SQL_BOOLEAN:
        return *reinterpret_cast<const unsigned char*>(data) ? QStringLiteral("true")
                                                             : QStringLiteral("false");
    case SQL_TIMESTAMP:
    case SQL_TYPE_DATE:
        // A DATE column prints with a midnight time, because asDateTime returns a date-time.
        return asDateTime(index).toString(Qt::ISODate);
    case SQL_TYPE_TIME: {
        ISC_TIME time;
        std::memcpy(&time, data, sizeof time);
        unsigned h = 0, m = 0, s = 0, f = 0;
        fbapi::util()->decodeTime(time, &h, &m, &s, &f);
        return QTime(static_cast<int>(h), static_cast<int>(m), static_cast<int>(s),
                     static_cast<int>(f / 10))
            .toString(Qt::ISODate);
    }
    case SQL_BLOB: {
        // A blob is read through the id in the row, using the query's transaction, so that
        // transaction must still be running.
        if (!transaction_ || !transaction_->active())
            fbapi::raiseMessage(QStringLiteral("A blob can only be read while its transaction is "
                                               "active."));
        ISC_QUAD id;
        std::memcpy(&id, data, sizeof id);
        QByteArray bytes;
        fbapi::Status status;
        FB_CALL(database_, {
            IBlob* blob = database_->handle()->openBlob(status.get(), transaction_->handle(), &id,
                                                        0, nullptr);
            char piece[blobSegment];
            for (;;) {
                unsigned got = 0;
                const int result = blob->getSegment(status.get(), sizeof piece, piece, &got);
                // Each getSegment fills at most 32768 bytes. RESULT_SEGMENT marks a piece cut
                // short by the buffer, and any result other than it or RESULT_OK ends the loop.
                if (result != IStatus::RESULT_OK && result != IStatus::RESULT_SEGMENT)
                    break;
                bytes.append(piece, static_cast<qsizetype>(got));
            }
            blob->close(status.get());
        });
        // The bytes are taken as Latin-1 whatever the blob's subtype, so a binary blob comes back
        // as one character per byte.
        return QString::fromLatin1(bytes);
    }
    default:
        fbapi::raiseMessage(
            QStringLiteral("The column %1 has a type that cannot be read as text.").arg(c.name));
    }
}

// NULL gives a default-constructed id. Otherwise the raw id is copied, so the blob can be passed
// on through setBlobId without reading its content.
TFbBlobId TFbQuery::asBlobId(int index) const {
    TFbBlobId id;
    if (isNull(index))
        return id;
    const Column& c = columns_[static_cast<size_t>(index)];
    if (c.type != SQL_BLOB)
        fbapi::raiseMessage(QStringLiteral("The column %1 is not a blob.").arg(c.name));
    std::memcpy(id.bytes.data(), outBuffer_.constData() + c.offset, id.bytes.size());
    return id;
}

// NULL becomes an invalid QVariant. Scaled integers come back as double and DATE as QDate, and
// every type not listed, blobs included, comes back as text through asString.
QVariant TFbQuery::value(int index) const {
    if (isNull(index))
        return QVariant();
    const Column& c = columns_[static_cast<size_t>(index)];
    switch (c.type) {
    case SQL_SHORT:
    case SQL_LONG:
        return c.scale ? QVariant(asDouble(index)) : QVariant(asInteger(index));
    case SQL_INT64:
        return c.scale ? QVariant(asDouble(index)) : QVariant(asInt64(index));
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return asDouble(index);
    case SQL_TIMESTAMP:
        return asDateTime(index);
    case SQL_TYPE_DATE:
        return asDateTime(index).date();
    case SQL_BOOLEAN:
        return asInteger(index) != 0;
    default:
        return asString(index);
    }
}

// Frees every handle through the still-open connection, unlike connectionDropped, which only lets
// go of them.
void TFbQuery::connectionClosing() {
    release();
}
