#include "uSavedQueries.h"

#include "uConfirm.h"
#include "uErrors.h"
#include "uMessageBox.h"
#include "uMessagesManager.h"
#include "uSlotGuard.h"
#include "uWindowHooks.h"
#include "udmData.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TFSavedQueries::TFSavedQueries(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FSavedQueries"));
    listQuery = new QListWidget(this);
    listQuery->setObjectName(QStringLiteral("listQuery"));
    listQuery->setSelectionMode(QAbstractItemView::SingleSelection);
    auto makeButton = [this](const char* name) {
        auto* button = new QPushButton(this);
        button->setObjectName(QLatin1String(name));
        button->setAutoDefault(false);
        return button;
    };
    butExecute = makeButton("butExecute");
    butExecute->setDefault(true);
    butDelete = makeButton("butDelete");
    butCancel = makeButton("butCancel");

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(butExecute);
    buttons->addWidget(butDelete);
    buttons->addStretch();
    buttons->addWidget(butCancel);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(listQuery, 1);
    layout->addLayout(buttons);
    resize(380, 260);

    // The incidents list runs the query as it opens.
    connect(butExecute, &QPushButton::clicked, this,
            guardedSlot(this, &TFSavedQueries::ExecuteQuery));
    connect(listQuery, &QListWidget::itemDoubleClicked, this,
            guardedSlot(this, &TFSavedQueries::ExecuteQuery));
    connect(butDelete, &QPushButton::clicked, this, &TFSavedQueries::DeleteQuery);
    connect(butCancel, &QPushButton::clicked, this, &QDialog::reject);
    LoadMessages();
}

void TFSavedQueries::LoadMessages() {
    const auto& m = MessagesManager->SavedQueries;
    setWindowTitle(m.Caption);
    butExecute->setText(m.Execute);
    butExecute->setToolTip(m.ExecuteHint);
    butDelete->setText(m.Delete);
    butDelete->setToolTip(m.DeleteHint);
    butCancel->setText(m.Cancel);
    butCancel->setToolTip(m.CancelHint);
}

void TFSavedQueries::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TFSavedQueries::FormShow() {
    listQuery->clear();
    for (const TQuerySQL& query : dmData->QueriesList)
        listQuery->addItem(query.Name);
}

int TFSavedQueries::selectedIndex() const {
    const QListWidgetItem* current = listQuery->currentItem();
    return current && current->isSelected() ? listQuery->row(current) : -1;
}

void TFSavedQueries::ExecuteQuery() {
    const int index = selectedIndex();
    if (index < 0)
        return;
    dmData->ExecuteQuery(index);
    runHook(WindowHooks.openIncidentsList);
}

void TFSavedQueries::DeleteQuery() {
    const int index = selectedIndex();
    if (index < 0 || index >= dmData->QueriesList.size())
        return;
    // Nothing brings a deleted query back: the user says so first.
    FConfirm->QuestionText = MessagesManager->SavedQueries.ConfirmDelete;
    FConfirm->DefaultAnswer = QStringLiteral("No");
    FConfirm->exec();
    if (FConfirm->Answer != QLatin1String("Yes"))
        return;
    const int id = dmData->QueriesList.at(index).Id;
    try {
        TWriteUnit unit(*dmData);
        dmData->qrDeleteQuery.setInteger(QStringLiteral("ID_QUERY"), id);
        dmData->qrDeleteQuery.execute();
        unit.commit();
    } catch (const std::exception& error) {
        // Nothing is removed from the lists: they keep showing what the
        // database still holds.
        TMessageBox::error(this, failureText(MessagesManager->SavedQueries.ErrorDeleting, error));
        return;
    }
    dmData->QueriesList.removeAt(index);
    delete listQuery->takeItem(index);
    runHook(WindowHooks.queriesChanged);
    listQuery->clearSelection();
    listQuery->setCurrentItem(nullptr);
    if (QListWidgetItem* next = listQuery->item(index))
        listQuery->setCurrentItem(next);
}

void ShowSavedQueriesDialog(QWidget* parent) {
    TFSavedQueries dialog(parent);
    dialog.exec();
}
