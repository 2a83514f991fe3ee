#include "uExportOutput.h"

#include "uErrors.h"

#include <QSaveFile>
#include <charconv>

char* TqeOutput::room(qsizetype extra) {
    const qsizetype need = used_ + extra;
    if (need > buf_.size()) {
        // Geometric growth keeps appends amortised O(1); the spare tail is cut
        // off in take().
        qsizetype grown = buf_.size() < 4096 ? 4096 : buf_.size() + buf_.size() / 2;
        buf_.resize(grown < need ? need : grown);
    }
    return buf_.data() + used_;
}

void TqeOutput::put(QLatin1String s) {
    char* p = room(s.size());
    memcpy(p, s.data(), size_t(s.size()));
    used_ += s.size();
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

} // namespace

void TqeOutput::putText(QStringView text, Escape escape) {
    const qsizetype n = text.size();
    char* const start = room(n * worstPerUnit(escape));
    char* p = start;
    const char16_t* s = text.utf16();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = s[i];
        if (c < 0x80) {
            switch (escape) {
            case Escape::Html:
                if (c == '&')
                    p = putLiteral(p, "&amp;");
                else if (c == '<')
                    p = putLiteral(p, "&lt;");
                else if (c == '>')
                    p = putLiteral(p, "&gt;");
                else if (c == '"')
                    p = putLiteral(p, "&quot;");
                else
                    *p++ = char(c);
                continue;
            case Escape::Rtf:
                if (c == '\\' || c == '{' || c == '}')
                    *p++ = '\\';
                *p++ = char(c);
                continue;
            case Escape::Csv:
                if (c == '"')
                    *p++ = '"';
                *p++ = char(c);
                continue;
            case Escape::None:
                *p++ = char(c);
                continue;
            }
        }
        if (escape == Escape::Rtf) {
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
    used_ += p - start;
}

QByteArray TqeOutput::take() {
    buf_.resize(used_);
    used_ = 0;
    return std::move(buf_);
}

void SaveDocument(const QByteArray& document, const QString& fileName) {
    // QSaveFile writes beside the target and renames on commit, so a failed
    // write never leaves a partial file or spoils an existing one.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw QuilloryError(
            QStringLiteral("Cannot create %1: %2").arg(fileName, file.errorString()));
    if (file.write(document) != document.size() || !file.commit())
        throw QuilloryError(
            QStringLiteral("Cannot write %1: %2").arg(fileName, file.errorString()));
}
