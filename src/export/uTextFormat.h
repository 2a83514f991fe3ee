#pragma once

#include "uExportFormat.h"
#include "uExportOutput.h"

// Fixed-width text: each column padded to its width, columns joined by one
// blank, rules of hyphens above and below the data. Texts are never cut.
class TqeTextWriter : public TqeFormatWriter {
public:
    explicit TqeTextWriter(std::vector<int> widths) : widths_(std::move(widths)) {}

    void HeaderBlock(const QStringList& lines) override;
    void CaptionTexts(const TqeTexts& texts) override { row(texts); }
    void AfterCaptionRow(const QString& rule) override;
    void DataTexts(const TqeTexts& texts, int) override { row(texts); }
    void FooterBlock(const QString& rule, const QStringList& lines,
                     const QString& dateLine) override;
    QString RuleLine() const override;
    void StreamTo(QIODevice* device) override { out_.setSink(device); }
    QByteArray Document() override { return out_.take(); }

private:
    void row(const TqeTexts& texts);
    void textLine(const QString& text);

    std::vector<int> widths_;
    TqeOutput out_;
};

// Comma-separated values: a field is quoted when it holds a double quote, a
// comma, a blank or a line break, so CSV readers get back every text exactly;
// except a text that a spreadsheet program would run as a formula (it begins
// with =, +, -, @, a tab or a carriage return and is not a plain number such
// as -5 or +3.25): it is quoted with an apostrophe in front, the convention
// spreadsheet programs read as "this is text", so that one user's subject
// never runs as a formula in another user's spreadsheet.
class TqeCsvWriter : public TqeFormatWriter {
public:
    void CaptionTexts(const TqeTexts& texts) override { row(texts); }
    void DataTexts(const TqeTexts& texts, int) override { row(texts); }
    void StreamTo(QIODevice* device) override { out_.setSink(device); }
    QByteArray Document() override { return out_.take(); }

    static bool NeedsQuotes(QStringView text);
    static bool ReadsAsFormula(QStringView text);

private:
    void row(const TqeTexts& texts);

    TqeOutput out_;
};
