/*
 * Tests the language-file reader, LanguageFile, and the messages catalogue that loads through it.
 * rules_data gives one row per parsing rule or hazard. rules parses each row's bytes with
 * LanguageFile::fromBytes, looks up one section and key, and compares the optional result; a null
 * expected string means no value at all. The other slots check the length cap, that a folder or a
 * missing path leaves the catalogue at its defaults, and that a loaded file overrides the defaults
 * one entry at a time.
 */
#include "uLanguageFile.h"
#include "uMessagesManager.h"

#include <QTemporaryDir>
#include <QtTest>

// The reader's rules, one row per rule or hazard: the file's bytes, the
// section and key looked up, and the text expected (a null string: missing).
class TestLanguageFile : public QObject {
    Q_OBJECT
private slots:
    void rules_data();
    void rules();
    void longValueIsCut();
    void unreadableFileGivesDefaults();
    void catalogueFallsBackPerEntry();
};

void TestLanguageFile::rules_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    // A null QString, kept apart from the empty string that the empty-value row expects.
    const QString missing;
    QTest::newRow("plain") << QByteArray("[Login]\nCaption=Sign in\n") << "Login"
                           << "Caption"
                           << "Sign in";
    // Section and key names match regardless of case.
    QTest::newRow("section name case") << QByteArray("[login]\nCaption=x\n") << "Login"
                                       << "Caption"
                                       << "x";
    QTest::newRow("key name case") << QByteArray("[Login]\nCAPTION=x\n") << "Login"
                                   << "Caption"
                                   << "x";
    // Blanks around the key and the value are removed; blanks inside the value stay.
    QTest::newRow("blanks trimmed") << QByteArray("[Login]\n  Caption  =   a b  \n") << "Login"
                                    << "Caption"
                                    << "a b";
    // Quotes are removed after trimming, so the blanks they enclose are kept.
    QTest::newRow("double quotes removed")
        << QByteArray("[Login]\nCaption=\"  padded \"\n") << "Login"
        << "Caption"
        << "  padded ";
    QTest::newRow("single quotes removed") << QByteArray("[Login]\nCaption='x'\n") << "Login"
                                           << "Caption"
                                           << "x";
    // Only the outer pair goes, so ""x"" reads as "x".
    QTest::newRow("only one pair removed") << QByteArray("[Login]\nCaption=\"\"x\"\"\n") << "Login"
                                           << "Caption"
                                           << "\"x\"";
    // A double quote closed by a single one is not a pair, so both stay.
    QTest::newRow("unmatched quotes kept") << QByteArray("[Login]\nCaption=\"x'\n") << "Login"
                                           << "Caption"
                                           << "\"x'";
    // A key repeated in one section keeps its first value.
    QTest::newRow("first key wins") << QByteArray("[Login]\nCaption=one\nCaption=two\n") << "Login"
                                    << "Caption"
                                    << "one";
    // LOGIN repeats Login in another case; its whole block is skipped, so Name, which appears only
    // there, stays missing.
    QTest::newRow("repeated section ignored")
        << QByteArray("[Login]\nCaption=one\n[Other]\n[LOGIN]\nCaption=two\nName=n\n") << "Login"
        << "Name" << missing;
    // An empty value is a present, empty text, not a missing one.
    QTest::newRow("empty value is empty") << QByteArray("[Confirm]\nCaption=\n") << "Confirm"
                                          << "Caption"
                                          << "";
    QTest::newRow("missing key") << QByteArray("[Login]\nName=x\n") << "Login"
                                 << "Caption" << missing;
    QTest::newRow("missing section") << QByteArray("[Other]\nCaption=x\n") << "Login"
                                     << "Caption" << missing;
    // A key before the first section header belongs to no section.
    QTest::newRow("key before any section") << QByteArray("Caption=x\n[Login]\n") << "Login"
                                            << "Caption" << missing;
    // A line starting with a semicolon is a comment.
    QTest::newRow("comment line") << QByteArray("[Login]\n;Caption=x\nCaption=y\n") << "Login"
                                  << "Caption"
                                  << "y";
    QTest::newRow("line without equals") << QByteArray("[Login]\nnonsense\nCaption=y\n") << "Login"
                                         << "Caption"
                                         << "y";
    // The line splits at its first equals sign; everything after it, further equals signs
    // included, is the value.
    QTest::newRow("value holds equals") << QByteArray("[Login]\nCaption=a=b\n") << "Login"
                                        << "Caption"
                                        << "a=b";
    // Carriage returns are dropped, so the value is y and not y with a trailing CR.
    QTest::newRow("CRLF line ends") << QByteArray("[Login]\r\nCaption=x\r\nName=y\r\n") << "Login"
                                    << "Name"
                                    << "y";
    QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF[Login]\nCaption=Intrare \xC3\xAE"
                                                  "n cont\n")
                                    << "Login"
                                    << "Caption" << QString::fromUtf8("Intrare în cont");
    // Bytes that are not valid UTF-8 are read as Latin-1 instead of being lost.
    QTest::newRow("not UTF-8: bytes as Latin-1")
        << QByteArray("[Login]\nCaption=Ma\xEEtre\n") << "Login"
        << "Caption" << QString::fromLatin1("Ma\xEEtre");
    // Ampersands, single or doubled, pass through unchanged.
    QTest::newRow("ampersands untouched")
        << QByteArray("[MainForm]\nMenuExit=E&xit && go\n") << "MainForm"
        << "MenuExit"
        << "E&xit && go";
}

void TestLanguageFile::rules() {
    QFETCH(QByteArray, file);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    const auto value = LanguageFile::fromBytes(file).value(section, key);
    if (expected.isNull()) {
        // On failure, the message shows the value that should have been missing.
        QVERIFY2(!value, qPrintable(value.value_or(QString())));
    } else {
        QVERIFY(value);
        QCOMPARE(*value, expected);
    }
}

void TestLanguageFile::longValueIsCut() {
    // Uses 5000 bytes, more than MaxValueLength, so the value must come back cut to exactly that
    // length.
    const QByteArray text(5000, 'a');
    const auto value = LanguageFile::fromBytes("[Login]\nCaption=" + text + "\nName=n\n")
                           .value(QStringLiteral("Login"), QStringLiteral("Caption"));
    QVERIFY(value);
    QCOMPARE(value->size(), LanguageFile::MaxValueLength);
    // The cut does not disturb the lines that follow.
    QCOMPARE(*LanguageFile::fromBytes("[Login]\nCaption=" + text + "\nName=n\n")
                  .value(QStringLiteral("Login"), QStringLiteral("Name")),
             QStringLiteral("n"));
}

// Both paths fail to load: the temporary folder itself, and a file name inside it that was never
// created.
void TestLanguageFile::unreadableFileGivesDefaults() {
    QTemporaryDir dir;
    TMessagesManager catalogue;
    // A folder where a file is expected, and a file that does not exist.
    for (const QString& path : {dir.path(), dir.filePath(QStringLiteral("Nope.lang"))}) {
        catalogue.LoadLanguage(path);
        // The caption keeps its built-in default after each failed load.
        QCOMPARE(catalogue.Confirm.Caption, QStringLiteral("Confirm"));
    }
}

void TestLanguageFile::catalogueFallsBackPerEntry() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Test.lang"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Writes a lower-case section name, an empty Caption and a quoted Yes, and leaves No out.
    file.write("[confirm]\nCaption=\nYes=\"Da\"\n");
    file.close();

    TMessagesManager catalogue;
    QVERIFY(catalogue.Confirm.Yes.isEmpty()); // every entry exists, empty, before loading
    catalogue.LoadLanguage(path);
    // An empty value in the file replaces the default with empty text.
    QCOMPARE(catalogue.Confirm.Caption, QString());
    QCOMPARE(catalogue.Confirm.Yes, QStringLiteral("Da"));
    // An entry the file lacks keeps its default.
    QCOMPARE(catalogue.Confirm.No, QStringLiteral("No"));
    QCOMPARE(catalogue.text(QStringLiteral("Confirm"), QStringLiteral("Yes")),
             QStringLiteral("Da"));
    // An unknown key gives a null string, not an empty one.
    QVERIFY(catalogue.text(QStringLiteral("Confirm"), QStringLiteral("Nothing")).isNull());
}

// No widgets are involved, so no GUI application is created.
QTEST_GUILESS_MAIN(TestLanguageFile)
#include "test_language_file.moc"
