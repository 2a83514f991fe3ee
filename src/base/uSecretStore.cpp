/*
 * Wraps each secret-store request in a job that runJob starts and then waits on. outcomeOf maps
 * the answer to an Outcome and, on any failure other than a missing entry, sets the file-wide
 * storeUnavailable flag. canAsk checks that flag before every later request, and forgetUnavailable
 * clears it.
 */
#include "uSecretStore.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace {
const QString Service = QStringLiteral("Varnetic Quillory");

bool storeUnavailable = false;

struct JobAnswer {
    bool finished = false;
    QKeychain::Error error = QKeychain::OtherError;
    QString text;
};

// Starts the job and waits for its answer or the time-out. A job that
// outlives the wait deletes itself whenever it finishes.
JobAnswer runJob(QKeychain::Job* job) {
    JobAnswer answer;
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    QEventLoop loop;
    // The handler copies the answer out before the job can delete itself; textData is read only
    // for read jobs.
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&answer, &loop](QKeychain::Job* done) {
        answer.finished = true;
        answer.error = done->error();
        if (auto* reading = qobject_cast<QKeychain::ReadPasswordJob*>(done))
            answer.text = reading->textData();
        loop.quit();
    });
    // The timer's context is the loop, so the timer goes away with the loop and cannot quit a
    // later wait.
    QTimer::singleShot(SecretStore::TimeoutMilliseconds, &loop, &QEventLoop::quit);
    job->start();
    // A job may finish inside start(). Quitting a loop before exec does not stop a later exec, so
    // exec runs only while no answer has come.
    if (!answer.finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return answer;
}

bool canAsk() {
    if (storeUnavailable)
        return false;
    const QCoreApplication* app = QCoreApplication::instance();
    // The local event loop needs the application's thread. From any other thread the call answers
    // Unavailable without setting the flag.
    return app && QThread::currentThread() == app->thread();
}

SecretStore::Outcome outcomeOf(const JobAnswer& answer) {
    if (answer.finished && answer.error == QKeychain::NoError)
        return SecretStore::Outcome::Done;
    if (answer.finished && answer.error == QKeychain::EntryNotFound)
        return SecretStore::Outcome::NotFound;
    if (!answer.finished)
        qWarning("The secret store did not answer within %d ms; secrets stay in the settings file",
                 SecretStore::TimeoutMilliseconds);
    // Reached on a time-out and on every error other than a missing entry.
    storeUnavailable = true;
    return SecretStore::Outcome::Unavailable;
}
} // namespace

namespace SecretStore {

ReadResult read(const QString& key) {
    if (!canAsk())
        return {};
    auto* job = new QKeychain::ReadPasswordJob(Service);
    job->setKey(key);
    const JobAnswer answer = runJob(job);
    const Outcome outcome = outcomeOf(answer);
    return {outcome, outcome == Outcome::Done ? answer.text : QString()};
}

Outcome write(const QString& key, const QString& text) {
    if (!canAsk())
        return Outcome::Unavailable;
    auto* job = new QKeychain::WritePasswordJob(Service);
    job->setKey(key);
    job->setTextData(text);
    return outcomeOf(runJob(job));
}

Outcome remove(const QString& key) {
    if (!canAsk())
        return Outcome::Unavailable;
    auto* job = new QKeychain::DeletePasswordJob(Service);
    job->setKey(key);
    return outcomeOf(runJob(job));
}

bool mayBeAvailable() {
    return !storeUnavailable;
}

void forgetUnavailable() {
    storeUnavailable = false;
}

} // namespace SecretStore
