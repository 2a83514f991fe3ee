// Long exports: a model that hands out whole rows of texts and a plain model
// give the same bytes in every format, every row of a document written in
// many chunks reads back, a row hook still gets the row's values, a file
// that cannot be written to the end is never left behind, a file in a folder
// that cannot be written is still replaced, and a worksheet holds no more
// rows than its readers open.
#include "uExportTestKit.h"
#include "uListModel.h"
#include "uListViewExport.h"
#include "uRowTextSource.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Builds long lists of texts, exports them with TqeListViewExport, and checks the files.
// RowTextsModel and a QStandardItemModel hold the same lists, so their bytes can be compared in
// five formats. CSV and XLS output is read back through Python reader scripts that print JSON. The
// Export helper fixes the clock, pixel density, preview opener and error sink, runs Execute, and
// reads the file named by LastOutputName. Failure cases wrap the run in a scoped FileSizeLimit or
// UnprivilegedUser, so the checks after that block run with the usual limit and user again.
const QStringList kCaptions = {"ID", "Subject", "Assigned to", "Version", "Notes"};

// Rows that together span many of the output's chunks, with texts of every
// kind a cell rule or an escaper treats on its own.
QList<QStringList> longList(int rows) {
    // The eight notes repeat by row index, so row r gets notes[r % 8]; for example, row 14 gets
    // the 300-character run of 'w'.
    const QStringList notes = {"",
                               "Crash, on \"start\"",
                               "<b>x</b> & y",
                               "C:\\dir {a}",
                               "see http://x.org/?a=1&b=2",
                               QString::fromUtf8("José Ștefan 😀"),
                               QString(300, u'w'),
                               "3/5/24 2:07:09 PM"};
    QList<QStringList> list;
    // Each column varies with r. The ID is r + 1. The assignee is "Zoë" when r is a multiple of 3.
    // The version is "$1F" when r is a multiple of 5, else "2." plus r % 10, so row 7 gets "2.7".
    for (int r = 0; r < rows; ++r)
        list << QStringList{QString::number(r + 1), QStringLiteral("Report %1 fails").arg(r),
                            QString::fromUtf8(r % 3 ? "Ana Popescu" : "Zoë"),
                            r % 5 ? QStringLiteral("2.%1").arg(r % 10) : QStringLiteral("$1F"),
                            notes.at(r % notes.size())};
    return list;
}

// The incidents list's way: texts kept per row, handed out a row at a time.
class RowTextsModel : public QAbstractTableModel, public TqeRowTextSource {
public:
    explicit RowTextsModel(const QList<QStringList>& rows) : rows_(rows) {}
    int rowCount(const QModelIndex& parent = {}) const override {
        // Only the invisible root has rows; a valid parent has none, which keeps the model a flat
        // table.
        return parent.isValid() ? 0 : int(rows_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(kCaptions.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid())
            return QVariant();
        // Any role other than DisplayRole, or an invalid index, returns an invalid QVariant;
        // display text comes straight from the stored row.
        return rows_.at(index.row()).at(index.column());
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (o != Qt::Horizontal || role != Qt::DisplayRole)
            return QVariant();
        // value() gives an empty string for a section past the five captions instead of failing.
        return kCaptions.value(section);
    }
    // Returns a pointer into the stored row's own array, which lasts only while rows_ is
    // unchanged. The row must be in range because at() is used.
    const QString* RowTexts(int row) const override { return rows_.at(row).constData(); }

private:
    QList<QStringList> rows_;
};

// The cell-by-cell side of the comparison: QStandardItemModel does not inherit TqeRowTextSource.
std::unique_ptr<QStandardItemModel> standardModel(const QList<QStringList>& rows) {
    return makeListModel(kCaptions, rows);
}

// Holds one configured engine, plus the errors and result of its run. A fixed clock and 96 pixels
// per inch keep any date or size written into the output the same between runs, so two exports can
// match byte for byte.
struct Export {
    TqeListViewExport engine;
    QList<TqeExportError> errors;
    TqeExportResult result;

    Export(QAbstractItemModel* model, TqeExportType type) {
        engine.setListView(model);
        engine.Clock = [] { return QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)); };
        engine.PixelsPerInch = 96;
        engine.PreviewOpener = [](const QString&) { return true; };
        // Errors raised through OnError are collected so tests can compare the exact list. The
        // lambda captures this, so an Export must not be copied or moved while its engine can
        // still call back.
        engine.OnError = [this](TqeCustomExport*, TqeExportError e) { errors << e; };
        engine.ExportType = type;
        engine.ExportStyle = xsFile;
    }
    // Returns the bytes of the file the engine actually wrote. That name can differ from the one
    // given, because tests expect an upper-case extension to be added. The result is empty when
    // that file cannot be opened.
    QByteArray to(const QString& name) {
        engine.FileName = name;
        result = engine.Execute();
        QFile file(engine.LastOutputName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

// Runs a reader script with the file as its argument and parses standard output as a JSON array.
// On a 60-second timeout or a nonzero exit, the script's error output is logged. Unparsable output
// yields an empty array, which then fails the size checks.
QJsonArray readBack(const QString& script, const QString& file) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(EXPORT_TEST_DIR "/readers/") + script, file});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        qWarning().noquote() << p.readAllStandardError();
    return QJsonDocument::fromJson(p.readAllStandardOutput()).array();
}

// Large enough for the first test's 1 MiB floor.
const int kRows = 12000;

} // namespace

class TestExportRows : public QObject {
    Q_OBJECT
private slots:
    void bothReadingPathsGiveTheSameBytes_data();
    void bothReadingPathsGiveTheSameBytes();
    void longDocumentsReadBack();
    void rowHookGetsValues();
    void failedWriteLeavesNoFile_data();
    void failedWriteLeavesNoFile();
    void readOnlyFolderWritableFile_data();
    void readOnlyFolderWritableFile();
    void worksheetRowLimit_data();
    void worksheetRowLimit();
};

void TestExportRows::bothReadingPathsGiveTheSameBytes_data() {
    QTest::addColumn<int>("type");
    QTest::newRow("html") << int(xtHTML);
    QTest::newRow("txt") << int(xtTXT);
    QTest::newRow("csv") << int(xtCSV);
    QTest::newRow("rtf") << int(xtRTF);
    QTest::newRow("xls") << int(xtExcel);
}

void TestExportRows::bothReadingPathsGiveTheSameBytes() {
    QFETCH(int, type);
    const QList<QStringList> rows = longList(kRows);
    auto plain = standardModel(rows);
    RowTextsModel byRows(rows);
    QTemporaryDir dir;
    // Both exports write into one temporary folder under different names. Each Export is a
    // temporary that is gone before the comparison.
    const QByteArray cellByCell = Export(plain.get(), TqeExportType(type)).to(dir.filePath("a"));
    const QByteArray rowByRow = Export(&byRows, TqeExportType(type)).to(dir.filePath("b"));
    // 4 * 256 * 1024 is 1,048,576 bytes, the floor this test sets for a document that spans
    // several chunks.
    QVERIFY2(cellByCell.size() > 4 * 256 * 1024, "the document should span several chunks");
    QVERIFY(cellByCell == rowByRow);
}

void TestExportRows::longDocumentsReadBack() {
    const QList<QStringList> rows = longList(kRows);
    RowTextsModel model(rows);
    QTemporaryDir dir;
    Export csv(&model, xtCSV);
    csv.to(dir.filePath("list"));
    const QJsonArray csvRows = readBack("read_csv.py", dir.filePath("list.CSV"));
    // One caption row plus 12,000 data rows. Each data row must match its source texts exactly,
    // including quotes, commas and the emoji.
    QCOMPARE(csvRows.size(), kRows + 1);
    for (int r = 0; r < kRows; ++r)
        QCOMPARE(csvRows.at(r + 1).toVariant().toStringList(), rows.at(r));

    Export xls(&model, xtExcel);
    xls.to(dir.filePath("list"));
    const QJsonArray sheet = readBack("read_xls.py", dir.filePath("list.XLS"));
    QCOMPARE(sheet.size(), kRows + 1);
    const QJsonArray last = sheet.at(kRows).toArray();
    // The last sheet row holds row 12000. Each cell reads back as a pair whose second element is
    // the value, and the ID text "12000" must come back as the number 12000.
    QCOMPARE(last.at(0).toArray().at(1).toDouble(), double(kRows));
    QCOMPARE(last.at(1).toArray().at(1).toString(), rows.last().at(1));
}

void TestExportRows::rowHookGetsValues() {
    // The hook may change what is written, so rows reach it as values even
    // when the model could hand out its texts.
    RowTextsModel model(longList(3));
    QTemporaryDir dir;
    Export e(&model, xtCSV);
    QStringList seen;
    // Records each row's ID and overwrites the Subject column, so both reading and changing values
    // are checked.
    e.engine.OnExport = [&seen](TqeCustomExport*, int, int, TqeValues& values, bool&) {
        seen << values.at(0).toString();
        values[1] = QStringLiteral("changed");
    };
    const QByteArray csv = e.to(dir.filePath("list"));
    QCOMPARE(seen, QStringList({"1", "2", "3"}));
    // Only the first row starts with "1,changed,", while all three rows hold ",changed,", so the
    // hook's edit reached the file for each row.
    QCOMPARE(csv.count("1,changed,"), 1);
    QCOMPARE(csv.count(",changed,"), 3);
}

void TestExportRows::failedWriteLeavesNoFile_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("existing");
    QTest::newRow("html, new file") << int(xtHTML) << false;
    QTest::newRow("xls, new file") << int(xtExcel) << false;
    QTest::newRow("csv over an existing file") << int(xtCSV) << true;
}

void TestExportRows::failedWriteLeavesNoFile() {
    QFETCH(int, type);
    QFETCH(bool, existing);
    RowTextsModel model(longList(kRows));
    QTemporaryDir dir;
    // The path is named list.CSV for every type; in the csv case, an old file with ten known bytes
    // sits there first.
    const QString target = dir.filePath("list.CSV");
    if (existing) {
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old list\r\n") == 10);
    }
    Export e(&model, TqeExportType(type));
    {
        // The limit lasts only for this block, so it is lifted before the checks and the folder
        // listing.
        FileSizeLimit limit(600 * 1024); // a few chunks, far less than the document
        e.to(target);
    }
    QCOMPARE(e.errors, QList<TqeExportError>{xeGeneralExportError});
    const TqeExportResult& result = e.result;
    QCOMPARE(int(result.Status), int(esWriteFailed));
    QCOMPARE(result.FileName, e.engine.LastOutputName());
    QCOMPARE(result.Reason, QStringLiteral("File too large"));
    // Hidden entries are listed too, so any leftover dot-file would fail the comparison.
    const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(left, existing ? QStringList{"list.CSV"} : QStringList());
    if (existing) {
        QFile old(target);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("old list\r\n"));
    }
}

void TestExportRows::readOnlyFolderWritableFile_data() {
    QTest::addColumn<QString>("existing"); // what list.CSV is: "file" or "link to /dev/full"
    QTest::addColumn<int>("fileSizeLimit");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("reason");
    QTest::newRow("replaced in place") << "file" << 0 << int(esExported) << QString();
    // Written in place, a failed export cannot keep the old file; it leaves
    // it empty rather than holding part of the list.
    QTest::newRow("failing on the way: emptied")
        << "file" << 600 * 1024 << int(esWriteFailed) << "File too large";
    QTest::newRow("full device") << "link to /dev/full" << 0 << int(esWriteFailed)
                                 << "No space left on device";
}

// The folder is made unwritable while list.CSV inside stays writable by everyone. The export
// therefore cannot create a new file beside the target, and any write goes into the existing file
// or through the link.
void TestExportRows::readOnlyFolderWritableFile() {
    QFETCH(QString, existing);
    QFETCH(int, fileSizeLimit);
    QFETCH(int, status);
    QFETCH(QString, reason);
    RowTextsModel model(longList(kRows));
    QTemporaryDir dir;
    // Reference bytes from an unhindered export, to compare with the in-place result.
    const QByteArray whole = Export(&model, xtCSV).to(dir.filePath("whole"));
    const QString folder = dir.filePath("locked");
    const QString target = folder + "/list.CSV";
    QVERIFY(QDir().mkdir(folder));
    if (existing == "file") {
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old list\r\n") == 10);
        // Write for every class of user, so the file stays writable after the switch to another
        // user.
        QVERIFY(old.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                   QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther));
    } else {
        // Writes through this link to /dev/full fail with ENOSPC, whose message is the expected
        // reason.
        QVERIFY(QFile::link("/dev/full", target));
    }
    const auto readAndEnter = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                              QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    // Read and enter for everyone on both levels let a switched user reach the file. The parent
    // keeps owner write so the temporary folder can still be removed; the locked folder does not.
    QVERIFY(QFile::setPermissions(dir.path(), readAndEnter | QFile::WriteOwner));
    QVERIFY(QFile::setPermissions(folder, readAndEnter));
    Export e(&model, xtCSV);
    {
        UnprivilegedUser user;
        if (!user.ok())
            QSKIP("Running as root without the right to become another user: root writes in "
                  "every folder, so a folder that cannot be written cannot be made");
        // Under root switched to nobody, a folder under a parent that nobody cannot enter looks
        // absent, which is why existence is tested before writability.
        if (!QFileInfo::exists(folder))
            QSKIP("Running as root with a temporary folder that user nobody cannot reach");
        QVERIFY2(!QFileInfo(folder).isWritable(), "the folder should not be writable");
        std::unique_ptr<FileSizeLimit> limit;
        // The size limit applies only to the emptied case; zero means no limit.
        if (fileSizeLimit > 0)
            limit = std::make_unique<FileSizeLimit>(rlim_t(fileSizeLimit));
        // Not to(): a full device reads as endless zeros.
        e.engine.FileName = target;
        e.result = e.engine.Execute();
    }
    // Owner write is restored before any check can return early, so the temporary folder can be
    // cleaned up.
    QVERIFY(QFile::setPermissions(folder, readAndEnter | QFile::WriteOwner));
    QCOMPARE(int(e.result.Status), status);
    QCOMPARE(e.result.FileName, target);
    QCOMPARE(e.result.Reason, reason);
    // Only list.CSV may remain: no temporary or side file was left in the folder.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"list.CSV"});
    if (existing == "file") {
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Success must give exactly the reference bytes, and failure an empty file.
        QCOMPARE(file.readAll(), status == esExported ? whole : QByteArray());
    }
}

void TestExportRows::worksheetRowLimit_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("rowHook"); // with one, the writer itself must refuse
    QTest::addColumn<bool>("refused");
    // xlrd opens 16,384 worksheet rows of this kind: the caption row and
    // 16,383 data rows.
    QTest::newRow("at the limit") << 16383 << false << false;
    QTest::newRow("one over") << 16384 << false << true;
    QTest::newRow("one over, with a row hook") << 16384 << true << true;
}

void TestExportRows::worksheetRowLimit() {
    QFETCH(int, rows);
    QFETCH(bool, rowHook);
    QFETCH(bool, refused);
    RowTextsModel model(longList(rows));
    QTemporaryDir dir;
    Export e(&model, xtExcel);
    if (rowHook)
        e.engine.OnExport = [](TqeCustomExport*, int, int, TqeValues&, bool&) {};
    e.to(dir.filePath("list"));
    if (refused) {
        // Refusal reports the row count asked for and a limit of 16,383 data rows, and leaves the
        // folder empty.
        QCOMPARE(int(e.result.Status), int(esTooManyRows));
        QCOMPARE(e.result.Rows, rows);
        QCOMPARE(e.result.RowLimit, 16383);
        QVERIFY(QDir(dir.path())
                    .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                    .isEmpty());
        return;
    }
    QCOMPARE(int(e.result.Status), int(esExported));
    QCOMPARE(e.result.Rows, rows);
    const QJsonArray sheet = readBack("read_xls.py", dir.filePath("list.XLS"));
    QCOMPARE(sheet.size(), rows + 1);
    // The last sheet row's ID must read back as the number rows, so 16,383 in the accepted case.
    QCOMPARE(sheet.at(rows).toArray().at(0).toArray().at(1).toDouble(), double(rows));
}

QTEST_GUILESS_MAIN(TestExportRows)
#include "test_export_rows.moc"
