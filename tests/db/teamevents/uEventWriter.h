#pragma once

#include "uDbTestKit.h"

#include <QProcess>
#include <QStringList>

// The writer process (teamevents_writer.cpp) on a database, driven without
// blocking the calling thread's event loop, so that the events the caller
// listens for are delivered while it waits.
class TEventWriter {
public:
    // Starts the process and waits until it is attached; throws QuilloryError
    // when it cannot.
    explicit TEventWriter(const dbtestkit::Target& target);
    ~TEventWriter();

    // One transaction of the statements, committed; the monotonic clock
    // (nanoseconds) when the commit returned. Throws QuilloryError when the
    // writer reports an error.
    qint64 commit(const QStringList& statements);
    // count transactions of one statement each; the clock after the last.
    qint64 burst(int count, const QString& statement);

    // The monotonic clock as the writer reads it (CLOCK_MONOTONIC).
    static qint64 now();

private:
    QString answer(const QString& command);
    QString readLine(int timeoutMs);

    QProcess process_;
};
