// The path box and the folder dialog on a real demo database (project "Demo":
// Client > {Reports, User interface}, Documentation, Server > {Database, Mail}).
#include "uFolder.h"
#include "uFolderPathBox.h"
#include "uUiTestKit.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeView>
#include <memory>

using namespace uitestkit;

// Each test logs into a fresh copy of the demo database and checks the folder dialog and path box
// by reading FOLDERS back through the kit's SQL helpers.
class TestFolderDialog : public QObject {
    Q_OBJECT
private slots:
    void init() {
        kit_.startTest();
        // The path is kept so that the SQL checks read the same file the dialog writes to.
        path_ = kit_.logInToNewDemo();
    }
    void cleanup() { kit_.endTest(); }

    void pathBoxShowsTreeAndFullPath_data();
    void pathBoxShowsTreeAndFullPath();
    void pathBoxPicksNestedItemFromDropDown();
    void pathBoxUnfoldsByMouseInDropDown();
    void showPreparesInputs_data();
    void showPreparesInputs();
    void okWrites_data();
    void okWrites();
    void emptyNameRefused();
    void moveUnderItselfRefused_data();
    void moveUnderItselfRefused();
    void saveFailureKeepsDialogOpen_data();
    void saveFailureKeepsDialogOpen();
    void keys_data();
    void keys();

private:
    // Fills FolderName, FolderId and ParentFolderId before show, which showPreparesInputs expects
    // to set up the inputs; id 0 is a new folder and parent 0 is the project item.
    std::unique_ptr<TFFolderDetails> openDialog(const QString& name, int id, int parent);
    // All folders ordered by id, with a NULL parent read as 0, so snapshots taken before and after
    // compare row by row.
    QList<QVariantList> folders();
    Fixture kit_;
    QString path_;
};

std::unique_ptr<TFFolderDetails> TestFolderDialog::openDialog(const QString& name, int id,
                                                              int parent) {
    auto dialog = std::make_unique<TFFolderDetails>();
    dialog->FolderName = name;
    dialog->FolderId = id;
    dialog->ParentFolderId = parent;
    dialog->show();
    return dialog;
}

QList<QVariantList> TestFolderDialog::folders() {
    return rows(path_, "SELECT ID_FOLDER, NAME, COALESCE(ID_PARENT, 0) FROM FOLDERS "
                       "ORDER BY ID_FOLDER");
}

void TestFolderDialog::pathBoxShowsTreeAndFullPath_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("path");
    // The project item is selected by id 0 and shows only the project's name.
    QTest::newRow("project item") << "" << true << "\\Demo";
    QTest::newRow("top-level folder") << "Documentation" << true << "\\Demo\\Documentation";
    QTest::newRow("sub-folder") << "Mail" << true << "\\Demo\\Server\\Mail";
    // A folder of another project cannot be selected: SelectFolder returns false, the path stays
    // empty and the id stays 0.
    QTest::newRow("folder of another project") << "Pages" << false << "";
}

void TestFolderDialog::pathBoxShowsTreeAndFullPath() {
    QFETCH(QString, folder);
    QFETCH(bool, found);
    QFETCH(QString, path);
    TFolderPathBox box;
    box.LoadCurrentProject();
    // Loading fills the tree but selects nothing.
    QVERIFY(!box.HasSelection());

    // One project item, its folders by name, sub-folders below them.
    QStandardItemModel* model = box.Model();
    QCOMPARE(model->rowCount(), 1);
    QStandardItem* project = model->item(0);
    QCOMPARE(project->text(), QString("Demo"));
    QStringList top;
    for (int i = 0; i < project->rowCount(); ++i)
        top << project->child(i)->text();
    QCOMPARE(top, QStringList({"Client", "Documentation", "Server"}));
    // Client is the first top-level item, and its two sub-folders are in name order with Reports
    // first.
    QCOMPARE(project->child(0)->rowCount(), 2);
    QCOMPARE(project->child(0)->child(0)->text(), QString("Reports"));
    // Items can be picked but not renamed in the drop-down tree.
    QCOMPARE(box.TreeView()->editTriggers(), QAbstractItemView::NoEditTriggers);

    // Row "project item" uses id 0; every other row looks its folder up by name.
    const int id =
        folder.isEmpty()
            ? 0
            : scalar(path_, "SELECT ID_FOLDER FROM FOLDERS WHERE NAME = '" + folder + "'");
    QCOMPARE(box.SelectFolder(id), found);
    QCOMPARE(box.HasSelection(), found);
    QCOMPARE(box.PathText(), path);
    // A failed selection leaves the id at 0, not at the id that was asked for.
    QCOMPARE(box.SelectedFolderId(), found ? id : 0);
}

void TestFolderDialog::pathBoxPicksNestedItemFromDropDown() {
    TFolderPathBox box;
    box.LoadCurrentProject();
    // Starting from the project item makes the pick of Database exactly one change.
    box.SelectFolder(0);
    box.show();
    QSignalSpy changed(&box, &TFolderPathBox::FolderChanged);
    box.showPopup();
    QTreeView* tree = box.TreeView();
    QTRY_VERIFY(tree->isVisible());
    // Row 2 under the project item is Server, after Client and Documentation.
    const QModelIndex server = box.Model()->item(0)->child(2)->index();
    tree->expand(server);
    // Row 0 under Server is Database, ahead of Mail in name order.
    tree->setCurrentIndex(box.Model()->index(0, 0, server)); // Database
    // Return in the open tree takes the current item and closes the drop-down.
    QTest::keyClick(tree, Qt::Key_Return);
    QTRY_VERIFY(!tree->isVisible());
    QCOMPARE(box.PathText(), QString("\\Demo\\Server\\Database"));
    QCOMPARE(box.SelectedFolderId(), folderId(path_, "Database"));
    // One FolderChanged signal for one pick, even though the path went through expanding a branch.
    QCOMPARE(changed.count(), 1);
}

// A click on a folder's expand mark in the open drop-down unfolds it and
// keeps the drop-down open, so that a sub-folder can be reached by mouse.
void TestFolderDialog::pathBoxUnfoldsByMouseInDropDown() {
    TFolderPathBox box;
    box.LoadCurrentProject();
    box.SelectFolder(0);
    box.show();
    box.showPopup();
    QTreeView* tree = box.TreeView();
    QTRY_VERIFY(tree->isVisible());
    const QModelIndex client = box.Model()->item(0)->child(0)->index();
    QVERIFY(!tree->isExpanded(client));
    const QRect row = tree->visualRect(client);
    // The expand mark sits left of the item's rectangle, inside the indentation; for example, with
    // a left edge of 40 and an indentation of 20, the click lands at x = 30.
    const QPoint mark(row.left() - tree->indentation() / 2, row.center().y());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, mark);
    QVERIFY(tree->isVisible());
    QVERIFY(tree->isExpanded(client));
    // Unfolding alone does not change the selection.
    QCOMPARE(box.PathText(), QString("\\Demo"));

    const QModelIndex reports = box.Model()->index(0, 0, client);
    const QPoint item = tree->visualRect(reports).center();
    QTest::mouseMove(tree->viewport(), item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, item);
    // A click on an item, unlike one on its mark, picks the item and closes the drop-down.
    QTRY_VERIFY(!tree->isVisible());
    QCOMPARE(box.PathText(), QString("\\Demo\\Client\\Reports"));
}

void TestFolderDialog::showPreparesInputs_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("path");
    // Columns: name typed, folder edited (empty for a new one), parent it opens under, and the
    // path the box must show.
    QTest::newRow("new top-level folder") << ""
                                          << ""
                                          << ""
                                          << "\\Demo";
    QTest::newRow("new sub-folder") << ""
                                    << ""
                                    << "Server"
                                    << "\\Demo\\Server";
    // The box shows the parent's path, not the folder's own: Mail under Server shows \Demo\Server.
    QTest::newRow("existing sub-folder") << "Mail"
                                         << "Mail"
                                         << "Server"
                                         << "\\Demo\\Server";
}

void TestFolderDialog::showPreparesInputs() {
    QFETCH(QString, name);
    QFETCH(QString, folder);
    QFETCH(QString, parent);
    QFETCH(QString, path);
    const int id = folder.isEmpty() ? 0 : folderId(path_, folder);
    auto dialog = openDialog(name, id, parent.isEmpty() ? 0 : folderId(path_, parent));
    QCOMPARE(dialog->windowTitle(), QString("Folder details"));
    QCOMPARE(dialog->editName->text(), name);
    // A new folder (id 0) shows an empty ID rather than "0".
    QCOMPARE(dialog->editID->text(), id ? QString::number(id) : QString());
    QVERIFY(!dialog->editID->isEnabled());
    QCOMPARE(dialog->ComboTreeList->PathText(), path);
    QCOMPARE(dialog->LabelPath->text(), QString("Path:"));
}

void TestFolderDialog::okWrites_data() {
    QTest::addColumn<QString>("folder"); // empty: a new folder
    QTest::addColumn<QString>("parent"); // where the dialog opens
    QTest::addColumn<QString>("choose"); // chosen in the path box; "-" keeps it
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expectedParent");
    // Opened under Server, but the project item is chosen in the box, so the folder is written
    // with no parent.
    QTest::newRow("new folder under the project item") << ""
                                                       << "Server"
                                                       << ""
                                                       << "Specs"
                                                       << "";
    QTest::newRow("new folder where opened") << ""
                                             << "Server"
                                             << "-"
                                             << "Logs"
                                             << "Server";
    // Only an empty name is refused; a name of blanks is saved as typed.
    QTest::newRow("name of blanks accepted") << ""
                                             << ""
                                             << "-"
                                             << "   "
                                             << "";
    QTest::newRow("rename keeps parent") << "Mail"
                                         << "Server"
                                         << "-"
                                         << "E-mail"
                                         << "Server";
    // Server is moved with its sub-folders; the check at the end of okWrites counts that both
    // still sit under it.
    QTest::newRow("move under another folder") << "Server"
                                               << ""
                                               << "Documentation"
                                               << "Server"
                                               << "Documentation";
    QTest::newRow("move sub-folder to the top") << "Reports"
                                                << "Client"
                                                << ""
                                                << "Reports"
                                                << "";
}

void TestFolderDialog::okWrites() {
    QFETCH(QString, folder);
    QFETCH(QString, parent);
    QFETCH(QString, choose);
    QFETCH(QString, name);
    QFETCH(QString, expectedParent);
    const int id = folder.isEmpty() ? 0 : folderId(path_, folder);
    // Counts taken before, to show that a save adds at most one folder and moves no incident.
    const int before = scalar(path_, "SELECT COUNT(*) FROM FOLDERS");
    const int incidentsBefore = scalar(path_, "SELECT COUNT(*) FROM INCIDENTS");
    auto dialog = openDialog(folder, id, parent.isEmpty() ? 0 : folderId(path_, parent));
    // With "-" the box keeps the parent the dialog opened with.
    if (choose != "-")
        QVERIFY(
            dialog->ComboTreeList->SelectFolder(choose.isEmpty() ? 0 : folderId(path_, choose)));
    dialog->editName->setText(name);
    dialog->butOk->click();

    QVERIFY(TMessageBox::takeShown().isEmpty());
    QVERIFY(dialog->Saved);
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    // A new folder adds one row; an edit adds none.
    QCOMPARE(scalar(path_, "SELECT COUNT(*) FROM FOLDERS"), before + (id ? 0 : 1));
    // A new folder is taken to be the one with the highest id.
    const int written = id ? id : scalar(path_, "SELECT MAX(ID_FOLDER) FROM FOLDERS");
    const auto row = rows(path_, QString("SELECT NAME, ID_PARENT, ID_PROJECT FROM FOLDERS "
                                         "WHERE ID_FOLDER = %1")
                                     .arg(written));
    QCOMPARE(row.first().at(0).toString(), name);
    // The project root is held as NULL, where the tree looks for top-level folders.
    QCOMPARE(row.first().at(1).isNull(), expectedParent.isEmpty());
    if (!expectedParent.isEmpty())
        QCOMPARE(row.first().at(1).toInt(), folderId(path_, expectedParent));
    QCOMPARE(row.first().at(2).toInt(), demoProject);
    // A moved folder takes its sub-folders and incidents along.
    QCOMPARE(scalar(path_, "SELECT COUNT(*) FROM INCIDENTS"), incidentsBefore);
    // Server holds Database and Mail, and after the move both must still name it as their parent.
    if (folder == "Server")
        QCOMPARE(
            scalar(path_, QString("SELECT COUNT(*) FROM FOLDERS WHERE ID_PARENT = %1").arg(id)), 2);
}

void TestFolderDialog::emptyNameRefused() {
    // Snapshot, to show that the refused save wrote nothing.
    const auto before = folders();
    auto dialog = openDialog("Mail", folderId(path_, "Mail"), folderId(path_, "Server"));
    // An empty name is refused with a warning, and the dialog stays open.
    dialog->editName->clear();
    dialog->butOk->click();
    const auto shown = TMessageBox::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().kind, TMessageBox::Kind::Warning);
    QCOMPARE(shown.first().text, QString("Please set a name for this folder."));
    QVERIFY(dialog->isVisible());
    QVERIFY(!dialog->Saved);
    QCOMPARE(folders(), before);
}

void TestFolderDialog::moveUnderItselfRefused_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("target");
    // Rows: Server under itself, Server under its own sub-folder Mail, and the sub-folder Reports
    // under itself.
    QTest::newRow("under itself") << "Server"
                                  << "Server";
    QTest::newRow("under its sub-folder") << "Server"
                                          << "Mail";
    QTest::newRow("sub-folder under itself") << "Reports"
                                             << "Reports";
}

void TestFolderDialog::moveUnderItselfRefused() {
    QFETCH(QString, folder);
    QFETCH(QString, target);
    const int id = folderId(path_, folder);
    const int targetId = folderId(path_, target);
    const auto before = folders();
    // Opened under the folder's real parent, read from the database; a top-level folder gives 0.
    auto dialog = openDialog(folder, id,
                             scalar(path_, QString("SELECT COALESCE(ID_PARENT, 0) FROM FOLDERS "
                                                   "WHERE ID_FOLDER = %1")
                                               .arg(id)));
    // Not offered: the folder and everything below it are greyed out...
    QVERIFY(!dialog->ComboTreeList->IsSelectable(id));
    QVERIFY(!dialog->ComboTreeList->IsSelectable(targetId));
    QVERIFY(dialog->ComboTreeList->IsSelectable(folderId(path_, "Documentation")));
    // The project item stays selectable, as a move to the top level is allowed.
    QVERIFY(dialog->ComboTreeList->IsSelectable(0));
    // ...and not accepted when chosen all the same.
    QVERIFY(dialog->ComboTreeList->SelectFolder(targetId));
    dialog->butOk->click();
    const auto shown = TMessageBox::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().kind, TMessageBox::Kind::Warning);
    QCOMPARE(shown.first().text, TFFolderDetails::MoveUnderItselfText());
    QVERIFY(dialog->isVisible());
    QVERIFY(!dialog->Saved);
    QCOMPARE(folders(), before);
}

void TestFolderDialog::saveFailureKeepsDialogOpen_data() {
    QTest::addColumn<QString>("folder"); // empty: a new folder under Client
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason"); // a part of what the user is told
    // A 101-character name is expected to fail when the database writes it, not in the dialog's
    // own check.
    QTest::newRow("longer than the column")
        << "" << QString(101, QChar('x')) << "string right truncation";
    QTest::newRow("outside the connection's character set")
        << "" << QString::fromUtf8("Отчёты")
        << "\"\u041e\" (U+041E), which the database cannot store";
    // Moved to Documentation and renamed at once; neither change may stay after the failure.
    QTest::newRow("moved and renamed outside the character set")
        << "Mail" << QString::fromUtf8("Почта") << "(U+041F)";
}

void TestFolderDialog::saveFailureKeepsDialogOpen() {
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(QString, reason);
    const auto before = folders();
    const int id = folder.isEmpty() ? 0 : folderId(path_, folder);
    // A new folder opens under Client, while Mail opens under its real parent Server.
    auto dialog = openDialog(folder, id, folderId(path_, folder.isEmpty() ? "Client" : "Server"));
    // Existing folders are also moved, so the failing save carries a move and a rename together.
    if (id != 0)
        QVERIFY(dialog->ComboTreeList->SelectFolder(folderId(path_, "Documentation")));
    dialog->editName->setText(name);
    dialog->butOk->click();
    const auto shown = TMessageBox::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().kind, TMessageBox::Kind::Error);
    // What failed, then why: the user can tell what to correct.
    QVERIFY2(shown.first().text.startsWith(QString("Error saving settings.\n\n")) &&
                 shown.first().text.contains(reason),
             qPrintable(shown.first().text));
    QVERIFY(dialog->isVisible());
    QVERIFY(!dialog->Saved);
    QCOMPARE(dialog->editName->text(), name); // the input is kept to be corrected
    QCOMPARE(folders(), before);
    // The failed save must leave the default transaction closed, so the retry below can start a
    // new one.
    QVERIFY(!dmData->transDefault.active());

    // Corrected, the same dialog saves.
    dialog->editName->setText("Fixed");
    dialog->butOk->click();
    QVERIFY(dialog->Saved);
    // A correction to a new folder adds exactly one row, and a corrected rename adds none.
    QCOMPARE(folders().size(), before.size() + (id == 0 ? 1 : 0));
}

void TestFolderDialog::keys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("saved");
    // Return in the name field acts as OK, and Escape closes without writing.
    QTest::newRow("Enter saves") << int(Qt::Key_Return) << true;
    QTest::newRow("Escape closes without saving") << int(Qt::Key_Escape) << false;
}

void TestFolderDialog::keys() {
    QFETCH(int, key);
    QFETCH(bool, saved);
    const int before = folders().size();
    // A new top-level folder, so a save shows as one more row.
    auto dialog = openDialog("", 0, 0);
    dialog->editName->setText("Keyed");
    QTest::keyClick(dialog->editName, Qt::Key(key));
    QCOMPARE(dialog->Saved, saved);
    // Both keys close the dialog, whether or not anything was saved.
    QVERIFY(!dialog->isVisible());
    QCOMPARE(folders().size(), before + (saved ? 1 : 0));
    QVERIFY(!dialog->ComboTreeList->HasSelection()); // the path box is emptied on closing
}

QTEST_MAIN(TestFolderDialog)
#include "test_folder_dialog.moc"
