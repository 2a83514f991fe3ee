// The notification mail: its text, the message around it, the settings that
// switch it on, and delivery to a real SMTP receiver on the loopback.
#include "uDateTimeText.h"
#include "uErrors.h"
#include "uNotificationMail.h"
#include "uSettingsStore.h"
#include "uTestSmtpServer.h"

#include <QElapsedTimer>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// The time is not midnight, so DateTimeText shows both date and time in the expected first body
// line.
const QDateTime morning(QDate(2026, 3, 4), QTime(9, 5, 7));

// Every field of this notice is filled. Tests copy it and change a single field.
TMailNotice demoNotice() {
    TMailNotice notice;
    notice.moment = morning;
    notice.fromName = "john";
    notice.projectName = "Demo";
    notice.incidentId = 42;
    notice.subject = "Crash when saving";
    notice.path = "\\Demo\\Client\\Reports";
    notice.state = "New";
    notice.priority = "High";
    return notice;
}

// These users cover the address-lookup cases: maria has no address, John differs from john only in
// case, a second john has its own address, and eve's address carries a line break followed by an
// extra header.
const QList<TUser> users{{1, "admin", 0, "", "admin@example.com"},
                         {2, "john", 1, "", "john@example.com"},
                         {3, "maria", 1, "", ""},
                         {4, "John", 1, "", "upper@example.com"},
                         {5, "john", 1, "", "second.john@example.com"},
                         {6, "eve", 1, "", "eve@example.com\r\nBcc: x@y.z"}};

// Only notify and server are set here. All other members keep the defaults of TMailSettings.
TMailSettings plainServer(bool notify, const QString& server) {
    TMailSettings settings;
    settings.notify = notify;
    settings.server = server;
    return settings;
}

// A port on the loopback where nobody listens.
quint16 closedPort() {
    // Listening on port 0 lets the system choose a free port, and closing the server right after
    // leaves that port with no listener.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}
} // namespace

// These declarations let the two types be columns of QTest data tables.
Q_DECLARE_METATYPE(TTestSmtpServer::Options)
Q_DECLARE_METATYPE(TMailSettings)

class TestNotificationMail : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void bodyLines_data();
    void bodyLines();
    void bodyJoinsWithCrLfAndNoFinalBreak();
    void messageHeaders();
    void addressOfUser_data();
    void addressOfUser();
    void settings_data();
    void settings();
    void outcomes_data();
    void outcomes();
    void deliveredToReceiver();
    void unreachableServerFailsWithinTimeout_data();
    void unreachableServerFailsWithinTimeout();
    void serverSettings_data();
    void serverSettings();
    void secureDelivery_data();
    void secureDelivery();

private:
    // User-scope INI settings are redirected into this temporary folder, which also receives the
    // generated certificate and key.
    QTemporaryDir settingsDir_;
    QString certificate_;
    QString key_;
    // One receiver serves the whole run and is started in initTestCase. secureDelivery starts its
    // own receiver with other options.
    TTestSmtpServer receiver_;
    // This stays 0 until the receiver has started, and a 0 after the start fails initTestCase.
    quint16 port_ = 0;
};

void TestNotificationMail::initTestCase() {
    QVERIFY(settingsDir_.isValid());
    // The redirection must come before any QSettings of this scope and format is opened. Otherwise
    // the tests would read and clear the real user settings.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir_.path());
    port_ = receiver_.start();
    QVERIFY(port_ != 0);
    QString error;
    // The certificate and key files are written into the settings folder, and their paths feed the
    // TLS rows of secureDelivery.
    QVERIFY2(TTestSmtpServer::makeCertificate(settingsDir_.path(), &certificate_, &key_, &error),
             qPrintable(error));
}

void TestNotificationMail::init() {
    // Some tests change SmtpPort, so each test starts with it pointing at the shared receiver
    // again. Taking the mails empties the receiver, so mail counts start at zero.
    NotificationMail::SmtpPort = port_;
    receiver_.takeMails();
}

void TestNotificationMail::bodyLines_data() {
    QTest::addColumn<TMailNotice>("notice");
    QTest::addColumn<QStringList>("lines");
    // Every body ends with two empty lines, a separator and two footer lines.
    const QStringList tail{"", "", "-------------------------------", "Powered by Quillory",
                           "This notice was sent automatically; please do not reply to it."};

    QTest::newRow("incident in a sub-folder")
        << demoNotice()
        << (QStringList{"On " + DateTimeText(morning) +
                            " a new incident has been assigned to you by the user: john.",
                        "Project: Demo", "Incident no: 42", "Subject: Crash when saving",
                        "Path: \\Demo\\Client\\Reports", "State: New", "Priority: High"} +
            tail);

    TMailNotice root = demoNotice();
    // At midnight the first line carries only the short date, the same as DateTimeText gives for a
    // time of 00:00.
    root.moment = QDateTime(QDate(2026, 3, 4), QTime(0, 0));
    root.path = "\\Demo";
    root.subject.clear();
    root.incidentId = 1234567;
    QTest::newRow("project root at midnight, empty subject")
        << root
        << (QStringList{"On " + ShortDateText(QDate(2026, 3, 4)) +
                            " a new incident has been assigned to you by the user: john.",
                        "Project: Demo", "Incident no: 1234567", "Subject: ", "Path: \\Demo",
                        "State: New", "Priority: High"} +
            tail);

    TMailNotice broken = demoNotice();
    broken.subject = "first\r\nsecond\nthird";
    // A CR LF pair and a lone LF each become one blank, which turns first\r\nsecond\nthird into
    // first second third.
    QTest::newRow("line breaks inside a value stay on its line")
        << broken
        << (QStringList{"On " + DateTimeText(morning) +
                            " a new incident has been assigned to you by the user: john.",
                        "Project: Demo", "Incident no: 42", "Subject: first second third",
                        "Path: \\Demo\\Client\\Reports", "State: New", "Priority: High"} +
            tail);
}

void TestNotificationMail::bodyLines() {
    QFETCH(TMailNotice, notice);
    QFETCH(QStringList, lines);
    QCOMPARE(NotificationBodyLines(notice), lines);
}

void TestNotificationMail::bodyJoinsWithCrLfAndNoFinalBreak() {
    const QString body = NotificationBody(demoNotice());
    // Splitting on CR LF gives back exactly the lines, so the body contains no other kind of
    // break.
    QCOMPARE(body.split("\r\n"), NotificationBodyLines(demoNotice()));
    QVERIFY(!body.endsWith('\n'));
    // Twelve lines give eleven breaks, each an LF with its CR, and no break follows the last line.
    QCOMPARE(body.count('\n'), 11);
    QCOMPARE(body.count('\r'), 11);
}

void TestNotificationMail::messageHeaders() {
    // The moment is in UTC, so the Date header ends in +0000.
    const QDateTime date(QDate(2026, 3, 4), QTime(9, 5, 7), Qt::UTC);
    const QByteArray bytes = ComposeMessage(
        {"john@example.com", "maria@example.com", "Quillory", "Line 1\r\nÎn ţară"}, date);
    // The first empty line separates headers from body, and a position above 0 proves at least one
    // header comes before it.
    const int split = bytes.indexOf("\r\n\r\n");
    QVERIFY(split > 0);
    // Splitting on LF leaves a CR at each header's end. trimmed() removes it, so only the texts
    // and their order are compared.
    const QList<QByteArray> headers = bytes.left(split).split('\n');
    QList<QByteArray> trimmed;
    for (const QByteArray& h : headers)
        trimmed << h.trimmed();
    QCOMPARE(trimmed,
             (QList<QByteArray>{"From: <john@example.com>", "To: <maria@example.com>",
                                "Subject: Quillory", "Date: Wed, 04 Mar 2026 09:05:07 +0000",
                                "MIME-Version: 1.0", "Content-Type: text/plain; charset=UTF-8",
                                "Content-Transfer-Encoding: 8bit"}));
    // The body keeps its inner CR LF, is sent as UTF-8 bytes matching the 8bit header, and gets a
    // final CR LF.
    QCOMPARE(bytes.mid(split + 4), QString("Line 1\r\nÎn ţară\r\n").toUtf8());
}

void TestNotificationMail::addressOfUser_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("address");
    QTest::newRow("single match") << "admin"
                                  << "admin@example.com";
    // Two users are named john, and the address of the later one is returned.
    QTest::newRow("last of two matches") << "john"
                                         << "second.john@example.com";
    // Names compare with case, so John matches only user 4.
    QTest::newRow("letter case counts") << "John"
                                        << "upper@example.com";
    QTest::newRow("user without e-mail") << "maria"
                                         << "";
    QTest::newRow("unknown user") << "nobody"
                                  << "";
    QTest::newRow("empty name") << ""
                                << "";
}

void TestNotificationMail::addressOfUser() {
    QFETCH(QString, name);
    QFETCH(QString, address);
    QCOMPARE(MailAddressOfUser(users, name), address);
}

void TestNotificationMail::settings_data() {
    QTest::addColumn<QString>("notify"); // null: not stored
    QTest::addColumn<QString>("server"); // null: not stored
    QTest::addColumn<bool>("on");
    QTest::addColumn<QString>("readServer");
    QTest::newRow("nothing stored") << QString() << QString() << false << "";
    // With notify off, the server comes back empty even though one is stored.
    QTest::newRow("off keeps the server unread") << "false"
                                                 << "mail.test" << false << "";
    // A value that does not read as a boolean counts as off.
    QTest::newRow("unreadable counts as off") << "maybe"
                                              << "mail.test" << false << "";
    QTest::newRow("on with server") << "true"
                                    << "mail.test" << true << "mail.test";
    QTest::newRow("on as a number") << "1"
                                    << "mail.test" << true << "mail.test";
    QTest::newRow("on without server") << "true" << QString() << true << "";
}

void TestNotificationMail::settings() {
    QFETCH(QString, notify);
    QFETCH(QString, server);
    QFETCH(bool, on);
    QFETCH(QString, readServer);
    {
        // The store is destroyed at the end of the block, so its values are written before
        // ReadMailSettings opens its own.
        QSettings store(QSettings::IniFormat, QSettings::UserScope, "Varnetic", "Quillory");
        // Clearing first removes what earlier data rows stored.
        store.clear();
        if (!notify.isNull())
            store.setValue("MailNotify", notify);
        if (!server.isNull())
            store.setValue("EmailServer", server);
    }
    const TMailSettings read = ReadMailSettings();
    QCOMPARE(read.notify, on);
    QCOMPARE(read.server, readServer);
}

void TestNotificationMail::outcomes_data() {
    QTest::addColumn<bool>("notify");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("recipient");
    QTest::newRow("off sends nothing") << false << "john"
                                       << "admin" << int(MailOutcome::Off) << "";
    // The sender has no address, yet the recipient's address is still looked up and reported.
    QTest::newRow("sender without e-mail")
        << true << "maria"
        << "admin" << int(MailOutcome::NoSenderAddress) << "admin@example.com";
    // Neither user has an address, and the sender's failure comes back with an empty recipient.
    QTest::newRow("sender is checked first") << true << "maria"
                                             << "maria" << int(MailOutcome::NoSenderAddress) << "";
    QTest::newRow("unknown recipient") << true << "admin"
                                       << "nobody" << int(MailOutcome::NoRecipientAddress) << "";
    // The recipient's address holds CR LF and an extra header. The outcome is SendFailed, the
    // address is reported as found, and no mail arrives.
    QTest::newRow("address with a line break is not sent")
        << true << "admin"
        << "eve" << int(MailOutcome::SendFailed) << "eve@example.com\r\nBcc: x@y.z";
    // Sender and recipient may be the same user.
    QTest::newRow("user mails themselves")
        << true << "admin"
        << "admin" << int(MailOutcome::Sent) << "admin@example.com";
}

void TestNotificationMail::outcomes() {
    QFETCH(bool, notify);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(int, outcome);
    QFETCH(QString, recipient);
    TMailNotice notice = demoNotice();
    notice.fromName = from;
    // The server is the loopback at the port set in init, so a Sent outcome must leave exactly one
    // mail at the receiver.
    const TMailResult result = SendNotice(plainServer(notify, "127.0.0.1"), users, to, notice);
    QCOMPARE(int(result.outcome), outcome);
    QCOMPARE(result.recipient, recipient);
    QCOMPARE(receiver_.takeMails().size(), outcome == int(MailOutcome::Sent) ? 1 : 0);
}

void TestNotificationMail::deliveredToReceiver() {
    TMailNotice notice = demoNotice();
    // This subject begins with a dot, and the body the receiver stores must still match
    // NotificationBody exactly.
    notice.subject = ".starts with a dot";
    const TMailResult result = SendNotice(plainServer(true, "127.0.0.1"), users, "admin", notice);
    QCOMPARE(int(result.outcome), int(MailOutcome::Sent));

    const QList<TTestSmtpServer::Mail> mails = receiver_.takeMails();
    QCOMPARE(mails.size(), 1);
    const TTestSmtpServer::Mail& mail = mails.first();
    // The envelope sender is the address found for fromName john, which is the later john's
    // address.
    QCOMPARE(mail.from, QString("second.john@example.com"));
    QCOMPARE(mail.to, QStringList{"admin@example.com"});
    // The client's first command must be EHLO.
    QVERIFY(mail.commands.first().startsWith("EHLO "));
    const QByteArray data = mail.data;
    QVERIFY(data.contains("\r\nSubject: Quillory\r\n"));
    QVERIFY(data.startsWith("From: <second.john@example.com>\r\nTo: <admin@example.com>\r\n"));
    const QByteArray body = data.mid(data.indexOf("\r\n\r\n") + 4);
    QCOMPARE(body, (NotificationBody(notice) + "\r\n").toUtf8());
}

void TestNotificationMail::unreachableServerFailsWithinTimeout_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<int>("port");
    QTest::newRow("nobody listens") << "127.0.0.1" << int(closedPort());
    // This address is expected never to answer, so the connect attempt runs into the time-out
    // instead of being refused.
    QTest::newRow("address that never answers") << "10.255.255.1" << 25;
    QTest::newRow("unknown host name") << "no-such-host.invalid" << 25;
    // An empty server name also yields SendFailed with a reason and the recipient's address filled
    // in.
    QTest::newRow("no server set") << "" << 25;
}

void TestNotificationMail::unreachableServerFailsWithinTimeout() {
    QFETCH(QString, server);
    QFETCH(int, port);
    NotificationMail::SmtpPort = port;
    QElapsedTimer clock;
    clock.start();
    const TMailResult result = SendNotice(plainServer(true, server), users, "admin", demoNotice());
    QCOMPARE(int(result.outcome), int(MailOutcome::SendFailed));
    // The recipient's address is reported even when delivery fails.
    QCOMPARE(result.recipient, QString("admin@example.com"));
    QVERIFY(!result.reason.isEmpty());
    // The time-out is one second; allow for a slow name look-up around it.
    QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
}

void TestNotificationMail::serverSettings_data() {
    // name=value pairs stored beside MailNotify=true and EmailServer.
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("security");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("caFile");
    QTest::addColumn<int>("connectTimeout");
    // In the rows below, the plain time-out applies only when there is neither a login nor any
    // security. A user alone or any security value, even an unknown one, selects the secure
    // time-out.
    const int plain = NotificationMail::ConnectTimeoutMs;
    const int secure = NotificationMail::SecureConnectTimeoutMs;
    // With only notify and server stored, the client uses port 25 from SmtpPort, security 0 and no
    // login.
    QTest::newRow("an old settings file: port 25, plain, no login")
        << QStringList() << 25 << 0 << ""
        << ""
        << "" << plain;
    QTest::newRow("submission with STARTTLS and a login")
        << QStringList{"MailPort=587", "MailSecurity=1", "MailUser=team", "MailPassword=s3cret",
                       "MailCaFile=/etc/team.pem"}
        << 587 << 1 << "team"
        << "s3cret"
        << "/etc/team.pem" << secure;
    QTest::newRow("SSL/TLS") << QStringList{"MailPort=465", "MailSecurity=2"} << 465 << 2 << ""
                             << ""
                             << "" << secure;
    // A user name alone selects the secure time-out, though the security stays 0.
    QTest::newRow("a login over a plain connection")
        << QStringList{"MailUser=team"} << 25 << 0 << "team"
        << ""
        << "" << secure;
    // A port that is not a number falls back to SmtpPort, 25.
    QTest::newRow("unreadable port counts as missing")
        << QStringList{"MailPort=smtp"} << 25 << 0 << ""
        << ""
        << "" << plain;
    // Security 7 has no name but is passed on unchanged.
    QTest::newRow("an unknown security stays unknown")
        << QStringList{"MailSecurity=7"} << 25 << 7 << ""
        << ""
        << "" << secure;
    // A text value reads as -1, so it is not taken for 0, which is plain.
    QTest::newRow("a security that is not a number is not none")
        << QStringList{"MailSecurity=tls"} << 25 << -1 << ""
        << ""
        << "" << secure;
}

void TestNotificationMail::serverSettings() {
    QFETCH(QStringList, stored);
    QFETCH(int, port);
    QFETCH(int, security);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, caFile);
    QFETCH(int, connectTimeout);
    // The fallback port is set to 25 here, so the expected ports hold whatever an earlier test
    // left.
    NotificationMail::SmtpPort = 25;
    {
        QSettings store(QSettings::IniFormat, QSettings::UserScope, "Varnetic", "Quillory");
        store.clear();
        store.setValue("MailNotify", "true");
        store.setValue("EmailServer", "mail.test");
        for (const QString& pair : stored)
            store.setValue(pair.section('=', 0, 0), pair.section('=', 1));
    }
    const TMailSettings settings = ReadMailSettings();
    // SmtpClientFor builds the client from the settings, and the connect time-out is derived
    // separately from the same settings.
    const TSmtpClient client = SmtpClientFor(settings);
    QCOMPARE(client.Host, QString("mail.test"));
    QCOMPARE(client.Port, port);
    QCOMPARE(int(client.Security), security);
    QCOMPARE(client.User, user);
    QCOMPARE(client.Password, password);
    QCOMPARE(client.CaFile, caFile);
    QCOMPARE(MailConnectTimeoutMs(settings), connectTimeout);
}

void TestNotificationMail::secureDelivery_data() {
    QTest::addColumn<TTestSmtpServer::Options>("server");
    QTest::addColumn<TMailSettings>("settings");
    QTest::addColumn<QString>("loginOptions");
    // Empty: sent. Otherwise what the failure's reason says.
    QTest::addColumn<QStringList>("failure");
    QTest::addColumn<QString>("mechanism");

    // This receiver offers STARTTLS with the certificate and key made in initTestCase. The other
    // server options are copies of it with one or two changes.
    TTestSmtpServer::Options startTls;
    startTls.offerStartTls = true;
    startTls.certificateFile = certificate_;
    startTls.keyFile = key_;
    TTestSmtpServer::Options implicitTls = startTls;
    implicitTls.offerStartTls = false;
    implicitTls.implicitTls = true;
    TTestSmtpServer::Options login = startTls;
    login.mechanisms = QStringList{"PLAIN", "LOGIN"};
    login.user = "team";
    login.password = "s3cret";

    // These client settings name the receiver's own certificate as caFile. Each variant below
    // changes one member.
    TMailSettings trusted;
    trusted.notify = true;
    trusted.server = "127.0.0.1";
    trusted.security = MailSecurity::StartTls;
    trusted.caFile = certificate_;
    TMailSettings untrusted = trusted;
    untrusted.caFile.clear();
    TMailSettings ssl = trusted;
    ssl.security = MailSecurity::SslTls;
    TMailSettings right = trusted;
    right.user = "team";
    right.password = "s3cret";
    TMailSettings wrong = right;
    wrong.password = "guess";
    TMailSettings unknown = trusted;
    // 7 lies outside the named security values.
    unknown.security = MailSecurity(7);

    QTest::newRow("STARTTLS with the team's certificate")
        << startTls << trusted << "" << QStringList() << "";
    // Without caFile the receiver's certificate is rejected, and the reason must mention
    // certificate.
    QTest::newRow("STARTTLS with a certificate nobody trusts")
        << startTls << untrusted << "" << QStringList{"certificate"} << "";
    QTest::newRow("SSL/TLS from the first byte") << implicitTls << ssl << "" << QStringList() << "";
    // Default options give a receiver without TLS.
    QTest::newRow("SSL/TLS to a server that speaks plain SMTP")
        << TTestSmtpServer::Options() << ssl << "" << QStringList{"SSL"} << "";
    QTest::newRow("STARTTLS required, the server offers none")
        << TTestSmtpServer::Options() << trusted << "" << QStringList{"STARTTLS"} << "";
    // An unknown security value fails before any mail goes out.
    QTest::newRow("unknown security is not sent plain")
        << TTestSmtpServer::Options() << unknown << "" << QStringList{"security"} << "";
    QTest::newRow("login, best mechanism") << login << right << "" << QStringList() << "PLAIN";
    // Setting LoginOptions to AUTH=LOGIN makes the client use LOGIN, though PLAIN is offered as
    // well.
    QTest::newRow("login with AUTH LOGIN")
        << login << right << "AUTH=LOGIN" << QStringList() << "LOGIN";
    QTest::newRow("wrong password")
        << login << wrong << "" << QStringList{"Login denied", "535 5.7.8"} << "";
    // The receiver requires a login, and these settings carry none.
    QTest::newRow("no login where one is required")
        << login << trusted << "" << QStringList{"530 5.7.0 Authentication required"} << "";
}

void TestNotificationMail::secureDelivery() {
    QFETCH(TTestSmtpServer::Options, server);
    QFETCH(TMailSettings, settings);
    QFETCH(QString, loginOptions);
    QFETCH(QStringList, failure);
    QFETCH(QString, mechanism);
    TTestSmtpServer receiver;
    // The port comes from this receiver. settings.port is dereferenced below to check it.
    settings.port = receiver.start(server);
    QVERIFY(*settings.port != 0);

    TSmtpClient client = SmtpClientFor(settings);
    client.LoginOptions = loginOptions;
    QString answer;
    QString reason;
    // Send reports failure by throwing, and errorText turns the exception into the reason that is
    // checked below.
    try {
        answer = client.Send({"john@example.com", "admin@example.com", "Quillory", "Body"},
                             MailConnectTimeoutMs(settings));
    } catch (const std::exception& error) {
        reason = errorText(error);
    }
    const QList<TTestSmtpServer::Mail> mails = receiver.takeMails();
    // Every listed part must occur in the reason, with letter case ignored.
    if (!failure.isEmpty()) {
        for (const QString& part : failure)
            QVERIFY2(reason.contains(part, Qt::CaseInsensitive), qPrintable(reason));
        // Nothing went out, in the clear or otherwise.
        QCOMPARE(mails.size(), 0);
        return;
    }
    QVERIFY2(reason.isEmpty(), qPrintable(reason));
    // Send returns the server's final answer, and this receiver always answers with this text.
    QCOMPARE(answer, QString("250 OK: queued as 4711"));
    QCOMPARE(mails.size(), 1);
    // Each successful row uses STARTTLS or implicit TLS, so every delivered mail must have arrived
    // encrypted.
    QVERIFY(mails.first().encrypted);
    QCOMPARE(mails.first().mechanism, mechanism);
    // A user name is recorded only when a login happened, so an empty mechanism goes with an empty
    // user.
    QCOMPARE(mails.first().user, mechanism.isEmpty() ? QString() : QString("team"));
    // The body follows the blank line that ends the headers and gets a final CR LF.
    QVERIFY(mails.first().data.endsWith("\r\n\r\nBody\r\n"));
}

QTEST_GUILESS_MAIN(TestNotificationMail)
#include "test_notification_mail.moc"
