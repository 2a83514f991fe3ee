// Another copy of the program, as far as the database can tell: a process of
// its own that commits what it is told, for the event tests and benchmark.
//
//   teamevents_writer SERVER DATABASE USER PASSWORD
//
// Prints "ready" once attached, then reads lines from standard input:
//   commit SQL [;; SQL ...]   one transaction with the statements, committed
//   burst N SQL               N transactions of one statement each
// and answers each with "committed NS", NS being the monotonic clock
// (CLOCK_MONOTONIC, nanoseconds) when the last commit returned, or with
// "error TEXT". Ends at the end of its input.
#include "uErrors.h"
#include "uFbConnection.h"
#include "uFbEnvironment.h"
#include "uFbQuery.h"
#include "uFbTransaction.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <string>

namespace {

long long monotonicNanoseconds() {
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

void commitOne(TFbConnection& connection, const QStringList& statements) {
    TFbTransaction transaction(&connection);
    transaction.start();
    for (const QString& sql : statements) {
        TFbQuery query(&connection, &transaction);
        query.setSQL(sql.trimmed());
        query.execute();
    }
    transaction.commit();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: teamevents_writer SERVER DATABASE USER PASSWORD\n");
        return 2;
    }
    try {
        prepareFirebirdEnvironment();
        TFbConnection connection;
        connection.open(args[1], args[2], args[3], args[4]);
        std::printf("ready\n");
        std::fflush(stdout);
        std::string line;
        while (std::getline(std::cin, line)) {
            const QString text = QString::fromStdString(line);
            try {
                if (text.startsWith(QLatin1String("commit "))) {
                    commitOne(connection, text.mid(7).split(QStringLiteral(";;")));
                } else if (text.startsWith(QLatin1String("burst "))) {
                    const int count = text.section(QLatin1Char(' '), 1, 1).toInt();
                    const QString sql = text.section(QLatin1Char(' '), 2);
                    for (int i = 0; i < count; ++i)
                        commitOne(connection, {sql});
                } else {
                    std::printf("error unknown command\n");
                    std::fflush(stdout);
                    continue;
                }
                std::printf("committed %lld\n", monotonicNanoseconds());
            } catch (const QuilloryError& error) {
                std::printf("error %s\n", qPrintable(error.message().simplified()));
            }
            std::fflush(stdout);
        }
        connection.close();
    } catch (const QuilloryError& error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 1;
    }
    return 0;
}
