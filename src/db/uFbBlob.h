#pragma once

#include "uFbConnection.h"
#include "uFbTransaction.h"

#include <QtGlobal>
#include <array>

namespace Firebird {
class IBlob;
}

// The id of a stored blob as the engine hands it out: valid in the
// transaction that wrote or read it. Zero when none.
struct TFbBlobId {
    std::array<unsigned char, 8> bytes{};
    bool isNull() const {
        for (unsigned char b : bytes)
            if (b)
                return false;
        return true;
    }
};

// Binary blobs written and read a segment at a time, so that a blob of any
// size passes through a buffer of at most SegmentSize bytes. The blob lives
// in the transaction given; a statement's parameter (TFbQuery::setBlobId)
// ties a written one to a row before that transaction ends. Not copyable; UI
// thread only. Errors: EFbError.
namespace FbBlob {
// The most one segment holds (the engine's limit is 65,535 bytes).
inline constexpr int SegmentSize = 65535;
} // namespace FbBlob

// A new blob: write() any number of times, then close() for its id. Dropped
// unwritten (cancelled) when destroyed without close().
class TFbBlobWriter {
public:
    // Starts the transaction when it is not active.
    TFbBlobWriter(TFbConnection& database, TFbTransaction& transaction);
    ~TFbBlobWriter();
    TFbBlobWriter(const TFbBlobWriter&) = delete;
    TFbBlobWriter& operator=(const TFbBlobWriter&) = delete;

    // Sends size bytes as one or more segments.
    void write(const char* data, qint64 size);
    TFbBlobId close();
    qint64 written() const { return written_; }

private:
    TFbConnection& database_;
    TFbTransaction& transaction_;
    Firebird::IBlob* blob_ = nullptr;
    TFbBlobId id_;
    qint64 written_ = 0;
};

// A stored blob, read a segment at a time.
class TFbBlobReader {
public:
    TFbBlobReader(TFbConnection& database, TFbTransaction& transaction, const TFbBlobId& id);
    ~TFbBlobReader();
    TFbBlobReader(const TFbBlobReader&) = delete;
    TFbBlobReader& operator=(const TFbBlobReader&) = delete;

    // Up to capacity bytes into buffer (at most one segment); 0 at the end.
    qint64 read(char* buffer, qint64 capacity);
    // The blob's whole length in bytes, as the engine tells it.
    qint64 totalLength();

private:
    void close();

    TFbConnection& database_;
    Firebird::IBlob* blob_ = nullptr;
    bool ended_ = false;
};
