/*
 * Turns the database's named events into coalesced Qt signals for the current project. received()
 * maps an event name to a kind and starts that kind's single-shot timer. The timer's timeout calls
 * fire(), which emits the one signal of that kind. listen() creates the TFbEvents listener on
 * first use and restarts it with the names for projectId_, so setProject() must come first for the
 * project's names to be listened for.
 */
#include "uTeamEvents.h"

#include "uFbEvents.h"

TTeamEvents* teamEvents = nullptr;

QString TeamEventNames::incidents(int projectId) {
    return QStringLiteral("QUILLORY_INCIDENTS_%1").arg(projectId);
}

QString TeamEventNames::folders(int projectId) {
    return QStringLiteral("QUILLORY_FOLDERS_%1").arg(projectId);
}

QStringList TeamEventNames::all(int projectId) {
    return {incidents(projectId), folders(projectId), QLatin1String(Accounts),
            QLatin1String(Projects), QLatin1String(Queries)};
}

TTeamEvents::TTeamEvents(QObject* parent) : QObject(parent) {
    for (int kind = 0; kind < KindCount; ++kind) {
        QTimer& timer = timers_[kind];
        timer.setSingleShot(true);
        timer.setInterval(CoalesceMilliseconds);
        // One 100 ms single-shot timer per kind; the captured kind tells fire() which signal to
        // emit.
        connect(&timer, &QTimer::timeout, this, [this, kind] { fire(kind); });
    }
}

TTeamEvents::~TTeamEvents() = default;

void TTeamEvents::setProject(int projectId) {
    projectId_ = projectId;
}

void TTeamEvents::listen(const QString& server, const QString& database, const QString& user,
                         const QString& password) {
    if (!listener_) {
        // Created and connected only once, so repeated listen() calls never connect the signals
        // twice.
        listener_ = std::make_unique<TFbEvents>();
        connect(listener_.get(), &TFbEvents::eventReceived, this, &TTeamEvents::received);
        connect(listener_.get(), &TFbEvents::listeningChanged, this, &TTeamEvents::setListening);
    }
    listener_->start(server, database, user, password, TeamEventNames::all(projectId_));
}

bool TTeamEvents::stopListening(int waitMilliseconds) {
    // With no listener there is nothing to stop, so it reports done.
    return listener_ ? listener_->stop(waitMilliseconds) : true;
}

void TTeamEvents::setListening(bool listening) {
    if (listening_ == listening)
        return;
    listening_ = listening;
    emit listeningChanged(listening);
}

void TTeamEvents::received(const QString& eventName) {
    int kind = -1;
    // With project 0 no incident or folder name matches. With project 7, "QUILLORY_INCIDENTS_7" is
    // Incidents and "QUILLORY_INCIDENTS_8" is ignored.
    if (projectId_ != 0 && eventName == TeamEventNames::incidents(projectId_))
        kind = Incidents;
    else if (projectId_ != 0 && eventName == TeamEventNames::folders(projectId_))
        kind = Folders;
    else if (eventName == QLatin1String(TeamEventNames::Accounts))
        kind = Accounts;
    else if (eventName == QLatin1String(TeamEventNames::Projects))
        kind = Projects;
    else if (eventName == QLatin1String(TeamEventNames::Queries))
        kind = Queries;
    if (kind < 0)
        return;
    // A running timer already promises a signal that will see this change.
    if (!timers_[kind].isActive())
        timers_[kind].start();
}

void TTeamEvents::fire(int kind) {
    switch (kind) {
    case Incidents:
        emit incidentsChanged();
        break;
    case Folders:
        emit foldersChanged();
        break;
    case Accounts:
        emit accountsChanged();
        break;
    case Projects:
        emit projectsChanged();
        break;
    case Queries:
        emit queriesChanged();
        break;
    default:
        break;
    }
}
