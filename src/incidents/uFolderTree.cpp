/*
 * Reads a project's folders in one pass into flat rows, then builds the tree in memory by grouping
 * the non-top-level rows under their parent id and attaching them recursively from the top-level
 * rows down, keeping read order among siblings. A read failure is held until the rows already read
 * are placed, and only then rethrown. The write helpers each run one stored procedure inside a
 * TWriteUnit and commit it.
 */
#include "uFolderTree.h"

#include "udmData.h"

#include <exception>
#include <unordered_map>

namespace {

// One row as read: its ids, its name, and whether ID_PARENT was NULL, which alone decides top
// level rather than a parent id of 0.
struct FolderRow {
    FolderNodeData Data;
    QString Name;
    bool TopLevel = false;
};

// Gives each node the sub-folders read for it, in the order they were read.
// Only folders reachable from the top level are placed, as a load that walks
// down from the top would place them.
void attachChildren(TFolderNode& node, std::vector<FolderRow>& rows,
                    const std::unordered_map<int, std::vector<std::size_t>>& children) {
    // A folder that no row names as its parent keeps an empty Children, so it gets no expand mark.
    const auto found = children.find(node.Data.FolderId);
    if (found == children.end())
        return;
    node.Children.reserve(found->second.size());
    for (std::size_t index : found->second) {
        FolderRow& row = rows[index];
        // Each row index is put in just one parent's list, so its name is moved out of the row
        // here. Rows whose parent is never reached are never visited and stay out of the tree.
        node.Children.push_back(TFolderNode{std::move(row.Name), row.Data, {}});
        attachChildren(node.Children.back(), rows, children);
    }
}

// A write of its own: a procedure whose one input is an id.
void callWithId(TdmData& data, TFbStoredProc& proc, const char* parameter, int id) {
    TWriteUnit unit(data);
    proc.clearParameters();
    proc.setInteger(QLatin1String(parameter), id);
    proc.execute();
    unit.commit();
}

} // namespace

void LoadFolderTree(TdmData& data, int projectId, std::vector<TFolderNode>& roots) {
    TFbQuery& query = data.qrGetProjectFolders;
    query.setInteger(QStringLiteral("ID_PROJECT"), projectId);
    std::vector<FolderRow> rows;
    std::exception_ptr failure;
    try {
        TFbCursor cursor(query);
        const int id = query.fieldIndex(QStringLiteral("ID_FOLDER"));
        const int parent = query.fieldIndex(QStringLiteral("ID_PARENT"));
        const int name = query.fieldIndex(QStringLiteral("NAME"));
        while (cursor.next()) {
            FolderRow row;
            row.Data.FolderId = query.asInteger(id);
            // A NULL ID_PARENT marks a top-level row; its ParentId is then stored as 0, matching
            // FolderNodeData's rule.
            row.TopLevel = query.isNull(parent);
            row.Data.ParentId = row.TopLevel ? 0 : query.asInteger(parent);
            row.Name = query.asString(name);
            rows.push_back(std::move(row));
        }
    } catch (const std::exception&) {
        failure = std::current_exception(); // rethrown once the folders read so far are placed
    }
    // Grouping runs after the whole read, so a child read before its parent still lands under it.
    // Example: rows A (top, id 1), B (parent 1), C (parent 1) give top = [0] and children[1] = [1,
    // 2], so A gets B, then C.
    std::unordered_map<int, std::vector<std::size_t>> children;
    std::vector<std::size_t> top;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].TopLevel)
            top.push_back(i);
        else
            children[rows[i].Data.ParentId].push_back(i);
    }
    // roots is appended to, never cleared, so the reserve counts what it already holds.
    roots.reserve(roots.size() + top.size());
    for (std::size_t index : top) {
        FolderRow& row = rows[index];
        roots.push_back(TFolderNode{std::move(row.Name), row.Data, {}});
        attachChildren(roots.back(), rows, children);
    }
    // Rethrown only after the partial tree is in roots, so the caller keeps what was placed.
    if (failure)
        std::rethrow_exception(failure);
}

// The same steps as callWithId, with four inputs; a throw from execute skips the commit.
void SaveFolder(TdmData& data, int folderId, int parentId, int projectId, const QString& name) {
    TFbStoredProc& proc = data.procAddEditFolder;
    TWriteUnit unit(data);
    proc.clearParameters();
    proc.setInteger("ID_FOLDER", folderId);
    proc.setInteger("ID_PARENT", parentId);
    proc.setInteger("ID_PROJECT", projectId);
    proc.setString("NAME", name);
    proc.execute();
    unit.commit();
}

void DeleteFolderRecord(TdmData& data, int folderId) {
    callWithId(data, data.procDelFolder, "ID_FOLDER", folderId);
}

void DeleteIncidentRecord(TdmData& data, int incidentId) {
    callWithId(data, data.procDelIncident, "ID_INCIDENT", incidentId);
}
