#pragma once

#include "uExportFormat.h"
#include "uExportOutput.h"

// HTML page with one table. Cell texts are escaped, so no cell can add markup
// to the page; link-like texts become links.
class TqeHtmlWriter : public TqeFormatWriter {
public:
    explicit TqeHtmlWriter(const TqeHTMLOptions& options);

    void Prologue() override;
    void HeaderBlock(const QStringList& lines) override;
    void CaptionTexts(const TqeTexts& texts) override;
    void DataTexts(const TqeTexts& texts, int current) override;
    void EndTable() override;
    void FooterBlock(const QString& rule, const QStringList& lines,
                     const QString& dateLine) override;
    QString RuleLine() const override { return QStringLiteral("  <HR>"); }
    void StreamTo(QIODevice* device) override { out_.setSink(device); }
    QByteArray Document() override;

    // Whether a text holds, case-sensitively, one of the link prefixes.
    static bool IsLinkText(QStringView text);

private:
    void line(QLatin1String text);
    void textLine(const QString& text);
    void cell(QStringView text);
    void tableStart();

    const TqeHTMLOptions& options_;
    // The opening line of an odd data row, the same for every one of them.
    QByteArray oddRowStart_;
    TqeOutput out_;
};
