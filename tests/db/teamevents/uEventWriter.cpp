/*
 * Drives the teamevents_writer process over its standard streams. The constructor starts it and
 * waits for "ready"; answer writes one command line and waits for the reply; the destructor closes
 * its input so the writer ends on its own. Every wait spins the event loop instead of blocking.
 */
#include "uEventWriter.h"

#include "uErrors.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <ctime>

TEventWriter::TEventWriter(const dbtestkit::Target& target) {
    // Writer errors go to the test's own error output, keeping standard output for replies.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QStringLiteral(TEAMEVENTS_WRITER),
                   {target.server, target.database, target.user, target.password});
    if (readLine(30000) != QLatin1String("ready"))
        throw QuilloryError(QStringLiteral("The writer process did not attach."));
}

TEventWriter::~TEventWriter() {
    // Closing the input ends the writer's read loop. It is killed only after 10 s.
    process_.closeWriteChannel();
    if (!process_.waitForFinished(10000))
        process_.kill();
    process_.waitForFinished(1000);
}

qint64 TEventWriter::now() {
    timespec clock = {};
    clock_gettime(CLOCK_MONOTONIC, &clock);
    return qint64(clock.tv_sec) * 1000000000LL + clock.tv_nsec;
}

// Returns an empty string when the process stops or the time-out passes. Each wait for data lasts
// at most 20 ms.
QString TEventWriter::readLine(int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!process_.canReadLine()) {
        if (process_.state() == QProcess::NotRunning || clock.elapsed() > timeoutMs)
            return QString();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return QString::fromLocal8Bit(process_.readLine()).trimmed();
}

QString TEventWriter::answer(const QString& command) {
    process_.write(command.toLocal8Bit() + '\n');
    const QString line = readLine(120000);
    // An "error ..." reply and an empty line from a time-out both throw, quoting the line and the
    // command.
    if (!line.startsWith(QLatin1String("committed ")))
        throw QuilloryError(QStringLiteral("The writer answered \"%1\" to %2").arg(line, command));
    // Strips "committed " (10 characters), leaving the nanosecond count.
    return line.mid(10);
}

qint64 TEventWriter::commit(const QStringList& statements) {
    // The writer splits on ";;", so a statement containing ";;" would be cut in two.
    return answer(QStringLiteral("commit ") + statements.join(QStringLiteral(";;"))).toLongLong();
}

qint64 TEventWriter::burst(int count, const QString& statement) {
    return answer(QStringLiteral("burst %1 %2").arg(count).arg(statement)).toLongLong();
}
