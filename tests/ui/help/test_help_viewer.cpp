#include "StoHtmlHelp.h"

#include <QHelpContentModel>
#include <QHelpEngine>
#include <QPointer>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>

// The help collection built beside the test binary, served by the viewer.
class TestHelpViewer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void tableOfContentsFromAnotherFolder();
    void requests_data();
    void requests();
    void notACollectionDoesNothing();
    void shutDownClosesTheWindow();
    void windowClosedBeforeItsContentsAreRead();
};

void TestHelpViewer::initTestCase() {
    // Started from elsewhere: the collection is still found beside the program.
    static QTemporaryDir elsewhere;
    QDir::setCurrent(elsewhere.path());
}

void TestHelpViewer::tableOfContentsFromAnotherFolder() {
    TStoHtmlHelpViewer viewer;
    QVERIFY(viewer.ResolvedHelpFile().startsWith(QCoreApplication::applicationDirPath()));
    QVERIFY(viewer.ShowTableOfContents());
    QVERIFY(viewer.window()->isVisible());
    QVERIFY(viewer.browser()->toPlainText().contains(QStringLiteral("Quillory help")));
    QHelpContentModel* contents = viewer.engine()->contentModel();
    QTRY_COMPARE(contents->rowCount(), 1);
    const QModelIndex top = contents->index(0, 0);
    QCOMPARE(contents->data(top, Qt::DisplayRole).toString(), QStringLiteral("Quillory help"));
    QCOMPARE(contents->rowCount(top), 6);
}

void TestHelpViewer::requests_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("heading");
    QTest::newRow("keyword") << "keyword"
                             << "export"
                             << "Exporting a list";
    QTest::newRow("viewer's keyword string") << "keyword"
                                             << "StoHtmlHelp: history"
                                             << "Filing and editing incidents";
    QTest::newRow("topic without extension") << "topic"
                                             << "login"
                                             << "Logging in";
    QTest::newRow("topic with extension") << "topic"
                                          << "options.html"
                                          << "Options and administration";
}

void TestHelpViewer::requests() {
    QFETCH(QString, kind);
    QFETCH(QString, argument);
    QFETCH(QString, heading);
    TStoHtmlHelpViewer viewer;
    QVERIFY(kind == QLatin1String("keyword") ? viewer.ShowKeyword(argument)
                                             : viewer.ShowTopic(argument));
    QVERIFY2(viewer.browser()->toPlainText().startsWith(heading),
             qPrintable(viewer.browser()->toPlainText().left(60)));
}

void TestHelpViewer::notACollectionDoesNothing() {
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("KRV.CHM")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    TStoHtmlHelpViewer viewer;
    for (const QString& name : {file.fileName(), dir.filePath(QStringLiteral("missing.qhc"))}) {
        viewer.HelpFile = name;
        QVERIFY(!viewer.ShowTableOfContents());
        QVERIFY(!viewer.window());
    }
}

void TestHelpViewer::shutDownClosesTheWindow() {
    QPointer<QWidget> window;
    {
        TStoHtmlHelpViewer viewer;
        QVERIFY(viewer.ShowTableOfContents());
        window = viewer.window();
        QVERIFY(window);
    }
    QVERIFY(!window);
}

void TestHelpViewer::windowClosedBeforeItsContentsAreRead() {
    TStoHtmlHelpViewer viewer;
    for (int i = 0; i < 5; ++i) {
        QVERIFY(viewer.ShowTableOfContents());
        QCOMPARE(viewer.engine()->contentModel()->rowCount(), 0); // still being read
        // Closed at once, as the user may: the contents read on meanwhile.
        QPointer<QWidget> window = viewer.window();
        window->close();
        QTRY_VERIFY(!window);
        QTest::qWait(200);
    }
    // The help opens again, contents and all.
    QVERIFY(viewer.ShowTableOfContents());
    QTRY_COMPARE(viewer.engine()->contentModel()->rowCount(), 1);
}

QTEST_MAIN(TestHelpViewer)
#include "test_help_viewer.moc"
