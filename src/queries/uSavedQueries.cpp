/*
 * A modal dialog that lists dmData->QueriesList, one list row per entry at the same position, and
 * every step keeps that match. Each show the program asks for reads the project's folders into
 * names_ and refills the list, and a selection change shows that query's criteria in readable
 * form. Execute hands the selected position to the data module. Delete and Rename write to the
 * database first and change the entry and its row only after the write succeeds, then tell the
 * other views through WindowHooks.queriesChanged.
 */
#include "uSavedQueries.h"

#include "uConfirm.h"
#include "uErrors.h"
#include "uMessageBox.h"
#include "uMessagesManager.h"
#include "uNamed.h"
#include "uNewQuery.h"
#include "uSaveQuery.h"
#include "uSlotGuard.h"
#include "uWindowHooks.h"
#include "udmData.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QVBoxLayout>

TFSavedQueries::TFSavedQueries(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FSavedQueries"));
    listQuery = new QListWidget(this);
    listQuery->setObjectName(QStringLiteral("listQuery"));
    listQuery->setSelectionMode(QAbstractItemView::SingleSelection);
    lbQueries = makeNamed<QLabel>("lbQueries", this);
    lbQueries->setBuddy(listQuery);
    memoCriteria = makeNamed<QPlainTextEdit>("memoCriteria", this);
    memoCriteria->setReadOnly(true);
    // Readable from the keyboard too, and Tab leaves it.
    memoCriteria->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    memoCriteria->setTabChangesFocus(true);
    memoCriteria->setMaximumHeight(110);
    lbCriteria = makeNamed<QLabel>("lbCriteria", this);
    lbCriteria->setBuddy(memoCriteria);
    auto makeButton = [this](const char* name) {
        auto* button = new QPushButton(this);
        button->setObjectName(QLatin1String(name));
        button->setAutoDefault(false);
        return button;
    };
    butExecute = makeButton("butExecute");
    // Every button has auto-default off and only Execute is the default, so Enter runs the
    // selected query wherever the focus is.
    butExecute->setDefault(true);
    butRename = makeButton("butRename");
    butDelete = makeButton("butDelete");
    butCancel = makeButton("butCancel");

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(butExecute);
    buttons->addWidget(butRename);
    buttons->addWidget(butDelete);
    buttons->addStretch();
    buttons->addWidget(butCancel);
    auto* queries = new QVBoxLayout;
    queries->addWidget(lbQueries);
    queries->addWidget(listQuery, 1);
    queries->addWidget(lbCriteria);
    queries->addWidget(memoCriteria);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(queries, 1);
    layout->addLayout(buttons);
    resize(420, 340);
    setTabOrder(listQuery, memoCriteria);
    setTabOrder(memoCriteria, butExecute);
    setTabOrder(butExecute, butRename);
    setTabOrder(butRename, butDelete);
    setTabOrder(butDelete, butCancel);

    auto* renameKey = new QShortcut(QKeySequence(Qt::Key_F2), this);
    renameKey->setObjectName(QStringLiteral("shortcutRename"));
    // A rename that meets a deleted query reads the list again.
    connect(renameKey, &QShortcut::activated, this,
            guardedSlot(this, &TFSavedQueries::RenameQuery));
    // Keeps the criteria box in step with whichever row is selected.
    connect(listQuery, &QListWidget::itemSelectionChanged, this, &TFSavedQueries::showCriteria);

    // The incidents list runs the query as it opens.
    connect(butExecute, &QPushButton::clicked, this,
            guardedSlot(this, &TFSavedQueries::ExecuteQuery));
    connect(listQuery, &QListWidget::itemDoubleClicked, this,
            guardedSlot(this, &TFSavedQueries::ExecuteQuery));
    // Not guarded, because DeleteQuery catches and shows its own database errors.
    connect(butDelete, &QPushButton::clicked, this, &TFSavedQueries::DeleteQuery);
    connect(butRename, &QPushButton::clicked, this,
            guardedSlot(this, &TFSavedQueries::RenameQuery));
    connect(butCancel, &QPushButton::clicked, this, &QDialog::reject);
    LoadMessages();
}

void TFSavedQueries::LoadMessages() {
    const auto& m = MessagesManager->SavedQueries;
    setWindowTitle(m.Caption);
    lbQueries->setText(m.Queries);
    lbCriteria->setText(m.Criteria);
    butRename->setText(m.Rename);
    butRename->setToolTip(m.RenameHint);
    butExecute->setText(m.Execute);
    butExecute->setToolTip(m.ExecuteHint);
    butDelete->setText(m.Delete);
    butDelete->setToolTip(m.DeleteHint);
    butCancel->setText(m.Cancel);
    butCancel->setToolTip(m.CancelHint);
}

void TFSavedQueries::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimized window is
    // restored; only shows the program asks for reload the folders and queries.
    if (!event->spontaneous())
        FormShow();
}

void TFSavedQueries::FormShow() {
    std::vector<TFolderNode> roots;
    // runGuarded shows a failed folder read. names_ is then built from whatever roots holds, so a
    // folder id without a path is shown as its number.
    runGuarded([&roots] { LoadFolderTree(*dmData, dmData->CurrentProjectId(), roots); });
    names_ = CurrentProjectNames(roots);
    reloadQueries();
}

void TFSavedQueries::reloadQueries() {
    listQuery->clear();
    for (const TQuerySQL& query : dmData->QueriesList)
        listQuery->addItem(query.Name);
    // Right after the clear no row is selected, so this empties the criteria box.
    showCriteria();
}

void TFSavedQueries::showCriteria() {
    const int index = selectedIndex();
    // The upper bound stops a row that has no entry in QueriesList from being read.
    if (index < 0 || index >= dmData->QueriesList.size()) {
        memoCriteria->clear();
        return;
    }
    memoCriteria->setPlainText(
        QueryCriteria::ReadableText(dmData->QueriesList.at(index).SQL, names_, CriteriaCaptions()));
}

int TFSavedQueries::selectedIndex() const {
    const QListWidgetItem* current = listQuery->currentItem();
    // After clearSelection a current item can remain without being selected; that counts as no
    // selection and gives -1.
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
    // FConfirm resets DefaultAnswer to "Yes" when it closes, so "No" must be set again for every
    // delete to make Enter keep the query.
    FConfirm->DefaultAnswer = QStringLiteral("No");
    FConfirm->exec();
    // Only the exact "Yes" deletes; No, Cancel, Escape and the close box all leave the query in
    // place.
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
    // The entry and its row are removed at the same index, so position i still matches entry i.
    // takeItem hands over the item, which is why it is deleted here.
    dmData->QueriesList.removeAt(index);
    delete listQuery->takeItem(index);
    showStatus(MessagesManager->SavedQueries.StatusDeleted);
    runHook(WindowHooks.queriesChanged);
    // The selection moves to the row that followed the deleted one. With three queries, deleting
    // row 1 selects the former row 2, which is now row 1. Deleting row 2 makes item(2) null, so
    // nothing is selected.
    listQuery->clearSelection();
    listQuery->setCurrentItem(nullptr);
    if (QListWidgetItem* next = listQuery->item(index))
        listQuery->setCurrentItem(next);
}

void TFSavedQueries::RenameQuery() {
    const int index = selectedIndex();
    if (index < 0 || index >= dmData->QueriesList.size())
        return;
    TFSaveQuery dialog(this);
    dialog.SetRenaming(dmData->QueriesList.at(index).Id, dmData->QueriesList.at(index).Name);
    if (dialog.exec() == QDialog::Accepted) {
        // The name is stored as typed, the same way RenameSavedQuery writes it, so both the list
        // and its entry are corrected without a reload.
        dmData->QueriesList[index].Name = dialog.NameText();
        listQuery->item(index)->setText(dialog.NameText());
        runHook(WindowHooks.queriesChanged);
    } else if (dialog.QueryGone()) {
        // Show what the database holds now.
        dmData->UpdateQueriesList();
        // Only a rejection caused by a missing query reloads the list: the data module reads it
        // again and the rows are rebuilt to match. A plain Cancel changes nothing.
        reloadQueries();
        runHook(WindowHooks.queriesChanged);
    }
}

void ShowSavedQueriesDialog(QWidget* parent) {
    // The dialog lives on the stack, so it is freed when exec returns.
    TFSavedQueries dialog(parent);
    dialog.exec();
}
