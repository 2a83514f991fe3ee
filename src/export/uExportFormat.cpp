#include "uExportFormat.h"

#include "uExcelFormat.h"
#include "uExportOutput.h"
#include "uHtmlFormat.h"
#include "uRtfFormat.h"
#include "uTextFormat.h"

void TqeFormatWriter::Save(const QString& fileName) {
    SaveDocument(Document(), fileName);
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
    case xtTAB:
    case xtDIF:
    case xtSYLK:
    case xtClipboard:
        break;
    }
    return nullptr;
}
