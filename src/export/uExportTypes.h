#pragma once

#include "uErrors.h"

#include <QDateTime>
#include <QFlags>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>
#include <vector>

// Shared vocabulary of the export engine and its format writers.

enum TqeExportType {
    xtHTML,
    xtExcel,
    xtWord,
    xtTXT,
    xtCSV,
    xtTAB,
    xtRTF,
    xtDIF,
    xtSYLK,
    xtClipboard,
    xtXLSX // Excel 2007 and later: an addition, after the formats of old
};

enum TqeExportStyle { xsFile, xsView };

enum TqeExportOption {
    xoClipboardMessage = 0x001,
    xoExportInvisibles = 0x002,
    xoFooterLine = 0x004,
    xoHeaderLine = 0x008,
    xoRowNumbers = 0x010,
    xoShowExportDate = 0x020,
    xoShowHeader = 0x040,
    xoShowProgress = 0x080,
    xoSelectedRowsOnly = 0x100,
    xoTruncate = 0x200,
    xoUseAlignments = 0x400
};
Q_DECLARE_FLAGS(TqeExportOptions, TqeExportOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TqeExportOptions)

enum TqeExportError {
    xeInvalidFileName,
    xeFileExist,
    xeComponentIsNull,
    xeGeneralExportError,
    xeUserCancelled
};

// How an export ended, so that its caller can tell the user.
enum TqeExportStatus {
    esExported,    // the whole document is in the file (a preview was also opened)
    esNotOpened,   // the preview file was written, but no program opened it
    esCancelled,   // the export dialog was closed without OK: nothing was done
    esNoSource,    // no list, or a list without columns: nothing was written
    esNoFileName,  // a file export without a file name: nothing was written
    esFileExists,  // the file exists and was not to be replaced
    esTooManyRows, // the format cannot hold the list: nothing was written
    esWriteFailed  // the file could not be created or written to its end
};

struct TqeExportResult {
    TqeExportStatus Status = esCancelled;
    TqeExportType Type = xtHTML; // the format written or tried
    QString FileName;            // the file written or tried; empty when none was named
    QString Reason;              // the system's words for a failed write; empty when it has none
    int Rows = 0;                // data rows written; for esTooManyRows those of the list
    int RowLimit = 0;            // for esTooManyRows: the most data rows the format holds
};

// What stops an export on its way, as its result will report it.
class TqeExportFailure : public QuilloryError {
public:
    TqeExportFailure(TqeExportStatus status, const QString& reason, int rowLimit = 0)
        : QuilloryError(reason.isEmpty() ? QStringLiteral("The export was stopped") : reason),
          Status(status), Reason(reason), RowLimit(rowLimit) {}
    TqeExportStatus Status;
    QString Reason;
    int RowLimit;
};

// One row's values, one per column. A list-view source gives text only.
using TqeValues = std::vector<QVariant>;

// One row's texts, one per column: views of strings that the source (or the
// caller) keeps alive while the row is written.
using TqeTexts = std::vector<QStringView>;

// The text of a value without copying it when it already is text.
inline const QString& TextOf(const QVariant& value, QString& scratch) {
    if (value.typeId() == QMetaType::QString)
        return *static_cast<const QString*>(value.constData());
    scratch = value.toString();
    return scratch;
}

// A font as the program's resources describe it: a pixel height, converted
// to points at the screen's resolution when a document needs points.
struct TqeFont {
    QString Name = QStringLiteral("MS Sans Serif");
    int PixelHeight = 13;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
};

// Point size of a pixel height at a resolution, rounded half away from zero.
inline int FontPointSize(int pixelHeight, int pixelsPerInch) {
    return (pixelHeight * 72 + pixelsPerInch / 2) / pixelsPerInch;
}

enum TqeHTMLOption {
    hoShowGridLines = 0x01,
    hoBoldHeaders = 0x02,
    hoAutoLink = 0x04,
    hoOddRowColoring = 0x08,
    hoDisplayTitle = 0x10
};
Q_DECLARE_FLAGS(TqeHTMLOptionSet, TqeHTMLOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TqeHTMLOptionSet)

enum TqeHTMLExtension { exHTML, exHTM };

// The ten colours of an HTML template (values 0xRRGGBB); defaults: ctGray.
struct TqeHTMLColors {
    unsigned Background = 0xFFFFFF;
    unsigned DefaultLink = 0x0000FF;
    unsigned ActiveLink = 0xFF0000;
    unsigned VisitedLink = 0xFFFF00;
    unsigned DefaultText = 0x000000;
    unsigned TableBackground = 0xFFFFFF;
    unsigned TableFontColor = 0x000000;
    unsigned HeaderBackground = 0x808080;
    unsigned HeadersFontColor = 0xFFFFFF;
    unsigned TableOddBackground = 0xEEEEEE;
};

struct TqeHTMLOptions {
    TqeHTMLOptionSet Options =
        hoShowGridLines | hoBoldHeaders | hoAutoLink | hoOddRowColoring | hoDisplayTitle;
    QString Title = QStringLiteral("Varnetic Doruvezu 2");
    TqeHTMLColors Colors;
    QString FontFace = QStringLiteral("Arial,Helvetica");
    TqeHTMLExtension Extension = exHTML;
};

// An RGB triple of the rich-text colour table.
struct TqeRGB {
    int Red, Green, Blue;
};

struct TqeRTFOptions {
    bool ShowGridLines = true;
    bool OddRowColoring = true;
    int CellWidth = 1400;
    int LeftMargin = 461;
    int RightMargin = 562;
    int TopMargin = 101;
    int BottomMargin = 101;
    // rtGray: default font, header font, table font, header background,
    // table background, odd-row background.
    TqeRGB Colors[6] = {{0, 0, 0},       {255, 255, 255}, {0, 0, 0},
                        {128, 128, 128}, {255, 255, 255}, {128, 255, 128}};
    TqeFont DefaultFont;
    TqeFont HeaderFont = {QStringLiteral("MS Sans Serif"), 13, true, false, false, false};
    TqeFont TableFont;
};

enum TqeExcelVersion { xls21, xls30, xls40, xls50 };

struct TqeExcelOptions {
    bool SetMargins = true;       // reSetMargins
    bool UseBorders = true;       // reUseBorders
    bool CellsAsText = false;     // reCellsAsText
    bool SetColumnWidths = false; // reSetColumnWidths
    int ColumnWidth = 10;
    bool Protected = true;
    QString Header = QStringLiteral("Varnetic Doruvezu 2");
    QString Footer = QStringLiteral("&P");
    double LeftMargin = 0.3;
    double RightMargin = 0.3;
    double TopMargin = 0.3;
    double BottomMargin = 0.3;
    TqeExcelVersion ExcelVersion = xls50;
    TqeFont DefaultFont;
    TqeFont HeaderFont = {QStringLiteral("MS Sans Serif"), 13, true, false, false, false};
    TqeFont TableFont;
};

// The engine's own texts: fixed, the same in every language.
struct TqeMessagesOptions {
    QString Caption = QStringLiteral("Exporting DataSet");
    QString Text = QStringLiteral("Processing...");
    int Width = 300;
    int Height = 80;
    QString CreatedText = QStringLiteral("Created:");
};

// "Short date, blank, long time" in the default locale, the time left out at
// exactly midnight. The long time format carries no time-zone name.
QString ExportDateTimeText(const QDateTime& moment);
