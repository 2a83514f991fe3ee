#pragma once

#include "uIncidentRecord.h"
#include "uRowTextSource.h"

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

class TFbQuery;
class TdmData;

// The rows of an incident list (the browser's and the incidents list's), in
// the order they were loaded (the model never re-sorts), in twelve columns.
// Rows hold the raw ids and values (TIncidentRow); display texts are made
// from them when asked for, with the login state's lookup lists and accounts
// at that moment (LookupText, UserNameById, DateTimeText), so that a long
// list costs little memory and loads at the speed of the fetch. A missing id
// gives empty text. Column 0 also carries the status picture (ID_STATUS - 1).
//
// SortRole gives each cell as a typed value: the id as a number, the four
// lookup columns as their lookup id (the order of the lookup table), user
// columns and texts as the text shown, the dates as QDateTime (a null date is
// an invalid QDateTime).
//
// The same texts are handed out a row at a time to the export engine
// (TqeRowTextSource). Read-only; UI thread.
class TIncidentsModel : public QAbstractTableModel, public TqeRowTextSource {
    Q_OBJECT
public:
    enum Column {
        ColumnID,
        ColumnSubject,
        ColumnState,
        ColumnPriority,
        ColumnSeverity,
        ColumnCategory,
        ColumnFrom,
        ColumnTo,
        ColumnLastModify,
        ColumnCreateDate,
        ColumnLastModifyDate,
        ColumnProjectVersion,
        ColumnCount
    };
    static constexpr int SortRole = Qt::UserRole;
    // A reload that changes more runs of rows than this resets the model.
    static constexpr size_t MaxChangedRuns = 64;

    explicit TIncidentsModel(QObject* parent = nullptr);

    // Replaces the rows by those of the query, read through one cursor (the
    // query is closed afterwards, however the reading ends). On a failure the
    // model holds the rows read before it (none when the query did not open)
    // and the error propagates: EFbError, or QuilloryError for a statement
    // without one of the row's columns. One model reset per load.
    void loadFromQuery(TFbQuery& query);
    void setRows(std::vector<TIncidentRow> rows);
    // Adds rows after the last one (one rowsInserted).
    void appendRows(std::vector<TIncidentRow> rows);
    // Reads the query's rows again and takes them in place of the current
    // ones. When the same incidents come back in the same order, only the rows
    // whose values changed are reported (dataChanged): selection, current row
    // and scroll position stay as they were. Otherwise one model reset. On a
    // failure the model keeps all of its rows and the error propagates, as for
    // loadFromQuery.
    void reloadFromQuery(TFbQuery& query);
    // The same for rows already read.
    void updateRows(std::vector<TIncidentRow> rows);
    void clear();
    // Removes one row; rows outside the list are ignored.
    void removeIncidentRow(int row);

    const TIncidentRow& row(int index) const { return rows_.at(size_t(index)); }
    // The incident id of a row; -1 outside the rows.
    int incidentId(int row) const;
    // The row of an incident; -1 when it is not listed.
    int rowOfIncident(int id) const;

    // The column captions, left to right; missing ones are empty.
    void setCaptions(const QStringList& captions);
    // The text of one cell, as the list shows it.
    QString cellText(int row, int column) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    const QString* RowTexts(int row) const override;

private:
    QVariant sortValue(int row, int column) const;

    std::vector<TIncidentRow> rows_;
    QStringList captions_;
    mutable std::array<QString, ColumnCount> scratch_;
};

// The column captions of a window's catalogue section (the browser's and the
// incidents list's have the same keys), in column order.
template <typename Texts> QStringList IncidentColumnCaptions(const Texts& t) {
    return {t.ColumnID,         t.ColumnSubject,    t.ColumnState,          t.ColumnPriority,
            t.ColumnSeverity,   t.ColumnCategory,   t.ColumnFrom,           t.ColumnTo,
            t.ColumnLastModify, t.ColumnCreateDate, t.ColumnLastModifyDate, t.ColumnProjectVersion};
}

// Loads into model the incidents filed directly in folderId (0: those in no
// folder) of the project, through the data module's qrGetIncidents or
// qrGetRootIncidents. Errors as loadFromQuery.
void LoadFolderIncidents(TdmData& data, int projectId, int folderId, TIncidentsModel& model);
// The same read, taken in as reloadFromQuery does: for the list of the folder
// it already shows.
void ReloadFolderIncidents(TdmData& data, int projectId, int folderId, TIncidentsModel& model);
