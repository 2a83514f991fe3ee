// The editor's Files tab on a real embedded demo database, logged in as the
// login leaves the data module, with the real confirmation dialog: files are
// written with the incident's save and nothing else writes them.
#include "uFileLimitBox.h"
#include "uFilesPage.h"
#include "uIncidentDetails.h"
#include "uIncidentFiles.h"
#include "uIncidentGeneralPage.h"
#include "uIncidentMemo.h"
#include "uIncidentRecord.h"
#include "uMessageBox.h"
#include "uTeamEvents.h"
#include "uUiTestKit.h"
#include "udmData.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QUrl>
#include <QtTest>
#include <memory>

namespace {
// Collects one column's text from every top-level row, in list order, so a test can compare a
// whole column against an expected list; a list with no rows gives an empty list.
QStringList column(const QTreeWidget* list, int index) {
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts << list->topLevelItem(i)->text(index);
    return texts;
}

// Returns the file's bytes, or the marker text "(unreadable)" when the file cannot be opened, so a
// missing file fails a comparison with a visible value instead of matching empty content.
QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}
} // namespace

// Each test works on the database whose path logInToNewDemo returns in init, and checks both the
// Files tab's widgets and the INCIDENT_FILES rows through direct queries on that path.
class TestIncidentFiles : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void addOpenSaveAsDelete();
    void pastedImageIsAPngNamedByTheTime(); // also copied and dropped files
    void overTheLimitIsRefused();
    void limitIsSetForTheTeam();
    void guestOpensButNeitherAddsNorDeletes();
    void cancelledNewIncidentLeavesNoFile();
    void newIncidentSavesItsFiles();
    void anotherCopysFileAppears();
    void databaseWithoutTheTable();

private:
    // Creates an editor for an existing incident, or for a new one when the id is -1. The data
    // module fields are assigned before the editor is constructed.
    std::unique_ptr<TFIncidentDetails> open(int incidentId, int newFolder = 0);
    QString makeFile(const QString& name, const QByteArray& content);
    void answer(const QString& button);
    int fileRows(const QString& where = QStringLiteral("1 = 1"));
    int incident() const;

    uitestkit::Fixture kit_;
    // Replies queued by answer() for the coming confirmation dialogs; cleared in cleanup so an
    // unused reply cannot answer a dialog in the next test.
    std::vector<std::unique_ptr<uitestkit::ModalAnswer>> answers_;
    // Holds the source files made by makeFile and the save-as targets, apart from the database.
    QTemporaryDir folder_;
    QString path_;
    // URLs that openFile handed to the openUrl hook, in call order, in place of launching a
    // program.
    QList<QUrl> opened_;
};

void TestIncidentFiles::initTestCase() {
    // Fixes the locale so the size texts ("195.3 kB", "1.0 MB") compare the same on every machine.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void TestIncidentFiles::init() {
    kit_.startTest();
    path_ = kit_.logInToNewDemo();
    opened_.clear();
    // The static hook is replaced for every test: opening a file records its URL and reports
    // success, so no external program starts.
    TFilesPage::openUrl = [this](const QUrl& url) {
        opened_ << url;
        return true;
    };
}

void TestIncidentFiles::cleanup() {
    answers_.clear();
    kit_.endTest();
}

// The demo incident used by most tests, found by its description.
int TestIncidentFiles::incident() const {
    return uitestkit::scalar(
        path_, "SELECT ID_INCIDENT FROM INCIDENTS WHERE DESCRIPTION = 'Wrong total in report #1'");
}

std::unique_ptr<TFIncidentDetails> TestIncidentFiles::open(int incidentId, int newFolder) {
    dmData->IncidentToOpen = incidentId;
    dmData->NewIncidentFolder = newFolder;
    auto editor = std::make_unique<TFIncidentDetails>();
    editor->show();
    return editor;
}

// The path is returned even if the write failed, in which case the file simply does not exist when
// it is added.
QString TestIncidentFiles::makeFile(const QString& name, const QByteArray& content) {
    const QString path = folder_.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
    return path;
}

// Must be called before the action that shows the confirmation, since the reply waits for the next
// dialog.
void TestIncidentFiles::answer(const QString& button) {
    answers_.push_back(uitestkit::answerConfirm(button));
}

// The default condition counts every row in INCIDENT_FILES; the condition text is appended to the
// query unchanged.
int TestIncidentFiles::fileRows(const QString& where) {
    return uitestkit::scalar(path_, "SELECT COUNT(*) FROM INCIDENT_FILES WHERE " + where);
}

void TestIncidentFiles::addOpenSaveAsDelete() {
    const int id = incident();
    // 40000 lines of 5 bytes are 200000 bytes, and 200000 / 1024 = 195.3, the size shown in the
    // list below.
    const QByteArray log = QByteArray("line\n").repeated(40000); // several segments
    // The length is given so all 15 bytes are kept, which the list shows as "15 bytes".
    const QByteArray shot("\x89PNG not really", 15);
    {
        auto editor = open(id);
        TFilesPage* files = editor->tabFiles;
        // The Files page is the third tab, index 2.
        QCOMPARE(editor->pageControl->tabText(2), QString("Files"));
        QCOMPARE(files->ViewFiles->topLevelItemCount(), 0);
        QVERIFY(files->butAdd->isEnabled());
        QVERIFY(files->lbNotice->isHidden());
        files->addFiles({makeFile("server.log", log), makeFile("shot.bin", shot)});
        QCOMPARE(column(files->ViewFiles, 0), (QStringList{"server.log", "shot.bin"}));
        QCOMPARE(column(files->ViewFiles, 1), (QStringList{"195.3 kB", "15 bytes"}));
        // Files not yet stored show this text in column 3 until the incident is saved.
        QCOMPARE(column(files->ViewFiles, 3), QStringList(2, "(added at the save)"));
        QVERIFY(editor->HasUnsavedChanges());
        QCOMPARE(fileRows(), 0); // nothing before the save
        // "Yes" at the close saves the incident; the inner scope destroys the editor before the
        // database is checked.
        answer("Yes");
        QVERIFY(editor->close());
    }
    QCOMPARE(fileRows(QString("ID_INCIDENT = %1").arg(id)), 2);
    // The save also appends one "File added" line per file to the incident text, separated by
    // CRLF.
    QVERIFY(uitestkit::value(path_,
                             QString("SELECT TEXT FROM INCIDENTS WHERE ID_INCIDENT = %1").arg(id))
                .toString()
                .endsWith("\r\nFile added: server.log\r\nFile added: shot.bin"));

    auto editor = open(id);
    TFilesPage* files = editor->tabFiles;
    QCOMPARE(column(files->ViewFiles, 0), (QStringList{"server.log", "shot.bin"}));
    // Column 2 shows who added each file, here the demo login.
    QCOMPARE(column(files->ViewFiles, 2), QStringList(2, "admin"));
    QVERIFY(!editor->HasUnsavedChanges());

    // Opening goes through the hook with a local copy that keeps the stored name and bytes.
    files->openFile(0);
    QCOMPARE(opened_.size(), 1);
    QCOMPARE(contentOf(opened_.at(0).toLocalFile()), log);
    QCOMPARE(QFileInfo(opened_.at(0).toLocalFile()).fileName(), QString("server.log"));
    const QString copy = folder_.filePath("saved copy.bin");
    QVERIFY(files->saveFileAs(1, copy));
    QCOMPARE(contentOf(copy), shot);

    // Delete acts on the current row; "No" keeps both rows, "Yes" removes the row from the list
    // only.
    files->ViewFiles->setCurrentItem(files->ViewFiles->topLevelItem(1));
    answer("No");
    files->deleteSelected();
    QCOMPARE(files->ViewFiles->topLevelItemCount(), 2);
    answer("Yes");
    files->deleteSelected();
    QCOMPARE(column(files->ViewFiles, 0), QStringList{"server.log"});
    QCOMPARE(fileRows(), 2); // still stored until the save
    // The deletion reaches the database only with this save, leaving server.log as the single row.
    answer("Yes");
    QVERIFY(editor->close());
    QCOMPARE(fileRows(QString("ID_INCIDENT = %1 AND FILE_NAME = 'server.log'").arg(id)), 1);
    QCOMPARE(fileRows(), 1);
    QCOMPARE(TMessageBox::takeShown().size(), 0);
}

void TestIncidentFiles::pastedImageIsAPngNamedByTheTime() {
    // An image on the clipboard, as a screenshot tool leaves it.
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::red);
    QGuiApplication::clipboard()->setImage(image);
    auto editor = open(incident());
    TFilesPage* files = editor->tabFiles;
    // One second back because the name keeps whole seconds only, so a name made just now may still
    // fall before an exact timestamp.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    files->butPaste->click();
    QCOMPARE(files->ViewFiles->topLevelItemCount(), 1);
    const QString name = files->ViewFiles->topLevelItem(0)->text(0);
    QVERIFY2(name.endsWith(".png"), qPrintable(name));
    const QDateTime named =
        QDateTime::fromString(name.chopped(4), QStringLiteral("yyyy-MM-dd HH.mm.ss"));
    QVERIFY2(named >= before && named <= QDateTime::currentDateTime(), qPrintable(name));
    QVERIFY(!files->imgPreview->isHidden());
    QVERIFY(!files->imgPreview->pixmap().isNull());
    answer("Yes");
    QVERIFY(editor->close());
    // Only the pasted image is stored, so the query without a condition reads its row.
    QCOMPARE(uitestkit::value(path_, "SELECT CONTENT_TYPE FROM INCIDENT_FILES").toString(),
             QString("image/png"));

    // Copied files are added as files.
    auto again = open(incident());
    // Allocated on the heap because the clipboard takes ownership of the mime data it is given.
    auto* copied = new QMimeData;
    copied->setUrls({QUrl::fromLocalFile(makeFile("notes.txt", "some notes"))});
    QGuiApplication::clipboard()->setMimeData(copied);
    // Pasting file URLs adds those files after the stored image.
    again->tabFiles->paste(QGuiApplication::clipboard()->mimeData());
    QCOMPARE(column(again->tabFiles->ViewFiles, 0), (QStringList{name, "notes.txt"}));
    // The stored image reads back as the same picture.
    QImage stored;
    // localCopy gives a path to the stored bytes of row 0, read back here as PNG.
    QVERIFY(stored.load(again->tabFiles->localCopy(0), "PNG"));
    QCOMPARE(stored.size(), image.size());
    QCOMPARE(stored.pixelColor(5, 5), QColor(Qt::red));
    // So are files dropped from the desktop.
    QMimeData dropped;
    dropped.setUrls({QUrl::fromLocalFile(makeFile("dropped.txt", "dropped"))});
    TFilesPage* page = again->tabFiles;
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    // Events start accepted, so the flag is cleared first; isAccepted then reports only what the
    // page decided.
    enter.ignore();
    QCoreApplication::sendEvent(page, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(page, &drop);
    QCOMPARE(column(page->ViewFiles, 0), (QStringList{name, "notes.txt", "dropped.txt"}));
    // "No" discards the unsaved notes and dropped files, leaving the one stored image.
    answer("No");
    QVERIFY(again->close());
    QCOMPARE(fileRows(), 1);
}

void TestIncidentFiles::overTheLimitIsRefused() {
    // With a 1 MB limit, a file one byte over 1024 × 1024 is refused. Both sizes round to "1.0 MB"
    // in the message.
    IncidentFiles::SetLimitMegabytes(*dmData, 1);
    auto editor = open(incident());
    TFilesPage* files = editor->tabFiles;
    files->addFiles({makeFile("dump.bin", QByteArray(1024 * 1024 + 1, 'x'))});
    const QList<TMessageBox::Shown> shown = TMessageBox::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).text, QString("The file \"dump.bin\" is 1.0 MB: files of at most 1.0 MB "
                                       "can be attached. Nothing was added."));
    QCOMPARE(files->ViewFiles->topLevelItemCount(), 0);
    // A refused file leaves no unsaved change, so closing asks nothing.
    QVERIFY(!editor->HasUnsavedChanges());
    QVERIFY(editor->close()); // nothing to ask about
    QCOMPARE(fileRows(), 0);
}

// The administrator's box on the projects page: the default at first, then
// what was set, for every copy, and the editors refuse by it.
void TestIncidentFiles::limitIsSetForTheTeam() {
    TFileLimitBox box;
    // load fills the box from the database, showing DefaultLimitMegabytes before any value was
    // set.
    box.load();
    QVERIFY(box.isEnabled());
    QCOMPARE(box.spinFileLimit->value(), IncidentFiles::DefaultLimitMegabytes);
    QCOMPARE(box.lbFileLimit->buddy(), box.spinFileLimit);
    box.spinFileLimit->setValue(2);
    box.butSetFileLimit->click();
    // The limit is stored as text in SYSTEM_TABLE under MaxFileMegabytes.
    QCOMPARE(uitestkit::value(path_, "SELECT PROPERTY_VALUE FROM SYSTEM_TABLE WHERE "
                                     "PROPERTY_NAME = 'MaxFileMegabytes'")
                 .toString(),
             QString("2"));
    auto editor = open(incident());
    // A file of exactly the limit is accepted, while one byte more is refused with a single
    // message, and the accepted file is still added.
    editor->tabFiles->addFiles({makeFile("fits.bin", QByteArray(2 * 1024 * 1024, 'x')),
                                makeFile("over.bin", QByteArray(2 * 1024 * 1024 + 1, 'x'))});
    QCOMPARE(column(editor->tabFiles->ViewFiles, 0), QStringList{"fits.bin"});
    QCOMPARE(TMessageBox::takeShown().size(), 1);
    // "No" discards the accepted file; the test only checks the refusal.
    answer("No");
    QVERIFY(editor->close());
}

void TestIncidentFiles::guestOpensButNeitherAddsNorDeletes() {
    {
        auto editor = open(incident());
        editor->tabFiles->addFiles({makeFile("a.txt", "alpha")});
        answer("Yes");
        QVERIFY(editor->close());
    }
    // The guest user and level are set on the data module before the next editor is created.
    dmData->UserName = "guest";
    dmData->SecurityLevel = slGuest;
    auto editor = open(incident());
    TFilesPage* files = editor->tabFiles;
    QVERIFY(!files->lbNotice->isHidden());
    QCOMPARE(files->lbNotice->text(),
             QString("Your guest account can open files but not add or delete them."));
    for (const QPushButton* button : {files->butAdd, files->butPaste, files->butDelete})
        QVERIFY2(!button->isEnabled(), qPrintable(button->objectName()));
    QVERIFY(files->butOpen->isEnabled());
    QVERIFY(files->butSaveAs->isEnabled());
    // Calling addFiles and deleteSelected directly, or dragging onto the page, is refused just
    // like the disabled buttons.
    files->addFiles({makeFile("b.txt", "beta")});
    QMimeData dropped;
    dropped.setUrls({QUrl::fromLocalFile(makeFile("c.txt", "gamma"))});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    enter.ignore();
    QCoreApplication::sendEvent(files, &enter);
    QVERIFY(!enter.isAccepted());
    files->deleteSelected();
    QCOMPARE(column(files->ViewFiles, 0), QStringList{"a.txt"});
    files->openFile(0);
    // value(0) yields an empty URL if nothing was opened, so the comparison fails instead of
    // reading past the list.
    QCOMPARE(contentOf(opened_.value(0).toLocalFile()), QByteArray("alpha"));
    // Nothing changed, so closing needs no reply.
    QVERIFY(editor->close());
    QCOMPARE(fileRows(), 1);
}

void TestIncidentFiles::cancelledNewIncidentLeavesNoFile() {
    const int incidents = uitestkit::scalar(path_, "SELECT COUNT(*) FROM INCIDENTS");
    // A new incident: declining the save must create neither the incident nor its file row.
    auto editor = open(-1);
    editor->tabFiles->addFiles({makeFile("a.txt", "alpha")});
    answer("No");
    QVERIFY(editor->close());
    QCOMPARE(fileRows(), 0);
    QCOMPARE(uitestkit::scalar(path_, "SELECT COUNT(*) FROM INCIDENTS"), incidents);
}

void TestIncidentFiles::newIncidentSavesItsFiles() {
    auto editor = open(-1);
    // The subject typed here is what the query below finds in DESCRIPTION.
    editor->tabGeneral->editSubject->setText("With a file");
    editor->tabFiles->addFiles({makeFile("a.txt", "alpha")});
    answer("Yes");
    QVERIFY(editor->close());
    const int id = uitestkit::scalar(
        path_, "SELECT ID_INCIDENT FROM INCIDENTS WHERE DESCRIPTION = 'With a file'");
    QVERIFY(id > 0);
    QCOMPARE(fileRows(QString("ID_INCIDENT = %1").arg(id)), 1);
}

// Another copy saves the incident with a file: the open editor's list shows
// it when told of the change (team events, or the activation without them),
// and its own additions stay.
void TestIncidentFiles::anotherCopysFileAppears() {
    TTeamEvents events;
    events.setProject(uitestkit::demoProject);
    events.setListening(true);
    // Installs the local listener as the global teamEvents; the unique_ptr's deleter only resets
    // the global at scope exit and does not delete the stack object.
    teamEvents = &events;
    const std::unique_ptr<TTeamEvents, void (*)(TTeamEvents*)> leave(
        &events, [](TTeamEvents*) { teamEvents = nullptr; });
    const int id = incident();
    auto editor = open(id);
    // The editor must be the active window before the other copy saves.
    QVERIFY(QTest::qWaitForWindowActive(editor.get()));
    editor->tabFiles->addFiles({makeFile("mine.txt", "mine")});
    {
        // A second data module on the same database file acts as another copy; it saves the loaded
        // incident unchanged and writes theirs.txt through the save callback with the saved id.
        TdmData other;
        other.OpenConnection(QString(), path_, QStringLiteral("SYSDBA"), QString());
        const TIncidentRecord base = LoadIncident(other, id);
        TFileChanges theirs;
        theirs.Added << IncidentFiles::PrepareFile(makeFile("theirs.txt", "theirs"), 1 << 20);
        QCOMPARE(SaveIncident(other, base, base, uitestkit::demoProject,
                              [&](int saved) {
                                  IncidentFiles::WriteChanges(other, saved, theirs, 2, 1 << 20, {});
                              })
                     .outcome,
                 TIncidentSaveResult::Outcome::Saved);
    }
    // Simulates the incidents notification for the project; QTRY_COMPARE polls until the list
    // shows the other copy's file ahead of the pending one.
    events.received(TeamEventNames::incidents(uitestkit::demoProject));
    QTRY_COMPARE(column(editor->tabFiles->ViewFiles, 0), (QStringList{"theirs.txt", "mine.txt"}));
    answer("Yes");
    QVERIFY(editor->close());
    // Saving keeps the other copy's row and adds this editor's file.
    QCOMPARE(fileRows(QString("ID_INCIDENT = %1").arg(id)), 2);
}

void TestIncidentFiles::databaseWithoutTheTable() {
    {
        // Drops the table through the data module's default transaction and commits it.
        TFbQuery drop(&dmData->dbServer, &dmData->transDefault);
        drop.setSQL(QStringLiteral("DROP TABLE INCIDENT_FILES"));
        drop.execute();
        dmData->CommitIfActive(dmData->transDefault);
    }
    auto editor = open(incident());
    TFilesPage* files = editor->tabFiles;
    QVERIFY(!files->lbNotice->isHidden());
    QCOMPARE(files->lbNotice->text(),
             QString("This database cannot hold files yet: its administrator must upgrade it "
                     "with scripts/upgrade-db.sh."));
    // Without the table even open and save-as are disabled, unlike the guest case.
    for (const QPushButton* button :
         {files->butAdd, files->butPaste, files->butOpen, files->butSaveAs, files->butDelete})
        QVERIFY2(!button->isEnabled(), qPrintable(button->objectName()));
    files->addFiles({makeFile("a.txt", "alpha")});
    QCOMPARE(files->ViewFiles->topLevelItemCount(), 0);
    // The incident is saved as ever.
    editor->tabGeneral->editSubject->setText("Saved without files");
    answer("Yes");
    QVERIFY(editor->close());
    QCOMPARE(TMessageBox::takeShown().size(), 0);
    QCOMPARE(uitestkit::scalar(
                 path_, "SELECT COUNT(*) FROM INCIDENTS WHERE DESCRIPTION = 'Saved without files'"),
             1);
}

QTEST_MAIN(TestIncidentFiles)
#include "test_incident_files.moc"
