#include "uExportOutput.h"

#include "uExportTypes.h"

#include <QFileInfo>
#include <QSaveFile>
#include <charconv>
#include <sys/stat.h>

namespace {
// A chunk small enough to stay in the processor's cache between being written
// and being handed to the file, large enough to keep write calls few.
const qsizetype kChunk = 256 * 1024;
} // namespace

void TqeOutput::grow(qsizetype extra) {
    if (sink_ && used_ > 0 && used_ + extra > kChunk) {
        flush();
        if (extra <= buf_.size())
            return;
    }
    // Geometric growth keeps appends amortised O(1); the spare tail is cut
    // off in take().
    const qsizetype need = used_ + extra;
    const qsizetype grown = buf_.size() < 4096 ? 4096 : buf_.size() + buf_.size() / 2;
    buf_.resize(grown < need ? need : grown);
}

void TqeOutput::putInt(long long value) {
    char* p = room(24);
    used_ += std::to_chars(p, p + 24, value).ptr - p;
}

void TqeOutput::spaces(qsizetype count) {
    if (count <= 0)
        return;
    memset(room(count), ' ', size_t(count));
    used_ += count;
}

namespace {

// The worst case of bytes one UTF-16 unit can become.
qsizetype worstPerUnit(TqeOutput::Escape escape) {
    switch (escape) {
    case TqeOutput::Escape::Html:
        return 6; // &quot;
    case TqeOutput::Escape::Rtf:
        return 9; // \u-32768?
    case TqeOutput::Escape::Csv:
        return 3;
    case TqeOutput::Escape::None:
        break;
    }
    return 3;
}

char* putLiteral(char* p, const char* s) {
    while (*s)
        *p++ = *s++;
    return p;
}

// Appends one ASCII character with the escape's rule.
template <TqeOutput::Escape E> char* putAscii(char* p, char16_t c) {
    if constexpr (E == TqeOutput::Escape::Html) {
        switch (c) {
        case '&':
            return putLiteral(p, "&amp;");
        case '<':
            return putLiteral(p, "&lt;");
        case '>':
            return putLiteral(p, "&gt;");
        case '"':
            return putLiteral(p, "&quot;");
        }
    } else if constexpr (E == TqeOutput::Escape::Rtf) {
        if (c == '\\' || c == '{' || c == '}')
            *p++ = '\\';
    } else if constexpr (E == TqeOutput::Escape::Csv) {
        if (c == '"')
            *p++ = '"';
    }
    *p++ = char(c);
    return p;
}

// One instance per escape, so that the choice is made once per text and not
// once per character.
template <TqeOutput::Escape E> char* encode(char* p, const char16_t* s, qsizetype n) {
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = s[i];
        if (c < 0x80) {
            p = putAscii<E>(p, char16_t(c));
            continue;
        }
        if constexpr (E == TqeOutput::Escape::Rtf) {
            // RTF counts in UTF-16 units and wants them as signed 16-bit numbers.
            p = putLiteral(p, "\\u");
            p = std::to_chars(p, p + 8, int(int16_t(uint16_t(c)))).ptr;
            *p++ = '?';
            continue;
        }
        if (c >= 0xD800 && c <= 0xDFFF) {
            if (c <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
                ++i;
            } else {
                c = 0xFFFD; // a lone surrogate has no UTF-8 form
            }
        }
        if (c < 0x800) {
            *p++ = char(0xC0 | (c >> 6));
            *p++ = char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            *p++ = char(0xE0 | (c >> 12));
            *p++ = char(0x80 | ((c >> 6) & 0x3F));
            *p++ = char(0x80 | (c & 0x3F));
        } else {
            *p++ = char(0xF0 | (c >> 18));
            *p++ = char(0x80 | ((c >> 12) & 0x3F));
            *p++ = char(0x80 | ((c >> 6) & 0x3F));
            *p++ = char(0x80 | (c & 0x3F));
        }
    }
    return p;
}

} // namespace

void TqeOutput::putText(QStringView text, Escape escape) {
    const qsizetype n = text.size();
    char* const start = room(n * worstPerUnit(escape));
    const char16_t* s = text.utf16();
    char* end = start;
    switch (escape) {
    case Escape::None:
        end = encode<Escape::None>(start, s, n);
        break;
    case Escape::Html:
        end = encode<Escape::Html>(start, s, n);
        break;
    case Escape::Rtf:
        end = encode<Escape::Rtf>(start, s, n);
        break;
    case Escape::Csv:
        end = encode<Escape::Csv>(start, s, n);
        break;
    }
    used_ += end - start;
}

void TqeOutput::flush() {
    WriteAll(sink_, buf_.constData(), used_);
    flushed_ += used_;
    used_ = 0;
}

void TqeOutput::clear() {
    if (flushed_ > 0)
        throw QuilloryError(
            QStringLiteral("A document cannot start over once it is being written"));
    used_ = 0;
}

QByteArray TqeOutput::take() {
    buf_.resize(used_);
    used_ = 0;
    return std::move(buf_);
}

void WriteAll(QIODevice* device, const char* data, qint64 size) {
    while (size > 0) {
        const qint64 written = device->write(data, size);
        if (written <= 0)
            throw TqeExportFailure(esWriteFailed, device->errorString());
        data += written;
        size -= written;
    }
}

TqeDocumentFile::TqeDocumentFile(const QString& fileName) : file_(fileName) {
    // The temporary file goes beside the file that a link points to, so that
    // is the folder that must be writable.
    const QFileInfo named(fileName);
    if (named.exists()) {
        const QFileInfo target(named.canonicalFilePath());
        file_.setDirectWriteFallback(!QFileInfo(target.absolutePath()).isWritable());
    }
    // Unbuffered: the document comes in large chunks already, and a failed
    // write reports its reason at once rather than at a later flush.
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw TqeExportFailure(esWriteFailed, file_.errorString());
    inPlace_ = writesInPlace();
}

TqeDocumentFile::~TqeDocumentFile() {
    // A failed export leaves a replaced-in-place file empty rather than
    // holding the first part of a list; the old content is gone already.
    if (inPlace_ && !committed_ && QFileInfo(file_.fileName()).isFile() &&
        !QFile::resize(file_.fileName(), 0))
        qWarning("Cannot empty %s after a failed export", qPrintable(file_.fileName()));
}

bool TqeDocumentFile::writesInPlace() const {
    struct stat opened {};
    struct stat named {};
    return fstat(file_.handle(), &opened) == 0 &&
           stat(QFile::encodeName(file_.fileName()).constData(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

void TqeDocumentFile::Commit(const QByteArray& tail) {
    WriteAll(&file_, tail.constData(), tail.size());
    if (!file_.commit())
        throw TqeExportFailure(esWriteFailed, file_.errorString());
    committed_ = true;
}

void SaveDocument(const QByteArray& document, const QString& fileName) {
    TqeDocumentFile file(fileName);
    file.Commit(document);
}
