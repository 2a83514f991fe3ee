// The mail settings of the options dialog's general page: the server's port,
// security, login and trusted certificate, stored and loaded again, and the
// test mail against a real SMTP receiver on the loopback.
#include "uMessageBox.h"
#include "uMessagesManager.h"
#include "uOptions.h"
#include "uOptionsConnection.h"
#include "uOptionsGeneral.h"
#include "uSettingsStore.h"
#include "uTestSmtpServer.h"
#include "uUiTestKit.h"
#include "udmData.h"

#include <QCheckBox>
#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QtTest>
#include <memory>

// Lets QTest::addColumn and QFETCH carry TTestSmtpServer::Options in the data rows of
// testMailReportsTheAnswer.
Q_DECLARE_METATYPE(TTestSmtpServer::Options)

class TestOptionsMail : public QObject {
    Q_OBJECT
private slots:
    // Runs once before every test function and creates the certificate and key that both the
    // receiver and the CA file field use; the error text is shown if it fails.
    void initTestCase();
    void init();
    void cleanup();

    void fieldsHaveLabels();
    void oldSettingsShowPlainPort25();
    void savedAndLoadedAgain();
    void securityTakesAlongAUsualPort();
    void testMailReportsTheAnswer_data();
    void testMailReportsTheAnswer();
    void testMailAsksForAnAddress();

private:
    std::unique_ptr<TFOptions> makeDialog();
    // Owns the temporary directory that holds certificate_ and key_, so the files last as long as
    // this test object.
    QTemporaryDir certificateDir_;
    QString certificate_;
    QString key_;
    uitestkit::Fixture kit_;
};

void TestOptionsMail::initTestCase() {
    QVERIFY(certificateDir_.isValid());
    QString error;
    QVERIFY2(TTestSmtpServer::makeCertificate(certificateDir_.path(), &certificate_, &key_, &error),
             qPrintable(error));
}

void TestOptionsMail::init() {
    kit_.startTest();
    kit_.logInToNewDemo(); // as admin, whose address is admin@example.com
}

void TestOptionsMail::cleanup() {
    kit_.endTest();
}

// Builds the dialog with the operator's pages; the stored settings it loads on construction are
// what oldSettingsShowPlainPort25 and savedAndLoadedAgain check. The unique_ptr deletes it at the
// end of the caller's scope.
std::unique_ptr<TFOptions> TestOptionsMail::makeDialog() {
    auto dialog = std::make_unique<TFOptions>();
    dialog->SetPagesForLevel(slOperator);
    return dialog;
}

void TestOptionsMail::fieldsHaveLabels() {
    auto dialog = makeDialog();
    const TGeneralPage* page = dialog->tabSetariGenerale;
    const auto& texts = MessagesManager->Options;
    const std::pair<QLabel*, QWidget*> rows[] = {
        {page->lbMailServer, page->editMailServer},      {page->lbMailPort, page->editMailPort},
        {page->lbMailSecurity, page->comboMailSecurity}, {page->lbMailUser, page->editMailUser},
        {page->lbMailPassword, page->editMailPassword},  {page->lbMailCaFile, page->editMailCaFile},
    };
    // A buddy links the label to its field, so the label's shortcut moves focus to that field.
    for (const auto& [label, field] : rows) {
        QVERIFY2(!field->objectName().isEmpty(), qPrintable(label->objectName()));
        QVERIFY2(!label->text().isEmpty(), qPrintable(label->objectName()));
        QCOMPARE(label->buddy(), field);
    }
    QCOMPARE(page->lbMailPort->text(), texts.LabelMailPort);
    QCOMPARE(page->lbMailCaFile->text(), texts.LabelMailCaFile);
    QCOMPARE(page->editMailPassword->echoMode(), QLineEdit::Password);
    // Three choices whose indexes follow MailSecurity, so index 1 is StartTls; savedAndLoadedAgain
    // stores 1 for that choice.
    QCOMPARE(page->comboMailSecurity->count(), 3);
    QCOMPARE(page->comboMailSecurity->itemText(1), texts.MailSecurityStartTls);
    QCOMPARE(page->butTestMail->text(), texts.TestMail);
    QVERIFY(!page->butBrowseMailCaFile->accessibleName().isEmpty());
    // Enter in the dialog stays OK.
    QVERIFY(!page->butTestMail->autoDefault());
}

// Writes only MailNotify and EmailServer, with no port, security, login or certificate keys, so
// the dialog must fall back to port 25, no security and empty fields.
void TestOptionsMail::oldSettingsShowPlainPort25() {
    {
        // Kept in its own scope so QSettings is destroyed and its values are written before the
        // dialog reads them.
        QSettings settings(QSettings::IniFormat, QSettings::UserScope, "Varnetic", "Quillory");
        settings.setValue("MailNotify", "true");
        settings.setValue("EmailServer", "smtp.example.org");
    }
    auto dialog = makeDialog();
    const TGeneralPage* page = dialog->tabSetariGenerale;
    QCOMPARE(page->editMailServer->text(), QString("smtp.example.org"));
    QCOMPARE(page->editMailPort->value(), 25);
    QCOMPARE(page->comboMailSecurity->currentIndex(), int(MailSecurity::None));
    QCOMPARE(page->editMailUser->text(), QString());
    QCOMPARE(page->editMailCaFile->text(), QString());
}

void TestOptionsMail::savedAndLoadedAgain() {
    {
        // The dialog lives in a block so it is gone before the store is read, which shows the
        // values come from storage and not from a live dialog.
        auto dialog = makeDialog();
        dialog->open();
        TGeneralPage* page = dialog->tabSetariGenerale;
        page->checkSendMail->setChecked(true);
        page->editMailServer->setText("mail.team.example");
        // The port is never set by hand; choosing StartTls fills in 587, which is the port later
        // read back.
        page->comboMailSecurity->setCurrentIndex(int(MailSecurity::StartTls));
        page->editMailUser->setText("team");
        page->editMailPassword->setText("s3cret");
        page->editMailCaFile->setText(certificate_);
        dialog->butOK->click();
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(TMessageBox::takeShown().size(), 0);
    }
    const SettingsStore store;
    QCOMPARE(store.ReadInteger("MailPort"), std::optional<int>(587));
    QCOMPARE(store.ReadInteger("MailSecurity"), std::optional<int>(1));
    QCOMPARE(store.ReadString("MailUser"), QString("team"));
    QCOMPARE(store.ReadString("MailPassword"), QString("s3cret"));
    QCOMPARE(store.ReadString("MailCaFile"), certificate_);

    // What the incident editor reads for its notice, and the dialog again.
    const TMailSettings read = ReadMailSettings();
    QCOMPARE(read.port, std::optional<int>(587));
    QCOMPARE(int(read.security), int(MailSecurity::StartTls));
    QCOMPARE(read.password, QString("s3cret"));
    // A second dialog loads the stored values again, including the password and the certificate
    // path.
    auto again = makeDialog();
    const TGeneralPage* page = again->tabSetariGenerale;
    QCOMPARE(page->editMailServer->text(), QString("mail.team.example"));
    QCOMPARE(page->editMailPort->value(), 587);
    QCOMPARE(page->comboMailSecurity->currentIndex(), int(MailSecurity::StartTls));
    QCOMPARE(page->editMailUser->text(), QString("team"));
    QCOMPARE(page->editMailPassword->text(), QString("s3cret"));
    QCOMPARE(page->editMailCaFile->text(), certificate_);
}

// Choosing a security replaces a usual port with the usual one for that choice, e.g. 465 becomes
// 587 on StartTls, but leaves a port of the user's own such as 2525.
void TestOptionsMail::securityTakesAlongAUsualPort() {
    auto dialog = makeDialog();
    TGeneralPage* page = dialog->tabSetariGenerale;
    page->comboMailSecurity->setCurrentIndex(int(MailSecurity::SslTls));
    QCOMPARE(page->editMailPort->value(), 465);
    page->comboMailSecurity->setCurrentIndex(int(MailSecurity::StartTls));
    QCOMPARE(page->editMailPort->value(), 587);
    // A port of the user's own stays.
    page->editMailPort->setValue(2525);
    page->comboMailSecurity->setCurrentIndex(int(MailSecurity::None));
    QCOMPARE(page->editMailPort->value(), 2525);
    // A new language keeps the choice.
    MessagesManager->LoadLanguage(languageFilePath("Romana"));
    dialog->LoadMessages();
    QCOMPARE(page->comboMailSecurity->currentIndex(), int(MailSecurity::None));
    QCOMPARE(page->editMailPort->value(), 2525);
}

// Each row gives the receiver's options, whether the server field is filled, the security index,
// the password (empty means no login), whether a mail should arrive, and the text expected in the
// box.
void TestOptionsMail::testMailReportsTheAnswer_data() {
    QTest::addColumn<TTestSmtpServer::Options>("receiver");
    QTest::addColumn<bool>("withServer");
    QTest::addColumn<int>("security");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<QString>("detail"); // what the box says after its first line

    TTestSmtpServer::Options team;
    team.offerStartTls = true;
    team.certificateFile = certificate_;
    team.keyFile = key_;
    team.mechanisms = QStringList{"PLAIN", "LOGIN"};
    team.user = "team";
    team.password = "s3cret";
    const int plain = int(MailSecurity::None);
    const int startTls = int(MailSecurity::StartTls);

    QTest::newRow("plain server") << TTestSmtpServer::Options() << true << plain << "" << true
                                  << "250 OK: queued as 4711";
    QTest::newRow("STARTTLS and a login")
        << team << true << startTls << "s3cret" << true << "250 OK: queued as 4711";
    // Same receiver as the row above, but the password does not match team.password, so the
    // receiver's 535 reply must reach the error box.
    QTest::newRow("wrong password") << team << true << startTls << "guess" << false
                                    << "535 5.7.8 Authentication credentials invalid";
    // The receiver does not offer STARTTLS, so asking for it must fail and the error must name
    // STARTTLS.
    QTest::newRow("STARTTLS that the server does not offer")
        << TTestSmtpServer::Options() << true << startTls << "" << false << "STARTTLS";
    // The server field stays empty, so the dialog reports NoMailServer and the detail is not
    // checked.
    QTest::newRow("no server") << TTestSmtpServer::Options() << false << plain << "" << false << "";
}

void TestOptionsMail::testMailReportsTheAnswer() {
    QFETCH(TTestSmtpServer::Options, receiver);
    QFETCH(bool, withServer);
    QFETCH(int, security);
    QFETCH(QString, password);
    QFETCH(bool, sent);
    QFETCH(QString, detail);
    TTestSmtpServer server;
    // start returns the listening port, 0 if it could not start; the receiver runs even in the no
    // server row, where nothing connects to it.
    const quint16 port = server.start(receiver);
    QVERIFY(port != 0);

    auto dialog = makeDialog();
    dialog->open();
    TGeneralPage* page = dialog->tabSetariGenerale;
    page->editMailServer->setText(withServer ? "127.0.0.1" : "");
    page->comboMailSecurity->setCurrentIndex(security);
    // Set after the security choice, since changing the security can replace the port with its
    // usual value.
    page->editMailPort->setValue(port);
    // A user name is given only with a password, so the plain rows try no login.
    page->editMailUser->setText(password.isEmpty() ? "" : "team");
    page->editMailPassword->setText(password);
    // Points the client at the self-signed certificate from initTestCase so the STARTTLS handshake
    // with the receiver can be trusted.
    page->editMailCaFile->setText(certificate_);
    page->butTestMail->click();

    const auto& texts = MessagesManager->Options;
    // takeShown returns the boxes shown so far and clears them; exactly one box is expected per
    // test mail.
    const QList<TMessageBox::Shown> shown = TMessageBox::takeShown();
    QCOMPARE(shown.size(), 1);
    const QString text = shown.first().text;
    const QList<TTestSmtpServer::Mail> mails = server.takeMails();
    QCOMPARE(mails.size(), sent ? 1 : 0);
    if (sent) {
        QCOMPARE(int(shown.first().kind), int(TMessageBox::Kind::Information));
        // A sent mail shows the sent line, a blank line, then the receiver's answer, e.g. 250 OK:
        // queued as 4711.
        QCOMPARE(text, texts.TestMailSent.arg("admin@example.com") + "\n\n" +
                           texts.TestMailAnswer.arg(detail));
        QCOMPARE(mails.first().to, QStringList{"admin@example.com"});
        QVERIFY(mails.first().data.contains(texts.TestMailBody.toUtf8()));
    } else if (!withServer) {
        QCOMPARE(text, texts.NoMailServer);
    } else {
        QCOMPARE(int(shown.first().kind), int(TMessageBox::Kind::Error));
        const QString head = texts.TestMailFailed.arg("admin@example.com") + "\n\n";
        // Only the head and the presence of the detail are checked, since the rest of the error
        // text can vary.
        QVERIFY2(text.startsWith(head) && text.contains(detail), qPrintable(text));
    }
    // Nothing was stored by the test, and the dialog stays open.
    QVERIFY(dialog->isVisible());
    // Reading EmailServer still gives an empty string, so the test mail did not store the server
    // field.
    QCOMPARE(SettingsStore().ReadString("EmailServer"), QString());
    dialog->reject();
}

void TestOptionsMail::testMailAsksForAnAddress() {
    TTestSmtpServer server;
    const quint16 port = server.start();
    QVERIFY(port != 0);
    // Clears admin's address only in the in-memory user list, so the test mail has no recipient
    // and must ask for one.
    for (TUser& user : dmData->UsersList)
        if (user.Name == "admin")
            user.Email.clear();
    auto dialog = makeDialog();
    dialog->open();
    TGeneralPage* page = dialog->tabSetariGenerale;
    page->editMailServer->setText("127.0.0.1");
    page->editMailPort->setValue(port);

    // Installed before the click so it answers the modal QInputDialog when it opens; seen then
    // confirms the dialog was shown.
    const auto answer = uitestkit::answerModal<QInputDialog>([](QInputDialog* asked) {
        QCOMPARE(asked->objectName(), QString("TestMailAddressDialog"));
        asked->setTextValue("me@example.org");
        asked->accept();
    });
    page->butTestMail->click();
    QVERIFY(answer->seen);
    const QList<TMessageBox::Shown> shown = TMessageBox::takeShown();
    QCOMPARE(shown.size(), 1);
    // Only the first line is compared, since the lines after it hold the receiver's answer.
    QCOMPARE(shown.first().text.section("\n", 0, 0),
             MessagesManager->Options.TestMailSent.arg("me@example.org"));
    const QList<TTestSmtpServer::Mail> mails = server.takeMails();
    QCOMPARE(mails.size(), 1);
    QCOMPARE(mails.first().to, QStringList{"me@example.org"});
    dialog->reject();
}

QTEST_MAIN(TestOptionsMail)
#include "test_options_mail.moc"
