#pragma once

#include "uExportTypes.h"

#include <QByteArray>
#include <QStringList>
#include <memory>

// One output format's part of an export. The engine calls the steps in this
// order: Prologue, HeaderBlock, StyleSheet, the caption row (+ AfterCaptionRow),
// each data row written, EndTable, FooterBlock, then takes Document.
class TqeFormatWriter {
public:
    virtual ~TqeFormatWriter() = default;

    virtual void Prologue() {}
    virtual void HeaderBlock(const QStringList& lines) { (void)lines; }
    virtual void StyleSheet() {}
    // The caption row and a data row as texts; `current` is the row's index
    // over all rows of the list (alternating formats colour odd rows).
    virtual void CaptionTexts(const TqeTexts& texts) = 0;
    virtual void DataTexts(const TqeTexts& texts, int current) = 0;
    // The same rows as values. Every format but the worksheet writes their
    // texts; the worksheet keeps numbers, dates and empty values as such.
    virtual void CaptionRow(const TqeValues& values);
    virtual void DataRow(const TqeValues& values, int current);
    virtual void AfterCaptionRow(const QString& rule) { (void)rule; }
    virtual void EndTable() {}
    // The footer rule (may be empty), the free footer lines and the date line
    // (empty when the date is not shown).
    virtual void FooterBlock(const QString& rule, const QStringList& lines,
                             const QString& dateLine) {
        (void)rule, (void)lines, (void)dateLine;
    }
    // The rule drawn above or below the table in this format; empty when the
    // format has none.
    virtual QString RuleLine() const { return QString(); }
    // Hands the document to device as it grows (see TqeOutput) instead of
    // holding it whole; call before Prologue.
    virtual void StreamTo(QIODevice* device) = 0;
    // Finishes the document and hands over what is still in memory: all of
    // it, or after StreamTo the bytes not yet given to the device.
    virtual QByteArray Document() = 0;
    // The name this format's file is saved under, given the engine's name.
    virtual QString OutputName(const QString& fileName) const { return fileName; }
    // The most data rows this format holds below the given number of header
    // lines; -1 when it holds any number. A writer asked for more throws
    // TqeExportFailure (esTooManyRows).
    virtual int DataRowLimit(int headerLines) const {
        (void)headerLines;
        return -1;
    }

private:
    const TqeTexts& textsOf(const TqeValues& values);

    // Texts of the last row of values, and the strings of those that were
    // not text already.
    TqeTexts texts_;
    std::vector<QString> scratch_;
};

// The settings a writer needs from the engine for one export.
struct TqeFormatSettings {
    int ColumnCount = 0;
    std::vector<int> ColumnWidths; // text format: characters per column
    std::vector<int> Alignments;   // per column: 0 none, 1 left, 2 right, 3 centre
    bool UseAlignments = false;
    int PixelsPerInch = 96;
    const TqeHTMLOptions* HTML = nullptr;
    const TqeRTFOptions* RTF = nullptr;
    const TqeExcelOptions* Excel = nullptr;
};

// The writer of a format, or null for a format the program does not write
// (xtTAB, xtDIF, xtSYLK, xtClipboard).
std::unique_ptr<TqeFormatWriter> CreateFormatWriter(TqeExportType type,
                                                    const TqeFormatSettings& settings);
