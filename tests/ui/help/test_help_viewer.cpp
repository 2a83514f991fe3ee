/*
 * Checks the help viewer against the help collection built beside the test binary: finding it when
 * started from another folder, opening pages by keyword and by topic, the contents tree, where
 * clicked links go, and how long the viewer's window lives. initTestCase moves the working folder
 * to a temporary one for the whole run, so the collection can only be found through the program's
 * folder. DesktopLinks takes over the desktop's URL handlers for its schemes while it lives, so a
 * test can see which links were handed outward. Most checks compare the start of the browser's
 * plain text with a page heading.
 */
#include "StoHtmlHelp.h"

#include <QDesktopServices>
#include <QHelpContentModel>
#include <QHelpEngine>
#include <QPointer>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTreeView>
#include <QtTest>

// Stands in for the desktop: records the links handed to it instead of
// starting a web browser or a mail program.
class DesktopLinks : public QObject {
    Q_OBJECT
public:
    // For each scheme, Qt calls the method named "open" on this object, so the slot's name must
    // stay as it is.
    DesktopLinks() {
        for (const char* scheme : Schemes)
            QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "open");
    }
    // Handlers are removed on destruction, so that no later link reaches a deleted object.
    ~DesktopLinks() override {
        for (const char* scheme : Schemes)
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }
    // URLs in the order the desktop received them.
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened << url; }

private:
    // qthelp and file are caught too, so a help page or local file wrongly sent to the desktop
    // would show up in opened.
    static constexpr const char* Schemes[] = {"http", "https", "mailto", "qthelp", "file"};
};

// The help collection built beside the test binary, served by the viewer.
class TestHelpViewer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void tableOfContentsFromAnotherFolder();
    void requests_data();
    void requests();
    void notACollectionDoesNothing();
    void keyboardPageListsEveryKey();
    void linksOfAPage_data();
    void linksOfAPage();
    void contentsShowTheTopicReached();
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
    // The collection is resolved from the program's folder, not from the current one.
    QVERIFY(viewer.ResolvedHelpFile().startsWith(QCoreApplication::applicationDirPath()));
    QVERIFY(viewer.ShowTableOfContents());
    QVERIFY(viewer.window()->isVisible());
    QVERIFY(viewer.browser()->toPlainText().contains(QStringLiteral("Quillory help")));
    QHelpContentModel* contents = viewer.engine()->contentModel();
    // The contents are read after the window opens, so the count is polled until it arrives.
    QTRY_COMPARE(contents->rowCount(), 1);
    const QModelIndex top = contents->index(0, 0);
    QCOMPARE(contents->data(top, Qt::DisplayRole).toString(), QStringLiteral("Quillory help"));
    QCOMPARE(contents->rowCount(top), 8);
}

void TestHelpViewer::requests_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("heading");
    QTest::newRow("keyword") << "keyword"
                             << "export"
                             << "Exporting a list";
    // The whole string is passed as given, and the editing page is expected to open.
    QTest::newRow("viewer's keyword string") << "keyword"
                                             << "StoHtmlHelp: history"
                                             << "Filing and editing incidents";
    // What the program does beyond the first pages: the lists, the team, the
    // keys.
    const QStringList newKeywords[] = {{"filter", "Queries and reports"},
                                       {"sort", "Queries and reports"},
                                       {"rename query", "Queries and reports"},
                                       {"go to incident", "Filing and editing incidents"},
                                       {"xlsx", "Exporting a list"},
                                       {"first start", "Logging in"},
                                       {"mail", "Options and administration"},
                                       {"collision", "Working together"},
                                       {"other copies", "Working together"},
                                       {"keyboard", "Working from the keyboard"},
                                       {"toolbar", "Working from the keyboard"}};
    // Each pair becomes its own row; for example, "keyword xlsx" must open "Exporting a list".
    for (const QStringList& keyword : newKeywords)
        QTest::newRow(qPrintable("keyword " + keyword.at(0)))
            << "keyword" << keyword.at(0) << keyword.at(1);
    // A topic is found both with and without its .html extension.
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
    // On failure, the first 60 characters show which page opened instead.
    QVERIFY2(viewer.browser()->toPlainText().startsWith(heading),
             qPrintable(viewer.browser()->toPlainText().left(60)));
}

void TestHelpViewer::keyboardPageListsEveryKey() {
    TStoHtmlHelpViewer viewer;
    QVERIFY(viewer.ShowKeyword(QStringLiteral("keyboard")));
    const QString page = viewer.browser()->toPlainText();
    QStringList missing;
    // Every missing key is collected first, so one failure names all of them.
    for (const char* key : {"Enter", "Delete", "F5", "Ctrl+N", "Ctrl+W", "Ctrl+F4", "Ctrl+Tab",
                            "F1", "Ctrl+Q", "Ctrl+F", "Ctrl+G", "Escape", "F6", "Shift+F6", "F2"})
        if (!page.contains(QLatin1String(key)))
            missing << QLatin1String(key);
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
}

void TestHelpViewer::linksOfAPage_data() {
    QTest::addColumn<QString>("href");
    QTest::addColumn<bool>("desktop");
    QTest::addColumn<QString>("heading"); // of the page shown after the click
    const QString contents = "Quillory help";
    // Pages of the help, even by their full qthelp address, stay in the viewer; web and mail links
    // go to the desktop while the contents page stays shown; a file: link goes nowhere.
    QTest::newRow("another page") << "login.html" << false << "Logging in";
    QTest::newRow("another page by its full address")
        << "qthelp://com.varnetic.quillory/doc/options.html" << false
        << "Options and administration";
    QTest::newRow("web address") << "https://example.org/quillory" << true << contents;
    QTest::newRow("plain web address") << "http://example.org/" << true << contents;
    QTest::newRow("mail address") << "mailto:support@example.org" << true << contents;
    QTest::newRow("file: nowhere") << "file:///etc/hostname" << false << contents;
}

// A link is clicked on the contents page, as the user would.
void TestHelpViewer::linksOfAPage() {
    QFETCH(QString, href);
    QFETCH(bool, desktop);
    QFETCH(QString, heading);
    DesktopLinks desktopLinks;
    TStoHtmlHelpViewer viewer;
    QVERIFY(viewer.ShowTableOfContents());
    QTextBrowser* browser = viewer.browser();
    QTextCursor end(browser->document());
    end.movePosition(QTextCursor::End);
    // Appended at the end, so the contents page above it, and its heading, stay unchanged.
    end.insertHtml(QStringLiteral("<p><a href=\"%1\">Follow this link</a></p>").arg(href));
    const QTextCursor found = browser->document()->find(QStringLiteral("Follow this link"));
    QVERIFY(!found.isNull());
    QTextCursor inside(browser->document());
    // Three characters into the link text, so the click lands inside the link rather than on its
    // edge.
    inside.setPosition(found.selectionStart() + 3);
    browser->setTextCursor(inside);
    // Scrolls the link into the viewport; a click on a point outside it would hit nothing.
    browser->ensureCursorVisible();
    QTest::mouseClick(browser->viewport(), Qt::LeftButton, {},
                      browser->cursorRect(inside).center());

    // A desktop link must be handed over exactly once and unchanged, and the other links not at
    // all.
    QCOMPARE(desktopLinks.opened, desktop ? QList<QUrl>{QUrl(href)} : QList<QUrl>{});
    QVERIFY2(browser->toPlainText().startsWith(heading),
             qPrintable(browser->toPlainText().left(60)));
}

void TestHelpViewer::contentsShowTheTopicReached() {
    TStoHtmlHelpViewer viewer;
    QVERIFY(viewer.ShowTableOfContents());
    auto* contents = viewer.window()->findChild<QTreeView*>(QStringLiteral("helpContents"));
    QTRY_COMPARE(viewer.engine()->contentModel()->rowCount(), 1);
    // Once read, the top topic is unfolded without any user action.
    QTRY_VERIFY(contents->isExpanded(contents->model()->index(0, 0)));
    const QString shown = "Quillory help";
    QVERIFY(viewer.browser()->toPlainText().startsWith(shown));

    // From the keyboard: onto the top topic, then the first one below it.
    contents->setFocus();
    // The first Down goes onto the top topic and the second onto its first child, and the page
    // follows the current item.
    QTest::keyClick(contents, Qt::Key_Down);
    QTest::keyClick(contents, Qt::Key_Down);
    QVERIFY2(viewer.browser()->toPlainText().startsWith(QStringLiteral("Logging in")),
             qPrintable(viewer.browser()->toPlainText().left(60)));

    // A single click.
    const QModelIndex exporting = contents->model()->index(4, 0, contents->model()->index(0, 0));
    QCOMPARE(exporting.data().toString(), QStringLiteral("Exporting a list"));
    QTest::mouseClick(contents->viewport(), Qt::LeftButton, {},
                      contents->visualRect(exporting).center());
    QVERIFY2(viewer.browser()->toPlainText().startsWith(QStringLiteral("Exporting a list")),
             qPrintable(viewer.browser()->toPlainText().left(60)));
}

void TestHelpViewer::notACollectionDoesNothing() {
    QTemporaryDir dir;
    // An empty file with a help-like name is not a collection, and neither is a missing .qhc.
    QFile file(dir.filePath(QStringLiteral("KRV.CHM")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    TStoHtmlHelpViewer viewer;
    for (const QString& name : {file.fileName(), dir.filePath(QStringLiteral("missing.qhc"))}) {
        viewer.HelpFile = name;
        // Refused without creating a window.
        QVERIFY(!viewer.ShowTableOfContents());
        QVERIFY(!viewer.window());
    }
}

void TestHelpViewer::shutDownClosesTheWindow() {
    // QPointer becomes null when the widget is deleted, so this shows that destroying the viewer
    // deletes its window.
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
    // Five rounds of showing the window and closing it before its contents arrive.
    for (int i = 0; i < 5; ++i) {
        QVERIFY(viewer.ShowTableOfContents());
        // Read right after showing: the reading has not finished yet.
        QCOMPARE(viewer.engine()->contentModel()->rowCount(), 0); // still being read
        // Closed at once, as the user may: the contents read on meanwhile.
        QPointer<QWidget> window = viewer.window();
        window->close();
        QTRY_VERIFY(!window);
        // The reading goes on after the close, and the wait lets it continue before the next
        // round.
        QTest::qWait(200);
    }
    // The help opens again, contents and all.
    QVERIFY(viewer.ShowTableOfContents());
    QTRY_COMPARE(viewer.engine()->contentModel()->rowCount(), 1);
}

QTEST_MAIN(TestHelpViewer)
#include "test_help_viewer.moc"
