/*
 * Implements two plain-text writers. TqeTextWriter pads each cell to its column width and writes
 * the header, rule and footer lines through textLine. TqeCsvWriter writes rows only, joining cells
 * with commas. Each CSV cell is written in one of three ways: as an apostrophe-prefixed quoted
 * field, as a quoted field, or bare.
 */
#include "uTextFormat.h"

#include <QRegularExpression>

void TqeTextWriter::textLine(const QString& text) {
    out_.putText(text);
    out_.newline();
}

void TqeTextWriter::HeaderBlock(const QStringList& lines) {
    for (const QString& text : lines)
        textLine(text);
}

void TqeTextWriter::row(const TqeTexts& texts) {
    for (size_t i = 0; i < texts.size(); ++i) {
        if (i > 0)
            out_.put(' ');
        const QStringView text = texts[i];
        out_.putText(text);
        // A column past the end of widths_ gets a width of 0.
        const int width = i < widths_.size() ? widths_[i] : 0;
        out_.spaces(width - text.size());
    }
    out_.newline();
}

void TqeTextWriter::AfterCaptionRow(const QString& rule) {
    if (!rule.isEmpty())
        textLine(rule);
}

void TqeTextWriter::FooterBlock(const QString& rule, const QStringList& lines,
                                const QString& dateLine) {
    if (!rule.isEmpty())
        textLine(rule);
    for (const QString& text : lines)
        textLine(text);
    if (!dateLine.isEmpty())
        textLine(dateLine);
}

QString TqeTextWriter::RuleLine() const {
    // The width is the sum of the column widths plus one blank between each pair of columns.
    // Widths {5,3,8} give 16+2 = 18 hyphens; no widths give an empty string.
    qsizetype width = widths_.empty() ? 0 : qsizetype(widths_.size()) - 1;
    for (int w : widths_)
        width += w;
    return QString(width, u'-');
}

bool TqeCsvWriter::NeedsQuotes(QStringView text) {
    for (QChar c : text)
        // Every character that asks for quotes lies at or below the comma.
        if (c <= u',' && (c == u'"' || c == u',' || c == u' ' || c == u'\r' || c == u'\n'))
            return true;
    return false;
}

bool TqeCsvWriter::ReadsAsFormula(QStringView text) {
    if (text.isEmpty())
        return false;
    const QChar first = text.front();
    // Testing the first character first keeps the regular expression off most cells.
    if (first != u'=' && first != u'+' && first != u'-' && first != u'@' && first != u'\t' &&
        first != u'\r')
        return false;
    // The pattern is built once. "-5", "+3.25", "-.5" and "+1e3" match as numbers and stay
    // unprotected. "-", "-5a" and "=5" do not match, so they count as formulas.
    static const QRegularExpression number(
        QStringLiteral("^[+-](\\d+(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+)?$"));
    return !number.match(text).hasMatch();
}

void TqeCsvWriter::row(const TqeTexts& texts) {
    for (size_t i = 0; i < texts.size(); ++i) {
        if (i > 0)
            out_.put(',');
        const QStringView text = texts[i];
        // The formula test comes first, so such a text is always quoted even with no comma or
        // blank. For example, =1,2 becomes "'=1,2".
        if (ReadsAsFormula(text)) {
            out_.put('"');
            out_.put('\'');
            out_.putText(text, TqeOutput::Escape::Csv);
            out_.put('"');
        } else if (NeedsQuotes(text)) {
            out_.put('"');
            out_.putText(text, TqeOutput::Escape::Csv);
            out_.put('"');
        } else {
            out_.putText(text);
        }
    }
    out_.newline();
}
