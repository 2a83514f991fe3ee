#pragma once

#include "uExportFormat.h"
#include "uNativeExcel.h"

// How a cell text goes into the worksheet: a text that reads wholly as a
// decimal number is a NUMBER; one that reads as an integer (also "$1F",
// "x1F", "0x1F") an INTEGER with the value's low 16 bits; anything else a LABEL.
struct TqeCellValue {
    enum Kind { Number, Integer, Label } kind = Label;
    double number = 0;
    int integer = 0; // the low 16 bits, as the INTEGER record holds them
    int whole = 0;   // the whole 32-bit value, for a format without that limit
};
TqeCellValue ClassifyCellText(QStringView text);

// The rows a worksheet of the kind written here holds, counted from 1. Its
// start record names the earliest BIFF version, so readers hold it to that
// version's 16,384 rows (xlrd refuses a cell in row 16,385), although the
// records count rows up to 65,535.
const int kWorksheetRows = 16384;

// The spreadsheet part of an export: drives a TqeNativeExcel through the
// record sequence of one worksheet. Saves under the writer's own ".XLS" name.
// Refuses (TqeExportFailure, esTooManyRows) a row beyond kWorksheetRows
// instead of writing it over another.
class TqeExcelWriter : public TqeFormatWriter {
public:
    explicit TqeExcelWriter(const TqeFormatSettings& settings);

    void Prologue() override;
    void HeaderBlock(const QStringList& lines) override;
    void CaptionTexts(const TqeTexts& texts) override;
    void DataTexts(const TqeTexts& texts, int current) override;
    void CaptionRow(const TqeValues& values) override;
    void DataRow(const TqeValues& values, int current) override;
    void FooterBlock(const QString& rule, const QStringList& lines,
                     const QString& dateLine) override;
    void StreamTo(QIODevice* device) override { excel_.StreamTo(device); }
    QByteArray Document() override;
    QString OutputName(const QString& fileName) const override {
        return TqeNativeExcel::XlsFileName(fileName);
    }
    int DataRowLimit(int headerLines) const override;

private:
    // Writes a row of texts or of values with the cell attributes of a row
    // in that font.
    template <class Row> void cells(const Row& row, int font);
    void cell(QStringView text);
    void cell(const QVariant& value);
    void nextRow();
    void finish();

    TqeFormatSettings settings_;
    const TqeExcelOptions& options_;
    TqeNativeExcel excel_;
    bool finished_ = false;
    // The row above the first data row, once there is one.
    int rowsBeforeData_ = -1;
};
