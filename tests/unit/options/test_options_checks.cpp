// The options dialog's non-visual rules: the e-mail check, the account
// checks and the choice of the language entry.
#include "uMessagesManager.h"
#include "uOptionsLogic.h"
#include "udmData.h"

#include <QtTest>

// These are data-driven QtTest cases: each *_data slot adds rows of inputs and expected results,
// and the slot of the same name runs once per row, reading the row with QFETCH.
class TestOptionsChecks : public QObject {
    Q_OBJECT
private slots:
    // A TMessagesManager is made before the first test and freed after the last, and the global
    // pointer is then reset to null.
    void initTestCase() { MessagesManager = new TMessagesManager; }
    void cleanupTestCase() {
        delete MessagesManager;
        MessagesManager = nullptr;
    }

    void isValidEmail_data();
    void isValidEmail();
    void checkUserEdit_data();
    void checkUserEdit();
    void languageIndex_data();
    void languageIndex();
    void languageNamesSkipFoldersAndOtherFiles();
};

// Taken together, the rows accept an address with exactly one '@' that is neither first nor last,
// followed somewhere by a '.' that is not the last character. Nothing else is checked, so "a@.c",
// "a@b..c" and addresses with blanks pass.
void TestOptionsChecks::isValidEmail_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("valid");
    QTest::newRow("letter at letter dot letter") << "a@b.c" << true;
    QTest::newRow("at sign right before the dot") << "a@.c" << true;
    QTest::newRow("two dots in a row after the at sign") << "a@b..c" << true;
    QTest::newRow("ordinary address") << "john.smith@example.co.uk" << true;
    QTest::newRow("blanks are not checked") << " a b@c d.e " << true;
    QTest::newRow("starts with the at sign") << "@b.c" << false;
    QTest::newRow("ends with the at sign") << "a.b@" << false;
    QTest::newRow("two at signs") << "a@b@c.d" << false;
    QTest::newRow("only dot before the at sign") << "a.b@c" << false;
    QTest::newRow("no at sign") << "ab.c" << false;
    QTest::newRow("ends with a dot") << "a@b.c." << false;
    QTest::newRow("no dot at all") << "a@b" << false;
    QTest::newRow("empty") << "" << false;
}

void TestOptionsChecks::isValidEmail() {
    QFETCH(QString, address);
    QFETCH(bool, valid);
    QCOMPARE(IsValidEmail(address), valid);
}

// edited is the index of the record being changed in the users list of checkUserEdit: 1 is john, 2
// is the new record. The rows fix the order of the checks: password mismatch first, then e-mail,
// then name.
void TestOptionsChecks::checkUserEdit_data() {
    QTest::addColumn<int>("edited");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<QString>("email");
    QTest::addColumn<int>("problem");
    const int none = int(UserEditProblem::None);
    QTest::newRow("own unchanged name") << 1 << "john"
                                        << "x"
                                        << "x"
                                        << "j@e.org" << none;
    // Name clashes are found only with exact case: "Admin" passes, while "admin" clashes with
    // record 0.
    QTest::newRow("name of another in other case") << 1 << "Admin"
                                                   << ""
                                                   << ""
                                                   << "" << none;
    QTest::newRow("empty name and password") << 1 << ""
                                             << ""
                                             << ""
                                             << "" << none;
    // An e-mail made only of blanks counts as no e-mail and is not checked.
    QTest::newRow("blank e-mail accepted") << 1 << "john"
                                           << ""
                                           << ""
                                           << "   " << none;
    QTest::newRow("name of another, exact case") << 1 << "admin"
                                                 << ""
                                                 << ""
                                                 << "" << int(UserEditProblem::NameExists);
    // Record 2 taking john's name is a clash, while record 1 keeping its own name is not.
    QTest::newRow("new record with an existing name") << 2 << "john"
                                                      << ""
                                                      << ""
                                                      << "" << int(UserEditProblem::NameExists);
    // The password and its confirmation are compared with case.
    QTest::newRow("passwords differ in case") << 1 << "john"
                                              << "Secret"
                                              << "secret"
                                              << "" << int(UserEditProblem::PasswordMismatch);
    QTest::newRow("mismatch is checked before the e-mail")
        << 1 << "admin"
        << "a"
        << "b"
        << "bad" << int(UserEditProblem::PasswordMismatch);
    QTest::newRow("invalid e-mail") << 1 << "john"
                                    << ""
                                    << ""
                                    << "john@example" << int(UserEditProblem::InvalidEmail);
    QTest::newRow("e-mail is checked before the name")
        << 1 << "admin"
        << ""
        << ""
        << "@x.y" << int(UserEditProblem::InvalidEmail);
}

void TestOptionsChecks::checkUserEdit() {
    QFETCH(int, edited);
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, confirmation);
    QFETCH(QString, email);
    QFETCH(int, problem);
    // The same three records serve every row. The last one, with id -1, is the new record.
    const QList<TUser> users{{10, "admin", 0, "vexil", ""},
                             {11, "john", 1, "x", "j@e.org"},
                             {-1, "New User", 1, "", ""}};
    QCOMPARE(int(CheckUserEdit(users, edited, name, password, confirmation, email)), problem);
}

// Letter case is ignored. An unknown language falls back to index 0 and an empty list gives -1.
// With several matches the last one wins: "X" matches both "X" and "x", which gives 1.
void TestOptionsChecks::languageIndex_data() {
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("index");
    const QStringList shipped{"English", "Romana"};
    QTest::newRow("exact") << shipped << "Romana" << 1;
    QTest::newRow("other letter case") << shipped << "rOMANA" << 1;
    QTest::newRow("unknown selects the first") << shipped << "Klingon" << 0;
    QTest::newRow("no files") << QStringList() << "English" << -1;
    QTest::newRow("last of several matches") << QStringList{"X", "x", "Y"} << "X" << 1;
}

void TestOptionsChecks::languageIndex() {
    QFETCH(QStringList, names);
    QFETCH(QString, language);
    QFETCH(int, index);
    QCOMPARE(LanguageIndex(names, language), index);
}

// Only regular files ending in .lang count, with that ending cut off, so "my.own.lang" gives
// "my.own". The folder Folder.lang and notes.txt are skipped. The expected order ignores letter
// case: "my.own" comes before "Romana", which a case-sensitive sort would reverse.
void TestOptionsChecks::languageNamesSkipFoldersAndOtherFiles() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    for (const char* name : {"Romana.lang", "English.lang", "notes.txt", "my.own.lang"}) {
        QFile file(folder.filePath(QLatin1String(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QVERIFY(QDir(folder.path()).mkdir("Folder.lang"));
    QCOMPARE(LanguageNames(folder.path()), (QStringList{"English", "my.own", "Romana"}));
}

// Runs the tests under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestOptionsChecks)
#include "test_options_checks.moc"
