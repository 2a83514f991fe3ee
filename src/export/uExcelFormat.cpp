/*
 * Writes an export as a BIFF worksheet through TqeNativeExcel and decides how each cell text is
 * stored. ClassifyCellText tests a text first as a decimal number, then as a hexadecimal integer,
 * and otherwise leaves it a label. TqeExcelWriter's Prologue sets the version, fonts, page and
 * column layout. Header lines go down column 1, the caption row across, and each data row across
 * after nextRow has moved down. Footer lines go below one empty row. Rows past kWorksheetRows
 * throw TqeExportFailure with esTooManyRows and the number of data rows that would have fit.
 * finish protects and closes the document only once, however often Document is called.
 */
#include "uExcelFormat.h"

#include <charconv>
#include <cmath>

namespace {

// ASCII digits only, so digits of other scripts never make a number.
bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

int hexDigit(QChar c) {
    if (isDigit(c))
        return c.unicode() - '0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - 'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - 'A' + 10;
    return -1;
}

// Blanks, sign, digits, optional "." and digits, optional exponent; nothing else.
bool isDecimalNumber(QStringView s) {
    // Blanks are allowed only in front, so "12 " fails. Digits are required before a point and
    // after it, so "1." and ".5" fail, and an exponent needs digits ("1e" fails). " -12.5e3"
    // passes.
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n && s[i] == u' ')
        ++i;
    if (i < n && (s[i] == u'+' || s[i] == u'-'))
        ++i;
    const qsizetype intStart = i;
    while (i < n && isDigit(s[i]))
        ++i;
    if (i == intStart)
        return false;
    if (i < n && s[i] == u'.') {
        const qsizetype fracStart = ++i;
        while (i < n && isDigit(s[i]))
            ++i;
        if (i == fracStart)
            return false;
    }
    if (i < n && (s[i] == u'e' || s[i] == u'E')) {
        ++i;
        if (i < n && (s[i] == u'+' || s[i] == u'-'))
            ++i;
        const qsizetype expStart = i;
        while (i < n && isDigit(s[i]))
            ++i;
        if (i == expStart)
            return false;
    }
    return i == n;
}

// The hexadecimal integer forms: blanks, sign, "$", "x" or "0x", hex digits;
// the value must fit in 32 bits.
bool readHexInteger(QStringView s, int& value) {
    // "$FF" and "0xff" give 255. A bare "FF", or a prefix with no digits such as "0x", is refused.
    // The overflow check runs after every digit, so "0x100000000" fails even though leading zeros
    // are fine.
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n && s[i] == u' ')
        ++i;
    bool negative = false;
    if (i < n && (s[i] == u'+' || s[i] == u'-'))
        negative = s[i++] == u'-';
    if (i < n && s[i] == u'$')
        ++i;
    else if (i < n && (s[i] == u'x' || s[i] == u'X'))
        ++i;
    else if (i + 1 < n && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X'))
        i += 2;
    else
        return false;
    if (i == n)
        return false;
    quint64 v = 0;
    for (; i < n; ++i) {
        const int d = hexDigit(s[i]);
        if (d < 0)
            return false;
        v = v * 16 + quint64(d);
        if (v > 0xFFFFFFFFull)
            return false;
    }
    // The sign is applied in unsigned 32-bit arithmetic: "-0x1" gives -1, "-$FFFFFFFF" gives 1 and
    // "$80000000" gives INT_MIN.
    const quint32 bits = negative ? quint32(0u - quint32(v)) : quint32(v);
    value = int(bits);
    return true;
}

// The value of a text that isDecimalNumber accepted. Both this and
// QString::toDouble round correctly, so they agree to the bit, and both refuse
// a value too large or too small for a double; this one skips the locale.
bool readDecimal(QStringView s, double& value) {
    qsizetype i = 0;
    while (i < s.size() && s[i] == u' ')
        ++i;
    if (i < s.size() && s[i] == u'+')
        ++i;
    char ascii[128];
    const qsizetype n = s.size() - i;
    if (n > qsizetype(sizeof ascii)) {
        bool ok = false;
        value = s.trimmed().toDouble(&ok);
        return ok;
    }
    for (qsizetype k = 0; k < n; ++k)
        ascii[k] = char(s[i + k].unicode());
    // The whole rest must be consumed, so an out-of-range error or leftover characters make it
    // fail.
    const std::from_chars_result read = std::from_chars(ascii, ascii + n, value);
    return read.ec == std::errc() && read.ptr == ascii + n;
}

} // namespace

TqeCellValue ClassifyCellText(QStringView text) {
    TqeCellValue cell;
    // The decimal test comes first, so "10" is stored as a Number, not an Integer.
    if (isDecimalNumber(text)) {
        double v = 0;
        if (readDecimal(text, v) && std::isfinite(v)) {
            cell.kind = TqeCellValue::Number;
            cell.number = v;
            return cell;
        }
    }
    // For a hexadecimal integer only the low 16 bits go to integer, while whole keeps the full
    // value: "$12345" gives 0x2345 and 0x12345. Any other text returns the cell as
    // default-constructed.
    int integer = 0;
    if (readHexInteger(text, integer)) {
        cell.kind = TqeCellValue::Integer;
        cell.integer = integer & 0xFFFF;
        cell.whole = integer;
    }
    return cell;
}

TqeExcelWriter::TqeExcelWriter(const TqeFormatSettings& settings)
    : settings_(settings), options_(*settings.Excel) {}

// The cursor starts at row 1, column 1 and moves right after each write. The three fonts are added
// in the order default, header, table, which gives the indices 0, 1 and 2 that setActiveFont uses
// later.
void TqeExcelWriter::Prologue() {
    excel_.MoveAfterEnter = maRight;
    excel_.setColumn(1);
    excel_.setRow(1);
    excel_.Borders = 0;
    excel_.Alignment = eaGeneral;
    static const TqeBIFFVersion versions[] = {bvBIFF2, bvBIFF3, bvBIFF4, bvBIFF5};
    excel_.setBIFF(versions[options_.ExcelVersion]);
    excel_.StartDocument();
    for (const TqeFont* font : {&options_.DefaultFont, &options_.HeaderFont, &options_.TableFont})
        excel_.AddFont(font->Name, FontPointSize(font->PixelHeight, settings_.PixelsPerInch),
                       font->Bold, font->Italic, font->Underline, font->StrikeOut);
    if (!options_.Header.isEmpty())
        excel_.PageHeader(options_.Header);
    if (!options_.Footer.isEmpty())
        excel_.PageFooter(options_.Footer);
    if (options_.SetMargins) {
        excel_.Margin(TqeNativeExcel::LeftMargin, options_.LeftMargin);
        excel_.Margin(TqeNativeExcel::BottomMargin, options_.BottomMargin);
        excel_.Margin(TqeNativeExcel::TopMargin, options_.TopMargin);
        excel_.Margin(TqeNativeExcel::RightMargin, options_.RightMargin);
    }
    // One width is set for columns 0 to 255.
    if (options_.SetColumnWidths)
        excel_.ColumnWidths(0, 255, options_.ColumnWidth);
}

// Moving down puts each line in column 1 on its own row. A blank cell below the lines separates
// them from the table, and moving right is restored for the rows.
void TqeExcelWriter::HeaderBlock(const QStringList& lines) {
    excel_.MoveAfterEnter = maDown;
    excel_.setActiveFont(0);
    excel_.Borders = 0;
    for (const QString& text : lines)
        excel_.WriteLabel(text);
    if (!lines.isEmpty())
        excel_.WriteBlank();
    excel_.MoveAfterEnter = maRight;
}

void TqeExcelWriter::cell(QStringView text) {
    // With CellsAsText every cell is stored as a label, with no number recognition.
    if (options_.CellsAsText) {
        excel_.WriteLabel(text);
        return;
    }
    const TqeCellValue cell = ClassifyCellText(text);
    switch (cell.kind) {
    case TqeCellValue::Number:
        excel_.WriteNumber(cell.number);
        break;
    case TqeCellValue::Integer:
        excel_.WriteInteger(cell.integer);
        break;
    case TqeCellValue::Label:
        excel_.WriteLabel(text);
        break;
    }
}

void TqeExcelWriter::cell(const QVariant& value) {
    // Only string values are classified; other QVariant types go to WriteValue as they are.
    if (value.typeId() == QMetaType::QString)
        cell(QStringView(*static_cast<const QString*>(value.constData())));
    else
        excel_.WriteValue(value);
}

template <class Row> void TqeExcelWriter::cells(const Row& row, int font) {
    // Alignment codes 0 to 3 map to general, left, right and center. A code out of range, or none
    // without UseAlignments, means general. The alignment is reset after each cell so that later
    // writes do not inherit it.
    static const TqeExcelAlignment byColumnAlignment[] = {eaGeneral, eaLeft, eaRight, eaCenter};
    for (size_t i = 0; i < row.size(); ++i) {
        const int alignment = settings_.UseAlignments && i < settings_.Alignments.size()
                                  ? settings_.Alignments[i]
                                  : 0;
        excel_.Alignment = byColumnAlignment[alignment >= 0 && alignment <= 3 ? alignment : 0];
        excel_.setActiveFont(font);
        excel_.Borders = options_.UseBorders ? (ebTop | ebBottom | ebLeft | ebRight) : 0;
        cell(row[i]);
        excel_.Alignment = eaGeneral;
    }
}

// With 3 header lines this is kWorksheetRows - 1 - 4; with none it is kWorksheetRows - 1.
int TqeExcelWriter::DataRowLimit(int headerLines) const {
    // Header lines and a blank row below them, then the caption row (or,
    // without captions, an empty row): data rows start in row 2 at the
    // earliest.
    return kWorksheetRows - 1 - (headerLines > 0 ? headerLines + 1 : 0);
}

// The first call records the cursor's row before the first data row, so the reported limit is the
// number of rows left for data. Each data row starts on the next row in column 1, which leaves the
// caption row on the starting row.
void TqeExcelWriter::nextRow() {
    if (rowsBeforeData_ < 0)
        rowsBeforeData_ = excel_.Row();
    if (excel_.Row() >= kWorksheetRows)
        throw TqeExportFailure(esTooManyRows, QString(), kWorksheetRows - rowsBeforeData_);
    excel_.setRow(excel_.Row() + 1);
    excel_.setColumn(1);
}

void TqeExcelWriter::CaptionTexts(const TqeTexts& texts) {
    cells(texts, 1);
}

void TqeExcelWriter::DataTexts(const TqeTexts& texts, int) {
    nextRow();
    cells(texts, 2);
}

void TqeExcelWriter::CaptionRow(const TqeValues& values) {
    cells(values, 1);
}

void TqeExcelWriter::DataRow(const TqeValues& values, int) {
    nextRow();
    cells(values, 2);
}

// The rule and the date line are ignored here. The footer needs one empty row plus its lines. When
// the lines would pass the sheet's last row, the reported limit is the data-row count that would
// have left room: with 1 row before the data and 2 lines, kWorksheetRows - 1 - 1 - 2.
void TqeExcelWriter::FooterBlock(const QString&, const QStringList& lines, const QString&) {
    // The date line belongs to the page formats; the worksheet keeps only
    // the free footer lines, below one empty row.
    const int lastRow = excel_.Row() + 1 + int(lines.size());
    if (!lines.isEmpty() && lastRow > kWorksheetRows) {
        const int before = rowsBeforeData_ < 0 ? excel_.Row() : rowsBeforeData_;
        throw TqeExportFailure(esTooManyRows, QString(),
                               kWorksheetRows - before - 1 - int(lines.size()));
    }
    // Adding 2 skips the one empty row.
    excel_.setRow(excel_.Row() + 2);
    excel_.MoveAfterEnter = maDown;
    excel_.setColumn(1);
    excel_.setActiveFont(0);
    excel_.Borders = 0;
    for (const QString& text : lines)
        excel_.WriteLabel(text);
}

// The guard keeps a repeated Document call from protecting and closing the document a second time.
void TqeExcelWriter::finish() {
    if (finished_)
        return;
    excel_.Protect(options_.Protected);
    excel_.CloseDocument();
    finished_ = true;
}

QByteArray TqeExcelWriter::Document() {
    finish();
    return excel_.Buffer();
}
