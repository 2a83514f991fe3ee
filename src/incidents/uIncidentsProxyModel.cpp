#include "uIncidentsProxyModel.h"

#include "uDateTimeText.h"
#include "uIncidentsModel.h"

#include <QCollator>
#include <QLocale>
#include <QSet>
#include <algorithm>
#include <iterator>
#include <numeric>
#include <thread>

namespace {

using Column = TIncidentsModel::Column;

enum Match : char { Unknown, Yes, No };

constexpr int SecondsPerDay = 24 * 60 * 60;

// Lookup ids are small table keys; a larger one is matched every time.
constexpr int MaxCachedLookupId = 4096;

// The characters (folded to lower case) that any date text of the user
// locale can hold: the digits and whatever its formats add (separators,
// month and day names, the day-period markers).
QSet<QChar> dateAlphabet() {
    QSet<QChar> alphabet;
    for (char digit = '0'; digit <= '9'; ++digit)
        alphabet.insert(QChar::fromLatin1(digit));
    auto add = [&](const QString& text) {
        for (QChar c : text.toLower())
            alphabet.insert(c);
    };
    for (int month = 1; month <= 12; ++month)
        for (int day = 1; day <= 7; ++day)
            add(ShortDateText(QDate(2024, month, day)));
    add(LongTimeText(QTime(1, 2, 3)));
    add(LongTimeText(QTime(13, 45, 56)));
    return alphabet;
}

bool allDigits(const QString& text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

int lookupSlot(int column) {
    switch (column) {
    case TIncidentsModel::ColumnState:
        return 0;
    case TIncidentsModel::ColumnPriority:
        return 1;
    case TIncidentsModel::ColumnSeverity:
        return 2;
    default:
        return 3;
    }
}

int compareMoments(const QDateTime& a, const QDateTime& b) {
    if (!a.isValid() || !b.isValid())
        return int(a.isValid()) - int(b.isValid());
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

TIncidentsProxyModel::TIncidentsProxyModel(QObject* parent) : QSortFilterProxyModel(parent) {
    setSortRole(TIncidentsModel::SortRole);
    setDynamicSortFilter(true);
}

void TIncidentsProxyModel::setSourceModel(QAbstractItemModel* source) {
    if (incidents_)
        disconnect(incidents_, nullptr, this, nullptr);
    forgetSourceState();
    incidents_ = qobject_cast<TIncidentsModel*>(source);
    // Before the base class sees a change: it may sort again at once.
    if (incidents_) {
        const auto forget = &TIncidentsProxyModel::forgetSourceState;
        connect(incidents_, &QAbstractItemModel::modelAboutToBeReset, this, forget);
        connect(incidents_, &QAbstractItemModel::layoutAboutToBeChanged, this, forget);
        connect(incidents_, &QAbstractItemModel::rowsAboutToBeRemoved, this, forget);
        connect(incidents_, &QAbstractItemModel::rowsAboutToBeInserted, this,
                &TIncidentsProxyModel::sourceRowsAboutToBeInserted);
        connect(incidents_, &QAbstractItemModel::dataChanged, this, forget);
    }
    QSortFilterProxyModel::setSourceModel(incidents_);
}

void TIncidentsProxyModel::forgetSourceState() {
    ranks_ = {};
    rankColumn_ = -1;
    for (auto& matches : lookupMatch_)
        matches.clear();
    userMatch_.clear();
    dayMatch_.clear();
    timeMatch_.clear();
    dayTexts_.clear();
    timeTexts_.clear();
}

void TIncidentsProxyModel::sourceRowsAboutToBeInserted(const QModelIndex&, int first) {
    // A list loading in slices appends them: ranking every row again at each
    // slice would grow with the square of the list.
    const bool appended = incidents_ && first == incidents_->rowCount();
    std::vector<int> ranks = std::move(ranks_);
    const int column = rankColumn_;
    forgetSourceState();
    if (appended) {
        ranks_ = std::move(ranks);
        rankColumn_ = column;
    }
}

void TIncidentsProxyModel::setFilterText(const QString& text) {
    const QString needle = text.trimmed();
    if (needle == needle_)
        return;
    needle_ = needle;
    for (auto& matches : lookupMatch_)
        matches.clear();
    userMatch_.clear();
    dayMatch_.clear();
    timeMatch_.clear();
    if (needle_.isEmpty()) {
        dayTexts_.clear();
        timeTexts_.clear();
        dateScratch_ = QString();
    }
    needleIsDigits_ = allDigits(needle_);
    const QSet<QChar> alphabet = dateAlphabet();
    datesCanMatch_ = std::all_of(needle_.begin(), needle_.end(), [&](QChar c) {
        return alphabet.contains(c.toLower()) || c == QLatin1Char(' ');
    });
    // A full rebuild filters and sorts every row once; telling the base class
    // of a changed filter instead moves rows in and out of a sorted list one
    // at a time, which grows with the square of a long list.
    invalidate();
}

int TIncidentsProxyModel::sourceRow(int proxyRow) const {
    if (proxyRow < 0 || proxyRow >= rowCount())
        return -1;
    return mapToSource(index(proxyRow, 0)).row();
}

int TIncidentsProxyModel::incidentId(int proxyRow) const {
    const int row = sourceRow(proxyRow);
    return row >= 0 && incidents_ ? incidents_->incidentId(row) : -1;
}

const QString* TIncidentsProxyModel::RowTexts(int row) const {
    return incidents_->RowTexts(sourceRow(row));
}

void TIncidentsProxyModel::rankTextColumn(int column) const {
    const int rows = incidents_->rowCount();
    // Collating each distinct text once: user and category columns hold few.
    // Subjects are nearly all different: looking for equal ones costs more
    // than it saves.
    const bool mostlyDistinct = column == Column::ColumnSubject;
    QHash<QString, int> distinctIndex;
    QStringList distinct;
    std::vector<int> distinctOf(size_t(rows), 0);
    if (mostlyDistinct)
        distinct.reserve(rows);
    for (int row = 0; row < rows; ++row) {
        const QString text = incidents_->cellText(row, column);
        if (mostlyDistinct) {
            distinctOf[size_t(row)] = row;
            distinct << text;
            continue;
        }
        auto found = distinctIndex.constFind(text);
        if (found == distinctIndex.constEnd()) {
            found = distinctIndex.insert(text, int(distinct.size()));
            distinct << text;
        }
        distinctOf[size_t(row)] = found.value();
    }
    // Making the keys is most of the work: a long list shares it with a
    // second thread, each with a collator of its own.
    const QLocale locale;
    std::vector<QCollatorSortKey> keys;
    keys.reserve(size_t(distinct.size()));
    const qsizetype half = distinct.size() > 20000 ? distinct.size() / 2 : 0;
    std::vector<QCollatorSortKey> upper;
    std::thread helper;
    if (half > 0)
        helper = std::thread([&] {
            const QCollator collator(locale);
            upper.reserve(size_t(distinct.size() - half));
            for (qsizetype i = half; i < distinct.size(); ++i)
                upper.push_back(collator.sortKey(distinct.at(i)));
        });
    const QCollator collator(locale);
    const qsizetype own = half > 0 ? half : distinct.size();
    for (qsizetype i = 0; i < own; ++i)
        keys.push_back(collator.sortKey(distinct.at(i)));
    if (helper.joinable())
        helper.join();
    std::move(upper.begin(), upper.end(), std::back_inserter(keys));
    std::vector<int> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return keys[size_t(a)].compare(keys[size_t(b)]) < 0; });
    std::vector<int> rankOf(keys.size());
    int rank = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        if (i > 0 && keys[size_t(order[i - 1])].compare(keys[size_t(order[i])]) != 0)
            ++rank;
        rankOf[size_t(order[i])] = rank;
    }
    ranks_.resize(size_t(rows));
    for (int row = 0; row < rows; ++row)
        ranks_[size_t(row)] = rankOf[size_t(distinctOf[size_t(row)])];
    rankColumn_ = column;
}

void TIncidentsProxyModel::rankAppendedRows() const {
    const int rows = incidents_->rowCount();
    const int known = int(ranks_.size());
    const int added = rows - known;
    // Each new text is placed by about log2(rows) comparisons, each dearer
    // than making one sort key: many new rows are ranked faster all anew.
    if (added > known / 4) {
        rankTextColumn(rankColumn_);
        return;
    }
    const int column = rankColumn_;
    int rankCount = 0;
    for (int rank : ranks_)
        rankCount = std::max(rankCount, rank + 1);
    // One row of each rank: the text a new one is compared with.
    std::vector<int> rowOfRank(static_cast<size_t>(rankCount), 0);
    for (int row = 0; row < known; ++row)
        rowOfRank[size_t(ranks_[size_t(row)])] = row;
    std::vector<QString> rankTexts(static_cast<size_t>(rankCount));
    auto rankText = [&](int rank) -> const QString& {
        QString& text = rankTexts[size_t(rank)];
        if (text.isNull())
            text = incidents_->cellText(rowOfRank[size_t(rank)], column);
        return text;
    };

    // Per new row: how many ranks lie below its text (its gap), and whether
    // the rank at the gap is its own.
    const QCollator collator((QLocale()));
    std::vector<QString> texts(static_cast<size_t>(added));
    std::vector<int> gap(static_cast<size_t>(added));
    std::vector<bool> equal(static_cast<size_t>(added));
    std::vector<int> between; // the new rows whose text has no rank yet
    for (int i = 0; i < added; ++i) {
        texts[size_t(i)] = incidents_->cellText(known + i, column);
        const QString& text = texts[size_t(i)];
        int low = 0, high = rankCount;
        while (low < high) {
            const int middle = low + (high - low) / 2;
            if (collator.compare(rankText(middle), text) < 0)
                low = middle + 1;
            else
                high = middle;
        }
        gap[size_t(i)] = low;
        equal[size_t(i)] = low < rankCount && collator.compare(rankText(low), text) == 0;
        if (!equal[size_t(i)])
            between.push_back(i);
    }
    std::sort(between.begin(), between.end(), [&](int a, int b) {
        if (gap[size_t(a)] != gap[size_t(b)])
            return gap[size_t(a)] < gap[size_t(b)];
        return collator.compare(texts[size_t(a)], texts[size_t(b)]) < 0;
    });

    // A new text's rank counts the ranks and the new texts below it; an old
    // rank moves up by the new texts below it.
    std::vector<int> newBelow(static_cast<size_t>(rankCount) + 1, -1);
    ranks_.resize(size_t(rows));
    int inserted = 0;
    for (size_t k = 0; k < between.size(); ++k) {
        const int i = between[k];
        const bool same = k > 0 && gap[size_t(between[k - 1])] == gap[size_t(i)] &&
                          collator.compare(texts[size_t(between[k - 1])], texts[size_t(i)]) == 0;
        if (!same)
            ++inserted;
        ranks_[size_t(known + i)] = gap[size_t(i)] + inserted - 1;
        newBelow[size_t(gap[size_t(i)])] = inserted;
    }
    int carried = 0;
    for (int& below : newBelow) {
        if (below < 0)
            below = carried;
        carried = below;
    }
    for (int row = 0; row < known; ++row)
        ranks_[size_t(row)] += newBelow[size_t(ranks_[size_t(row)])];
    for (int i = 0; i < added; ++i)
        if (equal[size_t(i)])
            ranks_[size_t(known + i)] = gap[size_t(i)] + newBelow[size_t(gap[size_t(i)])];
}

bool TIncidentsProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    if (!incidents_)
        return false;
    const int order = compareRows(left.row(), right.row(), left.column());
    if (order != 0)
        return order < 0;
    // Equal values in the loaded order, either way. A sort keeps them so by
    // itself, but a sorted view places an appended row equal to a shown one
    // before it when that one is where the slice's previous row went.
    return sortOrder() == Qt::AscendingOrder ? left.row() < right.row() : left.row() > right.row();
}

int TIncidentsProxyModel::compareRows(int left, int right, int column) const {
    const TIncidentRow& a = incidents_->row(left);
    const TIncidentRow& b = incidents_->row(right);
    auto compare = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
    switch (column) {
    case Column::ColumnID:
        return compare(a.Id, b.Id);
    case Column::ColumnState:
        return compare(a.IdStatus, b.IdStatus);
    case Column::ColumnPriority:
        return compare(a.IdPriority, b.IdPriority);
    case Column::ColumnSeverity:
        return compare(a.IdSeverity, b.IdSeverity);
    case Column::ColumnCreateDate:
        return compareMoments(a.DateStart, b.DateStart);
    case Column::ColumnLastModifyDate:
        return compareMoments(a.DateLastModified, b.DateLastModified);
    default:
        if (rankColumn_ != column || ranks_.size() > size_t(incidents_->rowCount()))
            rankTextColumn(column);
        else if (ranks_.size() < size_t(incidents_->rowCount()))
            rankAppendedRows();
        return compare(ranks_[size_t(left)], ranks_[size_t(right)]);
    }
}

const QString& TIncidentsProxyModel::dayText(const QDate& date) const {
    auto day = dayTexts_.constFind(date.toJulianDay());
    if (day == dayTexts_.constEnd())
        day = dayTexts_.insert(date.toJulianDay(), ShortDateText(date));
    return day.value();
}

const QString& TIncidentsProxyModel::timeText(int second) const {
    auto clock = timeTexts_.constFind(second);
    if (clock == timeTexts_.constEnd())
        clock = timeTexts_.insert(second, LongTimeText(QTime(0, 0).addSecs(second)));
    return clock.value();
}

bool TIncidentsProxyModel::dateContains(const QDateTime& moment) const {
    if (!moment.isValid())
        return false;
    const QDate date = moment.date();
    const QTime time = moment.time();
    const bool midnight = time == QTime(0, 0);
    // The long time format shows no fractions of a second.
    const int second = time.msecsSinceStartOfDay() / 1000;
    if (needle_.contains(QLatin1Char(' '))) {
        // It may span the date and the time: look at the whole text.
        dateScratch_ = dayText(date);
        if (!midnight)
            dateScratch_ += QLatin1Char(' ') + timeText(second);
        return dateScratch_.contains(needle_, Qt::CaseInsensitive);
    }
    // Else it lies in one of them: each day and each second is looked at once.
    auto day = dayMatch_.constFind(date.toJulianDay());
    if (day == dayMatch_.constEnd())
        day = dayMatch_.insert(date.toJulianDay(),
                               dayText(date).contains(needle_, Qt::CaseInsensitive));
    if (day.value())
        return true;
    if (midnight)
        return false;
    if (timeMatch_.empty())
        timeMatch_.assign(SecondsPerDay, Unknown);
    char& match = timeMatch_[size_t(second)];
    if (match == Unknown)
        match = timeText(second).contains(needle_, Qt::CaseInsensitive) ? Yes : No;
    return match == Yes;
}

bool TIncidentsProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    if (needle_.isEmpty() || !incidents_)
        return true;
    const TIncidentRow& r = incidents_->row(sourceRow);
    if (r.Description.contains(needle_, Qt::CaseInsensitive) ||
        r.ProjectVersion.contains(needle_, Qt::CaseInsensitive))
        return true;
    if (needleIsDigits_ && QString::number(r.Id).contains(needle_))
        return true;
    // Lookup and user texts are matched once per id and filter text.
    const std::pair<int, int> lookups[] = {{Column::ColumnState, r.IdStatus},
                                           {Column::ColumnPriority, r.IdPriority},
                                           {Column::ColumnSeverity, r.IdSeverity},
                                           {Column::ColumnCategory, r.IdCategory}};
    for (const auto& [column, id] : lookups) {
        std::vector<char>& matches = lookupMatch_[lookupSlot(column)];
        const bool cached = id >= 0 && id <= MaxCachedLookupId;
        if (cached && matches.size() <= size_t(id))
            matches.resize(size_t(id) + 1, Unknown);
        if (cached && matches[size_t(id)] != Unknown) {
            if (matches[size_t(id)] == Yes)
                return true;
            continue;
        }
        const bool match =
            incidents_->cellText(sourceRow, column).contains(needle_, Qt::CaseInsensitive);
        if (cached)
            matches[size_t(id)] = match ? Yes : No;
        if (match)
            return true;
    }
    const std::pair<int, int> users[] = {{Column::ColumnFrom, r.FromUser},
                                         {Column::ColumnTo, r.ToUser},
                                         {Column::ColumnLastModify, r.LastModifiedBy}};
    for (const auto& [column, id] : users) {
        auto found = userMatch_.constFind(id);
        if (found == userMatch_.constEnd())
            found = userMatch_.insert(
                id, incidents_->cellText(sourceRow, column).contains(needle_, Qt::CaseInsensitive));
        if (found.value())
            return true;
    }
    return datesCanMatch_ && (dateContains(r.DateStart) || dateContains(r.DateLastModified));
}
