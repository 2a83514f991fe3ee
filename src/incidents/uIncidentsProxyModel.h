#pragma once

#include "uRowTextSource.h"

#include <QDateTime>
#include <QHash>
#include <QSortFilterProxyModel>
#include <QString>
#include <vector>

class TIncidentsModel;

// What an incident list view shows of its TIncidentsModel: the rows that
// pass the quick filter, in the order the user chose by a header click. With
// no filter and no sort column (-1, the state after construction) it shows
// the source's rows in the order they were loaded.
//
// Sorting, per column: the ID as a number, the dates as moments (an empty
// date first), State, Priority and Severity by their lookup id (the order of
// their tables: the workflow, most urgent first, most severe first; the same
// in every language), every other column by its shown text with the user
// locale's collation. Equal values keep the loaded order.
//
// Filtering keeps the rows where the ID, the subject or any other shown text
// contains the filter text, ignoring case; the texts are those the model
// shows at the time of filtering. Row texts for the export are handed out in
// the shown order (TqeRowTextSource). Use only over a TIncidentsModel
// (setSourceModel with anything else leaves the proxy empty); UI thread.
class TIncidentsProxyModel : public QSortFilterProxyModel, public TqeRowTextSource {
    Q_OBJECT
public:
    explicit TIncidentsProxyModel(QObject* parent = nullptr);

    void setSourceModel(QAbstractItemModel* source) override;
    TIncidentsModel* incidents() const { return incidents_; }

    // Keeps only the rows that contain text (case-insensitive); an empty
    // text (or only blanks) shows every row.
    void setFilterText(const QString& text);
    QString filterText() const { return needle_; }
    bool isFiltering() const { return !needle_.isEmpty(); }

    // The source row of a shown row; -1 outside the shown rows.
    int sourceRow(int proxyRow) const;
    // The incident id of a shown row; -1 outside the shown rows.
    int incidentId(int proxyRow) const;

    const QString* RowTexts(int row) const override;

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    void forgetSourceState();
    void sourceRowsAboutToBeInserted(const QModelIndex& parent, int first);
    void rankTextColumn(int column) const;
    void rankAppendedRows() const;
    int compareRows(int left, int right, int column) const;
    bool dateContains(const QDateTime& moment) const;
    const QString& dayText(const QDate& date) const;
    const QString& timeText(int second) const;

    TIncidentsModel* incidents_ = nullptr;
    QString needle_;

    // The collation rank of each source row's text in rankColumn_ (equal
    // texts share a rank); made when a text column is first compared after
    // the rows or the column changed. Rows appended at the end are ranked
    // into the ranks there are (the rows before them keep their order).
    mutable std::vector<int> ranks_;
    mutable int rankColumn_ = -1;

    // Per filter text: which lookup ids and users match (0 unknown, 1 yes,
    // 2 no), and whether a date text could contain it at all.
    mutable std::vector<char> lookupMatch_[4];
    mutable QHash<int, bool> userMatch_;
    mutable QHash<qint64, bool> dayMatch_;
    mutable std::vector<char> timeMatch_; // by second of the day
    bool needleIsDigits_ = false;
    bool datesCanMatch_ = false;
    // Date and time texts already made while filtering, by day and by second
    // of the day; dropped when the filter is cleared or the rows change.
    mutable QHash<qint64, QString> dayTexts_;
    mutable QHash<int, QString> timeTexts_;
    mutable QString dateScratch_;
};
