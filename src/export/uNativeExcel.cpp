/*
 * Builds a BIFF2 to BIFF5 worksheet in a memory TqeOutput as a series of records. Each record is a
 * little-endian number and length followed by its body. StartDocument writes BOF, CODEPAGE and the
 * sheet's extent; fonts, page settings and cells follow, and CloseDocument writes EOF. Every
 * writer calls ensureOpen first, so writing before StartDocument or after CloseDocument starts a
 * new document and clears the buffer. Cells go to a 1-based cursor, which moveCursor advances
 * after each one.
 */
#include "uNativeExcel.h"

#include "uExportOutput.h"

#include <QDateTime>
#include <QFileInfo>
#include <algorithm>
#include <cstring>

namespace {

// Windows-1252 bytes 0x80..0x9F; 0 marks the five that are undefined.
const char16_t kHighHalf[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Below 0x80, and from 0xA0 to 0xFF, Windows-1252 matches Unicode, so the code point is the byte:
// é (U+00E9) gives 0xE9. Any other character is looked up in the table and becomes 0x80 plus its
// index, or '?' when it is not found.
char toWindows1252(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return char(c);
    for (int i = 0; i < 32; ++i)
        if (kHighHalf[i] && kHighHalf[i] == c)
            return char(0x80 + i);
    return '?';
}

} // namespace

TqeNativeExcel::TqeNativeExcel() = default;

int TqeNativeExcel::ToWindows1252(QStringView text, int maxChars, char* out) {
    int count = 0;
    for (qsizetype i = 0; i < text.size() && count < maxChars; ++i) {
        char32_t c = text[i].unicode();
        // char32_t is unsigned, so for c == 0 the subtraction wraps to a huge value. Only 1 to
        // 0x7F take this path, and NUL falls through to the break below.
        if (c - 1 < 0x7F) { // ASCII but NUL: the same byte
            out[count++] = char(c);
            continue;
        }
        if (c == 0)
            break;
        // A surrogate pair is one character outside the code page. The low half is skipped and the
        // high half maps to '?', so "a", an emoji and "b" give "a?b".
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i; // one character, outside the code page
        out[count++] = toWindows1252(c);
    }
    return count;
}

QByteArray TqeNativeExcel::ToWindows1252(QStringView text, int maxChars) {
    // Each byte uses up at least one code unit, so the smaller of the text length and maxChars
    // gives enough room. The array is then cut to the bytes actually written, which is fewer after
    // a NUL or a surrogate pair.
    QByteArray bytes(qMin<qsizetype>(text.size(), maxChars), Qt::Uninitialized);
    bytes.resize(ToWindows1252(text, maxChars, bytes.data()));
    return bytes;
}

void TqeNativeExcel::setBIFF(TqeBIFFVersion version) {
    // A different version restarts the document and discards what was written; setting the same
    // version keeps it.
    if (version != biff_) {
        biff_ = version;
        StartDocument();
    }
}

QString TqeNativeExcel::XlsFileName(const QString& name) {
    const QFileInfo info(name);
    if (info.suffix().compare(QLatin1String("XLS"), Qt::CaseInsensitive) == 0 || name.isEmpty())
        return name;
    const qsizetype slash = name.lastIndexOf(u'/');
    const qsizetype dot = name.lastIndexOf(u'.');
    // Only a dot after the last slash starts an extension: "/data/list.csv" gives
    // "/data/list.XLS", and "/v1.2/list" gives "/v1.2/list.XLS".
    return (dot > slash ? name.left(dot) : name) + QStringLiteral(".XLS");
}

void TqeNativeExcel::setFileName(const QString& name) {
    fileName_ = XlsFileName(name);
}

void TqeNativeExcel::setRow(int row) {
    // Rows outside 1..65535, and below it columns outside 1..256, are ignored, and the cursor
    // stays where it was.
    if (row >= 1 && row <= 65535)
        row_ = row;
}

void TqeNativeExcel::setColumn(int column) {
    if (column >= 1 && column <= 256)
        column_ = column;
}

void TqeNativeExcel::setActiveFont(int font) {
    if (font >= 0 && font <= fontCount_)
        activeFont_ = font;
}

// Low byte first: BIFF numbers are little-endian whatever the host's byte order.
void TqeNativeExcel::put16(quint16 v) {
    const char b[2] = {char(v & 0xFF), char(v >> 8)};
    buffer_.putBytes(b, 2);
}

void TqeNativeExcel::putDouble(double v) {
    static_assert(sizeof(double) == 8, "IEEE 754 double expected");
    char b[8];
    // The bytes are copied and, on a big-endian host, reversed, so the file always gets the
    // little-endian IEEE bytes.
    std::memcpy(b, &v, 8);
#if Q_BYTE_ORDER == Q_BIG_ENDIAN
    std::reverse(b, b + 8);
#endif
    buffer_.putBytes(b, 8);
}

// The length counts only the body that follows these four bytes.
void TqeNativeExcel::record(quint16 number, quint16 length) {
    put16(number);
    put16(length);
}

void TqeNativeExcel::ensureOpen() {
    if (!open_)
        StartDocument();
}

void TqeNativeExcel::StartDocument() {
    buffer_.clear();
    // Fonts are counted per document, so a restart allows four new ones.
    fontCount_ = 0;
    open_ = true;
    static const quint16 bof[] = {0x0009, 0x0209, 0x0409, 0x0809};
    const bool biff2 = biff_ == bvBIFF2;
    // The BOF number is picked by the version, bvBIFF2 through bvBIFF5. BIFF2's BOF body is 4
    // bytes and the later ones are 6, hence the extra zero below.
    record(bof[biff_], biff2 ? 4 : 6);
    put16(0x0200);
    put16(0x0010);
    if (!biff2)
        put16(0);
    // Labels are Windows-1252 bytes; without saying so, readers that do not
    // guess (xlrd, and pandas through it) take them for ASCII and refuse
    // every accented name.
    record(0x0042, 2);
    put16(1252);
    // The extent is written before any cell, with the same bounds the cursor keeps: 65535 rows and
    // 256 columns.
    record(biff2 ? 0x0000 : 0x0200, biff2 ? 8 : 10);
    put16(0);
    put16(65535);
    put16(0);
    put16(256);
    if (!biff2)
        put16(0);
}

void TqeNativeExcel::AddFont(const QString& name, int pointSize, bool bold, bool italic,
                             bool underline, bool strikeOut) {
    ensureOpen();
    // Later fonts are dropped, because a cell keeps its font index in two bits (see cellHead), so
    // only four fonts can be addressed.
    if (fontCount_ >= 4)
        return;
    const QByteArray bytes = ToWindows1252(name, 255);
    // The body holds two bytes of height, two of style bits, one length byte and then the name.
    // The name is cut to 255 characters because its length must fit in one byte.
    record(0x0031, quint16(5 + bytes.size()));
    // The height is in twentieths of a point: 10 points gives 200.
    put16(quint16(pointSize * 20));
    put16(quint16((bold ? 1 : 0) | (italic ? 2 : 0) | (underline ? 4 : 0) | (strikeOut ? 8 : 0)));
    buffer_.put(char(bytes.size()));
    buffer_.putBytes(bytes.constData(), bytes.size());
    ++fontCount_;
}

void TqeNativeExcel::headerFooter(quint16 number, const QString& text) {
    ensureOpen();
    const QByteArray bytes = ToWindows1252(text, 255);
    record(number, quint16(1 + bytes.size()));
    buffer_.put(char(bytes.size()));
    buffer_.putBytes(bytes.constData(), bytes.size());
}

void TqeNativeExcel::Margin(MarginKind kind, double inches) {
    ensureOpen();
    record(quint16(kind), 8);
    putDouble(inches);
}

// first and last take one byte each. The width is in 1/256 of a character, so 10 characters gives
// 2560.
void TqeNativeExcel::ColumnWidths(int first, int last, int characters) {
    ensureOpen();
    record(0x0024, 4);
    buffer_.put(char(first));
    buffer_.put(char(last));
    put16(quint16(characters * 256));
}

// Fills the 11-byte head of a cell record: record number and length, then the 0-based row and
// column (the cursor minus one), then three attribute bytes. The length passed is the body, 7
// bytes plus the value: 7 for BLANK, 9 for INTEGER, 15 for NUMBER, and 8 plus the text bytes for
// LABEL.
void TqeNativeExcel::cellHead(char* record, quint16 number, quint16 length) const {
    static const char alignBits[] = {0, 1, 3, 2, 4, 7};
    const quint16 fields[4] = {number, length, quint16(row_ - 1), quint16(column_ - 1)};
    for (int i = 0; i < 4; ++i) {
        record[2 * i] = char(fields[i] & 0xFF);
        record[2 * i + 1] = char(fields[i] >> 8);
    }
    record[8] = char((Locked ? 0x40 : 0) | (Hidden ? 0x80 : 0));
    // Only the low two bits of the font index are kept, placed at the top of the byte.
    record[9] = char((activeFont_ & 3) << 6);
    record[10] = char(alignBits[Alignment] | ((Borders & ebLeft) ? 0x08 : 0) |
                      ((Borders & ebRight) ? 0x10 : 0) | ((Borders & ebTop) ? 0x20 : 0) |
                      ((Borders & ebBottom) ? 0x40 : 0) | (Shading ? 0x80 : 0));
}

void TqeNativeExcel::putCell(const char* record, int size) {
    ensureOpen();
    buffer_.putBytes(record, size);
    moveCursor();
}

void TqeNativeExcel::moveCursor() {
    switch (MoveAfterEnter) {
    case maRight:
        // Past column 256 the cursor wraps to column 1 of the next row; on row 65535 it stays on
        // that row. maDown does the same with rows and columns swapped.
        if (column_ < 256) {
            ++column_;
        } else {
            column_ = 1;
            if (row_ < 65535)
                ++row_;
        }
        break;
    case maDown:
        if (row_ < 65535) {
            ++row_;
        } else {
            row_ = 1;
            if (column_ < 256)
                ++column_;
        }
        break;
    case maNone:
    case maUp:
    case maLeft:
        break;
    }
}

void TqeNativeExcel::WriteBlank() {
    char record[CellHead];
    cellHead(record, 0x0001, 7);
    putCell(record, CellHead);
}

void TqeNativeExcel::WriteInteger(int value) {
    char record[CellHead + 2];
    cellHead(record, 0x0002, 9);
    // Two little-endian bytes, so only the low 16 bits of value are stored.
    record[CellHead] = char(value & 0xFF);
    record[CellHead + 1] = char((value >> 8) & 0xFF);
    putCell(record, CellHead + 2);
}

void TqeNativeExcel::WriteNumber(double value) {
    static_assert(sizeof(double) == 8, "IEEE 754 double expected");
    char record[CellHead + 8];
    cellHead(record, 0x0003, 15);
    std::memcpy(record + CellHead, &value, 8);
#if Q_BYTE_ORDER == Q_BIG_ENDIAN
    std::reverse(record + CellHead, record + CellHead + 8);
#endif
    putCell(record, CellHead + 8);
}

void TqeNativeExcel::WriteLabel(QStringView text) {
    char record[CellHead + 1 + 255];
    // The text is converted straight into the record after the head and its length byte. The head
    // is filled afterwards, because its length depends on the byte count.
    const int count = ToWindows1252(text, 255, record + CellHead + 1);
    cellHead(record, 0x0004, quint16(8 + count));
    record[CellHead] = char(count);
    putCell(record, CellHead + 1 + count);
}

void TqeNativeExcel::WriteValue(const QVariant& value) {
    // A null or invalid variant becomes an empty cell, which still moves the cursor.
    if (!value.isValid() || value.isNull()) {
        WriteBlank();
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        WriteInteger(int(value.toLongLong() & 0xFFFF));
        return;
    case QMetaType::Float:
    case QMetaType::Double:
        WriteNumber(value.toDouble());
        return;
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        // Dates are written as text in the program's date-time format. A QDate becomes midnight,
        // so only the date shows.
        WriteLabel(ExportDateTimeText(value.toDateTime()));
        return;
    default:
        WriteLabel(value.toString());
    }
}

void TqeNativeExcel::Protect(bool on) {
    ensureOpen();
    record(0x0012, 2);
    put16(on ? 1 : 0);
}

void TqeNativeExcel::CloseDocument() {
    ensureOpen();
    // EOF has no body. Clearing open_ makes the next write start a new document.
    record(0x000A, 0);
    open_ = false;
}

void TqeNativeExcel::Save() const {
    // fromRawData wraps the buffer without copying it, so the buffer must stay unchanged while
    // SaveDocument writes it.
    SaveDocument(QByteArray::fromRawData(buffer_.data(), buffer_.size()), fileName_);
}
