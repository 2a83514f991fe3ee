/*
 * Builds an HTML 4 page holding one table, writing into a TqeOutput that either collects the page
 * or passes it to the device given to StreamTo. The calls must follow the tag nesting. Prologue
 * opens HTML, BODY and a FONT. CaptionTexts opens the TABLE and its FONT, DataTexts adds rows
 * inside them, and EndTable closes both. Document then closes the body and takes the bytes.
 * Colours, title and font face are read through a reference to the options, so those options must
 * outlive the writer.
 */
#include "uHtmlFormat.h"

#include <algorithm>
#include <cstring>

namespace {

// Six upper-case hex digits after '#', padded on the left with zeros: 0xFF gives "#0000FF".
QByteArray colour(unsigned rgb) {
    return QByteArray("#") + QByteArray::number(rgb, 16).toUpper().rightJustified(6, '0');
}

} // namespace

// The odd-row opening is built once here with its own CR LF, so each odd row needs a single put.
TqeHtmlWriter::TqeHtmlWriter(const TqeHTMLOptions& options)
    : options_(options),
      oddRowStart_("   <TR BGCOLOR=\"" + colour(options.Colors.TableOddBackground) + "\">\r\n") {}

void TqeHtmlWriter::line(QLatin1String text) {
    out_.put(text);
    out_.newline();
}

void TqeHtmlWriter::textLine(const QString& text) {
    out_.putText(text, TqeOutput::Escape::Html);
    out_.newline();
}

void TqeHtmlWriter::Prologue() {
    const TqeHTMLColors& c = options_.Colors;
    const QByteArray face = options_.FontFace.toUtf8();
    line(QLatin1String("<!-- QUILLORY LIST EXPORT -->"));
    line(QLatin1String(R"(<!-- DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.0 TRANSITIONAL//EN" -->)"));
    line(QLatin1String("<HTML>"));
    line(QLatin1String(" <HEAD>"));
    line(QLatin1String(R"(  <META HTTP - EQUIV = "Content - Type" CONTENT = "TEXT/HTML">)"));
    // The line above names no encoding a browser understands; this one tells
    // every reader that the page is UTF-8.
    line(QLatin1String(
        R"(  <META HTTP-EQUIV = "Content-Type" CONTENT = "TEXT/HTML; CHARSET=UTF-8" >)"));
    line(QLatin1String(R"(  <META NAME = "GENERATOR" CONTENT = "Quillory export engine" >)"));
    line(QLatin1String(R"(  <META NAME = "Author" CONTENT = "Varnetic" >)"));
    line(QLatin1String(R"(  <META NAME = "Description" CONTENT = "Incidents list" >)"));
    // The title is escaped like any cell text, so a '<' in it cannot open a tag.
    if (options_.Options & hoDisplayTitle) {
        out_.put(QLatin1String("  <TITLE>"));
        out_.putText(options_.Title, TqeOutput::Escape::Html);
        line(QLatin1String("</TITLE>"));
    }
    line(QLatin1String(" </HEAD>"));
    line(QLatin1String(QByteArray(" <BODY BGCOLOR=\"" + colour(c.Background) + "\" LINK=\"" +
                                  colour(c.DefaultLink) + "\" ALINK=\"" + colour(c.ActiveLink) +
                                  "\" VLINK=\"" + colour(c.VisitedLink) + "\" TEXT=\"" +
                                  colour(c.DefaultText) + "\">")));
    line(QLatin1String(
        QByteArray(" <FONT COLOR=\"" + colour(c.DefaultText) + "\" FACE=\"" + face + "\">")));
}

void TqeHtmlWriter::HeaderBlock(const QStringList& lines) {
    for (const QString& text : lines)
        out_.putText(text), out_.newline();
}

void TqeHtmlWriter::tableStart() {
    const TqeHTMLColors& c = options_.Colors;
    const QByteArray border = (options_.Options & hoShowGridLines) ? "1" : "0";
    line(QLatin1String(
        QByteArray(R"(  <TABLE WIDTH="100%" CELLPADDING="4" CELLSPACING="0" BORDER=")" + border +
                   "\" BGCOLOR=\"" + colour(c.TableBackground) + "\">")));
    line(QLatin1String(QByteArray("  <FONT COLOR=\"" + colour(c.TableFontColor) + "\" FACE=\"" +
                                  options_.FontFace.toUtf8() + "\">")));
}

void TqeHtmlWriter::cell(QStringView text) {
    // A link text is written twice, escaped both times: once as the HREF and once as the visible
    // text.
    if ((options_.Options & hoAutoLink) && IsLinkText(text)) {
        out_.put(QLatin1String("<A HREF=\""));
        out_.putText(text, TqeOutput::Escape::Html);
        out_.put(QLatin1String("\">"));
        out_.putText(text, TqeOutput::Escape::Html);
        out_.put(QLatin1String("</A>"));
    } else if (text.isEmpty()) {
        out_.put(QLatin1String("&nbsp;"));
    } else {
        out_.putText(text, TqeOutput::Escape::Html);
    }
}

// Opens the table, so it must come before any DataTexts. Each caption sits inside the header font
// colour and, with hoBoldHeaders, inside B tags as well.
void TqeHtmlWriter::CaptionTexts(const TqeTexts& texts) {
    tableStart();
    const QByteArray headerBg = colour(options_.Colors.HeaderBackground);
    const QByteArray headerFont = colour(options_.Colors.HeadersFontColor);
    line(QLatin1String(QByteArray("   <TR BGCOLOR=\"" + headerBg + "\">")));
    const bool bold = options_.Options & hoBoldHeaders;
    for (const QStringView text : texts) {
        out_.put(QLatin1String("    <TD>"));
        if (bold)
            out_.put(QLatin1String("<B>"));
        out_.put(QLatin1String(QByteArray("<FONT COLOR=\"" + headerFont + "\"><small>")));
        cell(text);
        out_.put(QLatin1String("</small></FONT>"));
        if (bold)
            out_.put(QLatin1String("</B>"));
        line(QLatin1String("</TD>"));
    }
    line(QLatin1String("   </TR>"));
}

void TqeHtmlWriter::DataTexts(const TqeTexts& texts, int current) {
    // Only odd values of current are coloured, such as 1, 3 and 5. oddRowStart_ already ends its
    // own line, which is why put is used rather than line.
    if ((current & 1) && (options_.Options & hoOddRowColoring))
        out_.put(QLatin1String(oddRowStart_));
    else
        line(QLatin1String("   <TR>"));
    for (const QStringView text : texts) {
        out_.put(QLatin1String("    <TD><small>"));
        cell(text);
        line(QLatin1String("</small></TD>"));
    }
    line(QLatin1String("   </TR>"));
}

// Closes the FONT and TABLE that tableStart opened, in reverse order.
void TqeHtmlWriter::EndTable() {
    line(QLatin1String("  </FONT>"));
    line(QLatin1String("  </TABLE>"));
}

// The rule is written only when it is non-empty. Of these texts, only the date line goes through
// textLine and is escaped.
void TqeHtmlWriter::FooterBlock(const QString& rule, const QStringList& lines,
                                const QString& dateLine) {
    if (!rule.isEmpty())
        out_.putText(rule), out_.newline();
    // Free header and footer lines are the caller's own markup.
    for (const QString& text : lines)
        out_.putText(text), out_.newline();
    if (!dateLine.isEmpty())
        textLine(dateLine);
}

// Closes the FONT, BODY and HTML that Prologue opened, then takes what the output holds.
QByteArray TqeHtmlWriter::Document() {
    line(QLatin1String(" </FONT>"));
    line(QLatin1String(" </BODY>"));
    line(QLatin1String("</HTML>"));
    return out_.take();
}

// Scans for colons and, at each one, checks whether a prefix ends just before it, anywhere in the
// text. "see mailto:a@b" matches because the six characters before the colon are "mailto".
// "https:" matches only through "https", since "http" needs the colon directly after it.
bool TqeHtmlWriter::IsLinkText(QStringView text) {
    static const char* const prefixes[] = {"http", "https", "ftp", "news", "nntp", "mailto"};
    const char16_t* s = text.utf16();
    // Every prefix ends in a colon: look only where colons are.
    for (qsizetype colon = 0; colon < text.size(); ++colon) {
        if (s[colon] != u':')
            continue;
        for (const char* prefix : prefixes) {
            const qsizetype length = qsizetype(std::strlen(prefix));
            // The check length <= colon keeps the comparison inside the text: a colon at index 2
            // cannot end "http".
            if (length <= colon && std::equal(prefix, prefix + length, s + colon - length))
                return true;
        }
    }
    return false;
}
