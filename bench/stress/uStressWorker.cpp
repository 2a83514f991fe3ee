/*
 * Runs one stress worker against the demo project. It connects through the data module, reads the
 * admin user's id and the project's incidents and folders, then performs the operations of one
 * mode. Each operation is wrapped by attempt, so every exception lands in the StressTally as a
 * lock conflict, an expected refusal or an error keyed by errorKind. Tallies convert to and from
 * JSON and sum with add. Steady mode instead saves the shared incident roughly every 100 ms for
 * ops seconds and reports on stderr how long each failed save came after the last success.
 */
#include "uStressWorker.h"

#include "uFolderTree.h"
#include "uIncidentHistory.h"
#include "uIncidentRecord.h"
#include "udmData.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>
#include <cstdio>

namespace {

// The SQL in readProject hard-codes ID_PROJECT = 1 as well, so this value and those queries must
// stay equal.
const int DemoProject = 1;

// Each of parseStressMode, stressModeName and stressModeNames scans this table. A StressMode
// without an entry here has an empty name and cannot be parsed.
const struct {
    StressMode mode;
    const char* name;
} modeNames[] = {{StressMode::Same, "same"},     {StressMode::Different, "different"},
                 {StressMode::Create, "create"}, {StressMode::Readers, "readers"},
                 {StressMode::Moves, "moves"},   {StressMode::Queries, "queries"},
                 {StressMode::Steady, "steady"}};

// What the worker needs to know of the demo project before it starts.
struct ProjectIds {
    // Stays 0 when LoadUsers yields no current user, and that 0 is then written as the saving
    // user.
    int user = 0;
    // Ordered by id, so first() is the lowest id: the incident shared by the Same, Readers and
    // Steady modes.
    QList<int> incidents;
    QList<int> folders;
    // moveFolder hands a folder's current name back to SaveFolder, so a move keeps the name.
    QMap<int, QString> folderNames;
};

// Returns the first column of each row as an integer, in query order. The transaction stays open;
// the caller commits it.
QList<int> readIds(TdmData& dm, const QString& sql) {
    TFbQuery query(&dm.dbServer, &dm.transDefault);
    query.setSQL(sql);
    query.open();
    QList<int> ids;
    while (query.next())
        ids << query.asInteger(0);
    query.close();
    return ids;
}

// UserName is set before LoadUsers so that CurrentUser can resolve to the admin user. The default
// transaction is committed at the end, leaving none open when the work begins.
ProjectIds readProject(TdmData& dm) {
    ProjectIds ids;
    dm.UserName = QStringLiteral("admin");
    dm.LoadUsers(DemoProject);
    if (const TUser* admin = dm.CurrentUser())
        ids.user = admin->Id;
    ids.incidents = readIds(dm, QStringLiteral("SELECT ID_INCIDENT FROM INCIDENTS WHERE "
                                               "ID_PROJECT = 1 ORDER BY ID_INCIDENT"));
    TFbQuery folders(&dm.dbServer, &dm.transDefault);
    folders.setSQL(QStringLiteral(
        "SELECT ID_FOLDER, NAME FROM FOLDERS WHERE ID_PROJECT = 1 ORDER BY ID_FOLDER"));
    folders.open();
    while (folders.next()) {
        ids.folders << folders.asInteger(0);
        ids.folderNames.insert(folders.asInteger(0), folders.asString(1));
    }
    folders.close();
    dm.CommitIfActive(dm.transDefault);
    return ids;
}

// One unit of work; every failure is sorted into the tally.
template <typename Work> void attempt(StressTally& tally, Work&& work) {
    // Only EFbError and std::exception are caught; anything else propagates to the worker's
    // caller. A lock conflict and the folder-cycle message are counted apart from errors; every
    // other message becomes a key through errorKind.
    try {
        work();
    } catch (const EFbError& error) {
        if (error.isLockConflict())
            ++tally.conflicts;
        else if (error.message().contains(QLatin1String("cannot be moved under itself")))
            ++tally.refusals;
        else
            ++tally.errors[errorKind(error.message())];
    } catch (const std::exception& error) {
        ++tally.errors[errorKind(errorText(error))];
    }
}

void saveEdited(TdmData& dm, const ProjectIds& ids, int incident, const QString& text,
                StressTally& tally) {
    // Only Text and LastModifiedBy are changed; every other field is saved back exactly as it was
    // loaded.
    TIncidentRecord record = LoadIncident(dm, incident);
    // An incident that exists always has a subject: an empty one means
    // the read found no row.
    if (record.Description.isEmpty()) {
        ++tally.errors[QStringLiteral("editor loaded an existing incident empty")];
        return;
    }
    record.Text = text;
    record.LastModifiedBy = ids.user;
    SaveIncident(dm, record, DemoProject);
    ++tally.saves;
}

void createIncident(TdmData& dm, const ProjectIds& ids, const QString& subject,
                    StressTally& tally) {
    // Status, priority, severity and category all use id 1. The id that SaveIncident returns goes
    // into created, so the run can later check that the incident exists.
    TIncidentRecord record;
    record.Description = subject;
    record.Text = subject;
    record.ProjectVersion = QStringLiteral("1.0");
    record.FromUser = record.ToUser = record.LastModifiedBy = ids.user;
    record.IdStatus = record.IdPriority = record.IdSeverity = record.IdCategory = 1;
    const int id = SaveIncident(dm, record, DemoProject);
    tally.created << id;
    ++tally.saves;
}

void readAround(TdmData& dm, const ProjectIds& ids, QRandomGenerator& random, StressTally& tally) {
    // bounded(n) yields 0 to n-1. runStressWorker has already refused a project without incidents,
    // so n is never 0 here.
    const int incident = ids.incidents.at(random.bounded(int(ids.incidents.size())));
    const TIncidentRecord record = LoadIncident(dm, incident);
    if (record.Description.isEmpty()) {
        ++tally.errors[QStringLiteral("editor loaded an existing incident empty")];
        return;
    }
    QList<QStringList> history;
    // Each empty result counts an error and returns before the commit. An empty folder tree is an
    // error only when the project was seen to have folders.
    LoadHistoryRows(dm, incident, history);
    if (history.isEmpty()) {
        ++tally.errors[QStringLiteral("history of an existing incident read empty")];
        return;
    }
    std::vector<TFolderNode> roots;
    LoadFolderTree(dm, DemoProject, roots);
    if (roots.empty() && !ids.folders.isEmpty()) {
        ++tally.errors[QStringLiteral("folder tree read empty")];
        return;
    }
    // Commits only when all three reads succeeded, and only then counts one read.
    dm.CommitIfActive(dm.transDefault);
    ++tally.reads;
}

void moveFolder(TdmData& dm, const ProjectIds& ids, QRandomGenerator& random, StressTally& tally) {
    // The folder and the parent are drawn independently, so the parent can be the folder itself or
    // one of its descendants. The procedure refuses such a move, and attempt counts it as a
    // refusal. In one draw out of five, bounded(5) returns 0 and the folder goes to the top level.
    const int folder = ids.folders.at(random.bounded(int(ids.folders.size())));
    // Now and then back to the top level, so the tree never ends as one chain.
    const int parent =
        random.bounded(5) == 0 ? 0 : ids.folders.at(random.bounded(int(ids.folders.size())));
    SaveFolder(dm, folder, parent, DemoProject, ids.folderNames.value(folder));
    ++tally.saves;
}

// The save-query dialog's write: RET > 0 when the user has the name already.
void saveQuery(TdmData& dm, const ProjectIds& ids, const QString& name, StressTally& tally) {
    // The name depends only on i, so every worker's operation 3 writes "stress query 3". From the
    // second writer on, RET > 0 is expected and counted as a refusal. On an exception the
    // transaction is rolled back, then rethrown so attempt can tally it.
    TFbStoredProc& proc = dm.procAddEditQuery;
    try {
        dm.RestartTransaction(dm.transDefault);
        proc.clearParameters();
        proc.setInteger(QStringLiteral("ID_QUERY"), 0);
        proc.setString(QStringLiteral("NAME"), name);
        proc.setTextBlob(QStringLiteral("SQL"), QStringLiteral(" AND ID_STATUS = 1"));
        proc.setInteger(QStringLiteral("ID_USER"), ids.user);
        proc.execute();
        if (proc.asInteger(QStringLiteral("RET")) > 0) {
            dm.RollbackIfActive(dm.transDefault);
            ++tally.refusals;
            return;
        }
        dm.CommitIfActive(dm.transDefault);
        ++tally.saves;
    } catch (const std::exception&) {
        dm.RollbackIfActive(dm.transDefault);
        throw;
    }
}

} // namespace

// For example, server "localhost" and database "/db/demo.fdb" give "localhost:/db/demo.fdb".
QString StressTarget::text() const {
    return server.isEmpty() ? database : server + QLatin1Char(':') + database;
}

// Splits at the first colon only when it is not at position 0 and the text does not start with
// '/'. "h:/d" gives server "h" and database "/d", while "/data/a:b" stays one path. An empty user
// or password keeps the default.
StressTarget StressTarget::fromText(const QString& text, const QString& user,
                                    const QString& password) {
    StressTarget target;
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon > 0 && !text.startsWith(QLatin1Char('/'))) {
        target.server = text.left(colon);
        target.database = text.mid(colon + 1);
    } else {
        target.database = text;
    }
    if (!user.isEmpty())
        target.user = user;
    if (!password.isEmpty())
        target.password = password;
    return target;
}

// Counts only the errors map; conflicts and refusals are not errors.
int StressTally::errorCount() const {
    int count = 0;
    for (int n : errors)
        count += n;
    return count;
}

// fromJson reads a missing key as 0 or as empty, so a tally round-trips through these two methods.
QJsonObject StressTally::toJson() const {
    QJsonObject kinds;
    for (auto it = errors.begin(); it != errors.end(); ++it)
        kinds.insert(it.key(), it.value());
    QJsonArray ids;
    for (int id : created)
        ids.append(id);
    return QJsonObject{{QStringLiteral("saves"), saves},
                       {QStringLiteral("conflicts"), conflicts},
                       {QStringLiteral("refusals"), refusals},
                       {QStringLiteral("reads"), reads},
                       {QStringLiteral("lastStreak"), lastStreak},
                       {QStringLiteral("errors"), kinds},
                       {QStringLiteral("created"), ids}};
}

StressTally StressTally::fromJson(const QJsonObject& object) {
    StressTally tally;
    tally.saves = object.value(QStringLiteral("saves")).toInt();
    tally.conflicts = object.value(QStringLiteral("conflicts")).toInt();
    tally.refusals = object.value(QStringLiteral("refusals")).toInt();
    tally.reads = object.value(QStringLiteral("reads")).toInt();
    tally.lastStreak = object.value(QStringLiteral("lastStreak")).toInt();
    const QJsonObject kinds = object.value(QStringLiteral("errors")).toObject();
    for (auto it = kinds.begin(); it != kinds.end(); ++it)
        tally.errors[it.key()] += it.value().toInt();
    for (const QJsonValue& id : object.value(QStringLiteral("created")).toArray())
        tally.created << id.toInt();
    return tally;
}

// lastStreak is not combined; it keeps this tally's value.
void StressTally::add(const StressTally& other) {
    saves += other.saves;
    conflicts += other.conflicts;
    refusals += other.refusals;
    reads += other.reads;
    for (auto it = other.errors.begin(); it != other.errors.end(); ++it)
        errors[it.key()] += it.value();
    created += other.created;
}

// The match is exact and case-sensitive, and Steady can be parsed. When nothing matches, *mode is
// left untouched and the result is false.
bool parseStressMode(const QString& text, StressMode* mode) {
    for (const auto& m : modeNames)
        if (text == QLatin1String(m.name)) {
            *mode = m.mode;
            return true;
        }
    return false;
}

// Returns an empty string for a value that is not in modeNames.
QString stressModeName(StressMode mode) {
    for (const auto& m : modeNames)
        if (m.mode == mode)
            return QString::fromLatin1(m.name);
    return QString();
}

QStringList stressModeNames() {
    QStringList names;
    for (const auto& m : modeNames)
        if (m.mode != StressMode::Steady)
            names << QString::fromLatin1(m.name);
    return names;
}

// Lines are trimmed and one leading '-' is removed. The line after "E_QUILLORY" is used when there
// is one; otherwise the first two lines are joined with " / ". Digit runs then become N and the
// result is cut to 120 characters. For example, "violation of key 17\n-table 3" gives "violation
// of key N / table N".
QString errorKind(const QString& message) {
    QStringList lines;
    for (QString line : message.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        line = line.trimmed();
        if (line.startsWith(QLatin1Char('-')))
            line = line.mid(1);
        if (!line.isEmpty())
            lines << line;
    }
    // "exception N / E_QUILLORY / the refusal / At procedure ...": the refusal.
    const qsizetype own = lines.indexOf(QStringLiteral("E_QUILLORY"));
    QString kind = own >= 0 && own + 1 < lines.size() ? lines.at(own + 1)
                                                      : lines.mid(0, 2).join(QStringLiteral(" / "));
    // Static, so the pattern is compiled once per process rather than on every call.
    static const QRegularExpression numbers(QStringLiteral("\\d+"));
    kind.replace(numbers, QStringLiteral("N"));
    return kind.left(120);
}

StressTally runStressWorker(StressMode mode, int index, int ops, const StressTarget& target,
                            const std::function<void()>& connected,
                            const std::function<void()>& progressed) {
    StressTally tally;
    TdmData dm;
    // Set before OpenConnection and reset to nullptr only at the end of the operation loop.
    dmData = &dm; // the history rows name users through the one data module
    ProjectIds ids;
    try {
        dm.OpenConnection(target.server, target.database, target.user, target.password);
        ids = readProject(dm);
    } catch (const std::exception& error) {
        ++tally.errors[QStringLiteral("connect: ") + errorKind(errorText(error))];
        return tally;
    }
    if (ids.incidents.isEmpty() || ids.folders.isEmpty()) {
        ++tally.errors[QStringLiteral("the database has no demo project")];
        return tally;
    }
    if (connected)
        connected();
    // The seed depends only on index; for example, index 2 gives 2*7919+17 = 15855. Each worker
    // gets its own sequence, and the same index repeats it in every run.
    QRandomGenerator random(quint32(index * 7919 + 17));
    // With 3 incidents, worker 4 takes incidents[1]. When there are more workers than incidents,
    // some workers share an incident.
    const int own = ids.incidents.at(index % ids.incidents.size());
    const int shared = ids.incidents.first();
    if (mode == StressMode::Steady) {
        // Each failure is told on the error output with the time since the
        // last save that succeeded: how long a lost server took to notice.
        QElapsedTimer clock, sinceSaved;
        clock.start();
        sinceSaved.start();
        int i = 0;
        // ops counts seconds here. The qint64 cast keeps ops*1000 from overflowing an int.
        while (clock.elapsed() < qint64(ops) * 1000) {
            const int before = tally.saves;
            // This copy lets the loop find which error kind grew. When none grew, the failure was
            // counted outside errors and is reported as "conflict". When several kinds grew, the
            // last one in key order is named.
            const auto failures = tally.errors;
            attempt(tally, [&] {
                saveEdited(dm, ids, shared, QStringLiteral("steady save %1").arg(++i), tally);
            });
            if (progressed)
                progressed();
            // lastStreak counts consecutive saves and drops to 0 at any operation that did not
            // save.
            if (tally.saves > before) {
                tally.lastStreak += 1;
                sinceSaved.restart();
            } else {
                tally.lastStreak = 0;
                QString kind = QStringLiteral("conflict");
                for (auto it = tally.errors.begin(); it != tally.errors.end(); ++it)
                    if (it.value() != failures.value(it.key()))
                        kind = it.key();
                std::fprintf(stderr,
                             "steady: a save failed %lld ms after the last one that "
                             "succeeded: %s\n",
                             sinceSaved.elapsed(), qPrintable(kind));
            }
            // The pace is 100 ms plus the time of the save itself.
            QThread::msleep(100);
        }
        return tally;
    }
    // Each operation's text differs by worker and index. In Readers mode even indexes save and odd
    // ones read, so 5 workers give 3 writers and 2 readers.
    for (int i = 0; i < ops; ++i) {
        const QString text = QStringLiteral("stress worker %1 save %2").arg(index).arg(i);
        attempt(tally, [&] {
            switch (mode) {
            case StressMode::Same:
                saveEdited(dm, ids, shared, text, tally);
                break;
            case StressMode::Different:
                saveEdited(dm, ids, own, text, tally);
                break;
            case StressMode::Create:
                createIncident(dm, ids, QStringLiteral("stress create %1 %2").arg(index).arg(i),
                               tally);
                break;
            case StressMode::Readers:
                if (index % 2 == 0)
                    saveEdited(dm, ids, shared, text, tally);
                else
                    readAround(dm, ids, random, tally);
                break;
            case StressMode::Moves:
                moveFolder(dm, ids, random, tally);
                break;
            case StressMode::Queries:
                saveQuery(dm, ids, QStringLiteral("stress query %1").arg(i), tally);
                break;
            // Steady returned above; this case only completes the switch.
            case StressMode::Steady:
                break;
            }
        });
        if (progressed)
            progressed();
    }
    // Only EFbError is caught when closing; it is tallied under "close: ".
    try {
        dm.CloseConnection();
    } catch (const EFbError& error) {
        ++tally.errors[QStringLiteral("close: ") + errorKind(error.message())];
    }
    dmData = nullptr;
    return tally;
}
