/*
 * Builds the folder dialog's fields and buttons, fills them from FolderName, FolderId and
 * ParentFolderId each time it is shown, and on OK checks the name and the chosen parent before
 * SaveFolder writes the folder. Enter and Escape are routed to FormKeyDown, both through the event
 * filter on each control and through the dialog's own key handler, and run OnOK or OnCancel. Saved
 * is reset on each show and on cancel, and is set only after SaveFolder returns. done empties the
 * path box, so each show rebuilds its tree.
 */
#include "uFolder.h"

#include "uWindowHooks.h"

#include "uErrors.h"
#include "uFolderPathBox.h"
#include "uFolderTree.h"
#include "uMessageBox.h"
#include "uMessagesManager.h"
#include "udmData.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFFolderDetails::TFFolderDetails(QWidget* parent) : QDialog(parent) {
    setObjectName("FFolderDetails");
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    LabelFolderID = new QLabel(this);
    LabelFolderID->setObjectName("LabelFolderID");
    editID = new QLineEdit(this);
    editID->setObjectName("editID");
    // The id is shown but never edited; it stays empty for a new folder.
    editID->setEnabled(false);
    LabelFolderName = new QLabel(this);
    LabelFolderName->setObjectName("LabelFolderName");
    editName = new QLineEdit(this);
    editName->setObjectName("editName");
    LabelPath = new QLabel(this);
    LabelPath->setObjectName("LabelPath");
    ComboTreeList = new TFolderPathBox(this);
    ComboTreeList->setObjectName("ComboTreeList");
    ComboTreeList->setMinimumWidth(320);
    LabelFolderID->setBuddy(editID);
    LabelFolderName->setBuddy(editName);
    LabelPath->setBuddy(ComboTreeList);

    butOk = new QPushButton(this);
    butOk->setObjectName("butOk");
    butOk->setDefault(true);
    butCancel = new QPushButton(this);
    butCancel->setObjectName("butCancel");
    connect(butOk, &QPushButton::clicked, this, &TFFolderDetails::OnOK);
    connect(butCancel, &QPushButton::clicked, this, &TFFolderDetails::OnCancel);

    auto* grid = new QGridLayout;
    grid->addWidget(LabelFolderID, 0, 0);
    grid->addWidget(editID, 0, 1);
    grid->addWidget(LabelFolderName, 1, 0);
    grid->addWidget(editName, 1, 1);
    grid->addWidget(LabelPath, 2, 0);
    grid->addWidget(ComboTreeList, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(butOk);
    buttons->addWidget(butCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize); // a fixed border

    // The dialog sees Enter and Escape before any of its controls does (the
    // path box's open drop-down keeps them, to choose or to close).
    for (QWidget* control : {static_cast<QWidget*>(editID), static_cast<QWidget*>(editName),
                             static_cast<QWidget*>(ComboTreeList), static_cast<QWidget*>(butOk),
                             static_cast<QWidget*>(butCancel)})
        control->installEventFilter(this);
    LoadMessages();
}

QString TFFolderDetails::MoveUnderItselfText() {
    return MessagesManager->FolderDetails.ErrorMoveUnderItself;
}

void TFFolderDetails::LoadMessages() {
    const auto& texts = MessagesManager->FolderDetails;
    setWindowTitle(texts.Caption);
    LabelFolderID->setText(texts.FolderID);
    LabelFolderName->setText(texts.FolderName);
    LabelPath->setText(texts.Path);
    butOk->setText(texts.Ok);
    butCancel->setText(texts.Cancel);
}

void TFFolderDetails::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example a restore after minimising;
    // refilling on those would overwrite what the user has typed.
    if (!event->spontaneous())
        FormShow();
}

void TFFolderDetails::FormShow() {
    Saved = false;
    editName->setText(FolderName);
    editID->setText(FolderId != 0 ? QString::number(FolderId) : QString());
    // Texts are read from MessagesManager again, so a show picks up texts loaded since
    // construction.
    LoadMessages();
    editName->setFocus();
    ComboTreeList->LoadCurrentProject();
    // A folder hung under itself would leave the project tree with its whole
    // sub-tree: those items are not offered.
    ComboTreeList->DisableSubtree(FolderId);
    // For ParentFolderId 0, findFolder matches the item without folder data, which is the project
    // root.
    ComboTreeList->SelectFolder(ParentFolderId);
}

void TFFolderDetails::OnOK() {
    const QString name = editName->text();
    if (name.isEmpty()) {
        TMessageBox::warning(this, MessagesManager->FolderDetails.ErrorNoName);
        editName->setFocus();
        return;
    }
    // A new folder (id 0) has no sub-tree to check. For folder 5 with a chosen parent 7 lying
    // below 5, the walk up from 7 reaches 5 and the move is refused. This catches what
    // DisableSubtree's greyed items might still let through.
    if (FolderId != 0 && ComboTreeList->SelectionIsWithin(FolderId)) {
        TMessageBox::warning(this, MoveUnderItselfText());
        ComboTreeList->setFocus();
        return;
    }
    // With nothing selected the old parent is kept; the project root yields 0 from
    // SelectedFolderId.
    const int parentId =
        ComboTreeList->HasSelection() ? ComboTreeList->SelectedFolderId() : ParentFolderId;
    try {
        SaveFolder(*dmData, FolderId, parentId, dmData->CurrentProjectId(), name);
    } catch (const std::exception& error) {
        // Rolled back; the input stays for the user to correct or cancel.
        TMessageBox::error(this, failureText(MessagesManager->Options.ErrorSavingSettings, error));
        return;
    }
    Saved = true;
    const auto& texts = MessagesManager->FolderDetails;
    // FolderId is still 0 for a folder just created, so it picks the added message rather than the
    // saved one.
    showStatus(FolderId == 0 ? texts.StatusAdded : texts.StatusSaved);
    accept();
}

void TFFolderDetails::OnCancel() {
    Saved = false;
    reject();
}

bool TFFolderDetails::FormKeyDown(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        OnCancel();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        OnOK();
        return true;
    default:
        return false;
    }
}

// Only keys that FormKeyDown handles are consumed; any other key passes on to the control.
bool TFFolderDetails::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && FormKeyDown(static_cast<QKeyEvent*>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

void TFFolderDetails::keyPressEvent(QKeyEvent* event) {
    if (!FormKeyDown(event))
        QDialog::keyPressEvent(event);
}

// Clearing the box here drops the tree on accept, on reject and on closing the window, and it
// emits FolderChanged.
void TFFolderDetails::done(int result) {
    ComboTreeList->Clear();
    QDialog::done(result);
}
