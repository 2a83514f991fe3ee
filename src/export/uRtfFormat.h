#pragma once

#include "uExportFormat.h"
#include "uExportOutput.h"

// Rich-text document with one table. Cell texts are escaped ("\", "{", "}")
// and characters beyond ASCII written as \uN? so every text reads back as
// typed. Cell edges and font sizes follow the screen's resolution.
class TqeRtfWriter : public TqeFormatWriter {
public:
    TqeRtfWriter(const TqeRTFOptions& options, int pixelsPerInch)
        : options_(options), pixelsPerInch_(pixelsPerInch) {}

    void Prologue() override;
    void HeaderBlock(const QStringList& lines) override;
    void StyleSheet() override;
    void CaptionTexts(const TqeTexts& texts) override;
    void DataTexts(const TqeTexts& texts, int current) override;
    void EndTable() override;
    void FooterBlock(const QString& rule, const QStringList& lines,
                     const QString& dateLine) override;
    void StreamTo(QIODevice* device) override { out_.setSink(device); }
    QByteArray Document() override;

    // Right edge of 1-based cell i in twips at a resolution.
    static long long CellEdge(int i, int cellWidth, int pixelsPerInch);
    // "\fs20\b" and the like for a font at a resolution.
    static QByteArray FontFormat(const TqeFont& font, int pixelsPerInch);

private:
    enum RowKind { CaptionKind, EvenKind, OddKind };
    void row(const TqeTexts& texts, RowKind kind);
    QByteArray rowStart(size_t columns, RowKind kind) const;
    void paragraph(const QString& text);

    const TqeRTFOptions& options_;
    int pixelsPerInch_;
    // Everything a row writes before its first cell text depends only on its
    // kind and its number of cells: built once, copied for every row.
    struct RowStart {
        size_t columns = 0;
        QByteArray bytes;
    } starts_[3];
    TqeOutput out_;
};
