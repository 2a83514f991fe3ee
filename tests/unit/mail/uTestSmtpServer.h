#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>

// A small SMTP receiver on 127.0.0.1 for tests: greeting, EHLO/HELO, MAIL
// FROM, RCPT TO, DATA, RSET, NOOP, QUIT. It runs on a thread of its own, so
// that a client blocking the test's thread is still answered. Every message
// it accepts is kept.
class TTestSmtpServer : public QThread {
public:
    struct Mail {
        QString from;         // the MAIL FROM path, without angle brackets
        QStringList to;       // the RCPT TO paths
        QByteArray data;      // the message as received, dot-stuffing undone
        QStringList commands; // every command line of the session
    };

    TTestSmtpServer();
    ~TTestSmtpServer() override;

    // Listens and starts serving; the port, 0 when listening failed.
    quint16 start();
    void stop();
    QList<Mail> takeMails();

protected:
    void run() override;

private:
    QMutex mutex_;
    QList<Mail> mails_;
    quint16 port_ = 0;
    bool listening_ = false;
    QAtomicInt stopping_ = 0;
};
