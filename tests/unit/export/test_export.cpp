// The export engine against byte-exact expected files, the readers of other
// people (xlrd, csv, html.parser), the worksheet cell rule, rich-text cell
// edges by resolution, output naming, and how an export tells its end.
#include "uExcelFormat.h"
#include "uListModel.h"
#include "uListViewExport.h"
#include "uNativeExcel.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Column captions shared by every list model here; the caption with a blank is checked by the xls
// reader.
const QStringList kCaptions = {"ID", "Subject", "Last modify", "Project Version"};

// Odd and even rows, an empty cell, a quote and a comma, markup, a link, a
// character outside Windows-1252, rich-text specials and a date text.
const QList<QStringList> kSmallRows = {
    {"125", "Crash, on \"start\"", "", "2.1"},
    {"126", "<b>x</b> & y", QString::fromUtf8("José Ștefan"), "$1F"},
    {"127", "see http://x.org/?a=1&b=2", "C:\\dir {a}", "3/5/24 2:07:09 PM"},
};

// Builds a list model with the shared captions; an empty row list gives a list with captions only.
std::unique_ptr<QStandardItemModel> makeList(const QList<QStringList>& rows) {
    return makeListModel(kCaptions, rows);
}

// An engine configured as the incidents list configures it, with a fixed
// clock and no desktop.
struct Engine {
    // The three lambdas set up below capture this, so an Engine must stay where it was built and
    // never be copied or moved.
    TqeListViewExport engine;
    QStringList opened;
    QList<TqeExportError> errors;

    explicit Engine(QAbstractItemModel* model) {
        engine.setListView(model);
        // A fixed clock makes any creation time written into an export the same on every run,
        // which the byte-exact comparisons in expectedFiles depend on.
        engine.Clock = [] { return QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)); };
        engine.PixelsPerInch = 96;
        // Records each preview name instead of starting a desktop program, and reports success;
        // tests that want a failed opening replace it.
        engine.PreviewOpener = [this](const QString& name) {
            opened << name;
            return true;
        };
        // Collects every error the engine reports, in order, so tests can compare the exact list.
        engine.OnError = [this](TqeCustomExport*, TqeExportError e) { errors << e; };
    }
    // Exports straight to a file; Execute decides the real name, and fileNaming shows that it
    // swaps in an upper-case extension of its own.
    void toFile(TqeExportType type, const QString& name) {
        engine.ExportType = type;
        engine.ExportStyle = xsFile;
        engine.FileName = name;
        engine.Execute();
    }
};

// Returns an empty array when the file cannot be opened, so a missing file compares unequal to any
// real content.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs a Python reader script on an exported file and parses the JSON it prints; on a timeout or a
// non-zero exit it logs the script's error output, and the returned document is then whatever
// parses, usually empty, so the callers' size checks fail.
QJsonDocument runReader(const QString& script, const QString& file) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(EXPORT_TEST_DIR "/readers/") + script, file});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        qWarning().noquote() << p.readAllStandardError();
    return QJsonDocument::fromJson(p.readAllStandardOutput());
}

// File names only, sorted by name, so the lists compare in a fixed order.
QStringList filesIn(const QString& dir) {
    return QDir(dir).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class TestExport : public QObject {
    Q_OBJECT
private slots:
    // Fixes the default locale to US English before any test, so locale-dependent text is the same
    // on every machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void expectedFiles_data();
    void expectedFiles();
    void csvReadBack();
    void csvFormulasReadAsText_data();
    void csvFormulasReadAsText();
    void htmlReadBack();
    void xlsReadBack_data();
    void xlsReadBack();
    void accentedTextReadsBack();
    void excelCellRule_data();
    void excelCellRule();
    void rtfResolution_data();
    void rtfResolution();
    void fileNaming_data();
    void fileNaming();
    void successivePreviews();
    void failuresWriteNothing_data();
    void failuresWriteNothing();
    void previewWithoutProgram();
    void destroyedListExportsNothing();
};

void TestExport::expectedFiles_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("empty");
    QTest::addColumn<QString>("expected");
    const struct {
        TqeExportType type;
        const char* name;
        const char* ext;
    } formats[] = {{xtHTML, "html", "HTML"}, {xtTXT, "txt", "TXT"},   {xtCSV, "csv", "CSV"},
                   {xtRTF, "rtf", "RTF"},    {xtWord, "word", "RTF"}, {xtExcel, "xls", "XLS"}};
    // Each format gets a small and an empty row; the expected file is named by the lower-cased
    // extension, so Word and RTF exports are checked against the same rtf file.
    for (const auto& f : formats)
        for (bool empty : {false, true})
            QTest::newRow(qPrintable(QString("%1 %2").arg(f.name, empty ? "empty" : "small")))
                << int(f.type) << empty
                << QString("%1.%2").arg(empty ? "empty" : "small", QString(f.ext).toLower());
}

void TestExport::expectedFiles() {
    QFETCH(int, type);
    QFETCH(bool, empty);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    auto model = makeList(empty ? QList<QStringList>() : kSmallRows);
    Engine e(model.get());
    e.toFile(TqeExportType(type), dir.filePath("list"));
    QVERIFY(e.errors.isEmpty());
    const QStringList written = filesIn(dir.path());
    QCOMPARE(written.size(), 1);
    const QByteArray actual = readAll(dir.filePath(written.first()));
    const QByteArray wanted = readAll(QStringLiteral(EXPORT_TEST_DIR "/expected/") + expected);
    // On a mismatch the actual bytes are kept in the actual folder under the expected name, for
    // comparison by hand.
    if (actual != wanted) {
        QDir().mkpath(EXPORT_ACTUAL_DIR);
        QFile out(QStringLiteral(EXPORT_ACTUAL_DIR "/") + expected);
        if (out.open(QIODevice::WriteOnly))
            out.write(actual);
    }
    // Checked before the comparison so that a missing or empty expected file is reported by its
    // name, not as a byte difference.
    QVERIFY2(!wanted.isEmpty(), qPrintable(expected));
    QCOMPARE(actual, wanted);
}

void TestExport::csvReadBack() {
    QTemporaryDir dir;
    auto model = makeList(kSmallRows);
    Engine e(model.get());
    e.toFile(xtCSV, dir.filePath("list.csv"));
    // The export was asked for list.csv, but the engine writes the name with its own upper-case
    // extension, so the reader opens list.CSV.
    const QJsonArray rows = runReader("read_csv.py", dir.filePath("list.CSV")).array();
    QCOMPARE(rows.size(), kSmallRows.size() + 1);
    QCOMPARE(rows.at(0).toVariant().toStringList(), kCaptions);
    for (int r = 0; r < kSmallRows.size(); ++r)
        QCOMPARE(rows.at(r + 1).toVariant().toStringList(), kSmallRows.at(r));
}

// Cells that start with =, +, -, @ or a tab gain a leading apostrophe unless the whole cell reads
// as a number; so "-" alone is marked while "-5", "+3.25" and "-1.5e3" are not.
void TestExport::csvFormulasReadAsText_data() {
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("read"); // what a CSV reader gets back
    const QString tab = QStringLiteral("\tcmd");
    QTest::newRow("formula") << "=1+1"
                             << "'=1+1";
    QTest::newRow("command") << "=cmd|' /C calc'!A0"
                             << "'=cmd|' /C calc'!A0";
    QTest::newRow("plus") << "+SUM(A1:A9)"
                          << "'+SUM(A1:A9)";
    QTest::newRow("minus") << "-2+3"
                           << "'-2+3";
    QTest::newRow("at") << "@HYPERLINK(\"http://x\")"
                        << "'@HYPERLINK(\"http://x\")";
    QTest::newRow("tab") << tab << "'" + tab;
    QTest::newRow("lone minus") << "-"
                                << "'-";
    QTest::newRow("negative number") << "-5"
                                     << "-5";
    QTest::newRow("signed decimal") << "+3.25"
                                    << "+3.25";
    QTest::newRow("exponent") << "-1.5e3"
                              << "-1.5e3";
    // An equals sign only matters as the first character, so "a=b" is written unchanged.
    QTest::newRow("equals inside") << "a=b"
                                   << "a=b";
    QTest::newRow("version") << "2.1"
                             << "2.1";
}

// A cell a spreadsheet would run as a formula is written so that it reads as
// text (an apostrophe in front); numbers and every other text stay as they are.
void TestExport::csvFormulasReadAsText() {
    QFETCH(QString, cell);
    QFETCH(QString, read);
    QTemporaryDir dir;
    auto model = makeList({{"1", cell, "", "1.0"}});
    Engine e(model.get());
    e.toFile(xtCSV, dir.filePath("list.csv"));
    const QJsonArray rows = runReader("read_csv.py", dir.filePath("list.CSV")).array();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(1).toVariant().toStringList().value(1), read);
}

// The HTML reader returns the table rows and the texts of the link elements; the caption row comes
// first.
void TestExport::htmlReadBack() {
    QTemporaryDir dir;
    auto model = makeList(kSmallRows);
    Engine e(model.get());
    e.toFile(xtHTML, dir.filePath("list"));
    const QJsonObject page = runReader("read_html.py", dir.filePath("list.HTML")).object();
    const QJsonArray rows = page.value("rows").toArray();
    QCOMPARE(rows.size(), kSmallRows.size() + 1);
    QCOMPARE(rows.at(0).toVariant().toStringList(), kCaptions);
    for (int r = 0; r < kSmallRows.size(); ++r) {
        QStringList wanted = kSmallRows.at(r);
        // An empty cell is written as a non-breaking space, so the one empty cell of the first row
        // reads back as U+00A0.
        wanted.replaceInStrings(QRegularExpression("^$"), QString(QChar(0xA0))); // &nbsp;
        QCOMPARE(rows.at(r + 1).toVariant().toStringList(), wanted);
    }
    // Only the cell holding a URL becomes a link, and the link text is the whole cell.
    QCOMPARE(page.value("links").toVariant().toStringList(),
             QStringList{"see http://x.org/?a=1&b=2"});
}

// Rows count from 0 for the caption row, so data row r of kSmallRows is sheet row r + 1.
void TestExport::xlsReadBack_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("type"); // xlrd: 1 text, 2 number
    QTest::addColumn<QVariant>("value");
    QTest::newRow("caption") << 0 << 0 << 1 << QVariant("ID");
    QTest::newRow("caption with blank") << 0 << 2 << 1 << QVariant("Last modify");
    QTest::newRow("id") << 1 << 0 << 2 << QVariant(125.0);
    QTest::newRow("quote and comma") << 1 << 1 << 1 << QVariant("Crash, on \"start\"");
    QTest::newRow("empty") << 1 << 2 << 1 << QVariant("");
    QTest::newRow("version") << 1 << 3 << 2 << QVariant(2.1);
    QTest::newRow("markup") << 2 << 1 << 1 << QVariant("<b>x</b> & y");
    QTest::newRow("outside cp1252") << 2 << 2 << 1 << QVariant(QString::fromUtf8("José ?tefan"));
    // "$1F" is read as hexadecimal: 1 × 16 + 15 gives the number 31.
    QTest::newRow("hex integer") << 2 << 3 << 2 << QVariant(31.0);
    QTest::newRow("link") << 3 << 1 << 1 << QVariant("see http://x.org/?a=1&b=2");
    QTest::newRow("backslash") << 3 << 2 << 1 << QVariant("C:\\dir {a}");
    QTest::newRow("date text") << 3 << 3 << 1 << QVariant("3/5/24 2:07:09 PM");
}

void TestExport::xlsReadBack() {
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(int, type);
    QFETCH(QVariant, value);
    // The sheet is exported and read once and kept across all data rows; the temporary folder can
    // go because the cells are already held as JSON.
    static QJsonArray sheet;
    if (sheet.isEmpty()) {
        QTemporaryDir dir;
        auto model = makeList(kSmallRows);
        Engine e(model.get());
        e.toFile(xtExcel, dir.filePath("list.txt"));
        sheet = runReader("read_xls.py", dir.filePath("list.XLS")).array();
    }
    // Every row, the caption row included, must have exactly as many cells as there are captions,
    // so empty cells are written too.
    QCOMPARE(sheet.size(), kSmallRows.size() + 1);
    for (const QJsonValue& r : sheet)
        QCOMPARE(r.toArray().size(), kCaptions.size());
    const QJsonArray cell = sheet.at(row).toArray().at(column).toArray();
    QCOMPARE(cell.at(0).toInt(), type);
    // Numbers are compared as doubles and everything else as text, following the type code xlrd
    // reports.
    if (type == 2)
        QCOMPARE(cell.at(1).toDouble(), value.toDouble());
    else
        QCOMPARE(cell.at(1).toString(), value.toString());
}

// The caption is read back as the first row, before the four names.
void TestExport::accentedTextReadsBack() {
    // Names as the database holds them, the characters that Windows-1252
    // places between 0x80 and 0x9F, and one outside the code page.
    const QStringList names = {QString::fromUtf8("Müller"), QString::fromUtf8("Zoë Ångström"),
                               QString::fromUtf8("5 € «Œuvre»"), QString::fromUtf8("Ștefan")};
    QList<QStringList> rows;
    for (const QString& name : names)
        rows << QStringList{name};
    auto model = makeListModel({QString::fromUtf8("Näme")}, rows);
    QTemporaryDir dir;
    Engine e(model.get());
    e.toFile(xtExcel, dir.filePath("names"));
    const QJsonArray sheet = runReader("read_xls.py", dir.filePath("names.XLS")).array();
    QStringList read;
    for (const QJsonValue& row : sheet)
        read << row.toArray().at(0).toArray().at(1).toString();
    // "Ș" cannot be written in the sheet's code page and reads back as a question mark, while the
    // characters between 0x80 and 0x9F survive.
    QCOMPARE(read, QStringList({QString::fromUtf8("Näme"), names.at(0), names.at(1), names.at(2),
                                QStringLiteral("?tefan")}));
}

void TestExport::excelCellRule_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("record"); // number, length, then after the 7-byte prefix
    // Builds the expected start of a number record: a four-byte header, then the double's eight
    // bytes as they lie in memory.
    auto number = [](double v) {
        QByteArray b("\x03\x00\x0f\x00", 4);
        return b + QByteArray(reinterpret_cast<const char*>(&v), 8);
    };
    QTest::newRow("integer text") << "125" << number(125.0);
    QTest::newRow("decimal") << "2.1" << number(2.1);
    // Blanks around the text are ignored and the exponent applies: -1.5 × 10² gives -150.
    QTest::newRow("signed exponent") << " -1.5e+2" << number(-150.0);
    QTest::newRow("dollar hex") << "$1F" << QByteArray("\x02\x00\x09\x00\x1f\x00", 6);
    // Only the low 16 bits of a hexadecimal value are kept: 0x1FFFF becomes 0xFFFF.
    QTest::newRow("0x hex, low 16 bits") << "0x1FFFF" << QByteArray("\x02\x00\x09\x00\xff\xff", 6);
    // Text that does not read as a number is written as text: a length byte, 17 here, then the
    // characters.
    QTest::newRow("date text") << "3/5/24 2:07:09 PM"
                               << QByteArray("\x04\x00\x19\x00\x11", 5) + "3/5/24 2:07:09 PM";
    // "1." does not count as a number and stays text, with length 2.
    QTest::newRow("trailing dot") << "1." << QByteArray("\x04\x00\x0a\x00\x02", 5) + "1.";
    QTest::newRow("empty") << "" << QByteArray("\x04\x00\x08\x00\x00", 5);
    // Text longer than 255 characters is cut to 255, the most a one-byte length can hold.
    QTest::newRow("300 characters")
        << QString(300, 'a') << QByteArray("\x04\x00\x07\x01\xff", 5) + QByteArray(255, 'a');
}

// Two writers with the same settings share a prologue, so writing one cell after it and removing
// the common lead and the 10-byte tail leaves just that cell's record.
void TestExport::excelCellRule() {
    QFETCH(QString, text);
    QFETCH(QByteArray, record);
    TqeFormatSettings settings;
    const TqeExcelOptions options;
    settings.Excel = &options;
    TqeExcelWriter writer(settings);
    // The writer with no rows measures how long the prologue is.
    writer.Prologue();
    // The prologue is what precedes PROTECT (6 bytes) and EOF (4 bytes).
    const qsizetype prologue = writer.Document().size() - 10;
    TqeExcelWriter cellWriter(settings);
    cellWriter.Prologue();
    cellWriter.DataRow({QVariant(text)}, 0);
    const QByteArray doc = cellWriter.Document();
    const QByteArray cell = doc.mid(prologue, doc.size() - prologue - 10);
    // The four header bytes are compared first, then the seven fixed bytes, then the rest of the
    // record after them, so the expected rows hold only the varying parts.
    QCOMPARE(cell.left(4), record.left(4));
    // Row 1, column 0, locked, data font, four borders.
    QCOMPARE(cell.mid(4, 7), QByteArray("\x01\x00\x00\x00\x40\x80\x78", 7));
    QCOMPARE(cell.mid(11), record.mid(4));
}

void TestExport::rtfResolution_data() {
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QString>("edges");
    QTest::addColumn<QString>("size");
    // At 120 pixels per inch the cell edges and the font size are four fifths of those at 96: 5833
    // × 0.8 is about 4667, and \fs20 becomes \fs16.
    QTest::newRow("96") << 96 << "1458 2917 4375 5833"
                        << "\\fs20";
    QTest::newRow("120") << 120 << "1167 2333 3500 4667"
                         << "\\fs16";
}

void TestExport::rtfResolution() {
    QFETCH(int, dpi);
    QFETCH(QString, edges);
    QFETCH(QString, size);
    QTemporaryDir dir;
    auto model = makeList(kSmallRows);
    Engine e(model.get());
    e.engine.PixelsPerInch = dpi;
    e.toFile(xtRTF, dir.filePath("list"));
    const QString doc = QString::fromLatin1(readAll(dir.filePath("list.RTF")));
    // The text between the first and second \trowd is the caption row, so only its \cellx edges
    // are collected.
    const QString captionRow = doc.section("\\trowd", 1, 1);
    QStringList found;
    for (const auto& m : QRegularExpression("\\\\cellx(\\d+)").globalMatch(captionRow))
        found << m.captured(1);
    QCOMPARE(found.join(' '), edges);
    QVERIFY(captionRow.contains(" {\\f1" + size + "\\b\\cf1\\cgrid0 "));
    // The footer line that starts with "Created:" uses the same size as the data.
    QVERIFY(doc.contains("\\par \\pard\\plain\\f0" + size + "\\cf0 Created:"));
}

void TestExport::fileNaming_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("written");
    QTest::newRow("replaced") << "list.txt" << int(xtHTML) << "list.HTML";
    QTest::newRow("appended") << "list" << int(xtCSV) << "list.CSV";
    QTest::newRow("last dot only") << "a.b.xls" << int(xtExcel) << "a.b.XLS";
    // A dot in a folder name is not taken for an extension, so the extension is appended to the
    // file name.
    QTest::newRow("dot in folder") << "v2.0/list" << int(xtWord) << "v2.0/list.DOC";
    // An old file of the same name, made by every row, is overwritten; the size check after the
    // export shows the stale content is gone.
    QTest::newRow("existing replaced") << "old.rtf" << int(xtRTF) << "old.RTF";
}

void TestExport::fileNaming() {
    QFETCH(QString, name);
    QFETCH(int, type);
    QFETCH(QString, written);
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("v2.0");
    QFile old(dir.filePath("old.RTF"));
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write("stale") == 5);
    old.close();
    auto model = makeList(kSmallRows);
    Engine e(model.get());
    e.toFile(TqeExportType(type), dir.filePath(name));
    QCOMPARE(e.engine.LastOutputName(), dir.filePath(written));
    QVERIFY(readAll(dir.filePath(written)).size() > 100);
    // A file export never opens a preview.
    QVERIFY(e.opened.isEmpty());
}

void TestExport::successivePreviews() {
    QTemporaryDir dir;
    // A file named QLX1.CSV already lies in the temporary folder, so the first preview must not
    // reuse that name.
    QFile taken(dir.filePath("QLX1.CSV"));
    QVERIFY(taken.open(QIODevice::WriteOnly));
    taken.close();
    auto model = makeList(kSmallRows);
    Engine e(model.get());
    e.engine.TempDir = dir.path() + '/';
    e.engine.ExportType = xtCSV;
    e.engine.ExportStyle = xsView;
    // In preview style FileName is not used; the name comes from TempDir and a counter.
    e.engine.FileName = dir.filePath("ignored.txt");
    e.engine.Execute();
    e.engine.Execute();
    // Each Execute takes the next free number, QLX2 then QLX3, and opens that file; QLX1 is left
    // untouched, and both previews hold the same bytes.
    QCOMPARE(e.opened, QStringList({dir.filePath("QLX2.CSV"), dir.filePath("QLX3.CSV")}));
    QCOMPARE(filesIn(dir.path()), QStringList({"QLX1.CSV", "QLX2.CSV", "QLX3.CSV"}));
    QCOMPARE(readAll(dir.filePath("QLX2.CSV")), readAll(dir.filePath("QLX3.CSV")));
}

void TestExport::failuresWriteNothing_data() {
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("target"); // relative to a fresh folder
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("tried"); // the file the result names
    QTest::addColumn<QString>("reason");
    // The requested csv name still ends in XLS in the result, because the extension follows the
    // export type even when writing fails.
    QTest::newRow("file, missing folder")
        << int(xsFile) << "missing/list.csv" << int(xeGeneralExportError) << int(esWriteFailed)
        << "missing/list.XLS"
        << "No such file or directory";
    QTest::newRow("preview, missing folder")
        << int(xsView) << "missing/" << int(xeGeneralExportError) << int(esWriteFailed)
        << "missing/QLX1.XLS"
        << "No such file or directory";
    // An empty name fails before anything is tried, so the result names no file and gives no
    // reason.
    QTest::newRow("file, empty name")
        << int(xsFile) << "" << int(xeInvalidFileName) << int(esNoFileName) << ""
        << "";
}

void TestExport::failuresWriteNothing() {
    QFETCH(int, style);
    QFETCH(QString, target);
    QFETCH(int, error);
    QFETCH(int, status);
    QFETCH(QString, tried);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    auto model = makeList(kSmallRows);
    Engine e(model.get());
    e.engine.ExportType = xtExcel;
    e.engine.ExportStyle = TqeExportStyle(style);
    // An empty target gives a null file name; otherwise the same path serves as file name and as
    // temporary folder, so each row reaches one style's target through the other.
    e.engine.FileName = target.isEmpty() ? QString() : dir.filePath(target);
    e.engine.TempDir = dir.filePath(target);
    const TqeExportResult result = e.engine.Execute();
    QCOMPARE(e.errors, QList<TqeExportError>{TqeExportError(error)});
    QCOMPARE(int(result.Status), status);
    QCOMPARE(result.FileName, tried.isEmpty() ? QString() : dir.filePath(tried));
    QCOMPARE(result.Reason, reason);
    QVERIFY(e.opened.isEmpty());
    // After a failure the fresh folder holds nothing: no partial file and no created subfolder.
    QVERIFY(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

// The status reports that opening failed, and the result still names the written file and counts
// every data row.
void TestExport::previewWithoutProgram() {
    // The preview is whole and stays for the user to open; only the opening
    // failed.
    QTemporaryDir dir;
    auto model = makeList(kSmallRows);
    Engine e(model.get());
    e.engine.PreviewOpener = [](const QString&) { return false; };
    e.engine.TempDir = dir.path() + '/';
    e.engine.ExportType = xtCSV;
    e.engine.ExportStyle = xsView;
    const TqeExportResult result = e.engine.Execute();
    QCOMPARE(int(result.Status), int(esNotOpened));
    QCOMPARE(result.FileName, dir.filePath("QLX1.CSV"));
    // The preview content is byte for byte the same as the small CSV expected file.
    QCOMPARE(result.Rows, int(kSmallRows.size()));
    QCOMPARE(readAll(result.FileName),
             readAll(QStringLiteral(EXPORT_TEST_DIR "/expected/small.csv")));
}

// The model is deleted while the engine still refers to it; ListView() then returns null, and an
// export reports xeComponentIsNull and writes no file.
void TestExport::destroyedListExportsNothing() {
    QTemporaryDir dir;
    auto model = makeList(kSmallRows);
    Engine e(model.get());
    model.reset();
    QVERIFY(!e.engine.ListView());
    e.toFile(xtCSV, dir.filePath("list"));
    QCOMPARE(e.errors, QList<TqeExportError>{xeComponentIsNull});
    QVERIFY(filesIn(dir.path()).isEmpty());
}

QTEST_GUILESS_MAIN(TestExport)
#include "test_export.moc"
