#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>

// A small SMTP receiver on 127.0.0.1 for tests: greeting, EHLO/HELO, MAIL
// FROM, RCPT TO, DATA, RSET, NOOP, QUIT, and as configured STARTTLS, TLS from
// the first byte and a login (AUTH PLAIN or LOGIN) that it requires before
// MAIL. It runs on a thread of its own, so that a client blocking the test's
// thread is still answered. Every message it accepts is kept.
class TTestSmtpServer : public QThread {
public:
    struct Options {
        bool offerStartTls = false; // announced until the session is encrypted
        bool implicitTls = false;   // TLS before the greeting (smtps)
        QStringList mechanisms;     // announced after AUTH; not empty: login required
        QString user;
        QString password;
        QString certificateFile; // PEM; needed for either kind of TLS
        QString keyFile;
    };
    struct Mail {
        QString from;         // the MAIL FROM path, without angle brackets
        QStringList to;       // the RCPT TO paths
        QByteArray data;      // the message as received, dot-stuffing undone
        QStringList commands; // every command line of the session
        bool encrypted = false;
        QString mechanism; // the login's mechanism; empty without login
        QString user;      // who logged in
    };

    TTestSmtpServer();
    ~TTestSmtpServer() override;

    // Listens and starts serving; the port, 0 when listening failed. Without
    // options: plain SMTP, no login.
    quint16 start();
    quint16 start(const Options& options);
    void stop();
    QList<Mail> takeMails();

    // Makes a self-signed certificate for "localhost" and 127.0.0.1 with
    // `openssl req` in folder; false (with the tool's output in error) when
    // that fails.
    static bool makeCertificate(const QString& folder, QString* certificateFile, QString* keyFile,
                                QString* error);

protected:
    void run() override;

private:
    Options options_;
    QMutex mutex_;
    QList<Mail> mails_;
    quint16 port_ = 0;
    bool listening_ = false;
    QAtomicInt stopping_ = 0;
};
