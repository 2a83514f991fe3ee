#include "uFolderTree.h"

#include "udmData.h"

namespace {

void readRows(TFbQuery& query, std::vector<TFolderNode>& into) {
    TFbCursor cursor(query);
    while (cursor.next()) {
        TFolderNode node;
        node.Name = query.asString("NAME");
        node.Data.FolderId = query.asInteger("ID_FOLDER");
        node.Data.ParentId = query.isNull("ID_PARENT") ? 0 : query.asInteger("ID_PARENT");
        into.push_back(std::move(node));
    }
}

void AddSubFolders(TdmData& data, int projectId, TFolderNode& node) {
    TFbQuery& query = data.qrGetFolders;
    query.setInteger("ID_PARENT", node.Data.FolderId);
    query.setInteger("ID_PROJECT", projectId);
    readRows(query, node.Children);
    for (TFolderNode& child : node.Children)
        AddSubFolders(data, projectId, child);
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
    TFbQuery& query = data.qrGetRootFolders;
    query.setInteger("ID_PROJECT", projectId);
    const std::size_t first = roots.size();
    readRows(query, roots);
    for (std::size_t i = first; i < roots.size(); ++i)
        AddSubFolders(data, projectId, roots[i]);
}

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
