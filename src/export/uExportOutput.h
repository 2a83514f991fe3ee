#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QLatin1String>
#include <QSaveFile>
#include <QString>
#include <QStringView>
#include <cstring>

// The byte buffer that an export document is appended to. Texts are appended
// as UTF-8, optionally through one of the escapers below, in one pass without
// temporary strings: exports of 100,000 rows spend their time here. By itself
// it holds the whole document; with a sink it hands its bytes to the sink
// whenever it has gathered a chunk and keeps only the tail, so a long export
// neither holds nor first-touches memory the size of its document. Not
// thread-safe; one per export.
class TqeOutput {
public:
    enum class Escape { None, Html, Rtf, Csv };

    void put(char c) { *room(1) = c, ++used_; }
    void put(QLatin1String s) { putBytes(s.data(), s.size()); }
    void putInt(long long value);
    void spaces(qsizetype count);
    void newline() { put(QLatin1String("\r\n")); }
    // Appends text as UTF-8; Html escapes & < > ", Rtf escapes \ { } and writes
    // non-ASCII as \uN?, Csv doubles double quotes.
    void putText(QStringView text, Escape escape = Escape::None);

    // Bytes held in memory: the whole document, or with a sink its tail.
    qsizetype size() const { return used_; }
    const char* data() const { return buf_.constData(); }
    // Starts over; throws QuilloryError once bytes have gone to the sink.
    void clear();
    void putBytes(const char* bytes, qsizetype count) {
        memcpy(room(count), bytes, size_t(count));
        used_ += count;
    }
    // From now on, chunks go to device as they fill. A failed write throws
    // TqeExportFailure with the device's reason. The device must outlive the
    // buffer's use.
    void setSink(QIODevice* device) { sink_ = device; }
    // Hands over the bytes held in memory; the buffer is empty afterwards.
    QByteArray take();

private:
    char* room(qsizetype extra) {
        if (used_ + extra > buf_.size())
            grow(extra);
        return buf_.data() + used_;
    }
    void grow(qsizetype extra);
    void flush();

    QByteArray buf_;
    qsizetype used_ = 0;
    QIODevice* sink_ = nullptr;
    qsizetype flushed_ = 0;
};

// Writes all size bytes to device or throws TqeExportFailure with the
// device's reason. A write that stops part-way (a file grown to its limit)
// gives a short count and no reason; the next attempt fails with it.
void WriteAll(QIODevice* device, const char* data, qint64 size);

// Writes the whole document to fileName in one piece: either the file holds
// every byte afterwards, or it is left as it was and TqeExportFailure is
// thrown (but see TqeDocumentFile for a folder that cannot be written).
void SaveDocument(const QByteArray& document, const QString& fileName);

// The file an export streams its document into. Its bytes go to a temporary
// file beside it, which replaces the named file only at Commit, so the file
// appears in one piece at the end, and an export that fails or is abandoned
// before Commit (the object dies first) leaves no file behind and an
// existing one as it was. The one exception: an existing file that may be
// written in a folder that may not (no temporary file can go there) is
// written in place, and emptied when the export fails, so that it never
// holds part of a list. Open and Commit throw TqeExportFailure.
class TqeDocumentFile {
public:
    explicit TqeDocumentFile(const QString& fileName);
    ~TqeDocumentFile();
    QIODevice* device() { return &file_; }
    // Appends the document's last bytes and puts the file in place.
    void Commit(const QByteArray& tail);

private:
    bool writesInPlace() const;

    QSaveFile file_;
    bool inPlace_ = false;
    bool committed_ = false;
};
