/*
 * Supplies the shared value path of the format writers and the factory that picks a writer for an
 * export type. CaptionRow and DataRow turn a row of values into texts through textsOf and pass
 * them on to the format's CaptionTexts or DataTexts; a writer that keeps values as such, the
 * worksheet, overrides both instead.
 */
#include "uExportFormat.h"

#include "uExcelFormat.h"
#include "uHtmlFormat.h"
#include "uRtfFormat.h"
#include "uTextFormat.h"
#include "uXlsxFormat.h"

// The returned reference points into texts_, which the next call overwrites, so a writer must use
// a row's texts before it asks for another row; both vectors take the width of each new row.
const TqeTexts& TqeFormatWriter::textsOf(const TqeValues& values) {
    texts_.resize(values.size());
    scratch_.resize(values.size());
    for (size_t i = 0; i < values.size(); ++i)
        texts_[i] = TextOf(values[i], scratch_[i]);
    return texts_;
}

void TqeFormatWriter::CaptionRow(const TqeValues& values) {
    CaptionTexts(textsOf(values));
}

void TqeFormatWriter::DataRow(const TqeValues& values, int current) {
    DataTexts(textsOf(values), current);
}

std::unique_ptr<TqeFormatWriter> CreateFormatWriter(TqeExportType type,
                                                    const TqeFormatSettings& settings) {
    switch (type) {
    case xtHTML:
        return std::make_unique<TqeHtmlWriter>(*settings.HTML);
    case xtTXT:
        return std::make_unique<TqeTextWriter>(settings.ColumnWidths);
    case xtCSV:
        return std::make_unique<TqeCsvWriter>();
    case xtRTF:
    case xtWord:
        return std::make_unique<TqeRtfWriter>(*settings.RTF, settings.PixelsPerInch);
    case xtExcel:
        return std::make_unique<TqeExcelWriter>(settings);
    case xtXLSX:
        return std::make_unique<TqeXlsxWriter>(settings);
    case xtTAB:
    case xtDIF:
    case xtSYLK:
    case xtClipboard:
        break;
    }
    // Reached for the four types that have no writer, so the caller gets null and must check for
    // it.
    return nullptr;
}
