#pragma once

#include "uExportFormat.h"
#include "uExportOutput.h"

#include <QTemporaryFile>
#include <array>
#include <vector>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

// The rows of an Excel 2007 worksheet, counted from 1.
const int kXlsxSheetRows = 1048576;

// The Excel 2007 and later (XLSX) part of an export, written with
// libxlsxwriter in its constant-memory mode: a row goes to the library's
// scratch file as soon as the next one starts, so memory does not grow with
// the list. Cells follow the worksheet rule of the XLS writer
// (ClassifyCellText), with whole integers since this format has no 16-bit
// cells; captions are bold. Each column is as wide as its longest text,
// measured while the rows are written: the library keeps column widths apart
// from the rows and writes them when the workbook is closed, so they are set
// then, in the one pass over the rows. The EXCEL options of the XLS writer
// apply: borders, alignments, page header and footer, margins, protection.
//
// The workbook is built in a private temporary file. Document() closes it,
// checks that the package is whole (XlsxPackageIsWhole) and hands its bytes
// on, to the device of StreamTo or as its result; so the named file is
// replaced only through the engine's TqeDocumentFile, whole or not at all.
// Throws TqeExportFailure: esTooManyRows for a row beyond the worksheet,
// esWriteFailed when a scratch file or the workbook cannot be written (Reason
// in the system's words, or empty when the library gives none).
class TqeXlsxWriter : public TqeFormatWriter {
public:
    explicit TqeXlsxWriter(const TqeFormatSettings& settings);
    ~TqeXlsxWriter() override;

    void Prologue() override;
    void HeaderBlock(const QStringList& lines) override;
    void CaptionTexts(const TqeTexts& texts) override;
    void DataTexts(const TqeTexts& texts, int current) override;
    void CaptionRow(const TqeValues& values) override;
    void DataRow(const TqeValues& values, int current) override;
    void FooterBlock(const QString& rule, const QStringList& lines,
                     const QString& dateLine) override;
    void StreamTo(QIODevice* device) override { device_ = device; }
    QByteArray Document() override;
    int DataRowLimit(int headerLines) const override;

    // The width, in characters of the default font, that a column gets for
    // its longest data text and its caption (bold, so a little wider).
    static double ColumnWidth(int dataChars, int captionChars);

private:
    template <class Row> void cells(const Row& row, bool caption);
    void measure(QStringView shown);
    void text(QStringView text, lxw_format* format, bool measured);
    void cell(QStringView text, lxw_format* format);
    void cell(const QVariant& value, lxw_format* format);
    void line(const QString& text);
    lxw_format* format(bool caption, int column);
    void nextRow();
    void startRow();
    void check(int error);
    void checkScratch();
    void close();
    [[noreturn]] void failWithErrno(int error, int savedErrno);

    TqeFormatSettings settings_;
    const TqeExcelOptions& options_;
    QTemporaryFile file_;
    QByteArray fileName_, tmpDir_;
    lxw_workbook* workbook_ = nullptr;
    lxw_worksheet* sheet_ = nullptr;
    // By caption or data row, then by column alignment (none, left, right,
    // centre); made when first used.
    std::array<std::array<lxw_format*, 4>, 2> formats_{};
    QIODevice* device_ = nullptr;
    TqeOutput utf8_; // the current text as a C string
    int row_ = 0, column_ = 0;
    int rowsBeforeData_ = -1;
    qint64 rowsWithCells_ = 0;
    int lastRowWithCells_ = -1;
    bool inCaption_ = false;
    std::vector<int> dataChars_, captionChars_;
    bool closed_ = false;
};
