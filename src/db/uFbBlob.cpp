/*
 * Streams binary blobs into and out of the engine in pieces of at most FbBlob::SegmentSize bytes.
 * A writer creates a blob in a transaction, starting that transaction if needed, sends segments
 * with write(), and close() returns the id the engine filled in at creation; destroyed without
 * close(), the blob is cancelled. A reader opens a blob by id in an already active transaction and
 * returns segments until the engine reports no more, then closes itself. Engine calls go through
 * FB_CALL, so their errors become EFbError and can mark the connection lost.
 */
#include "uFbBlob.h"

#include "uFbApi.h"

#include <cstring>

using namespace Firebird;

namespace {

// Copies the id's eight bytes into the engine's quad unchanged; the static_assert stops the build
// if the two sizes ever differ.
ISC_QUAD toQuad(const TFbBlobId& id) {
    ISC_QUAD quad;
    static_assert(sizeof quad == sizeof id.bytes);
    std::memcpy(&quad, id.bytes.data(), sizeof quad);
    return quad;
}

// Lets go of a blob that may be half written: the engine drops it.
void dropBlob(IBlob* blob) {
    fbapi::Status status;
    try {
        blob->cancel(status.get());
    } catch (const FbException&) {
        // The engine keeps the handle when the cancel fails (a lost
        // attachment): it is freed here, and the error that made the caller
        // drop the blob is the one reported.
        blob->release();
    }
}

} // namespace

TFbBlobWriter::TFbBlobWriter(TFbConnection& database, TFbTransaction& transaction)
    : database_(database), transaction_(transaction) {
    // Runs first so that a lost attachment is attached again, or throws, before its handle is used
    // to create the blob.
    database_.ensureAlive();
    if (!transaction_.active())
        transaction_.start();
    transaction_.noteWrite();
    fbapi::Status status;
    ISC_QUAD quad{};
    FB_CALL(&database_, blob_ = database_.handle()->createBlob(status.get(), transaction_.handle(),
                                                               &quad, 0, nullptr));
    // The engine fills quad during createBlob; the id is kept now, so close() only has to return
    // it.
    std::memcpy(id_.bytes.data(), &quad, sizeof quad);
}

TFbBlobWriter::~TFbBlobWriter() {
    if (blob_)
        dropBlob(blob_);
}

void TFbBlobWriter::write(const char* data, qint64 size) {
    if (!blob_)
        fbapi::raiseMessage(QStringLiteral("The blob was closed already."));
    fbapi::Status status;
    // For size 150000 this sends 65535, 65535, then 18930 bytes; written_ grows only after a
    // segment is accepted, so after a failure it counts what the engine took.
    for (qint64 at = 0; at < size; at += FbBlob::SegmentSize) {
        const auto piece = static_cast<unsigned>(qMin<qint64>(FbBlob::SegmentSize, size - at));
        FB_CALL(&database_, blob_->putSegment(status.get(), piece, data + at));
        written_ += piece;
    }
}

TFbBlobId TFbBlobWriter::close() {
    if (!blob_)
        fbapi::raiseMessage(QStringLiteral("The blob was closed already."));
    fbapi::Status status;
    FB_CALL(&database_, blob_->close(status.get()));
    // Cleared so the destructor does not cancel a closed blob, and a later write() or close()
    // raises instead.
    blob_ = nullptr; // closed: the engine freed the handle
    return id_;
}

TFbBlobReader::TFbBlobReader(TFbConnection& database, TFbTransaction& transaction,
                             const TFbBlobId& id)
    : database_(database) {
    // Unlike the writer, the reader never starts the transaction itself.
    if (!transaction.active())
        fbapi::raiseMessage(QStringLiteral("A blob can only be read while its transaction is "
                                           "active."));
    fbapi::Status status;
    ISC_QUAD quad = toQuad(id);
    FB_CALL(&database_, blob_ = database_.handle()->openBlob(status.get(), transaction.handle(),
                                                             &quad, 0, nullptr));
}

TFbBlobReader::~TFbBlobReader() {
    if (blob_)
        dropBlob(blob_);
}

qint64 TFbBlobReader::read(char* buffer, qint64 capacity) {
    if (ended_ || !blob_)
        return 0;
    fbapi::Status status;
    unsigned got = 0;
    int result = IStatus::RESULT_NO_DATA;
    const auto room = static_cast<unsigned>(qMin<qint64>(capacity, FbBlob::SegmentSize));
    FB_CALL(&database_, result = blob_->getSegment(status.get(), room, buffer, &got));
    // RESULT_SEGMENT means the buffer held only part of a segment, and the rest comes with the
    // next read. Any other result ends the blob: it is closed, and ended_ keeps later reads at 0.
    if (result != IStatus::RESULT_OK && result != IStatus::RESULT_SEGMENT) {
        ended_ = true;
        close();
        return 0;
    }
    return got;
}

qint64 TFbBlobReader::totalLength() {
    if (!blob_)
        return 0;
    const unsigned char items[] = {isc_info_blob_total_length};
    unsigned char answer[32] = {};
    fbapi::Status status;
    FB_CALL(&database_, blob_->getInfo(status.get(), sizeof items, items, sizeof answer, answer));
    if (answer[0] != isc_info_blob_total_length)
        return 0;
    // A little-endian length, then as many little-endian bytes of value.
    const int length = answer[1] | (answer[2] << 8);
    qint64 value = 0;
    // For answer bytes 4, 0, then 0x10, 0x27, 0, 0, length is 4 and value is 0x2710, which is
    // 10000. Only the first 8 value bytes are used.
    for (int i = qMin(length, 8) - 1; i >= 0; --i)
        value = (value << 8) | answer[3 + i];
    return value;
}

// Only read() calls this, after it has checked that blob_ is set.
void TFbBlobReader::close() {
    fbapi::Status status;
    FB_CALL(&database_, blob_->close(status.get()));
    blob_ = nullptr;
}
