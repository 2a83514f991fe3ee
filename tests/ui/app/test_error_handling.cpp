/*
 * Checks that an exception thrown from an event handler, either the program's own QuilloryError or
 * a std::runtime_error, ends up as exactly one error message box carrying the exception's text,
 * and that the window stays open. It also checks that a real message box shows its text unchanged
 * as plain text under the caption "Quillory". The first test turns TMessageBox recording on so
 * that takeShown returns what was shown. The second turns recording off so that a real QMessageBox
 * opens, then turns it back on.
 */
#include "QuilloryApplication.h"
#include "uErrors.h"
#include "uMessageBox.h"
#include "uUiTestKit.h"

#include <QMessageBox>
#include <QTimer>
#include <QtTest>

// An error that escapes an event handler reaches the user as a message box
// with the error's own text, and the program carries on.
class TestErrorHandling : public QObject {
    Q_OBJECT
private slots:
    void uncaughtErrorsAreShown_data();
    void uncaughtErrorsAreShown();
    void textIsShownAsWritten();
};

void TestErrorHandling::uncaughtErrorsAreShown_data() {
    QTest::addColumn<bool>("ownError");
    QTest::newRow("program error") << true;
    QTest::newRow("standard exception") << false;
}

void TestErrorHandling::uncaughtErrorsAreShown() {
    QFETCH(bool, ownError);
    TMessageBox::setRecording(true);
    QWidget window;
    window.show();
    bool after = false;
    // The 0 ms timer runs the throw from the event loop, so the exception leaves a timer event
    // handler and not the test function.
    QTimer::singleShot(0, &window, [ownError] {
        if (ownError)
            throw QuilloryError(QStringLiteral("Table unknown: INCIDENTS ţ"));
        throw std::runtime_error("read failed");
    });
    // QTRY_VERIFY waits for this later timer, so it passing shows that the event loop kept
    // dispatching after the throw.
    QTimer::singleShot(20, &window, [&after] { after = true; });
    QTRY_VERIFY(after);
    const auto shown = TMessageBox::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].kind, TMessageBox::Kind::Error);
    QCOMPARE(shown[0].text, ownError ? QStringLiteral("Table unknown: INCIDENTS ţ")
                                     : QStringLiteral("read failed"));
    QVERIFY(window.isVisible());
}

void TestErrorHandling::textIsShownAsWritten() {
    TMessageBox::setRecording(false);
    // The angle brackets could make AutoText treat the text as markup, turning "<b>" into bold and
    // hiding "<NULL>". The PlainText check is what keeps the text as written.
    const QString text = QStringLiteral("<b>Subject</b> cannot be stored: <NULL>");
    Qt::TextFormat format = Qt::AutoText;
    QString caption, shownText;
    // The callback reads the box and accepts it, so that error() can return and the comparisons
    // below can run.
    const auto answer = uitestkit::answerModal<QMessageBox>([&](QMessageBox* box) {
        format = box->textFormat();
        caption = box->windowTitle();
        shownText = box->text();
        box->accept();
    });
    TMessageBox::error(nullptr, text);
    TMessageBox::setRecording(true);
    QCOMPARE(caption, QStringLiteral("Quillory"));
    QCOMPARE(shownText, text);
    QCOMPARE(format, Qt::PlainText);
}

int main(int argc, char** argv) {
    QuilloryApplication app(argc, argv);
    TestErrorHandling test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_error_handling.moc"
