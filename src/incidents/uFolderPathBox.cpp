#include "uFolderPathBox.h"

#include "udmData.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QStyle>
#include <QStylePainter>
#include <QTreeView>
#include <QWheelEvent>
#include <exception>

namespace {

constexpr int FolderDataRole = Qt::UserRole + 1;

bool hasFolderData(const QModelIndex& index) {
    return index.data(FolderDataRole).canConvert<FolderNodeData>();
}

// Display order: parents before their children, siblings in order.
template <typename Visit>
bool walk(const QStandardItemModel* model, QStandardItem* item, Visit&& visit) {
    if (item && visit(item))
        return true;
    const int rows = item ? item->rowCount() : model->rowCount();
    for (int row = 0; row < rows; ++row) {
        QStandardItem* child = item ? item->child(row) : model->item(row);
        if (walk(model, child, visit))
            return true;
    }
    return false;
}

} // namespace

TFolderPathBox::TFolderPathBox(QWidget* parent)
    : QComboBox(parent), model_(new QStandardItemModel(this)), tree_(new QTreeView) {
    tree_->setHeaderHidden(true);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree_->setRootIsDecorated(true);
    tree_->setUniformRowHeights(true);
    setModel(model_);
    setView(tree_); // the box owns the view from here on
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The box's own current row only knows top-level rows; the popup's current
    // index is the item the user chose, at any depth.
    connect(this, &QComboBox::activated, this, [this] { setSelected(tree_->currentIndex()); });
    // Installed after the drop-down's own filter, so it sees the clicks first.
    tree_->viewport()->installEventFilter(this);
}

bool TFolderPathBox::eventFilter(QObject* watched, QEvent* event) {
    // The drop-down takes any click on a row as the choice and closes; a
    // click on a folder's expand mark unfolds or folds it instead, so that
    // sub-folders can be reached with the mouse.
    const QEvent::Type type = event->type();
    if (watched == tree_->viewport() &&
        (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
         type == QEvent::MouseButtonDblClick)) {
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        const QModelIndex index = tree_->indexAt(at);
        if (index.isValid() && model_->hasChildren(index) &&
            at.x() < tree_->visualRect(index).left()) {
            if (type == QEvent::MouseButtonPress)
                tree_->setExpanded(index, !tree_->isExpanded(index));
            return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

void TFolderPathBox::Clear() {
    selected_ = QPersistentModelIndex();
    model_->clear();
    update();
    emit FolderChanged();
}

void TFolderPathBox::Build(const QString& projectName, const std::vector<TFolderNode>& roots) {
    Clear();
    auto* project = new QStandardItem(style()->standardIcon(QStyle::SP_DriveHDIcon), projectName);
    project->setEditable(false);
    // Built whole before it joins the model: one insertion for the box and its
    // view to take in, rather than one per folder.
    addFolders(project, roots);
    model_->appendRow(project);
    tree_->expand(project->index());
}

void TFolderPathBox::LoadCurrentProject() {
    const TProject* project = dmData->CurrentProject();
    std::vector<TFolderNode> roots;
    std::exception_ptr failure;
    try {
        LoadFolderTree(*dmData, dmData->CurrentProjectId(), roots);
    } catch (...) {
        failure = std::current_exception(); // shown by the caller after the partial tree
    }
    Build(project ? project->Name : QString(), roots);
    if (failure)
        std::rethrow_exception(failure);
}

void TFolderPathBox::addFolders(QStandardItem* parent, const std::vector<TFolderNode>& nodes) {
    addFolders(parent, nodes, style()->standardIcon(QStyle::SP_DirIcon));
}

void TFolderPathBox::addFolders(QStandardItem* parent, const std::vector<TFolderNode>& nodes,
                                const QIcon& icon) {
    // The style makes its icon anew on each request: one for all folders.
    for (const TFolderNode& node : nodes) {
        auto* item = new QStandardItem(icon, node.Name);
        item->setEditable(false);
        item->setData(QVariant::fromValue(node.Data), FolderDataRole);
        parent->appendRow(item);
        addFolders(item, node.Children, icon);
    }
}

QStandardItem* TFolderPathBox::findFolder(int folderId) const {
    QStandardItem* found = nullptr;
    walk(model_, nullptr, [&](QStandardItem* item) {
        const QVariant node = item->data(FolderDataRole);
        const bool match = folderId == 0 ? !node.canConvert<FolderNodeData>()
                                         : node.canConvert<FolderNodeData>() &&
                                               node.value<FolderNodeData>().FolderId == folderId;
        if (match)
            found = item;
        return match;
    });
    return found;
}

bool TFolderPathBox::SelectFolder(int folderId) {
    QStandardItem* item = findFolder(folderId);
    setSelected(item ? item->index() : QModelIndex());
    return item != nullptr;
}

void TFolderPathBox::setSelected(const QModelIndex& index) {
    if (QModelIndex(selected_) == index)
        return;
    selected_ = QPersistentModelIndex(index);
    if (index.isValid())
        tree_->setCurrentIndex(index);
    update();
    emit FolderChanged();
}

int TFolderPathBox::SelectedFolderId() const {
    if (!selected_.isValid() || !hasFolderData(selected_))
        return 0;
    return selected_.data(FolderDataRole).value<FolderNodeData>().FolderId;
}

QString TFolderPathBox::PathText() const {
    QString path;
    for (QModelIndex index = selected_; index.isValid(); index = index.parent())
        path.prepend(QLatin1Char('\\') + index.data(Qt::DisplayRole).toString());
    return path;
}

void TFolderPathBox::DisableSubtree(int folderId) {
    QStandardItem* top = folderId == 0 ? nullptr : findFolder(folderId);
    if (!top)
        return;
    walk(model_, top, [](QStandardItem* item) {
        item->setFlags(item->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
        return false;
    });
}

bool TFolderPathBox::SelectionIsWithin(int folderId) const {
    for (QModelIndex index = selected_; index.isValid(); index = index.parent())
        if (hasFolderData(index) &&
            index.data(FolderDataRole).value<FolderNodeData>().FolderId == folderId)
            return true;
    return false;
}

bool TFolderPathBox::IsSelectable(int folderId) const {
    const QStandardItem* item = findFolder(folderId);
    return item && item->isEnabled() && item->isSelectable();
}

void TFolderPathBox::showPopup() {
    // Open on the chosen item, its ancestors unfolded.
    for (QModelIndex index = QModelIndex(selected_).parent(); index.isValid();
         index = index.parent())
        tree_->expand(index);
    if (model_->rowCount() > 0)
        tree_->expand(model_->index(0, 0));
    QComboBox::showPopup();
    if (selected_.isValid())
        tree_->setCurrentIndex(selected_);
}

void TFolderPathBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText = PathText();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

void TFolderPathBox::keyPressEvent(QKeyEvent* event) {
    // The closed box's own stepping only knows top-level rows: the tree is
    // walked in the drop-down instead.
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        if (event->modifiers() == Qt::NoModifier) {
            showPopup();
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    QComboBox::keyPressEvent(event);
}

void TFolderPathBox::wheelEvent(QWheelEvent* event) {
    event->ignore();
}
