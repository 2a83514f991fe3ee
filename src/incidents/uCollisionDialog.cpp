/*
 * Builds the save-collision dialog from who saved, when, and a list of field changes, and records
 * which of its three buttons ended it. Every button goes through choose, which stores the choice
 * and closes the dialog: reject for Keep editing, accept otherwise. The exec result alone
 * therefore tells whether the user asked for a write or a reload, and choice() tells which. The
 * change list appears only when there are changes; with none, the label carries the no-fields text
 * instead.
 */
#include "uCollisionDialog.h"

#include "uMessagesManager.h"
#include "uNamed.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// A cell shows a text on one line; the whole of it is the cell's tool tip.
QString oneLine(const QString& text) {
    // simplified() turns line breaks and runs of whitespace into single spaces and trims the ends,
    // so a multi-line description fits one row.
    return text.simplified();
}

} // namespace

TFCollision::TFCollision(const QString& savedBy, const QString& savedAt,
                         const QList<TIncidentFieldChange>& changes, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("FCollision"));
    setModal(true);
    const auto& texts = MessagesManager->IncidentsDetails;
    setWindowTitle(texts.CollisionCaption);
    resize(620, 360);

    // savedBy and savedAt fill the first and second placeholders of the text. The label is
    // selectable so the name and time can be copied.
    lbWho = named(new QLabel(texts.CollisionWho.arg(savedBy, savedAt), this), "lbWho");
    lbWho->setWordWrap(true);
    lbWho->setTextInteractionFlags(Qt::TextSelectableByMouse);

    lbChanges = named(
        new QLabel(changes.isEmpty() ? texts.CollisionNoFields : texts.CollisionChanges, this),
        "lbChanges");
    lbChanges->setWordWrap(true);
    listChanges = named(new QTreeWidget(this), "listChanges");
    // The accessible name drops '&', the mnemonic marker in the label text, so it is not read
    // aloud.
    listChanges->setAccessibleName(QString(texts.CollisionChanges).remove(QLatin1Char('&')));
    listChanges->setColumnCount(3);
    listChanges->setHeaderLabels({texts.ColumnField, texts.ColumnTheirs, texts.ColumnMine});
    listChanges->setRootIsDecorated(false);
    listChanges->setSelectionBehavior(QAbstractItemView::SelectRows);
    listChanges->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listChanges->setUniformRowHeights(true);
    for (const TIncidentFieldChange& change : changes) {
        auto* item = new QTreeWidgetItem(
            listChanges, {change.field, oneLine(change.theirs), oneLine(change.mine)});
        // The tool tips hold the unsimplified values, line breaks included.
        item->setToolTip(1, change.theirs);
        item->setToolTip(2, change.mine);
    }
    listChanges->header()->resizeSections(QHeaderView::ResizeToContents);
    // With no changes, the list is hidden and left without a buddy, so the label's mnemonic cannot
    // send focus to an invisible widget. Otherwise, the first row becomes current so the keyboard
    // starts on a row.
    listChanges->setVisible(!changes.isEmpty());
    if (!changes.isEmpty()) {
        lbChanges->setBuddy(listChanges);
        listChanges->setCurrentItem(listChanges->topLevelItem(0));
    }

    butKeepEditing = named(new QPushButton(texts.KeepEditing, this), "butKeepEditing");
    butReloadTheirs = named(new QPushButton(texts.ReloadTheirs, this), "butReloadTheirs");
    butSaveMineAnyway = named(new QPushButton(texts.SaveMineAnyway, this), "butSaveMineAnyway");
    // Nothing is written unless the user asks for it.
    butKeepEditing->setDefault(true);
    butKeepEditing->setFocus();
    connect(butKeepEditing, &QPushButton::clicked, this, [this] { choose(Choice::KeepEditing); });
    connect(butReloadTheirs, &QPushButton::clicked, this, [this] { choose(Choice::ReloadTheirs); });
    connect(butSaveMineAnyway, &QPushButton::clicked, this,
            [this] { choose(Choice::SaveMineAnyway); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(butKeepEditing);
    buttons->addWidget(butReloadTheirs);
    buttons->addWidget(butSaveMineAnyway);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbWho);
    layout->addWidget(lbChanges);
    layout->addWidget(listChanges, 1);
    layout->addLayout(buttons);
    // Tab runs over the buttons first and reaches the change list last.
    setTabOrder(butKeepEditing, butReloadTheirs);
    setTabOrder(butReloadTheirs, butSaveMineAnyway);
    setTabOrder(butSaveMineAnyway, listChanges);
}

void TFCollision::choose(Choice choice) {
    choice_ = choice;
    // Escape and the close box also reject without passing through here, and choice_ starts as
    // KeepEditing, so they give the same result as the button.
    if (choice == Choice::KeepEditing)
        reject();
    else
        accept();
}
