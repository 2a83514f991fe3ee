#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <memory>

// The names of the events the database posts when a change commits (triggers
// of db/create.sql; a transaction that changes many rows posts each name once,
// at its commit).
namespace TeamEventNames {
// Any insert, update or delete of an incident of the project.
QString incidents(int projectId); // "QUILLORY_INCIDENTS_<id>"
// Any insert, update or delete of a folder of the project.
QString folders(int projectId); // "QUILLORY_FOLDERS_<id>"
// Any change of an account (USERS), of any project.
inline constexpr const char* Accounts = "QUILLORY_ACCOUNTS";
// Any change of a project.
inline constexpr const char* Projects = "QUILLORY_PROJECTS";
// Any change of a saved query (QUERY), of any user.
inline constexpr const char* Queries = "QUILLORY_QUERIES";
// Every name a copy working on the project listens for.
QStringList all(int projectId);
} // namespace TeamEventNames

// What the other copies of the program changed, as the windows want to hear
// it: one signal per kind of data, for the current project, coalesced so that
// a burst of commits gives a few refreshes and never one per commit. UI thread
// only; the listener that receives the database's events (on a thread of the
// client library) hands them over through received().
//
// Without a listener (a database without the triggers, a blocked event port,
// a lost connection) nothing is ever signalled and listening() is false: the
// windows then refresh on activation, as they always did.
//
// It owns the listener (uFbEvents.h) that the login starts: listen() never
// fails and never waits for the server.
class TFbEvents;
class TTeamEvents : public QObject {
    Q_OBJECT
public:
    explicit TTeamEvents(QObject* parent = nullptr);
    ~TTeamEvents() override;

    // The project whose incidents and folders are signalled; 0: none.
    void setProject(int projectId);
    int project() const { return projectId_; }

    bool listening() const { return listening_; }
    void setListening(bool listening);

    // One event arrived (any name; those of other projects and unknown ones
    // are ignored). The signal of its kind follows within
    // CoalesceMilliseconds, once however many arrive meanwhile.
    void received(const QString& eventName);

    static constexpr int CoalesceMilliseconds = 100;

    // Listens for the names of the current project on the database (the
    // values TFbConnection::open takes), on an attachment of its own, in
    // place of any earlier listening.
    void listen(const QString& server, const QString& database, const QString& user,
                const QString& password);
    // Stops listening (cancels the events, detaches), waiting at most
    // waitMilliseconds for that; true when it is done.
    bool stopListening(int waitMilliseconds = 0);
    // Null before the first listen().
    TFbEvents* listener() const { return listener_.get(); }

signals:
    void incidentsChanged();
    void foldersChanged();
    void accountsChanged();
    void projectsChanged();
    void queriesChanged();
    void listeningChanged(bool listening);

private:
    enum Kind { Incidents, Folders, Accounts, Projects, Queries, KindCount };
    void fire(int kind);

    int projectId_ = 0;
    bool listening_ = false;
    QTimer timers_[KindCount];
    std::unique_ptr<TFbEvents> listener_;
};

// The running program's one instance (null in tests that do not make one, and
// before the login).
extern TTeamEvents* teamEvents;
