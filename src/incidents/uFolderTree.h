#pragma once

#include <QMetaType>
#include <QString>
#include <vector>

class TdmData;

// What every folder node of a folder tree carries: the folder's id and its
// parent's id (0 for a top-level folder, whose parent the database holds as
// NULL). The project node carries none.
struct FolderNodeData {
    int FolderId = 0;
    int ParentId = 0;
};
Q_DECLARE_METATYPE(FolderNodeData)

// One folder as loaded, with its sub-folders in the order the database gave
// them (by NAME). A node has an expand mark exactly when Children is not empty:
// the query that loaded its sub-folders returned at least one row.
struct TFolderNode {
    QString Name;
    FolderNodeData Data;
    std::vector<TFolderNode> Children;
};

// Loads the folder tree of a project with one statement (the data module's
// qrGetProjectFolders) and builds it in memory: the same tree, sibling order
// and expand marks as reading the top level with qrGetRootFolders and then
// each folder's sub-folders with qrGetFolders, at the cost of one statement
// however many folders there are. Folders that cannot be reached from the
// top level (their parent in another project) are left out, as that walk
// leaves them out.
//
// Appends the top-level folders to roots. Errors (EFbError) propagate; roots
// then holds the tree of the folders read before the failure, and the query
// is left closed.
void LoadFolderTree(TdmData& data, int projectId, std::vector<TFolderNode>& roots);

// The workspace's folder and incident writes, each in the data module's write
// pattern: restart the default transaction, call the procedure, commit. On any
// failure the transaction is rolled back and the error (EFbError) rethrown for
// the window to show its own message; nothing of the call stays.

// ADD_EDIT_FOLDER: folderId 0 creates a folder, any other id renames or moves
// that folder; parentId 0 makes it a top-level folder.
void SaveFolder(TdmData& data, int folderId, int parentId, int projectId, const QString& name);
// DELETE_FOLDER (the database refuses a folder that is not empty).
void DeleteFolderRecord(TdmData& data, int folderId);
// DELETE_INCIDENTS: the incident and its history.
void DeleteIncidentRecord(TdmData& data, int incidentId);
