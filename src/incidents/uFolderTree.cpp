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

bool collect(const std::vector<TFolderNode>& nodes, int folderId, bool inside,
             std::vector<int>& ids) {
    bool found = false;
    for (const TFolderNode& node : nodes) {
        const bool here = inside || node.Data.FolderId == folderId;
        if (here && node.Data.FolderId != folderId)
            ids.push_back(node.Data.FolderId);
        found =
            collect(node.Children, folderId, here, ids) || found || node.Data.FolderId == folderId;
    }
    return found;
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

std::vector<int> FolderAndDescendants(const std::vector<TFolderNode>& roots, int folderId) {
    std::vector<int> ids{folderId};
    collect(roots, folderId, false, ids);
    return ids;
}
