#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

class TdmData;
class TFbQuery;

// The rows of the browser's incident list: one per incident in the order the
// query gave them, the cells already turned into the texts shown (lookup
// descriptions, user names, date-time texts) and the status picture of
// ID_STATUS - 1 on the first column. Read-only; never re-sorts.
class TBrowseIncidentsModel : public QAbstractTableModel {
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

    explicit TBrowseIncidentsModel(QObject* parent = nullptr);

    // Column captions, ColumnCount of them in column order.
    void SetHeaders(const QStringList& captions);
    void Clear();
    // Appends a row for every remaining row of an open INCIDENTS query. A read
    // error propagates after the rows read before it have been appended.
    void AppendRows(TFbQuery& query);
    // Removes one row; out-of-range rows are ignored.
    void RemoveIncidentRow(int row);
    // The incident id of a row; -1 outside the rows.
    int IncidentId(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    struct Row {
        int Id = 0;
        int Status = 0;
        std::array<QString, ColumnCount> Texts;
    };
    static Row readRow(const TFbQuery& query);
    void append(std::vector<Row>& rows);

    std::vector<Row> rows_;
    QStringList headers_;
};

// Refills model with the incidents filed directly in folderId (0: those in no
// folder) of the project, through qrGetIncidents or qrGetRootIncidents. The
// query is closed afterwards, also when reading fails (the error propagates).
void LoadIncidentRows(TdmData& data, int projectId, int folderId, TBrowseIncidentsModel& model);
