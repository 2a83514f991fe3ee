#pragma once

#include <QString>

// Optional for list models: hands out a whole row of display texts at once,
// so an export of a long list reads its cells without a model index and a
// QVariant per cell. A model offers it by deriving from this class besides
// QAbstractItemModel; the export engine then uses it instead of data(), and
// reads other models cell by cell as before. The texts must be exactly those
// that data() gives for Qt::DisplayRole.
class TqeRowTextSource {
public:
    virtual ~TqeRowTextSource() = default;
    // The texts of `row`, one per column, left to right. The pointer stays
    // valid until the next call or until the model changes.
    virtual const QString* RowTexts(int row) const = 0;
};
