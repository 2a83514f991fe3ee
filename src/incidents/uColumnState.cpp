/*
 * Saves and restores a tree view's column order and widths as one settings text, and keeps one
 * chosen column stretched to fill the view. columnsOf and textOf turn a header into "column:width"
 * pairs from left to right. parse checks such a text strictly before ApplyColumnStateText moves or
 * resizes anything. KeepColumns attaches a TColumnKeeper owned by the view. The keeper applies the
 * stored text, records the user's moves and resizes, writes them 500 ms after the last one or on
 * destruction, and resizes the stretch column when the viewport resizes or the view is shown. Its
 * adjusting_ flag marks its own resizes so they are not taken for the user's.
 */
#include "uColumnState.h"

#include "uSettingsStore.h"

#include <QAbstractItemDelegate>
#include <QEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QScopedValueRollback>
#include <QSet>
#include <QStyleOptionViewItem>
#include <QTimer>
#include <QToolTip>
#include <QTreeView>
#include <QVector>
#include <algorithm>
#include <utility>

namespace {

using Columns = QVector<std::pair<int, int>>; // column, width; left to right

Columns columnsOf(const QHeaderView* header) {
    Columns columns;
    for (int visual = 0; visual < header->count(); ++visual) {
        // The loop walks visual positions and maps each to its model column; widths are asked by
        // model column.
        const int column = header->logicalIndex(visual);
        columns.append({column, header->sectionSize(column)});
    }
    return columns;
}

QString textOf(const Columns& columns) {
    QStringList parts;
    for (const auto& [column, width] : columns)
        parts << QStringLiteral("%1:%2").arg(column).arg(width);
    return parts.join(QLatin1Char(','));
}

// Wider than any screen: a hand-edited value beyond it is not a width.
constexpr int MaxWidth = 100000;

bool parse(const QString& text, int count, Columns& columns) {
    const QStringList parts = text.split(QLatin1Char(','));
    // The text must name exactly as many columns as the header has. "0:60,2:90" against a
    // three-column header fails before any part is read.
    if (text.isEmpty() || parts.size() != count)
        return false;
    QSet<int> seen;
    for (const QString& part : parts) {
        const QStringList pair = part.split(QLatin1Char(':'));
        bool columnOk = false, widthOk = false;
        const int column = pair.value(0).trimmed().toInt(&columnOk);
        const int width = pair.value(1).trimmed().toInt(&widthOk);
        // Each part must be two numbers, with the column inside the header and not seen before,
        // and the width between 1 and MaxWidth. "0:60,0:90,1:300" fails on the second 0 and
        // applies nothing.
        if (pair.size() != 2 || !columnOk || !widthOk || column < 0 || column >= count ||
            seen.contains(column) || width <= 0 || width > MaxWidth)
            return false;
        seen.insert(column);
        columns.append({column, width});
    }
    return true;
}

// Lives as long as its view; writes the user's columns to the settings and
// keeps the stretching column filling the room.
class TColumnKeeper : public QObject {
public:
    TColumnKeeper(QTreeView* view, const QString& settingName, int stretchColumn)
        : QObject(view), view_(view), header_(view->header()), settingName_(settingName),
          stretch_(stretchColumn) {
        // Turned off so that fit alone decides how the free room is used.
        header_->setStretchLastSection(false);
        {
            // adjusting_ is true while the stored state is applied, so the resize signals this
            // causes are not written back as user changes. The rollback restores false when the
            // scope ends.
            const QScopedValueRollback<bool> adjusting(adjusting_, true);
            ApplyColumnStateText(header_, SettingsStore().ReadString(settingName_));
        }
        // The stretch column's minimum is taken after the restore, so it is either the stored
        // width or the width the column already had.
        stretchMinimum_ = header_->sectionSize(stretch_);

        saveDelay_.setSingleShot(true);
        // A drag emits many resizes, and each one restarts the single-shot timer, so only one
        // write happens, half a second after the user stops.
        saveDelay_.setInterval(500);
        connect(&saveDelay_, &QTimer::timeout, this, &TColumnKeeper::save);
        connect(header_, &QHeaderView::sectionMoved, this, [this] { changedByUser(); });
        connect(header_, &QHeaderView::sectionResized, this, [this](int column, int, int width) {
            if (adjusting_)
                return;
            // A user resize of the stretch column becomes its new minimum. fit then widens it
            // again if the view has room left over.
            if (column == stretch_)
                stretchMinimum_ = width;
            changedByUser();
            fit();
        });
        view_->viewport()->installEventFilter(this);
        view_->installEventFilter(this);
    }

    // dirty_ means a change is still waiting on the timer; text_ was captured when that change
    // happened, so the write does not need the header.
    ~TColumnKeeper() override {
        // The header is gone by now: what it last showed was kept.
        if (dirty_)
            save();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A resized viewport changes the room left over. The first Show is when the real width is
        // known.
        if (watched == view_->viewport()) {
            if (event->type() == QEvent::Resize)
                fit();
            else if (event->type() == QEvent::ToolTip)
                return showCutText(static_cast<QHelpEvent*>(event));
        } else if (watched == view_ && event->type() == QEvent::Show) {
            fit();
        }
        return false;
    }

private:
    void changedByUser() {
        if (adjusting_)
            return;
        // The stretch column is saved at its minimum, not at the width it fills, which depends on
        // the window size.
        Columns columns = columnsOf(header_);
        for (auto& [column, width] : columns)
            if (column == stretch_)
                width = stretchMinimum_; // what it fills depends on the window
        text_ = textOf(columns);
        dirty_ = true;
        saveDelay_.start();
    }

    void save() {
        dirty_ = false;
        SettingsStore store(SettingsStore::OpenMode::Create);
        store.WriteString(settingName_, text_);
    }

    void fit() {
        // No valid stretch column means there is nothing to fit.
        if (adjusting_ || stretch_ < 0 || stretch_ >= header_->count())
            return;
        int others = 0;
        for (int column = 0; column < header_->count(); ++column)
            if (column != stretch_ && !header_->isSectionHidden(column))
                others += header_->sectionSize(column);
        // With an 800 px viewport, 500 px used by the others and a minimum of 200, the column gets
        // 300. In a 600 px viewport it keeps 200, and the view scrolls sideways.
        const int width = std::max(stretchMinimum_, view_->viewport()->width() - others);
        // An unchanged width is not set again, which avoids another round of resize signals.
        if (width == header_->sectionSize(stretch_))
            return;
        // Marked as the keeper's own resize, so the sectionResized handler returns early and does
        // not take the filled width as the new minimum.
        const QScopedValueRollback<bool> adjusting(adjusting_, true);
        header_->resizeSection(stretch_, width);
    }

    // A cell too narrow for its text shows it whole; others show what the
    // model says.
    bool showCutText(QHelpEvent* help) {
        const QModelIndex index = view_->indexAt(help->pos());
        if (!index.isValid())
            return false;
        const QString text = index.data(Qt::DisplayRole).toString();
        QStyleOptionViewItem option;
        option.initFrom(view_);
        option.font = view_->font();
        option.decorationSize = view_->iconSize();
        option.features = QStyleOptionViewItem::HasDisplay;
        if (!index.data(Qt::DecorationRole).isNull())
            option.features |= QStyleOptionViewItem::HasDecoration;
        option.widget = view_;
        const QRect cell = view_->visualRect(index);
        QAbstractItemDelegate* delegate = view_->itemDelegateForIndex(index);
        // The needed width is the delegate's size hint for an option built like the view's own,
        // with an icon counted when the cell has one. With no delegate the width is 0, so no tool
        // tip is shown.
        const int needed = delegate ? delegate->sizeHint(option, index).width() : 0;
        if (text.isEmpty() || needed <= cell.width())
            return false;
        // Passing the cell rectangle hides the tip once the pointer leaves that cell.
        QToolTip::showText(help->globalPos(), text, view_->viewport(), cell);
        return true;
    }

    QTreeView* view_;
    QHeaderView* header_;
    QString settingName_;
    int stretch_;
    int stretchMinimum_ = 0;
    bool adjusting_ = false;
    bool dirty_ = false;
    QString text_;
    QTimer saveDelay_;
};

} // namespace

QString ColumnStateText(const QHeaderView* header) {
    return textOf(columnsOf(header));
}

bool ApplyColumnStateText(QHeaderView* header, const QString& text) {
    Columns columns;
    if (!parse(text, header->count(), columns))
        return false;
    // Columns are placed left to right. Each one moves to its slot from that slot or further
    // right, so the columns already placed stay put. For "0:60,2:90,1:300", column 0 goes to slot
    // 0, column 2 to slot 1, and column 1 ends up in slot 2.
    for (int visual = 0; visual < columns.size(); ++visual) {
        const auto [column, width] = columns.at(visual);
        header->moveSection(header->visualIndex(column), visual);
        header->resizeSection(column, width);
    }
    return true;
}

void KeepColumns(QTreeView* view, const QString& settingName, int stretchColumn) {
    // Not stored anywhere: the view is the keeper's parent, so the keeper is destroyed with the
    // view.
    new TColumnKeeper(view, settingName, stretchColumn);
}
