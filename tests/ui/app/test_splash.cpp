#include "uMessageBox.h"
#include "uSplash.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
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

    bool boxShown = false;
    bool splashVisibleMeanwhile = true;
    QTimer answer;
    answer.setInterval(10);
    connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        boxShown = true;
        splashVisibleMeanwhile = splash.isVisible();
        answer.stop();
        box->accept();
    });
    answer.start();
    TMessageBox::error(nullptr, QStringLiteral("The Firebird file firebird.msg is missing."));
    QVERIFY(boxShown);
    QVERIFY(!splashVisibleMeanwhile);
}

QTEST_MAIN(TestSplash)
#include "test_splash.moc"
