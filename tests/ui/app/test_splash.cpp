#include "uMessageBox.h"
#include "uSplash.h"
#include "uUiTestKit.h"

#include <QMessageBox>
#include <QtTest>

// The splash stays on top of every other window; a message shown while it
// stands must not open underneath it.
class TestSplash : public QObject {
    Q_OBJECT
private slots:
    void stepsAsideForAMessage();
};

void TestSplash::stepsAsideForAMessage() {
    TFSplash splash;
    splash.show();
    QVERIFY(splash.isVisible());

    bool splashVisibleMeanwhile = true;
    const auto answer = uitestkit::answerModal<QMessageBox>([&](QMessageBox* box) {
        splashVisibleMeanwhile = splash.isVisible();
        box->accept();
    });
    TMessageBox::error(nullptr, QStringLiteral("The Firebird file firebird.msg is missing."));
    QVERIFY(answer->seen);
    QVERIFY(!splashVisibleMeanwhile);
}

QTEST_MAIN(TestSplash)
#include "test_splash.moc"
