#pragma once

#include <QByteArray>
#include <QLatin1String>
#include <QString>
#include <QStringView>
#include <cstring>

// A growing byte buffer that holds a whole export document in memory. Texts
// are appended as UTF-8, optionally through one of the escapers below, in one
// pass without temporary strings: exports of 100,000 rows spend their time
// here. Not thread-safe; one per export.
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

    qsizetype size() const { return used_; }
    const char* data() const { return buf_.constData(); }
    void clear() { used_ = 0; }
    void putBytes(const char* bytes, qsizetype count) {
        memcpy(room(count), bytes, size_t(count));
        used_ += count;
    }
    void reserve(qsizetype bytes) {
        if (bytes > buf_.size())
            buf_.resize(bytes);
    }
    // Hands over the document; the buffer is empty afterwards.
    QByteArray take();

private:
    char* room(qsizetype extra) {
        if (used_ + extra > buf_.size())
            grow(used_ + extra);
        return buf_.data() + used_;
    }
    void grow(qsizetype need);

    QByteArray buf_;
    qsizetype used_ = 0;
};

// Writes the whole document to fileName in one piece: either the file holds
// every byte afterwards, or it is left as it was and QuilloryError is thrown.
void SaveDocument(const QByteArray& document, const QString& fileName);
