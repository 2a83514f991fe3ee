/*
 * Checks an XLSX file held in memory by walking its zip central directory. For each entry it finds
 * the local header, then runs the stored or deflated bytes through zlib in 256 KiB chunks. take
 * reduces the output to its size, its first 512 bytes, its last 64 bytes and, for the part named
 * rowsPart, a running count of "<row " tags. The head supplies the root element's name, and the
 * tail must end with that element's closing tag. The inflated size must equal the directory's
 * figure, and the first failure stops the walk and leaves its text in problem through fail.
 */
#include "uXlsxPackage.h"

#include <cstring>
#include <vector>
#include <zlib.h>

namespace {

// Zip headers store numbers little-endian: bytes 0x34 0x12 give 0x1234. The caller must keep p and
// the bytes it reads inside the buffer.
quint32 le16(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return quint32(b[0]) | quint32(b[1]) << 8;
}

quint32 le32(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16 | quint32(b[3]) << 24;
}

// What one part inflates to: its size, its first and last bytes, and how
// often a worksheet row starts in it.
struct PartText {
    qint64 size = 0;
    QByteArray head, tail;
    qint64 rows = 0;
    int matched = 0; // characters of kRowTag matched so far
};

// The trailing space keeps other tags out of the count: "<rowBreaks" fails at 'B' and adds
// nothing.
const char kRowTag[] = "<row ";
const int kRowTagLength = 5;
// rootName sees only the head, so a declaration whose "?>" lies beyond byte 512 makes a part read
// as not XML.
const int kHeadBytes = 512, kTailBytes = 64;

// The head fills once and then stops growing. The tail gets this chunk's last min(n, 64) bytes and
// is cut back to 64, so it always ends at the latest byte: a 64-byte tail plus a 10-byte chunk
// becomes 74 bytes, then drops its first 10.
void take(PartText& part, const char* bytes, qsizetype n, bool countRows) {
    part.size += n;
    if (part.head.size() < kHeadBytes)
        part.head.append(bytes, qMin(n, qsizetype(kHeadBytes) - part.head.size()));
    part.tail.append(bytes + qMax(qsizetype(0), n - kTailBytes), qMin(n, qsizetype(kTailBytes)));
    if (part.tail.size() > kTailBytes)
        part.tail.remove(0, part.tail.size() - kTailBytes);
    if (!countRows)
        return;
    // "<" starts only the pattern, so a mismatch restarts it at this byte.
    for (qsizetype i = 0; i < n; ++i) {
        const char c = bytes[i];
        // matched is kept in part between calls, so a tag split across two inflate chunks still
        // counts once.
        if (c == kRowTag[part.matched]) {
            if (++part.matched == kRowTagLength) {
                ++part.rows;
                part.matched = 0;
            }
        } else {
            part.matched = c == kRowTag[0] ? 1 : 0;
        }
    }
}

// Method 0 is stored data, taken as is. Z_DEFLATED is raw deflate: the negative window bits tell
// zlib there is no zlib header, as in zip. Any other method fails, and so does any deflated stream
// that stops short of Z_STREAM_END.
bool inflatePart(const char* data, qint64 size, int method, PartText& part, bool countRows) {
    if (method == 0) {
        take(part, data, qsizetype(size), countRows);
        return true;
    }
    if (method != Z_DEFLATED)
        return false;
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return false;
    std::vector<char> out(256 * 1024);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    stream.avail_in = uInt(size);
    int status = Z_OK;
    // Each round reuses the output buffer and passes on only the bytes inflate wrote, which is
    // out.size() minus avail_out.
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        stream.avail_out = uInt(out.size());
        status = inflate(&stream, Z_NO_FLUSH);
        take(part, out.data(), qsizetype(out.size() - stream.avail_out), countRows);
        if (status == Z_BUF_ERROR && stream.avail_in == 0)
            break; // the compressed data ended before the stream did
    }
    inflateEnd(&stream);
    return status == Z_STREAM_END;
}

// The root element's name, after an XML declaration; empty when the text
// does not start as XML.
QByteArray rootName(const QByteArray& head) {
    // For "<?xml version=\"1.0\"?>\r\n<worksheet xmlns=...>" the scan skips past "?>" and the line
    // break, then returns "worksheet". Tabs are not skipped.
    qsizetype i = 0;
    if (head.startsWith("<?xml")) {
        i = head.indexOf("?>");
        if (i < 0)
            return QByteArray();
        i += 2;
    }
    while (i < head.size() && (head[i] == ' ' || head[i] == '\r' || head[i] == '\n'))
        ++i;
    if (i >= head.size() || head[i] != '<')
        return QByteArray();
    const qsizetype start = ++i;
    while (i < head.size() && head[i] != ' ' && head[i] != '>' && head[i] != '/' &&
           head[i] != '\r' && head[i] != '\n')
        ++i;
    return head.mid(start, i - start);
}

// Returns false so callers can return its result directly. The text is stored only when problem is
// non-null.
bool fail(QString* problem, const QString& text) {
    if (problem)
        *problem = text;
    return false;
}

} // namespace

bool XlsxPackageIsWhole(const char* data, qint64 size, const QByteArray& rowsPart, qint64 rows,
                        QString* problem) {
    // The end-of-directory record: the last 22 bytes, or earlier by a comment.
    qint64 end = -1;
    // The record is 22 bytes plus a comment of at most 65535 bytes, so the search runs backwards
    // over that window only. A file shorter than 22 bytes is never searched.
    for (qint64 at = size - 22; at >= 0 && at >= size - 22 - 65535; --at)
        if (le32(data + at) == 0x06054b50) {
            end = at;
            break;
        }
    if (end < 0)
        return fail(problem, QStringLiteral("no zip directory"));
    // Offset 10 holds the total entry count and offset 16 the directory's start.
    const quint32 entries = le16(data + end + 10);
    qint64 at = le32(data + end + 16);
    bool sawRowsPart = false;
    for (quint32 e = 0; e < entries; ++e) {
        // A central entry is 46 fixed bytes: method at 10, packed and unpacked sizes at 20 and 24,
        // name, extra and comment lengths at 28, 30 and 32, and the local header's offset at 42.
        if (at + 46 > end || le32(data + at) != 0x02014b50)
            return fail(problem, QStringLiteral("directory entry %1 is damaged").arg(e));
        const int method = int(le16(data + at + 10));
        const qint64 packed = le32(data + at + 20);
        const qint64 unpacked = le32(data + at + 24);
        const qint64 nameLength = le16(data + at + 28);
        const qint64 local = le32(data + at + 42);
        const qint64 next = at + 46 + nameLength + le16(data + at + 30) + le16(data + at + 32);
        if (next > end)
            return fail(problem, QStringLiteral("directory entry %1 is damaged").arg(e));
        const QByteArray name(data + at + 46, int(nameLength));
        at = next;
        if (local + 30 > size || le32(data + local) != 0x04034b50)
            return fail(problem,
                        QStringLiteral("%1: no local header").arg(QString::fromUtf8(name)));
        // The local header keeps its own name and extra lengths at 26 and 28, which can differ
        // from the central entry's, so the data start is worked out from them.
        const qint64 start = local + 30 + le16(data + local + 26) + le16(data + local + 28);
        if (start + packed > size)
            return fail(problem, QStringLiteral("%1: cut off").arg(QString::fromUtf8(name)));
        // Names are compared byte for byte, for example "xl/worksheets/sheet1.xml".
        const bool isRowsPart = name == rowsPart;
        sawRowsPart = sawRowsPart || isRowsPart;
        PartText part;
        if (!inflatePart(data + start, packed, method, part, isRowsPart) || part.size != unpacked)
            return fail(problem,
                        QStringLiteral("%1: does not inflate").arg(QString::fromUtf8(name)));
        // Every entry, whatever its name, must pass this XML test.
        const QByteArray root = rootName(part.head);
        if (root.isEmpty())
            return fail(problem, QStringLiteral("%1: not XML").arg(QString::fromUtf8(name)));
        // A root of "worksheet" requires the tail to end with "</worksheet>". trimmed lets
        // trailing white space through.
        const QByteArray closing = "</" + root + '>';
        if (!part.tail.trimmed().endsWith(closing))
            return fail(problem, QStringLiteral("%1: does not end with %2")
                                     .arg(QString::fromUtf8(name), QString::fromUtf8(closing)));
        if (isRowsPart && part.rows != rows)
            return fail(problem, QStringLiteral("%1: %2 rows instead of %3")
                                     .arg(QString::fromUtf8(name))
                                     .arg(part.rows)
                                     .arg(rows));
    }
    // Every other part can be whole and the package still fails if rowsPart never appeared.
    if (!sawRowsPart)
        return fail(problem, QStringLiteral("%1: missing").arg(QString::fromUtf8(rowsPart)));
    return true;
}
