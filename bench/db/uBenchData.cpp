/*
 * Creates a new database by running the create script, then fills it with a generated project
 * through the data module's stored procedures. The project comes first, then the project's user is
 * looked up, then a tree of folders is built and incidents are spread over it. Every write runs in
 * the default transaction, which is restarted at the start and committed once at the end.
 */
#include "uBenchData.h"

#include "uErrors.h"
#include "udmData.h"

#include <QProcess>

#include <QVector>

void createBenchDatabase(const QString& path) {
    QProcess create;
    create.setProcessChannelMode(QProcess::ForwardedChannels);
    // The script's path is fixed at build time from QUILLORY_SOURCE_DIR; the child's output goes
    // straight to this process's.
    create.start(QStringLiteral(QUILLORY_SOURCE_DIR "/scripts/create-db.sh"),
                 {path, QStringLiteral("--no-forced-writes")});
    // Waits up to two minutes. A timeout or a nonzero exit code throws.
    if (!create.waitForFinished(120000) || create.exitCode() != 0)
        throw QuilloryError(QStringLiteral("scripts/create-db.sh failed"));
}

int generateBenchProject(TdmData& dm, int folders, int incidents) {
    dm.RestartTransaction(dm.transDefault);
    TFbStoredProc& project = dm.procAddEditProject;
    project.setInteger("ID_PROJECT", -1);
    project.setString("NAME", "Bench");
    project.setString("DESCRIPTION", "Generated for the benchmarks");
    project.setInteger("ACTIV", 1);
    project.setString("PROJECT_VERSION", "1.0");
    project.execute();
    // The procedure returns the new project's id as RESULT_ID.
    const int projectId = project.asInteger("RESULT_ID");

    TFbQuery admin(&dm.dbServer, &dm.transDefault);
    admin.setSQL("SELECT ID_USER FROM USERS WHERE ID_PROJECT = :P");
    admin.setInteger("P", projectId);
    admin.open();
    admin.next();
    // The project's first user returned is used as author, assignee and editor of every incident.
    const int user = admin.asInteger(0);
    admin.close();

    TFbQuery lastFolder(&dm.dbServer, &dm.transDefault);
    lastFolder.setSQL("SELECT GEN_ID(GEN_FOLDERS, 0) FROM RDB$DATABASE");
    // Index 0 holds the root (0); folder k is at index k.
    QVector<int> folderIds{0};
    TFbStoredProc& folder = dm.procAddEditFolder;
    for (int i = 0; i < folders; ++i) {
        // Parent: the root for the first tenth, then earlier folders, so
        // that the tree gets deeper as it grows.
        const int parent = i < qMax(1, folders / 10) ? 0 : folderIds.at(1 + (i * 7) % (i / 3 + 1));
        folder.setInteger("ID_FOLDER", 0);
        folder.setInteger("ID_PARENT", parent);
        folder.setInteger("ID_PROJECT", projectId);
        folder.setString("NAME", QStringLiteral("Folder %1").arg(i + 1));
        folder.execute();
        // The generator's current value is read as the id of the folder just added.
        lastFolder.open();
        lastFolder.next();
        folderIds << lastFolder.asInteger(0);
        lastFolder.close();
    }

    TFbStoredProc& incident = dm.procAddEditIncident;
    const QString text = QStringLiteral("Steps to reproduce: open the window, press the button, "
                                        "look at the total.\r\nExpected: 10. Seen: 11.");
    for (int i = 0; i < incidents; ++i) {
        for (int save = 0; save < 2; ++save) {
            // The first save creates the incident with id -1. The second saves it again under the
            // RESULT_ID just returned, moving its status from 1 to i % 14 + 1.
            incident.setInteger("ID_INCIDENT", save == 0 ? -1 : incident.asInteger("RESULT_ID"));
            // Incidents go round-robin over folderIds, the root included.
            incident.setInteger("ID_PARENT", folderIds.at(i % folderIds.size()));
            incident.setString("DESCRIPTION",
                               QStringLiteral("Generated incident number %1").arg(i));
            incident.setString("TEXT", text);
            incident.setString("PROJECT_VERSION", QStringLiteral("1.%1").arg(i % 10));
            incident.setInteger("FROM_USER", user);
            incident.setInteger("TO_USER", user);
            incident.setInteger("LAST_MODIFIED_BY", user);
            incident.setInteger("ID_PROJECT", projectId);
            incident.setInteger("ID_PRIORITY", i % 5 + 1);
            incident.setInteger("ID_SEVERITY", i % 5 + 1);
            incident.setInteger("ID_CATEGORY", i % 6 + 1);
            incident.setInteger("ID_STATUS", save == 0 ? 1 : i % 14 + 1);
            incident.execute();
        }
    }
    // Everything generated is committed at once.
    dm.CommitIfActive(dm.transDefault);
    return projectId;
}
