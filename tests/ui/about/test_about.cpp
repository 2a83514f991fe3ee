/*
 * Shows the about box with the default catalogue loaded and checks its texts, the database version
 * it reads, its link clicks and both ways of closing it. initTestCase installs the catalogue as
 * the global MessagesManager, turns on message-box recording and replaces the URL opener with one
 * that appends to opened_. init gives each test a fresh TdmData as the global dmData and empties
 * opened_ and the recorded messages. cleanup clears dmData before the object it points to is
 * destroyed.
 */
#include "uAbout.h"
#include "uDbTestKit.h"
#include "uMessageBox.h"
#include "uMessagesManager.h"
#include "uUiTestKit.h"
#include "udmData.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

// The about box over a real demo database, and without one.
class TestAbout : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void texts();
    void databaseVersion_data();
    void databaseVersion();
    void links_data();
    void links();
    void closing_data();
    void closing();

private:
    void run(const QString& sql);

    TMessagesManager catalogue_;
    std::unique_ptr<TdmData> data_;
    QList<QUrl> opened_;
};

void TestAbout::initTestCase() {
    dbtestkit::prepare();
    MessagesManager = &catalogue_;
    catalogue_.LoadLanguage(QString());
    TMessageBox::setRecording(true);
    TAboutBox::setUrlOpener([this](const QUrl& url) { opened_ << url; });
}

void TestAbout::init() {
    data_ = std::make_unique<TdmData>();
    dmData = data_.get();
    opened_.clear();
    TMessageBox::takeShown();
}

void TestAbout::cleanup() {
    dmData = nullptr;
    data_.reset();
}

// Commits right away, so the change is in place before the box reads the database.
void TestAbout::run(const QString& sql) {
    TFbQuery query(&dmData->dbServer, &dmData->transDefault);
    query.setSQL(sql);
    query.execute();
    dmData->CommitIfActive(dmData->transDefault);
}

// Labels are found by object name, so a missing widget fails with its name as the message.
void TestAbout::texts() {
    TAboutBox box;
    box.show();
    QVERIFY(box.windowFlags() & Qt::FramelessWindowHint);
    const QList<QPair<const char*, const char*>> expected = {
        {"Title", "About Quillory..."},
        {"Label1", "Doruvezu 2"},
        {"Version", "Version:"},
        {"labelVersion", "2.4.2.8"},
        {"DBVersion", "Database Version:"},
        {"Label10", "Web:"},
        {"Label11", "E-Mail:"},
        {"Label6", "Powered by Firebird SQL Server"},
        {"Label3", "Relational Database for the New Millenium..."},
        {"Copyright", "Copyright (C) Varnetic. All rights reserved."},
    };
    for (const auto& [name, text] : expected) {
        auto* label = box.findChild<QLabel*>(QString::fromLatin1(name));
        QVERIFY2(label, name);
        QCOMPARE(label->text(), QString::fromLatin1(text));
    }
    QCOMPARE(box.findChild<QPushButton*>("butOK")->text(), QStringLiteral("&OK"));
    QVERIFY(!box.findChild<QLabel*>("Image2")->pixmap().isNull());
    // The web label and the Firebird image both show a hand cursor, as links do.
    QCOMPARE(box.Label9->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(box.Image1->cursor().shape(), Qt::PointingHandCursor);
}

// Every way the version can be missing shows an empty label and no message box.
void TestAbout::databaseVersion_data() {
    QTest::addColumn<bool>("connect");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("expected");
    QTest::newRow("demo database") << true << QString() << "2.4";
    QTest::newRow("no Version row")
        << true << "DELETE FROM SYSTEM_TABLE WHERE PROPERTY_NAME = 'Version'"
        << "";
    QTest::newRow("no such table") << true << "DROP TABLE SYSTEM_TABLE"
                                   << "";
    QTest::newRow("not connected") << false << QString() << "";
}

void TestAbout::databaseVersion() {
    QFETCH(bool, connect);
    QFETCH(QString, change);
    QFETCH(QString, expected);
    if (connect) {
        dmData->OpenConnection(QString(), dbtestkit::newDatabase(true), QStringLiteral("SYSDBA"),
                               QString());
        if (!change.isEmpty())
            run(change);
    }
    TAboutBox box;
    // Set to "stale" beforehand, so the check proves that show() rewrites the label even when it
    // finds nothing.
    box.lbDatabaseVersion->setText(QStringLiteral("stale"));
    box.show();
    QCOMPARE(box.lbDatabaseVersion->text(), expected);
    QCOMPARE(box.labelVersion->text(), QStringLiteral("2.4.2.8"));
    // takeShown() returns and clears the recorded boxes; an empty list means a missing row or
    // table raised no error box.
    QVERIFY(TMessageBox::takeShown().isEmpty());
}

void TestAbout::links_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QUrl>("url");
    QTest::newRow("web") << "Label9" << QUrl("https://www.varnetic.com/");
    QTest::newRow("mail") << "Label12" << QUrl("mailto:office@varnetic.com");
    QTest::newRow("Firebird") << "Image1" << QUrl("https://firebirdsql.org/");
}

// A click hands exactly one URL to the opener set in initTestCase and leaves the box open.
void TestAbout::links() {
    QFETCH(QString, control);
    QFETCH(QUrl, url);
    TAboutBox box;
    box.show();
    auto* link = box.findChild<QLabel*>(control);
    QVERIFY(link);
    QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
    QCOMPARE(opened_, QList<QUrl>{url});
    QVERIFY(box.isVisible());
}

void TestAbout::closing_data() {
    QTest::addColumn<bool>("escape");
    QTest::addColumn<int>("result");
    QTest::newRow("OK button") << false << int(QDialog::Accepted);
    QTest::newRow("Escape") << true << int(QDialog::Rejected);
}

// The closure passed to answerModal closes the box once exec() has shown it; exec() then returns
// Accepted for OK and Rejected for Escape, and the box ends hidden.
void TestAbout::closing() {
    QFETCH(bool, escape);
    QFETCH(int, result);
    TAboutBox box;
    const auto answer = uitestkit::answerModal<TAboutBox>([escape](TAboutBox* shown) {
        if (escape)
            QTest::keyClick(shown, Qt::Key_Escape);
        else
            shown->butOK->click();
    });
    QCOMPARE(box.exec(), result);
    QVERIFY(!box.isVisible());
}

QTEST_MAIN(TestAbout)
#include "test_about.moc"
