/*
 * Writes one RTF document in a fixed call order. Prologue opens the \rtf1 group and writes the
 * font and colour tables and the page margins. Header paragraphs, the style sheet, caption and
 * data rows, EndTable and footer paragraphs follow. Document closes the last two open groups and
 * takes the bytes. Row formatting refers to table indices by number: fonts 1 and 2, colours 1 to
 * 5. So the entries in Prologue and options_.Colors must stay in that order.
 */
#include "uRtfFormat.h"

#include <cmath>

namespace {

// The family the desktop reports for the fonts the program uses; a Western
// system reports character set 0 for all of them.
const char* familyWord(const QString& name) {
    // A name in this list must match whole, ignoring case, to give fswiss. Any name starting with
    // "Courier", such as "Courier New", gives fmodern, and every other name gives froman.
    static const char* const swiss[] = {"MS Sans Serif", "Arial", "Helvetica", "Tahoma", "Verdana"};
    for (const char* s : swiss)
        if (name.compare(QLatin1String(s), Qt::CaseInsensitive) == 0)
            return "fswiss";
    if (name.startsWith(QLatin1String("Courier"), Qt::CaseInsensitive))
        return "fmodern";
    return "froman";
}

} // namespace

// Example: i=2, cellWidth=75, pixelsPerInch=96 gives 2*100/96*75 = 156.25, which rounds to 156.
long long TqeRtfWriter::CellEdge(int i, int cellWidth, int pixelsPerInch) {
    // Default rounding mode: nearest, halves to even.
    return std::llrint(double(i) * 100.0 / double(pixelsPerInch) * double(cellWidth));
}

QByteArray TqeRtfWriter::FontFormat(const TqeFont& font, int pixelsPerInch) {
    // \fs counts half points, hence the doubling: a point size of 10 gives "\fs20". The style
    // words are then appended in the fixed order b, i, ul, strike.
    QByteArray f = "\\fs" + QByteArray::number(2 * FontPointSize(font.PixelHeight, pixelsPerInch));
    if (font.Bold)
        f += "\\b";
    if (font.Italic)
        f += "\\i";
    if (font.Underline)
        f += "\\ul";
    if (font.StrikeOut)
        f += "\\strike";
    return f;
}

void TqeRtfWriter::Prologue() {
    out_.put(QLatin1String("{\\rtf1\\ansi\\deff0\\deftab720\r\n{\\fonttbl"));
    // The position in this array is the font number: f0 default, f1 header, f2 table. paragraph()
    // uses \f0 and rowStart() uses \f1 or \f2.
    const TqeFont* fonts[] = {&options_.DefaultFont, &options_.HeaderFont, &options_.TableFont};
    for (int n = 0; n < 3; ++n) {
        out_.put(QLatin1String("{\\f"));
        out_.putInt(n);
        out_.put('\\');
        out_.put(QLatin1String(familyWord(fonts[n]->Name)));
        out_.put(QLatin1String("\\fcharset0 "));
        out_.putText(fonts[n]->Name, TqeOutput::Escape::Rtf);
        out_.put(QLatin1String(";}"));
    }
    out_.put(QLatin1String("}\r\n{\\colortbl"));
    // Colour entries are numbered by their position in options_.Colors. \cf and \clcbpat in
    // paragraph() and rowStart() pick them by those numbers.
    for (const TqeRGB& c : options_.Colors) {
        out_.put(QLatin1String("\\red"));
        out_.putInt(c.Red);
        out_.put(QLatin1String("\\green"));
        out_.putInt(c.Green);
        out_.put(QLatin1String("\\blue"));
        out_.putInt(c.Blue);
        out_.put(';');
    }
    out_.put(QLatin1String("}\r\n\\margl"));
    out_.putInt(options_.LeftMargin);
    out_.put(QLatin1String("\\margr"));
    out_.putInt(options_.RightMargin);
    out_.put(QLatin1String("\\margt"));
    out_.putInt(options_.TopMargin);
    out_.put(QLatin1String("\\margb"));
    out_.putInt(options_.BottomMargin);
}

void TqeRtfWriter::paragraph(const QString& text) {
    // \par ends the preceding paragraph before this one starts. \pard\plain resets paragraph and
    // character formatting, so nothing carries over from a table row.
    out_.put(QLatin1String("\\par \\pard\\plain\\f0"));
    out_.put(QLatin1String(FontFormat(options_.DefaultFont, pixelsPerInch_)));
    out_.put(QLatin1String("\\cf0 "));
    out_.putText(text, TqeOutput::Escape::Rtf);
    out_.newline();
}

void TqeRtfWriter::HeaderBlock(const QStringList& lines) {
    for (const QString& text : lines)
        paragraph(text);
}

void TqeRtfWriter::StyleSheet() {
    out_.put(QLatin1String(
        "\\par \\pard\\plain\\cgrid\r\n"
        "{\\stylesheet{\\nowidctlpar\\widctlpar\\adjustright \\fs20\\cgrid \\snext0 Normal;}\r\n"
        "{\\*\\cs10 \\additive Default Paragraph Font;}}\r\n"
        "{\\*\\pnseclvl1\\pnucrm\\pnstart1\\pnindent720\\pnhang{\\pntxta.}}\r\n"
        "{\\*\\pnseclvl2\\pnucltr\\pnstart1\\pnindent720\\pnhang{\\pntxta .}}\r\n"
        "{\\*\\pnseclvl3\\pndec\\pnstart1\\pnindent720\\pnhang{\\pntxta.}}\r\n"
        "{\\*\\pnseclvl4\\pnlcltr\\pnstart1\\pnindent720\\pnhang{\\pntxta)}}\r\n"
        "{\\*\\pnseclvl5\\pndec\\pnstart1\\pnindent720\\pnhang{\\pntxtb (}{\\pntxta)}}\r\n"
        "{\\*\\pnseclvl6\\pnlcltr\\pnstart1\\pnindent720\\pnhang{\\pntxtb (}{\\pntxta )}}\r\n"
        "{\\*\\pnseclvl7\\pnlcrm\\pnstart1\\pnindent720\\pnhang{\\pntxtb (}{\\pntxta)}}\r\n"
        "{\\*\\pnseclvl8\\pnlcltr\\pnstart1\\pnindent720\\pnhang{\\pntxtb (}{\\pntxta)}}\r\n"
        "{\\*\\pnseclvl9\\pnlcrm\\pnstart1\\pnindent720\\pnhang{\\pntxtb (}{\\pntxta )}}\r\n"));
}

QByteArray TqeRtfWriter::rowStart(size_t columns, RowKind kind) const {
    // The caption gets colour 3 and data rows get colour 4. Odd data rows get colour 5 only when
    // OddRowColoring is set.
    const int shading = kind == CaptionKind                            ? 3
                        : (kind == OddKind && options_.OddRowColoring) ? 5
                                                                       : 4;
    const int font = kind == CaptionKind ? 1 : 2;
    const TqeFont& format = kind == CaptionKind ? options_.HeaderFont : options_.TableFont;
    QByteArray start = "\\trowd\\trgaph108\\trrh260\\trleft0";
    // Counting from 1 makes CellEdge give the right edge of each cell, so every cell spans one
    // equal width.
    for (size_t i = 1; i <= columns; ++i) {
        start += "\\clvertalc";
        if (options_.ShowGridLines)
            start += "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10"
                     "\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10";
        start += " \\clcbpat" + QByteArray::number(shading) + "\\cltxlrtb\\cellx" +
                 QByteArray::number(CellEdge(int(i), options_.CellWidth, pixelsPerInch_));
    }
    // The "{" opened here is closed by the "}" that row() writes after the last cell.
    start += "\\pard\\ri-123\\nowidctlpar\\widctlpar\\intbl\\adjustright {\\f" +
             QByteArray::number(font) + FontFormat(format, pixelsPerInch_) + "\\cf" +
             QByteArray::number(font) + "\\cgrid0 ";
    return start;
}

void TqeRtfWriter::row(const TqeTexts& texts, RowKind kind) {
    // The prefix is rebuilt only when it is still empty or the cell count has changed. For
    // example, 200 data rows of 4 cells alternating even and odd build two prefixes in all.
    RowStart& start = starts_[kind];
    if (start.bytes.isEmpty() || start.columns != texts.size())
        start = {texts.size(), rowStart(texts.size(), kind)};
    out_.put(QLatin1String(start.bytes));
    for (const QStringView text : texts) {
        out_.putText(text, TqeOutput::Escape::Rtf);
        out_.put(QLatin1String("\\cell "));
    }
    out_.put(QLatin1String("}\\pard \\nowidctlpar\\widctlpar\\intbl\\adjustright {\\row}\r\n"));
}

void TqeRtfWriter::CaptionTexts(const TqeTexts& texts) {
    row(texts, CaptionKind);
}

void TqeRtfWriter::DataTexts(const TqeTexts& texts, int current) {
    // Only the parity of current matters here: 1, 3, 5... are odd rows.
    row(texts, (current & 1) ? OddKind : EvenKind);
}

void TqeRtfWriter::EndTable() {
    // This "{" stays open until Document writes "}}", which closes it together with the \rtf1
    // group from Prologue. EndTable must therefore run before Document for the braces to balance.
    out_.put(QLatin1String("\\pard\\nowidctlpar\\widctlpar\\adjustright {\r\n"));
}

void TqeRtfWriter::FooterBlock(const QString&, const QStringList& lines, const QString& dateLine) {
    for (const QString& text : lines)
        paragraph(text);
    // An empty date line writes no paragraph at all.
    if (!dateLine.isEmpty())
        paragraph(dateLine);
}

QByteArray TqeRtfWriter::Document() {
    out_.put(QLatin1String("}}"));
    return out_.take();
}
