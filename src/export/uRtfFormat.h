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
    void CaptionRow(const TqeValues& values) override;
    void DataRow(const TqeValues& values, int current) override;
    void EndTable() override;
    void FooterBlock(const QString& rule, const QStringList& lines,
                     const QString& dateLine) override;
    void Reserve(qsizetype bytes) override { out_.reserve(bytes); }
    qsizetype Size() const override { return out_.size(); }
    QByteArray Document() override;

    // Right edge of 1-based cell i in twips at a resolution.
    static long long CellEdge(int i, int cellWidth, int pixelsPerInch);
    // "\fs20\b" and the like for a font at a resolution.
    static QByteArray FontFormat(const TqeFont& font, int pixelsPerInch);

private:
    void row(const TqeValues& values, int shading, int font, const TqeFont& format);
    void paragraph(const QString& text);

    const TqeRTFOptions& options_;
    int pixelsPerInch_;
    TqeOutput out_;
};
