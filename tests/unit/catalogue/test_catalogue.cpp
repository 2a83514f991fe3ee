// The message catalogue's contents and the two shipped language files: every
// entry with its English default, and files that carry exactly the catalogue's
// sections and keys, so that no text silently falls back to English or is
// left unused by a misspelt key.

#include "uLanguageFile.h"
#include "uMessagesManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QtTest>

namespace {
QString shippedFile(const QString& language) {
    return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/Languages"))
        .filePath(language + QStringLiteral(".lang"));
}

// One section or key line of a language file, as written.
struct FileLine {
    int number;
    QString section; // the section the line belongs to
    QString key;     // empty for a section header
    QString rawValue;
};

// Scans a file line by line, independently of LanguageFile, so that extra,
// repeated or misspelt sections and keys show up.
QList<FileLine> scanLines(const QByteArray& bytes) {
    QList<FileLine> lines;
    QString section;
    int number = 0;
    for (const QString& raw : QString::fromUtf8(bytes).split(QLatin1Char('\n'))) {
        ++number;
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2);
            lines.append({number, section, QString(), QString()});
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        lines.append({number, section, equals < 0 ? line : line.left(equals).trimmed(),
                      equals < 0 ? QString() : line.mid(equals + 1).trimmed()});
    }
    return lines;
}

// Accelerator signs in a text: "&&" is a literal ampersand, not one of them.
int acceleratorCount(const QString& text) {
    int count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('&'))
            continue;
        if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('&')) {
            ++i;
            continue;
        }
        ++count;
    }
    return count;
}
} // namespace

class TestCatalogue : public QObject {
    Q_OBJECT

private slots:
    void defaults_data();
    void defaults();
    void sectionSizes_data();
    void sectionSizes();
    void entriesAreUniqueInFileTerms();
    void shippedFileMatchesCatalogue_data();
    void shippedFileMatchesCatalogue();
    void englishFileIsSpeltRight();
    void romanianFileTranslates();
};

void TestCatalogue::defaults_data() {
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    const char* rows[][3] = {
        {"AboutBox", "Caption", "About Quillory..."},
        {"IncidentsDetails", "Modificated", "Modificated::"},
        {"IncidentsDetails", "ModificatedDate", "Modificated date:"},
        {"IncidentsDetails", "Path", "Repository path:"},
        {"MainForm", "MenuIncidentsHint", "&View project incidents"},
        {"MainForm", "MenuWindowTilVHHint", "Tile Vertically"},
        {"MainForm", "MenuWindowArangeAll", "&Arange All"},
        {"MainForm", "MenuHelpHomepage", "&Varnetic Online"},
        {"MainForm", "MenuHelpShowDocumentationHint", "Open the help file for Quillory"},
        {"MainForm", "PopupTrayShowProgram", "&Show Program"},
        {"MainForm", "PupupTrayOptions", "&Options"},
        {"MainForm", "PupupTrayExit", "E&xit"},
        {"Login", "OK", "Login"},
        {"Options", "SQLServer", "SQL Server and Database"},
        {"Options", "ErrorConnectionSucces",
         "The program has succesfuly connected to the database."},
        {"Options", "ErrorConnectionFaild",
         "Error connecting to databse. Please verify connection settings."},
        {"Options", "ErrorSavingSettings", "Error saving settings."},
        {"SaveQuery", "ErrorOK", "The query has been succesfuly saved."},
        {"NewQuery", "ComparationMode", "Comparation mode:"},
        {"NewQuery", "Operator", "Logical operator"},
    };
    for (const auto& row : rows)
        QTest::addRow("%s/%s", row[0], row[1])
            << QString::fromLatin1(row[0]) << QString::fromLatin1(row[1])
            << QString::fromLatin1(row[2]);
}

void TestCatalogue::defaults() {
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    TMessagesManager catalogue;
    catalogue.LoadLanguage(dir.filePath(QStringLiteral("Missing.lang")));

    QCOMPARE(catalogue.text(section, key), expected);
}

void TestCatalogue::sectionSizes_data() {
    QTest::addColumn<QString>("section");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("size");

    // In catalogue order; the order is also the order of the language files.
    const std::pair<const char*, int> sections[] = {
        {"AboutBox", 5},          {"BrowseIncidents", 32},
        {"Confirm", 4},           {"FolderDetails", 10},
        {"IncidentsDetails", 82}, {"IncidentsList", 28},
        {"IncidentsReports", 8},  {"Login", 45},
        {"SaveQuery", 15},        {"SavedQueries", 15},
        {"NewQuery", 34},         {"MainForm", 59},
        {"Options", 91},          {"ExportData", 19},
    };
    int total = 0;
    int position = 0;
    for (const auto& [name, size] : sections) {
        QTest::newRow(name) << QString::fromLatin1(name) << position++ << size;
        total += size;
    }
    QTest::newRow("all") << QString() << -1 << total;
}

void TestCatalogue::sectionSizes() {
    QFETCH(QString, section);
    QFETCH(int, position);
    QFETCH(int, size);

    const auto& entries = TMessagesManager::entries();
    if (section.isEmpty()) {
        QCOMPARE(int(entries.size()), size);
        return;
    }
    // A section's entries stand together, in one block, and the blocks
    // follow each other in catalogue order.
    QStringList blocks;
    for (const auto& entry : entries)
        if (blocks.isEmpty() || blocks.last() != QLatin1String(entry.section))
            blocks << QString::fromLatin1(entry.section);
    QCOMPARE(blocks.size(), 14);
    QCOMPARE(blocks.indexOf(section), position);
    int first = -1;
    int count = 0;
    for (int i = 0; i < int(entries.size()); ++i) {
        if (section != QLatin1String(entries[i].section))
            continue;
        if (first < 0)
            first = i;
        QCOMPARE(i, first + count);
        ++count;
    }
    QCOMPARE(count, size);
}

void TestCatalogue::entriesAreUniqueInFileTerms() {
    // The file format matches names without regard to case, so two entries
    // that differ only in case would read the same line.
    QSet<QString> seen;
    for (const auto& entry : TMessagesManager::entries()) {
        const QString name = QString::fromLatin1(entry.section).toLower() + QLatin1Char('/') +
                             QString::fromLatin1(entry.key).toLower();
        QVERIFY2(!seen.contains(name), qPrintable(name));
        seen.insert(name);
        for (const char* c = entry.defaultText; *c; ++c)
            QVERIFY2(static_cast<unsigned char>(*c) < 0x80, qPrintable(name));
    }
}

void TestCatalogue::shippedFileMatchesCatalogue_data() {
    QTest::addColumn<QString>("language");
    QTest::newRow("English") << QStringLiteral("English");
    QTest::newRow("Romana") << QStringLiteral("Romana");
}

void TestCatalogue::shippedFileMatchesCatalogue() {
    QFETCH(QString, language);

    QFile file(shippedFile(language));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    const QByteArray bytes = file.readAll();

    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    utf8.decode(bytes);
    QVERIFY2(!utf8.hasError(), "not valid UTF-8");
    QVERIFY2(!bytes.contains('\r'), "line ends must be LF");

    // Sections in catalogue order, each once, with exactly the catalogue's
    // keys in catalogue order, spelt as the catalogue spells them.
    QStringList expectedSections;
    QHash<QString, QStringList> expectedKeys;
    for (const auto& entry : TMessagesManager::entries()) {
        const QString section = QString::fromLatin1(entry.section);
        if (expectedSections.isEmpty() || expectedSections.last() != section)
            expectedSections << section;
        expectedKeys[section] << QString::fromLatin1(entry.key);
    }
    QStringList sections;
    QHash<QString, QStringList> keys;
    for (const FileLine& line : scanLines(bytes)) {
        const QString where = QStringLiteral("line %1").arg(line.number);
        QVERIFY2(!line.section.isEmpty(),
                 qPrintable(where + QStringLiteral(": outside a section")));
        if (line.key.isEmpty()) {
            sections << line.section;
            continue;
        }
        QVERIFY2(!line.rawValue.isNull(), qPrintable(where + QStringLiteral(": no '='")));
        QVERIFY2(line.rawValue.size() <= LanguageFile::MaxValueLength, qPrintable(where));
        keys[line.section] << line.key;
    }
    QCOMPARE(sections, expectedSections);
    for (const QString& section : expectedSections) {
        const QStringList found = keys.value(section);
        const QStringList wanted = expectedKeys.value(section);
        if (found == wanted)
            continue;
        QStringList extra;
        for (const QString& key : found)
            if (!wanted.contains(key) || found.count(key) > 1)
                extra << key;
        QStringList missing;
        for (const QString& key : wanted)
            if (!found.contains(key))
                missing << key;
        QFAIL(qPrintable(
            QStringLiteral("[%1] extra or repeated: %2; missing: %3; or out of order")
                .arg(section, extra.join(QLatin1Char(' ')), missing.join(QLatin1Char(' ')))));
    }

    // And the program's own reader finds every entry, none of them empty.
    const LanguageFile reader(file.fileName());
    for (const auto& entry : TMessagesManager::entries()) {
        const auto value = reader.value(QLatin1String(entry.section), QLatin1String(entry.key));
        const QString name = QStringLiteral("%1/%2").arg(entry.section, entry.key);
        QVERIFY2(value.has_value(), qPrintable(name));
        QVERIFY2(!value->isEmpty(), qPrintable(name));
        QVERIFY2(acceleratorCount(*value) <= 1, qPrintable(name));
        QVERIFY2(!value->endsWith(QLatin1Char('&')) || value->endsWith(QLatin1String("&&")),
                 qPrintable(name));
    }
}

namespace {
// The faults of the built-in English texts, which stay as they are for
// programs without a language file: misspellings, a blank before a question
// mark, a double blank, a plural for one criterion, and wording that reads
// wrong to English users.
const char* const EnglishFaults[] = {"databse",
                                     "succesfuly",
                                     "Modificated",
                                     "Arange",
                                     "adress",
                                     "unic ",
                                     "ocured",
                                     "necesary",
                                     "acount",
                                     "informations",
                                     "Comparation",
                                     "can not",
                                     " ?",
                                     "traybar",
                                     "Content Menu",
                                     "  ",
                                     "new criteria",
                                     "selected criteria",
                                     "opened windows",
                                     "like a tree",
                                     "&View",
                                     "should be the same",
                                     "have defined"};
// Whole texts that are wrong only as a whole.
const char* const EnglishFaultyTexts[] = {"Login", "Ok"};

bool hasEnglishFault(const QString& text) {
    for (const char* fault : EnglishFaults)
        if (text.contains(QLatin1String(fault)))
            return true;
    for (const char* fault : EnglishFaultyTexts)
        if (text == QLatin1String(fault))
            return true;
    return false;
}
} // namespace

void TestCatalogue::englishFileIsSpeltRight() {
    TMessagesManager catalogue;
    catalogue.LoadLanguage(shippedFile(QStringLiteral("English")));
    int mended = 0;
    for (const auto& entry : TMessagesManager::entries()) {
        const QString name = QStringLiteral("%1.%2").arg(entry.section, entry.key);
        const QString shipped =
            catalogue.text(QLatin1String(entry.section), QLatin1String(entry.key));
        const QString builtIn = QString::fromLatin1(entry.defaultText);
        QVERIFY2(!hasEnglishFault(shipped), qPrintable(name + ": " + shipped));
        // A text without a fault is shipped as built in, so the two never drift apart.
        if (!hasEnglishFault(builtIn))
            QVERIFY2(shipped == builtIn, qPrintable(name + ": " + shipped));
        else
            ++mended;
    }
    QVERIFY(mended > 0);
}

void TestCatalogue::romanianFileTranslates() {
    TMessagesManager catalogue;
    catalogue.LoadLanguage(shippedFile(QStringLiteral("Romana")));

    QCOMPARE(catalogue.Login.Caption, QStringLiteral("Autentificare"));
    QCOMPARE(catalogue.Confirm.Yes, QStringLiteral("Da"));
    QCOMPARE(catalogue.BrowseIncidents.ConfirmDeleteFolder,
             QStringLiteral("Sigur doriți să ștergeți acest dosar?"));
    QCOMPARE(catalogue.NewQuery.ListState, QStringLiteral("Stare"));

    // Romanian s and t with comma below, never the look-alike cedilla forms,
    // and a menu or button accelerator wherever the English text has one.
    const QString cedillas = QStringLiteral("\u015E\u015F\u0162\u0163");
    for (const auto& entry : TMessagesManager::entries()) {
        const QString name = QStringLiteral("%1/%2").arg(entry.section, entry.key);
        const QString text = catalogue.text(QLatin1String(entry.section), QLatin1String(entry.key));
        for (const QChar c : cedillas)
            QVERIFY2(!text.contains(c), qPrintable(name));
        const bool isHint = QLatin1String(entry.key).endsWith(QLatin1String("Hint"));
        if (!isHint && acceleratorCount(QString::fromLatin1(entry.defaultText)) > 0)
            QVERIFY2(acceleratorCount(text) == 1, qPrintable(name));
    }
}

QTEST_GUILESS_MAIN(TestCatalogue)
#include "test_catalogue.moc"
