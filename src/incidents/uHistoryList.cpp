/*
 * Sets up the incident history tree and fills it with items that order by the rows' values through
 * HistoryRowLess instead of by cell text. Rows are put in path order first. A sort column the user
 * picked is restored after each refill, so Qt sorts the new items by it.
 */
#include "uHistoryList.h"

#include "uColumnState.h"

#include <QHeaderView>
#include <QIcon>
#include <QTreeWidget>

namespace {

// The row's date-time is kept under this role on the modification-date cell, so it can be compared
// as a date.
constexpr int ModifiedRole = Qt::UserRole;

// A history row that sorts by the row's values rather than by what the
// cells show.
class THistoryItem : public QTreeWidgetItem {
public:
    THistoryItem(const THistoryRow& row, const QIcon& icon) : QTreeWidgetItem(row.Texts) {
        setIcon(0, icon);
        setData(hcLastModifyDate, ModifiedRole, row.Modified);
    }

    // Called by Qt while sorting. The column comes from the owning widget, or is hcId for an item
    // in no widget. Every item in the list is a THistoryItem, since ShowHistoryRows creates them
    // all.
    bool operator<(const QTreeWidgetItem& other) const override {
        const int column = treeWidget() ? treeWidget()->sortColumn() : hcId;
        return HistoryRowLess(texts(), modified(), static_cast<const THistoryItem&>(other).texts(),
                              static_cast<const THistoryItem&>(other).modified(), column);
    }

private:
    QStringList texts() const {
        QStringList all;
        for (int column = 0; column < columnCount(); ++column)
            all << text(column);
        return all;
    }
    QDateTime modified() const { return data(hcLastModifyDate, ModifiedRole).toDateTime(); }
};

} // namespace

void SetupHistoryList(QTreeWidget* list) {
    KeepColumns(list, QString::fromLatin1(ColumnSettings::HistoryList), hcSubject);
    // No column: enabling sorting then keeps the path order.
    list->header()->setSortIndicator(-1, Qt::AscendingOrder);
    list->setSortingEnabled(true);
}

void ShowHistoryRows(QTreeWidget* list, const QList<THistoryRow>& rows, const QIcon& icon) {
    QList<THistoryRow> sorted = rows;
    SortHistoryRows(sorted);
    QList<QTreeWidgetItem*> items;
    for (const THistoryRow& row : sorted)
        items << new THistoryItem(row, icon);
    const bool sorting = list->isSortingEnabled();
    const int column = list->header()->sortIndicatorSection();
    const Qt::SortOrder order = list->header()->sortIndicatorOrder();
    // Sorting is off while the list is cleared and refilled. Then the saved indicator is put back
    // and sorting restored, which sorts the new items by that column; with indicator -1 they keep
    // the path order.
    list->setSortingEnabled(false);
    list->clear();
    list->addTopLevelItems(items);
    list->header()->setSortIndicator(column, order);
    list->setSortingEnabled(sorting);
}
