#include "uXlsxFormat.h"

#include "uExcelFormat.h"
#include "uXlsxPackage.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <xlsxwriter.h>

namespace {

// The one worksheet's part in the package, and how often the row scratch
// file is checked for a failed write while rows are written.
const QByteArray kSheetPart = QByteArrayLiteral("xl/worksheets/sheet1.xml");
const int kScratchCheckRows = 4096;

// Wider columns than this would leave a long text's column wider than a
// screen; its text is still whole in the cell.
const double kMostWidth = 100;

} // namespace

TqeXlsxWriter::TqeXlsxWriter(const TqeFormatSettings& settings)
    : settings_(settings), options_(*settings.Excel),
      dataChars_(size_t(qMax(0, settings.ColumnCount)), 0),
      captionChars_(size_t(qMax(0, settings.ColumnCount)), 0) {}

TqeXlsxWriter::~TqeXlsxWriter() {
    if (!workbook_)
        return;
    // An abandoned workbook: nothing is packaged. The library frees the
    // workbook but leaves the rows' scratch file open, and with it its space.
    if (sheet_ && sheet_->optimize_tmpfile) {
        fclose(sheet_->optimize_tmpfile);
        sheet_->optimize_tmpfile = nullptr;
    }
    lxw_workbook_free(workbook_);
}

double TqeXlsxWriter::ColumnWidth(int dataChars, int captionChars) {
    // A character of text is about as wide as the digit the unit is made of;
    // one more on each side keeps the text off the grid lines.
    const double width = qMax(double(dataChars), std::ceil(captionChars * 1.15)) + 2;
    return qMin(width, kMostWidth);
}

void TqeXlsxWriter::failWithErrno(int error, int savedErrno) {
    switch (error) {
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
        throw TqeExportFailure(esWriteFailed, qt_error_string(ENOMEM));
    case LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE:
        throw TqeExportFailure(esTooManyRows, QString(),
                               kXlsxSheetRows - qMax(0, rowsBeforeData_) - 1);
    case LXW_ERROR_CREATING_XLSX_FILE:
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE:
        if (savedErrno != 0)
            throw TqeExportFailure(esWriteFailed, qt_error_string(savedErrno));
        break;
    default:
        break;
    }
    // The library's own words: what it refuses (a text too long for a cell)
    // has no system error.
    throw TqeExportFailure(esWriteFailed,
                           QString::fromUtf8(lxw_strerror(static_cast<lxw_error>(error))));
}

void TqeXlsxWriter::check(int error) {
    if (error != LXW_NO_ERROR)
        failWithErrno(error, errno);
}

void TqeXlsxWriter::checkScratch() {
    FILE* scratch = sheet_ ? sheet_->optimize_tmpfile : nullptr;
    if (!scratch || (fflush(scratch) == 0 && !ferror(scratch)))
        return;
    // The library does not check these writes; writing once more gives the
    // system's reason, which the error flag alone does not keep.
    clearerr(scratch);
    errno = 0;
    const int savedErrno = fputc('\n', scratch) == EOF || fflush(scratch) != 0 ? errno : 0;
    throw TqeExportFailure(esWriteFailed,
                           savedErrno != 0 ? qt_error_string(savedErrno) : QString());
}

void TqeXlsxWriter::Prologue() {
    // The workbook's own file is reserved here and filled by the library when
    // the workbook is closed; its scratch files go to the same folder.
    file_.setFileTemplate(QDir::tempPath() + QStringLiteral("/quillory-XXXXXX.xlsx"));
    if (!file_.open())
        throw TqeExportFailure(esWriteFailed, file_.errorString());
    fileName_ = QFile::encodeName(file_.fileName());
    tmpDir_ = QFile::encodeName(QDir::tempPath());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = tmpDir_.data();
    options.use_zip64 = LXW_FALSE;
    errno = 0;
    workbook_ = workbook_new_opt(fileName_.constData(), &options);
    if (!workbook_)
        throw TqeExportFailure(esWriteFailed, qt_error_string(errno ? errno : ENOMEM));
    sheet_ = workbook_add_worksheet(workbook_, nullptr);
    if (!sheet_) // its scratch file could not be made
        throw TqeExportFailure(esWriteFailed, qt_error_string(errno ? errno : ENOMEM));
    if (!options_.Header.isEmpty())
        check(worksheet_set_header(sheet_, options_.Header.left(255).toUtf8().constData()));
    if (!options_.Footer.isEmpty())
        check(worksheet_set_footer(sheet_, options_.Footer.left(255).toUtf8().constData()));
    if (options_.SetMargins)
        worksheet_set_margins(sheet_, options_.LeftMargin, options_.RightMargin, options_.TopMargin,
                              options_.BottomMargin);
    if (options_.Protected)
        worksheet_protect(sheet_, nullptr, nullptr);
}

lxw_format* TqeXlsxWriter::format(bool caption, int column) {
    const int alignment = settings_.UseAlignments && size_t(column) < settings_.Alignments.size()
                              ? settings_.Alignments[size_t(column)]
                              : 0;
    const int kind = alignment >= 0 && alignment <= 3 ? alignment : 0;
    lxw_format*& made = formats_[caption ? 1 : 0][size_t(kind)];
    if (made)
        return made;
    made = workbook_add_format(workbook_);
    if (!made)
        throw TqeExportFailure(esWriteFailed, qt_error_string(ENOMEM));
    if (caption)
        format_set_bold(made);
    if (options_.UseBorders)
        format_set_border(made, LXW_BORDER_THIN);
    static const uint8_t byColumnAlignment[] = {LXW_ALIGN_NONE, LXW_ALIGN_LEFT, LXW_ALIGN_RIGHT,
                                                LXW_ALIGN_CENTER};
    if (kind != 0)
        format_set_align(made, byColumnAlignment[kind]);
    return made;
}

void TqeXlsxWriter::startRow() {
    if (lastRowWithCells_ == row_)
        return;
    lastRowWithCells_ = row_;
    ++rowsWithCells_;
}

void TqeXlsxWriter::measure(QStringView shown) {
    std::vector<int>& chars = inCaption_ ? captionChars_ : dataChars_;
    if (size_t(column_) < chars.size() && shown.size() > chars[size_t(column_)])
        chars[size_t(column_)] = int(shown.size());
}

void TqeXlsxWriter::text(QStringView text, lxw_format* format, bool measured) {
    if (measured)
        measure(text);
    utf8_.clear();
    utf8_.putText(text);
    utf8_.put('\0');
    startRow();
    check(
        worksheet_write_string(sheet_, lxw_row_t(row_), lxw_col_t(column_), utf8_.data(), format));
}

void TqeXlsxWriter::cell(QStringView text, lxw_format* format) {
    const TqeCellValue value = options_.CellsAsText ? TqeCellValue() : ClassifyCellText(text);
    if (value.kind == TqeCellValue::Label) {
        this->text(text, format, true);
        return;
    }
    measure(text.trimmed());
    startRow();
    check(worksheet_write_number(
        sheet_, lxw_row_t(row_), lxw_col_t(column_),
        value.kind == TqeCellValue::Number ? value.number : double(value.whole), format));
}

void TqeXlsxWriter::cell(const QVariant& value, lxw_format* format) {
    if (value.typeId() == QMetaType::QString) {
        cell(QStringView(*static_cast<const QString*>(value.constData())), format);
        return;
    }
    if (!value.isValid() || value.isNull()) {
        startRow();
        check(worksheet_write_blank(sheet_, lxw_row_t(row_), lxw_col_t(column_), format));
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
    case QMetaType::Float:
    case QMetaType::Double: {
        const QString shown = value.toString();
        measure(shown);
        startRow();
        check(worksheet_write_number(sheet_, lxw_row_t(row_), lxw_col_t(column_), value.toDouble(),
                                     format));
        return;
    }
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        text(ExportDateTimeText(value.toDateTime()), format, true);
        return;
    default:
        text(value.toString(), format, true);
    }
}

template <class Row> void TqeXlsxWriter::cells(const Row& row, bool caption) {
    inCaption_ = caption;
    for (size_t i = 0; i < row.size(); ++i) {
        column_ = int(i);
        cell(row[i], format(caption, int(i)));
    }
    column_ = 0;
}

void TqeXlsxWriter::line(const QString& text) {
    // Header and footer lines run across the columns: not measured.
    column_ = 0;
    if (!text.isEmpty())
        this->text(text, nullptr, false);
    ++row_;
}

void TqeXlsxWriter::HeaderBlock(const QStringList& lines) {
    for (const QString& text : lines)
        line(text);
    if (!lines.isEmpty())
        ++row_; // an empty row between the lines and the table
}

int TqeXlsxWriter::DataRowLimit(int headerLines) const {
    return kXlsxSheetRows - 1 - (headerLines > 0 ? headerLines + 1 : 0);
}

void TqeXlsxWriter::nextRow() {
    if (rowsBeforeData_ < 0)
        rowsBeforeData_ = row_ + 1;
    if (row_ + 1 >= kXlsxSheetRows)
        throw TqeExportFailure(esTooManyRows, QString(), kXlsxSheetRows - rowsBeforeData_);
    ++row_;
    if (row_ % kScratchCheckRows == 0)
        checkScratch();
}

void TqeXlsxWriter::CaptionTexts(const TqeTexts& texts) {
    cells(texts, true);
}

void TqeXlsxWriter::DataTexts(const TqeTexts& texts, int) {
    nextRow();
    cells(texts, false);
}

void TqeXlsxWriter::CaptionRow(const TqeValues& values) {
    cells(values, true);
}

void TqeXlsxWriter::DataRow(const TqeValues& values, int) {
    nextRow();
    cells(values, false);
}

void TqeXlsxWriter::FooterBlock(const QString&, const QStringList& lines, const QString&) {
    // As in the XLS writer: only the free footer lines, below one empty row;
    // the date line belongs to the page formats.
    if (lines.isEmpty())
        return;
    const int lastRow = row_ + 2 + int(lines.size()); // counted from 1
    if (lastRow > kXlsxSheetRows) {
        const int before = rowsBeforeData_ < 0 ? row_ + 1 : rowsBeforeData_;
        throw TqeExportFailure(esTooManyRows, QString(),
                               kXlsxSheetRows - before - 1 - int(lines.size()));
    }
    row_ += 2;
    for (const QString& text : lines)
        line(text);
}

void TqeXlsxWriter::close() {
    if (closed_)
        return;
    for (size_t c = 0; c < dataChars_.size(); ++c)
        if (dataChars_[c] > 0 || captionChars_[c] > 0)
            check(worksheet_set_column(sheet_, lxw_col_t(c), lxw_col_t(c),
                                       ColumnWidth(dataChars_[c], captionChars_[c]), nullptr));
    checkScratch();
    errno = 0;
    const lxw_error error = workbook_close(workbook_);
    const int savedErrno = errno;
    // Closed, written or not, the workbook is gone.
    workbook_ = nullptr;
    sheet_ = nullptr;
    closed_ = true;
    if (error != LXW_NO_ERROR)
        failWithErrno(error, savedErrno);
}

QByteArray TqeXlsxWriter::Document() {
    close();
    // The library wrote through a file of its own over the reserved one: read
    // what is now under the name.
    QFile written(file_.fileName());
    if (!written.open(QIODevice::ReadOnly))
        throw TqeExportFailure(esWriteFailed, written.errorString());
    const qint64 size = written.size();
    const uchar* bytes = size > 0 ? written.map(0, size) : nullptr;
    if (!bytes)
        throw TqeExportFailure(esWriteFailed, written.errorString());
    const char* data = reinterpret_cast<const char*>(bytes);
    QString problem;
    if (!XlsxPackageIsWhole(data, size, kSheetPart, rowsWithCells_, &problem)) {
        qWarning("Incomplete workbook %s: %s", fileName_.constData(), qPrintable(problem));
        throw TqeExportFailure(esWriteFailed, QString());
    }
    if (!device_)
        return QByteArray(data, qsizetype(size));
    WriteAll(device_, data, size);
    return QByteArray();
}
