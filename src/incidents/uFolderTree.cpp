#include "uFolderTree.h"

#include "udmData.h"

namespace {

// The shared queries must be closed whatever happens, or the next window that
// opens them would meet a cursor left over from a failed load.
class ClosedOnExit {
public:
    explicit ClosedOnExit(TFbQuery& query) : query_(query) {}
    ~ClosedOnExit() { query_.close(); }
    ClosedOnExit(const ClosedOnExit&) = delete;
    ClosedOnExit& operator=(const ClosedOnExit&) = delete;

private:
    TFbQuery& query_;
};

void readRows(TFbQuery& query, std::vector<TFolderNode>& into) {
    ClosedOnExit closer(query);
    query.open();
    while (query.next()) {
        TFolderNode node;
        node.Name = query.asString("NAME");
        node.Data.FolderId = query.asInteger("ID_FOLDER");
        node.Data.ParentId = query.isNull("ID_PARENT") ? 0 : query.asInteger("ID_PARENT");
        into.push_back(std::move(node));
    }
}

void AddSubFolders(TdmData& data, int projectId, TFolderNode& node) {
    TFbQuery& query = data.qrGetFolders;
    query.close();
    query.setInteger("ID_PARENT", node.Data.FolderId);
    query.setInteger("ID_PROJECT", projectId);
    readRows(query, node.Children);
    for (TFolderNode& child : node.Children)
        AddSubFolders(data, projectId, child);
}

template <typename Call> void inWriteTransaction(TdmData& data, Call&& call) {
    try {
        data.RestartTransaction(data.transDefault);
        call();
        data.CommitIfActive(data.transDefault);
    } catch (const std::exception&) {
        data.RollbackIfActive(data.transDefault);
        throw;
    }
}

} // namespace

void LoadFolderTree(TdmData& data, int projectId, std::vector<TFolderNode>& roots) {
    TFbQuery& query = data.qrGetRootFolders;
    query.close();
    query.setInteger("ID_PROJECT", projectId);
    const std::size_t first = roots.size();
    readRows(query, roots);
    for (std::size_t i = first; i < roots.size(); ++i)
        AddSubFolders(data, projectId, roots[i]);
}

void SaveFolder(TdmData& data, int folderId, int parentId, int projectId, const QString& name) {
    TFbStoredProc& proc = data.procAddEditFolder;
    inWriteTransaction(data, [&] {
        proc.clearParameters();
        proc.setInteger("ID_FOLDER", folderId);
        proc.setInteger("ID_PARENT", parentId);
        proc.setInteger("ID_PROJECT", projectId);
        proc.setString("NAME", name);
        proc.execute();
    });
}

void DeleteFolderRecord(TdmData& data, int folderId) {
    TFbStoredProc& proc = data.procDelFolder;
    inWriteTransaction(data, [&] {
        proc.clearParameters();
        proc.setInteger("ID_FOLDER", folderId);
        proc.execute();
    });
}

void DeleteIncidentRecord(TdmData& data, int incidentId) {
    TFbStoredProc& proc = data.procDelIncident;
    inWriteTransaction(data, [&] {
        proc.clearParameters();
        proc.setInteger("ID_INCIDENT", incidentId);
        proc.execute();
    });
}
