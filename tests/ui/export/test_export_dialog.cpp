// The export dialog and the export command, driven through real widgets:
// which format and style each way of closing the dialog gives the engine, and
// how the command tells an export that did not end well.
#include "uExportSettings.h"
#include "uListViewExport.h"
#include "uMessageBox.h"
#include "uMessagesManager.h"
#include "uUiTestKit.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <functional>

// Each test gets a fresh window holding a two-row, two-column model and an export engine.
// DoExportData shows the dialog modally, and answerModal scripts it.
class TestExportDialog : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    // Clears the save-file hook, whose lambdas capture the test's local variables.
    void cleanup() { TFExportData::setSaveFileDialog(nullptr); }

    void initialStateAndSwitching();
    void okAtOnceIsHtmlPreview();
    void typedNameIsCsv();
    void filterIndexDecidesFormat_data();
    void filterIndexDecidesFormat();
    void closingOtherwiseExportsNothing_data();
    void closingOtherwiseExportsNothing();
    void progressWindowWhileExporting();
    void failuresAreTold_data();
    void failuresAreTold();
    void xlsxPreview();
    void xlsxFailureTexts();

private:
    QWidget* window_ = nullptr;
    QStandardItemModel* model_ = nullptr;
    TqeListViewExport* engine_ = nullptr;
    QTemporaryDir* dir_ = nullptr;
    QStringList opened_;
};

void TestExportDialog::initTestCase() {
    MessagesManager = new TMessagesManager;
    MessagesManager->LoadLanguage(QStringLiteral("no-such-language.lang"));
    // Recording keeps each shown message so takeShown can return what a test caused.
    TMessageBox::setRecording(true);
}

void TestExportDialog::init() {
    // Deleting the window also deletes model_ and engine_, which are its children; on the first
    // call both pointers are null.
    delete window_;
    delete dir_;
    dir_ = new QTemporaryDir;
    window_ = new QWidget;
    model_ = new QStandardItemModel(0, 2, window_);
    model_->setHorizontalHeaderLabels({"ID", "Subject"});
    model_->appendRow({new QStandardItem("1"), new QStandardItem("First")});
    model_->appendRow({new QStandardItem("2"), new QStandardItem("Second")});
    engine_ = new TqeListViewExport(window_);
    engine_->setListView(model_);
    // Previews are written into the per-test folder; the trailing '/' is needed since the file
    // name is appended directly.
    engine_->TempDir = dir_->path() + '/';
    opened_.clear();
    // Records each preview's file name and reports that a program opened it.
    engine_->PreviewOpener = [this](const QString& name) {
        opened_ << name;
        return true;
    };
    window_->show();
}

void TestExportDialog::initialStateAndSwitching() {
    TFExportData dialog;
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Export Data"));
    QVERIFY(dialog.checkPreview->isChecked());
    QVERIFY(!dialog.checkSaveToFile->isChecked());
    QStringList items;
    for (int i = 0; i < dialog.comboFormats->count(); ++i)
        items << dialog.comboFormats->itemText(i);
    QCOMPARE(items, QStringList({"CSV", "Excel", "HTML", "RTF", "TXT", "Word",
                                 "Excel 2007 and later (XLSX)"}));
    QCOMPARE(dialog.comboFormats->currentText(), QStringLiteral("HTML"));
    // Typing a destination turns on saving to a file.
    QTest::keyClicks(dialog.editDestinationFile, "x");
    QVERIFY(dialog.checkSaveToFile->isChecked());
    // Choosing a format (index 4, TXT) switches back to preview.
    dialog.comboFormats->setCurrentIndex(4);
    QVERIFY(dialog.checkPreview->isChecked());
    QVERIFY(!dialog.checkSaveToFile->isChecked());
}

void TestExportDialog::okAtOnceIsHtmlPreview() {
    const auto answer = uitestkit::answerModal<TFExportData>(
        [](TFExportData* d) { QTest::mouseClick(d->butOK, Qt::LeftButton); });
    DoExportData(window_, *engine_);
    // With the defaults, OK previews HTML as QLX1.HTML in the engine's TempDir.
    QCOMPARE(opened_, QStringList{dir_->filePath("QLX1.HTML")});
    QVERIFY(QFileInfo(opened_.first()).size() > 0);
    QVERIFY(TMessageBox::takeShown().isEmpty());
}

void TestExportDialog::typedNameIsCsv() {
    const QString typed = dir_->filePath("list.xls");
    const auto answer = uitestkit::answerModal<TFExportData>([typed](TFExportData* d) {
        // Excel is chosen in the list, yet the typed name is exported as CSV: the extension
        // becomes ".CSV".
        d->comboFormats->setCurrentIndex(1); // Excel: plays no part in a file export
        QTest::keyClicks(d->editDestinationFile, typed);
        QTest::mouseClick(d->butOK, Qt::LeftButton);
    });
    DoExportData(window_, *engine_);
    QVERIFY(opened_.isEmpty());
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files), QStringList{"list.CSV"});
    QFile csv(dir_->filePath("list.CSV"));
    QVERIFY(csv.open(QIODevice::ReadOnly));
    // Comma-separated, header first, CRLF line ends.
    QCOMPARE(csv.readAll(), QByteArray("ID,Subject\r\n1,First\r\n2,Second\r\n"));
}

void TestExportDialog::filterIndexDecidesFormat_data() {
    QTest::addColumn<int>("filterIndex");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QByteArray>("start");
    // Each row gives the save dialog's filter index, the file expected afterwards and its expected
    // leading bytes; Word and RTF start alike.
    QTest::newRow("CSV File") << 1 << "list.CSV" << QByteArray("ID,Subject");
    QTest::newRow("Excel File") << 2 << "list.XLS" << QByteArray("\x09\x08\x06\x00", 4);
    QTest::newRow("HTML File") << 3 << "list.HTML" << QByteArray("<!--");
    QTest::newRow("RTF File") << 4 << "list.RTF" << QByteArray("{\\rtf1");
    QTest::newRow("TXT File") << 5 << "list.TXT" << QByteArray("ID Subject");
    QTest::newRow("Word File") << 6 << "list.DOC" << QByteArray("{\\rtf1");
    QTest::newRow("Excel 2007 and later File") << 7 << "list.XLSX" << QByteArray("PK\x03\x04");
}

void TestExportDialog::filterIndexDecidesFormat() {
    QFETCH(int, filterIndex);
    QFETCH(QString, written);
    QFETCH(QByteArray, start);
    const QString chosen = dir_->filePath("list.txt");
    int offeredIndex = 0;
    // The hook records the index the dialog was opened with (1) and answers list.txt with the
    // row's index; the written name takes the filter's extension, not ".txt".
    TFExportData::setSaveFileDialog([&](QWidget*, QString& name, int& index) {
        offeredIndex = index;
        name = chosen;
        index = filterIndex;
        return true;
    });
    const auto answer = uitestkit::answerModal<TFExportData>([](TFExportData* d) {
        QTest::mouseClick(d->butBrowse, Qt::LeftButton);
        QVERIFY(d->checkSaveToFile->isChecked());
        QTest::mouseClick(d->butOK, Qt::LeftButton);
    });
    DoExportData(window_, *engine_);
    QCOMPARE(offeredIndex, 1);
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files), QStringList{written});
    QFile file(dir_->filePath(written));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().startsWith(start));
    QVERIFY(opened_.isEmpty());
}

void TestExportDialog::closingOtherwiseExportsNothing_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("closedBy");
    // The ClosedBy value each close gives: "Cancel" for the button, empty for the close box and
    // Escape.
    QTest::newRow("Cancel") << "cancel"
                            << "Cancel";
    QTest::newRow("close box") << "close"
                               << "";
    QTest::newRow("Escape") << "escape"
                            << "";
}

void TestExportDialog::closingOtherwiseExportsNothing() {
    QFETCH(QString, how);
    QFETCH(QString, closedBy);
    QString seen = "unset";
    const auto answer = uitestkit::answerModal<TFExportData>([how, &seen](TFExportData* d) {
        // A name is typed first so that a close that still exported would leave a file to find.
        QTest::keyClicks(d->editDestinationFile, "ignored.csv");
        if (how == "cancel")
            QTest::mouseClick(d->butCancel, Qt::LeftButton);
        else if (how == "close")
            d->close();
        else
            QTest::keyClick(d, Qt::Key_Escape);
        seen = d->ClosedBy;
    });
    DoExportData(window_, *engine_);
    QCOMPARE(seen, closedBy);
    QVERIFY(opened_.isEmpty());
    QVERIFY(QDir(dir_->path()).entryList(QDir::Files).isEmpty());
    // The typed name has no folder, so the current directory is checked as well.
    QVERIFY(QDir::current().entryList({"ignored.*"}, QDir::Files).isEmpty());
}

void TestExportDialog::progressWindowWhileExporting() {
    QStringList seen;
    // Called while the export runs; records the title and size of the visible progress window at
    // each call.
    engine_->OnExport = [&seen](TqeCustomExport*, int, int, TqeValues&, bool&) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "frm_ProgressForm" && w->isVisible())
                seen << QString("%1 %2x%3").arg(w->windowTitle()).arg(w->width()).arg(w->height());
    };
    const auto answer = uitestkit::answerModal<TFExportData>(
        [](TFExportData* d) { QTest::mouseClick(d->butOK, Qt::LeftButton); });
    DoExportData(window_, *engine_);
    // Two calls, each seeing the same visible window, which is hidden again once the export ends.
    QCOMPARE(seen, QStringList(2, "Exporting DataSet 300x80"));
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "frm_ProgressForm")
            QVERIFY(!w->isVisible());
}

void TestExportDialog::failuresAreTold_data() {
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("kind");
    // The four failures: an error for a missing folder, a warning when no file name is given, an
    // error when no program opens the preview, and a warning for 16,384 rows in XLS.
    QTest::addColumn<QString>("text"); // %1 stands for the test's folder
    QTest::newRow("file in a missing folder")
        << "missing folder" << int(TMessageBox::Kind::Error)
        << "The list could not be exported to %1/missing/list.CSV: No such file or directory";
    QTest::newRow("no file name") << "no name" << int(TMessageBox::Kind::Warning)
                                  << "Please choose the file to export to.";
    QTest::newRow("preview without a program")
        << "no program" << int(TMessageBox::Kind::Error)
        << "The preview was written to %1/QLX1.HTML, but no program opened it. Open the file "
           "with a program of your choice, or preview another format.";
    QTest::newRow("worksheet one row over")
        << "too many rows" << int(TMessageBox::Kind::Warning)
        << "The list has 16,384 rows; the Excel format written here (.XLS) holds at most 16,383 "
           "rows below the column captions. Nothing was written. Choose CSV, HTML, RTF, TXT or "
           "Word instead: they hold the whole list. For a spreadsheet, choose Excel 2007 and "
           "later (XLSX): it holds the whole list too.";
}

void TestExportDialog::failuresAreTold() {
    QFETCH(QString, what);
    QFETCH(int, kind);
    QFETCH(QString, text);
    // The English locale gives the "16,384" separators in the expected text.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    if (what == "no program")
        engine_->PreviewOpener = [](const QString&) { return false; };
    if (what == "too many rows")
        for (int row = model_->rowCount(); row < 16384; ++row)
            model_->appendRow(
                {new QStandardItem(QString::number(row + 1)), new QStandardItem("x")});
    const QString typed = dir_->filePath(what == "missing folder" ? "missing/list.csv" : "list");
    // Used only by the "too many rows" case, where Browse picks index 2 (Excel) and the name
    // "list".
    TFExportData::setSaveFileDialog([&](QWidget*, QString& name, int& index) {
        name = typed;
        index = 2; // Excel File
        return true;
    });
    const auto answer = uitestkit::answerModal<TFExportData>([what, typed](TFExportData* d) {
        if (what == "missing folder")
            QTest::keyClicks(d->editDestinationFile, typed);
        else if (what == "no name")
            QTest::mouseClick(d->checkSaveToFile, Qt::LeftButton);
        else if (what == "too many rows")
            QTest::mouseClick(d->butBrowse, Qt::LeftButton);
        QTest::mouseClick(d->butOK, Qt::LeftButton);
    });
    // Drops any earlier message so exactly one can be counted.
    TMessageBox::takeShown();
    const TqeExportResult result = DoExportData(window_, *engine_);
    // Confirms the dialog was shown and answered.
    QVERIFY(answer->seen);
    QVERIFY(result.Status != esExported);
    const QList<TMessageBox::Shown> shown = TMessageBox::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(int(shown.first().kind), kind);
    QCOMPARE(shown.first().text, text.arg(dir_->path()));
    // Only the preview, whole, stays for the user to open.
    const QStringList left = QDir(dir_->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    QCOMPARE(left, what == "no program" ? QStringList{"QLX1.HTML"} : QStringList());
}

void TestExportDialog::xlsxPreview() {
    // The format list's XLSX item previews a workbook that a reader opens.
    const auto answer = uitestkit::answerModal<TFExportData>([](TFExportData* d) {
        // Index 6 is the last item, "Excel 2007 and later (XLSX)".
        d->comboFormats->setCurrentIndex(6);
        QTest::mouseClick(d->butOK, Qt::LeftButton);
    });
    const TqeExportResult result = DoExportData(window_, *engine_);
    QCOMPARE(int(result.Status), int(esExported));
    QCOMPARE(opened_, QStringList{dir_->filePath("QLX1.XLSX")});
    QFile file(opened_.first());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // XLSX workbooks are zip archives, which start with "PK\x03\x04".
    QVERIFY(file.readAll().startsWith("PK\x03\x04"));
    QVERIFY(TMessageBox::takeShown().isEmpty());
}

void TestExportDialog::xlsxFailureTexts() {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The text is built from a result alone; unlike the XLS case, it offers no other spreadsheet
    // format.
    TqeExportResult tooMany;
    tooMany.Status = esTooManyRows;
    tooMany.Type = xtXLSX;
    tooMany.Rows = 1048576;
    tooMany.RowLimit = 1048575;
    QCOMPARE(ExportFailureText(tooMany),
             QStringLiteral("The list has 1,048,576 rows; the Excel 2007 and later format (.XLSX) "
                            "holds at most 1,048,575 rows below the column captions. Nothing was "
                            "written. Choose CSV, HTML, RTF, TXT or Word instead: they hold the "
                            "whole list."));
    // A workbook that came out cut has no system reason of its own.
    TqeExportResult cut;
    // A cut XLSX write names the temporary files instead of a system error.
    cut.Status = esWriteFailed;
    cut.Type = xtXLSX;
    cut.FileName = QStringLiteral("/data/list.XLSX");
    QCOMPARE(ExportFailureText(cut),
             QStringLiteral("The list could not be exported to /data/list.XLSX: the spreadsheet's "
                            "temporary files could not be written in full; the temporary folder "
                            "may be full"));
}

QTEST_MAIN(TestExportDialog)
#include "test_export_dialog.moc"
