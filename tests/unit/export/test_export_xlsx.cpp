// The Excel 2007 and later export, read back by a real reader (openpyxl):
// cells by the worksheet rule (numbers as numbers, text as text), bold
// captions, columns as wide as their texts, lists far beyond the XLS rows,
// non-ASCII text, the row limit, and failures that leave no file behind,
// including a package whose parts came out cut.
#include "uExportTestKit.h"
#include "uListModel.h"
#include "uListViewExport.h"
#include "uXlsxFormat.h"
#include "uXlsxPackage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Export {
    TqeListViewExport engine;
    TqeExportResult result;

    Export(QAbstractItemModel* model) {
        engine.setListView(model);
        engine.PixelsPerInch = 96;
        engine.ExportType = xtXLSX;
        engine.ExportStyle = xsFile;
    }
    QString to(const QString& name) {
        engine.FileName = name;
        result = engine.Execute();
        return engine.LastOutputName();
    }
};

// "full" yields an object with rows and widths; "values" yields a plain array of rows. The timeout
// is five minutes because the 70,000-row list is read this way. Unparsable output gives a null
// document whose object() or array() is empty.
QJsonDocument readXlsx(const QString& file, const QString& mode) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(EXPORT_TEST_DIR "/readers/read_xlsx.py"), file, mode});
    if (!p.waitForFinished(300000) || p.exitCode() != 0)
        qWarning().noquote() << p.readAllStandardError();
    return QJsonDocument::fromJson(p.readAllStandardOutput());
}

// True only when the script finishes within 60 seconds with exit code 0; its output is ignored.
bool python(const QStringList& arguments) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), arguments);
    return p.waitForFinished(60000) && p.exitCode() == 0;
}

// A list of any length whose texts are made when asked for: a list too long
// for the worksheet costs nothing until a row is read.
class MadeRowsModel : public QAbstractTableModel {
public:
    explicit MadeRowsModel(int rows) : rows_(rows) {}
    int rowCount(const QModelIndex& parent = {}) const override {
        // The row count is fixed at construction; no row's text exists until data() asks for it.
        return parent.isValid() ? 0 : rows_;
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : 3;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid())
            return QVariant();
        // Column 1 carries Romanian diacritics, and column 2 a two-dot version that must stay
        // text.
        switch (index.column()) {
        case 0:
            return QString::number(index.row() + 1);
        case 1:
            return QStringLiteral("Țara %1: știri în așteptare").arg(index.row());
        default:
            // "2.4." plus row % 10, so row 13 gives "2.4.3".
            return QStringLiteral("2.4.%1").arg(index.row() % 10);
        }
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (o != Qt::Horizontal || role != Qt::DisplayRole)
            return QVariant();
        // Builds a temporary three-caption list per call; value() returns an empty string past it.
        return QStringList{"ID", "Subject", "Version"}.value(section);
    }

private:
    int rows_;
};

} // namespace

class TestExportXlsx : public QObject {
    Q_OBJECT
private slots:
    void cellsReadBack();
    void columnsFitTheirTexts();
    void rowsBeyondTheXlsLimit();
    void rowLimit();
    void failedWriteLeavesNoFile_data();
    void failedWriteLeavesNoFile();
    void cutPackageIsRefused_data();
    void cutPackageIsRefused();
};

void TestExportXlsx::cellsReadBack() {
    // Each row: a case's name, the cell text, and what a reader must find.
    const struct {
        const char* name;
        QString text;
        const char* type;
        QVariant value;
    } cases[] = {
        {"id", "125", "n", 125},
        {"version with one dot", "2.1", "n", 2.1},
        {"version with two dots", "2.4.1", "s", "2.4.1"},
        {"date and time", "3/5/24 2:07:09 PM", "s", "3/5/24 2:07:09 PM"},
        {"signed with exponent", "-4.5e2", "n", -450},
        {"leading blanks", "  12", "n", 12},
        {"leading zeros", "007", "n", 7},
        {"hexadecimal", "$1F", "n", 31},
        // Whole: this format's numbers are not 16-bit integers.
        {"hexadecimal past 16 bits", "0x10000", "n", 65536},
        {"empty", "", "e", QVariant()},
        {"markup", "<b>x</b> & \"y\"", "s", "<b>x</b> & \"y\""},
        {"Romanian", QString::fromUtf8("Ștefan, țară, învățământ: ĂÂÎȘȚ"), "s",
         QString::fromUtf8("Ștefan, țară, învățământ: ĂÂÎȘȚ")},
        {"beyond the BMP", QString::fromUtf8("bug 😀"), "s", QString::fromUtf8("bug 😀")},
        {"longer than an XLS label", QString(300, u'w'), "s", QString(300, u'w')},
    };
    QList<QStringList> rows;
    for (const auto& c : cases)
        rows << QStringList{QString::fromLatin1(c.name), c.text};
    auto model = makeListModel({"Case", QString::fromUtf8("Valoare țintă")}, rows);
    QTemporaryDir dir;
    Export e(model.get());
    // Given "list.xls", the writer is expected to write list.XLSX: the extension follows the
    // export type, not the given name.
    const QString written = e.to(dir.filePath("list.xls"));
    QCOMPARE(int(e.result.Status), int(esExported));
    QCOMPARE(written, dir.filePath("list.XLSX"));
    QCOMPARE(e.result.Rows, int(rows.size()));

    const QJsonArray sheet = readXlsx(written, "full").object().value("rows").toArray();
    QCOMPARE(sheet.size(), int(rows.size()) + 1);
    const QJsonArray captions = sheet.at(0).toArray();
    QCOMPARE(captions.at(1).toArray().at(1).toString(), QString::fromUtf8("Valoare țintă"));
    for (const QJsonValue& caption : captions)
        QVERIFY2(caption.toArray().at(2).toBool(), "captions are bold");
    for (int r = 0; r < int(rows.size()); ++r) {
        const QJsonArray cell = sheet.at(r + 1).toArray().at(1).toArray();
        const auto& c = cases[r];
        QVERIFY2(cell.at(0).toString() == QLatin1String(c.type), c.name);
        // Values are first compared as variants. For non-text expectations the doubles are also
        // compared, so 125 matches 125.0 and -4.5e2 matches -450, whichever JSON number the reader
        // printed.
        QVERIFY2(cell.at(1).toVariant() == c.value || (c.value.typeId() != QMetaType::QString &&
                                                       cell.at(1).toDouble() == c.value.toDouble()),
                 c.name);
        QVERIFY2(!cell.at(2).toBool(), "data cells are not bold");
    }
}

void TestExportXlsx::columnsFitTheirTexts() {
    // Widths are set after the rows, when the library closes the workbook:
    // a reader must still find them.
    const QString longSubject = QStringLiteral("Wrong total in the quarterly report when a "
                                               "discount applies");
    auto model = makeListModel({"ID", "Subject", "Assigned to (last modifier)"},
                               {{"1", "Crash", "Ana"},
                                {"22", longSubject, QString::fromUtf8("Zoë")},
                                {"333", "Slow", "Ion"}});
    QTemporaryDir dir;
    Export e(model.get());
    const QJsonObject widths =
        readXlsx(e.to(dir.filePath("list")), "full").object().value("widths").toObject();
    const double id = widths.value("A").toDouble();
    const double subject = widths.value("B").toDouble();
    const double assigned = widths.value("C").toDouble();
    // ID's widest text is three characters, so its width must lie in [3, 8). The 59-character
    // subject must lie in [59, 67).
    QVERIFY2(id >= 3 && id < 8, qPrintable(QString::number(id)));
    QVERIFY2(subject >= longSubject.size() && subject < longSubject.size() + 8,
             qPrintable(QString::number(subject)));
    // Column C is sized by its 27-character caption, not its short data, so its width must lie in
    // [27, 39.1).
    const int caption = int(QStringLiteral("Assigned to (last modifier)").size());
    QVERIFY2(assigned >= caption && assigned < caption * 1.3 + 4,
             qPrintable(QString::number(assigned)));
}

void TestExportXlsx::rowsBeyondTheXlsLimit() {
    // 70,000 rows, far above the 16,383 data rows the XLS export allows.
    const int rows = 70000;
    QList<QStringList> list;
    for (int r = 0; r < rows; ++r)
        list << QStringList{QString::number(r + 1),
                            QString::fromUtf8("Șef de proiect %1: întârziere în țară").arg(r),
                            r % 3 ? QStringLiteral("2.%1").arg(r % 10) : QStringLiteral("2.4.1")};
    auto model = makeListModel({"ID", "Subject", "Version"}, list);
    QTemporaryDir dir;
    Export e(model.get());
    const QString written = e.to(dir.filePath("list"));
    QCOMPARE(int(e.result.Status), int(esExported));
    QCOMPARE(e.result.Rows, rows);
    const QJsonArray sheet = readXlsx(written, "values").array();
    QCOMPARE(sheet.size(), rows + 1);
    for (int r = 0; r < rows; ++r) {
        const QJsonArray row = sheet.at(r + 1).toArray();
        QCOMPARE(row.at(0).toArray().at(1).toDouble(), double(r + 1));
        QCOMPARE(row.at(1).toArray().at(1).toString(), list.at(r).at(1));
        // Every third row keeps the two-dot version and must read back as text. The others must
        // read back as numbers equal to their text's value, so "2.7" comes back as 2.7.
        if (r % 3)
            QCOMPARE(row.at(2).toArray().at(1).toDouble(), list.at(r).at(2).toDouble());
        else
            QCOMPARE(row.at(2).toArray().at(1).toString(), QStringLiteral("2.4.1"));
    }
}

void TestExportXlsx::rowLimit() {
    // One row more than the worksheet holds below its captions is refused
    // before anything is written.
    MadeRowsModel model(kXlsxSheetRows);
    QTemporaryDir dir;
    Export e(&model);
    e.to(dir.filePath("list"));
    QCOMPARE(int(e.result.Status), int(esTooManyRows));
    QCOMPARE(int(e.result.Type), int(xtXLSX));
    QCOMPARE(e.result.Rows, kXlsxSheetRows);
    // With kXlsxSheetRows data rows asked for, the reported limit is one less, the first sheet row
    // being the captions.
    QCOMPARE(e.result.RowLimit, kXlsxSheetRows - 1);
    QVERIFY(QDir(dir.path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                .isEmpty());
}

void TestExportXlsx::failedWriteLeavesNoFile_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("existing");
    QTest::addColumn<QString>("reason");
    // The scratch file of the rows outgrows the limit long before the
    // package is made: the library does not tell, the writer must.
    QTest::newRow("file size limit, new file") << "limit" << false << "File too large";
    QTest::newRow("file size limit, over a file") << "limit" << true << "File too large";
    QTest::newRow("folder that cannot be written") << "read-only" << false << "Permission denied";
}

void TestExportXlsx::failedWriteLeavesNoFile() {
    QFETCH(QString, how);
    QFETCH(bool, existing);
    QFETCH(QString, reason);
    MadeRowsModel model(30000);
    QTemporaryDir dir;
    const QString folder = dir.filePath("out");
    const QString target = folder + "/list.XLSX";
    QVERIFY(QDir().mkdir(folder));
    if (existing) {
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old list") == 8);
    }
    // Scratch files in the system temporary folder with this prefix are listed before the run. The
    // same list must remain afterwards, so a failed export removes any it made.
    const QStringList scratchBefore = QDir::temp().entryList({"quillory-*"}, QDir::Files);
    Export e(&model);
    if (how == "limit") {
        FileSizeLimit limit(600 * 1024);
        // The limit ends with this branch, before the checks below.
        e.to(target);
    } else {
        const auto readAndEnter = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                  QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
        QVERIFY(QFile::setPermissions(dir.path(), readAndEnter | QFile::WriteOwner));
        // The parent keeps owner write for cleanup; the out folder gets read and enter only, so no
        // file can be created in it.
        QVERIFY(QFile::setPermissions(folder, readAndEnter));
        UnprivilegedUser user;
        if (!user.ok())
            QSKIP("Running as root without the right to become another user");
        e.to(target);
    }
    // Owner rights are restored before any check can return, so the temporary folder can be
    // removed.
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QCOMPARE(int(e.result.Status), int(esWriteFailed));
    QCOMPARE(e.result.FileName, target);
    QCOMPARE(e.result.Reason, reason);
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             existing ? QStringList{"list.XLSX"} : QStringList());
    if (existing) {
        QFile old(target);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("old list"));
    }
    QCOMPARE(QDir::temp().entryList({"quillory-*"}, QDir::Files), scratchBefore);
}

void TestExportXlsx::cutPackageIsRefused_data() {
    QTest::addColumn<QString>("part");
    QTest::addColumn<int>("cut");
    // extraRows raises the row count XlsxPackageIsWhole is told to expect, so an intact package
    // fails when one more row is demanded.
    QTest::addColumn<int>("extraRows"); // rows expected beyond those written
    QTest::addColumn<bool>("whole");
    QTest::newRow("as written") << "" << 0 << 0 << true;
    QTest::newRow("worksheet cut at its end") << "xl/worksheets/sheet1.xml" << 20 << 0 << false;
    QTest::newRow("worksheet cut in its rows") << "xl/worksheets/sheet1.xml" << 3000 << 0 << false;
    QTest::newRow("styles cut") << "xl/styles.xml" << 1 << 0 << false;
    QTest::newRow("a row missing") << "" << 0 << 1 << false;
}

void TestExportXlsx::cutPackageIsRefused() {
    QFETCH(QString, part);
    QFETCH(int, cut);
    QFETCH(int, extraRows);
    QFETCH(bool, whole);
    const int rows = 200;
    MadeRowsModel model(rows);
    QTemporaryDir dir;
    Export e(&model);
    // Writes 200 rows; a named part is then damaged by cut_xlsx.py into cut.xlsx, with cut passed
    // through as given.
    QString package = e.to(dir.filePath("list"));
    QCOMPARE(int(e.result.Status), int(esExported));
    if (!part.isEmpty()) {
        const QString cutPackage = dir.filePath("cut.xlsx");
        QVERIFY(python({EXPORT_TEST_DIR "/readers/cut_xlsx.py", package, cutPackage, part,
                        QString::number(cut)}));
        package = cutPackage;
    }
    QFile file(package);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QString problem;
    QCOMPARE(XlsxPackageIsWhole(bytes.constData(), bytes.size(), "xl/worksheets/sheet1.xml",
                                rows + 1 + extraRows, &problem),
             whole);
    // A problem text must be set exactly when the package is refused.
    QCOMPARE(problem.isEmpty(), whole);
}

QTEST_GUILESS_MAIN(TestExportXlsx)
#include "test_export_xlsx.moc"
