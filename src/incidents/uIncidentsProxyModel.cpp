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
        connect(incidents_, &QAbstractItemModel::rowsAboutToBeInserted, this, forget);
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

bool TIncidentsProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    if (!incidents_)
        return false;
    const TIncidentRow& a = incidents_->row(left.row());
    const TIncidentRow& b = incidents_->row(right.row());
    switch (left.column()) {
    case Column::ColumnID:
        return a.Id < b.Id;
    case Column::ColumnState:
        return a.IdStatus < b.IdStatus;
    case Column::ColumnPriority:
        return a.IdPriority < b.IdPriority;
    case Column::ColumnSeverity:
        return a.IdSeverity < b.IdSeverity;
    case Column::ColumnCreateDate:
        return compareMoments(a.DateStart, b.DateStart) < 0;
    case Column::ColumnLastModifyDate:
        return compareMoments(a.DateLastModified, b.DateLastModified) < 0;
    default:
        if (rankColumn_ != left.column() || ranks_.size() != size_t(incidents_->rowCount()))
            rankTextColumn(left.column());
        return ranks_[size_t(left.row())] < ranks_[size_t(right.row())];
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
