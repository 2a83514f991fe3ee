#include "uSingleInstance.h"

#include <QSignalSpy>
#include <QtTest>

// The copy limit inside one process: a guard that finds every slot taken
// hands its arguments to the copy that registered first.
class TestSingleInstance : public QObject {
    Q_OBJECT
private slots:
    void rejectedCopyHandsOverToTheFirst();
};

void TestSingleInstance::rejectedCopyHandsOverToTheFirst() {
    TSingleInstanceGuard first(2);
    QVERIFY(first.Register({QStringLiteral("first")}));
    QTest::qWait(20); // registration times must differ for "first" to mean something
    TSingleInstanceGuard second(2);
    QVERIFY(second.Register({QStringLiteral("second")}));
    QSignalSpy firstAsked(&first, &TSingleInstanceGuard::activationRequested);
    QSignalSpy secondAsked(&second, &TSingleInstanceGuard::activationRequested);

    TSingleInstanceGuard third(2);
    QVERIFY(!third.Register(
        {QStringLiteral("quillory"), QStringLiteral("--x"), QString::fromUtf8("fișier nou.txt")}));
    QTRY_COMPARE(firstAsked.size(), 1);
    QCOMPARE(firstAsked.at(0).at(0).toStringList(),
             (QStringList{"quillory", "--x", QString::fromUtf8("fișier nou.txt")}));
    QCOMPARE(secondAsked.size(), 0);
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "test_single_instance.moc"
