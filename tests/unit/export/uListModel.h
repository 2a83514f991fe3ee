#pragma once

#include <QStandardItemModel>
#include <memory>

// A list as the export engine sees an incidents list: captions as header
// texts, one row of cell texts per incident.
inline std::unique_ptr<QStandardItemModel> makeListModel(const QStringList& captions,
                                                         const QList<QStringList>& rows) {
    auto model = std::make_unique<QStandardItemModel>(0, int(captions.size()));
    model->setHorizontalHeaderLabels(captions);
    for (const QStringList& row : rows) {
        QList<QStandardItem*> items;
        for (const QString& text : row)
            items << new QStandardItem(text);
        model->appendRow(items);
    }
    return model;
}
