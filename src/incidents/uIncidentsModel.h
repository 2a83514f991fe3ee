#pragma once

#include "uRowTextSource.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QIcon>
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

class TFbQuery;

// One incident as a list shows it: the raw ids and values of an INCIDENTS
// row. Texts are made from them when asked for, so that a long list costs
// little memory and loads at the speed of the fetch.
struct TIncidentRow {
    int Id = 0;
    QString Subject;
    int Status = 0;
    int Priority = 0;
    int Severity = 0;
    int Category = 0;
    int FromUser = 0;
    int ToUser = 0;
    int LastModifiedBy = 0;
    QDateTime Created;
    QDateTime LastModified;
    QString ProjectVersion;
};

// The rows of an incidents list, in the order they were loaded (never
// re-sorted), in twelve columns. Display texts use the login state's lookup
// lists and accounts at the moment they are asked for (LookupText,
// UserNameById, DateTimeText); a missing id gives empty text. Column 0 also
// carries the status picture (ID_STATUS - 1). The same texts are handed out a
// row at a time to the export engine (TqeRowTextSource). Read-only; UI thread.
class TIncidentsModel : public QAbstractTableModel, public TqeRowTextSource {
    Q_OBJECT
public:
    enum Column {
        ColId,
        ColSubject,
        ColState,
        ColPriority,
        ColSeverity,
        ColCategory,
        ColFrom,
        ColTo,
        ColLastModify,
        ColCreateDate,
        ColLastModifyDate,
        ColProjectVersion,
        ColumnCount
    };

    explicit TIncidentsModel(QObject* parent = nullptr);

    // Opens the query, reads every row (columns by name) and closes it. On a
    // failure the query is closed, the error is rethrown (EFbError, or
    // QuilloryError for a statement without a needed column) and the model
    // keeps the rows it had before the call.
    void LoadFromQuery(TFbQuery& query);
    void setRows(std::vector<TIncidentRow> rows);
    void clear();
    const TIncidentRow& row(int index) const { return rows_.at(size_t(index)); }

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

    // The picture of status id `status` (1-based); a null icon outside 1..14.
    static QIcon StatusIcon(int status);

private:
    std::vector<TIncidentRow> rows_;
    QStringList captions_;
    mutable std::array<QString, ColumnCount> scratch_;
};
