/*
 * Builds the options page for accounts over dmData->UsersList. Its structure mirrors the projects
 * page: ReloadList fills the tree and tags each row with the account Id, Add and Modify load a
 * record into the hidden panel through fillPanel, and SaveUserInMemory writes the panel back.
 * Saving first passes the panel's fields to CheckUserEdit. On any problem it shows an error, moves
 * focus to the field concerned and returns false, leaving the record as it was. EditedUserIndex
 * ties the panel to its record and is checked against the list and the tree before any write.
 */
#include "uOptionsUsers.h"

#include "uMessageBox.h"
#include "uMessagesManager.h"
#include "uNamed.h"
#include "uOptionsLogic.h"
#include "udmData.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TUsersPage::TUsersPage(QWidget* parent) : QWidget(parent) {
    // The object name belongs to the page itself. The child widgets get theirs through named.
    setObjectName(QStringLiteral("tabUtilizatori"));
    listUsers = named(new QTreeWidget(this), "listUsers");
    listUsers->setColumnCount(2);
    listUsers->setRootIsDecorated(false);
    listUsers->setSelectionBehavior(QAbstractItemView::SelectRows);
    listUsers->setSelectionMode(QAbstractItemView::SingleSelection);
    listUsers->setEditTriggers(QAbstractItemView::NoEditTriggers);

    butAddUser = named(new QPushButton(this), "butAddUser");
    butModifyUser = named(new QPushButton(this), "butModifyUser");

    pnlEditUser = named(new QWidget(this), "pnlEditUser");
    lbUserName = named(new QLabel(pnlEditUser), "lbUserName");
    editUserName = named(new QLineEdit(pnlEditUser), "editUserName");
    editUserName->setMaxLength(OptionsLimits::UserName);
    lbPassword = named(new QLabel(pnlEditUser), "lbPassword");
    editUserPassword = named(new QLineEdit(pnlEditUser), "editUserPassword");
    // Both password fields echo as masked characters and share the same length limit.
    editUserPassword->setEchoMode(QLineEdit::Password);
    editUserPassword->setMaxLength(OptionsLimits::UserPassword);
    lbConfirmPassword = named(new QLabel(pnlEditUser), "lbConfirmPassword");
    editUserPassword2 = named(new QLineEdit(pnlEditUser), "editUserPassword2");
    editUserPassword2->setEchoMode(QLineEdit::Password);
    editUserPassword2->setMaxLength(OptionsLimits::UserPassword);
    lbSecurityLevel = named(new QLabel(pnlEditUser), "lbSecurityLevel");
    comboUserAcces = named(new QComboBox(pnlEditUser), "comboUserAcces");
    // Four empty items are added so that a combo index equals a SecurityLevel value. LoadMessages
    // names each of them through SecurityLevelText.
    comboUserAcces->addItems({QString(), QString(), QString(), QString()});
    lbEmail = named(new QLabel(pnlEditUser), "lbEmail");
    editEmail = named(new QLineEdit(pnlEditUser), "editEmail");
    editEmail->setMaxLength(OptionsLimits::UserEmail);
    butSaveUser = named(new QPushButton(pnlEditUser), "butSaveUser");
    // With auto-default off, focusing one of these buttons inside the dialog does not make Enter
    // press it.
    for (QPushButton* button : {butAddUser, butModifyUser, butSaveUser})
        button->setAutoDefault(false);

    auto* panel = new QFormLayout(pnlEditUser);
    panel->addRow(lbUserName, editUserName);
    panel->addRow(lbPassword, editUserPassword);
    panel->addRow(lbConfirmPassword, editUserPassword2);
    panel->addRow(lbSecurityLevel, comboUserAcces);
    panel->addRow(lbEmail, editEmail);
    panel->addRow(QString(), butSaveUser);
    // The panel stays hidden until Add or Modify shows it.
    pnlEditUser->hide();

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(butAddUser);
    buttons->addWidget(butModifyUser);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(listUsers, 1);
    layout->addLayout(buttons);
    layout->addWidget(pnlEditUser);

    connect(butAddUser, &QPushButton::clicked, this, &TUsersPage::AddNewUser);
    connect(butModifyUser, &QPushButton::clicked, this, &TUsersPage::EditSelectedUser);
    connect(butSaveUser, &QPushButton::clicked, this, &TUsersPage::SaveUserInMemory);
    connect(listUsers, &QTreeWidget::itemSelectionChanged, this, &TUsersPage::ChangeSelectedUser);
    // Both signals hide the panel, and hiding twice does nothing more.
    connect(listUsers, &QTreeWidget::currentItemChanged, this, &TUsersPage::ChangeSelectedUser);
}

void TUsersPage::showRecord(QTreeWidgetItem* row, int index) {
    // at() requires index to lie within UsersList. Every caller bounds it or has just appended the
    // record.
    const TUser& record = dmData->UsersList.at(index);
    row->setText(0, record.Name);
    row->setText(1, SecurityLevelText(record.SecurityLevel));
}

void TUsersPage::ReloadList() {
    // The id is captured before clear(). Only a row that is both current and selected is restored.
    const QVariant selectedId = listUsers->currentItem() && listUsers->currentItem()->isSelected()
                                    ? listUsers->currentItem()->data(0, Qt::UserRole)
                                    : QVariant();
    pnlEditUser->hide();
    listUsers->clear();
    // The reset keeps SaveUserInMemory and PanelHoldsEdits away from a record from before the
    // rebuild.
    EditedUserIndex = -1;
    if (!dmData)
        return;
    for (int i = 0; i < dmData->UsersList.size(); ++i) {
        auto* row = new QTreeWidgetItem(listUsers);
        showRecord(row, i);
        row->setData(0, Qt::UserRole, dmData->UsersList.at(i).Id);
        // Accounts added on this page have Id -1, possibly several of them, so none is reselected.
        if (selectedId.isValid() && selectedId.toInt() == dmData->UsersList.at(i).Id &&
            selectedId.toInt() != -1)
            listUsers->setCurrentItem(row);
    }
}

bool TUsersPage::PanelHoldsEdits() const {
    if (pnlEditUser->isHidden() || !dmData || EditedUserIndex < 0 ||
        EditedUserIndex >= dmData->UsersList.size())
        return false;
    const TUser& record = dmData->UsersList.at(EditedUserIndex);
    // The range test uses the combo's item count, which is 4. A stored level of 7 maps to -1, the
    // same value fillPanel leaves in the combo, so it is not counted as an edit.
    const int level = record.SecurityLevel >= 0 && record.SecurityLevel < comboUserAcces->count()
                          ? record.SecurityLevel
                          : -1;
    // Both password fields are compared with the stored password. A confirm field that differs
    // therefore counts as an edit even when the first field is unchanged.
    return editUserName->text() != record.Name || editUserPassword->text() != record.Password ||
           editUserPassword2->text() != record.Password ||
           comboUserAcces->currentIndex() != level || editEmail->text() != record.Email;
}

void TUsersPage::LoadMessages() {
    const auto& texts = MessagesManager->Options;
    setWindowTitle(texts.Users);
    listUsers->setHeaderLabels({texts.UserName, texts.UserSecurityLevel});
    butAddUser->setText(texts.AddUser);
    butModifyUser->setText(texts.ModifyUser);
    lbUserName->setText(texts.LabelUserName);
    lbPassword->setText(texts.LabelPassword);
    lbConfirmPassword->setText(texts.LabelConfirmPassword);
    lbSecurityLevel->setText(texts.LabelSecurityLevel);
    // Each item's text comes from SecurityLevelText of its own index, which keeps index and level
    // equal.
    for (int level = 0; level < comboUserAcces->count(); ++level)
        comboUserAcces->setItemText(level, SecurityLevelText(level));
    lbEmail->setText(texts.LabelEmail);
    butSaveUser->setText(texts.Save);
    if (dmData) {
        // The rows are painted again so that the security-level column follows the new language.
        // Both counts bound the loop.
        for (int i = 0; i < listUsers->topLevelItemCount() && i < dmData->UsersList.size(); ++i)
            showRecord(listUsers->topLevelItem(i), i);
    }
}

void TUsersPage::fillPanel(int index) {
    const TUser& record = dmData->UsersList.at(index);
    editUserName->setText(record.Name);
    editUserPassword->setText(record.Password);
    // The confirm field receives the same password, so an untouched record shows two matching
    // fields.
    editUserPassword2->setText(record.Password);
    comboUserAcces->setCurrentIndex(record.SecurityLevel >= 0 &&
                                            record.SecurityLevel < comboUserAcces->count()
                                        ? record.SecurityLevel
                                        : -1);
    editEmail->setText(record.Email);
}

void TUsersPage::AddNewUser() {
    if (!dmData)
        return;
    TUser record;
    record.Id = -1;
    record.Name = MessagesManager->Options.NewUser;
    // A new account starts at slOperator, and its row shows that level at once.
    record.SecurityLevel = slOperator;
    dmData->UsersList.append(record);
    const int index = int(dmData->UsersList.size()) - 1;
    // The row is appended last, which keeps row i showing record i.
    auto* row = new QTreeWidgetItem(listUsers);
    showRecord(row, index);
    EditedUserIndex = index;
    fillPanel(index);
    // Selecting the row hides the panel (a selection change), so it is shown
    // only afterwards.
    listUsers->setCurrentItem(row);
    pnlEditUser->show();
}

void TUsersPage::EditSelectedUser() {
    const QList<QTreeWidgetItem*> selected = listUsers->selectedItems();
    if (!dmData || selected.isEmpty())
        return;
    // The tree position serves as the record index, because rows and records are kept in the same
    // order.
    const int index = listUsers->indexOfTopLevelItem(selected.first());
    if (index < 0 || index >= dmData->UsersList.size())
        return;
    EditedUserIndex = index;
    fillPanel(index);
    pnlEditUser->show();
}

bool TUsersPage::SaveUserInMemory() {
    // The tree row must exist as well, because it is repainted after the write.
    if (!dmData || EditedUserIndex < 0 || EditedUserIndex >= dmData->UsersList.size() ||
        EditedUserIndex >= listUsers->topLevelItemCount())
        return false;
    const auto& texts = MessagesManager->Options;
    // The checks run before anything is written. A failure returns false and leaves the record and
    // its row unchanged.
    switch (CheckUserEdit(dmData->UsersList, EditedUserIndex, editUserName->text(),
                          editUserPassword->text(), editUserPassword2->text(), editEmail->text())) {
    case UserEditProblem::PasswordMismatch:
        TMessageBox::error(window(), texts.ErrorConfirmPassword);
        // Both password fields are emptied, so the user types the pair again from the start.
        editUserPassword->clear();
        editUserPassword2->clear();
        editUserPassword->setFocus();
        return false;
    case UserEditProblem::InvalidEmail:
        TMessageBox::error(window(), texts.ErrorInvalidMail);
        editEmail->setFocus();
        return false;
    case UserEditProblem::NameExists:
        TMessageBox::error(window(), texts.ErrorUserExists);
        editUserName->setFocus();
        return false;
    case UserEditProblem::None:
        break;
    }
    // The record is reached only when CheckUserEdit reports None.
    TUser& record = dmData->UsersList[EditedUserIndex];
    record.Name = editUserName->text();
    record.Password = editUserPassword->text();
    // A level the list does not offer stays as it was.
    if (comboUserAcces->currentIndex() >= 0)
        record.SecurityLevel = comboUserAcces->currentIndex();
    record.Email = editEmail->text();
    // Only the edited row is repainted before the panel closes.
    showRecord(listUsers->topLevelItem(EditedUserIndex), EditedUserIndex);
    pnlEditUser->hide();
    return true;
}

void TUsersPage::ChangeSelectedUser() {
    // Changing the selection discards the panel's text without any prompt.
    pnlEditUser->hide();
}
