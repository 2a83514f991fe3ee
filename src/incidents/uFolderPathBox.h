#pragma once

#include "uFolderTree.h"

#include <QComboBox>
#include <QIcon>
#include <QPersistentModelIndex>
#include <vector>

class QStandardItem;
class QStandardItemModel;
class QTreeView;

// The path box: a drop-down whose list is a read-only tree of one project item
// (the project's name, no folder data) with the project's folders below it,
// each folder item carrying its FolderNodeData. The closed box shows the full
// path of the selected item, a backslash before every level:
// "\project\folder\sub", or "\project" for the project item.
//
// The box keeps its own selection (any item of the tree, not only top-level
// rows) and starts with nothing selected. UI thread only.
class TFolderPathBox : public QComboBox {
    Q_OBJECT
public:
    explicit TFolderPathBox(QWidget* parent = nullptr);

    // Empties the box: no items, nothing selected.
    void Clear();
    // Replaces the items with the project item and the given folders below it;
    // nothing is selected afterwards.
    void Build(const QString& projectName, const std::vector<TFolderNode>& roots);
    // Clear, then load the current project's folders through the data module
    // and Build. Read errors propagate; the box then holds what was loaded.
    void LoadCurrentProject();

    // Walks the items in display order and selects the first one whose folder
    // id is folderId, or for 0 the first item without folder data (the project
    // item). When nothing matches, nothing is selected and false is returned.
    // Items the user cannot choose (DisableSubtree) are selected all the same.
    bool SelectFolder(int folderId);
    bool HasSelection() const { return selected_.isValid(); }
    // The selected item's folder id; 0 for the project item or no selection.
    int SelectedFolderId() const;
    // The full path of the selected item; empty with no selection.
    QString PathText() const;

    // The user can no longer pick the folder's item nor any item below it
    // (shown greyed). Nothing happens for 0 or an unknown id.
    void DisableSubtree(int folderId);
    // False for an item the user may not pick or an unknown folder id.
    bool IsSelectable(int folderId) const;
    // The selected item is the folder's own item or lies below it.
    bool SelectionIsWithin(int folderId) const;

    QTreeView* TreeView() const { return tree_; }
    QStandardItemModel* Model() const { return model_; }

    void showPopup() override;

signals:
    // The selected item changed, by the user or by SelectFolder.
    void FolderChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void addFolders(QStandardItem* parent, const std::vector<TFolderNode>& nodes);
    void addFolders(QStandardItem* parent, const std::vector<TFolderNode>& nodes,
                    const QIcon& icon);
    void setSelected(const QModelIndex& index);
    QStandardItem* findFolder(int folderId) const;

    QStandardItemModel* model_;
    QTreeView* tree_;
    QPersistentModelIndex selected_;
};
