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
    TFbStoredProc& proc = data.procDelFolder;
    TWriteUnit unit(data);
    proc.clearParameters();
    proc.setInteger("ID_FOLDER", folderId);
    proc.execute();
    unit.commit();
}

void DeleteIncidentRecord(TdmData& data, int incidentId) {
    TFbStoredProc& proc = data.procDelIncident;
    TWriteUnit unit(data);
    proc.clearParameters();
    proc.setInteger("ID_INCIDENT", incidentId);
    proc.execute();
    unit.commit();
}
