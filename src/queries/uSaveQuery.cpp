#include "uSaveQuery.h"
#include "uWindowHooks.h"

#include "uErrors.h"
#include "uMessageBox.h"
#include "uMessagesManager.h"
#include "uQueryStore.h"
#include "uSlotGuard.h"
#include "udmData.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Width of QUERY.NAME.
constexpr int NameLength = 50;
} // namespace

TFSaveQuery::TFSaveQuery(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FSaveQuery"));
    lbName = new QLabel(this);
    lbName->setObjectName(QStringLiteral("lbName"));
    editName = new QLineEdit(this);
    editName->setObjectName(QStringLiteral("editName"));
    lbName->setBuddy(editName);
    editName->setMaxLength(NameLength);
    butOk = new QPushButton(this);
    butOk->setObjectName(QStringLiteral("butOk"));
    butCancel = new QPushButton(this);
    butCancel->setObjectName(QStringLiteral("butCancel"));
    // Enter saves wherever the focus is, also on Cancel: only OK is ever the
    // default button.
    butCancel->setAutoDefault(false);
    butOk->setAutoDefault(false);
    butOk->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(butOk);
    buttons->addWidget(butCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbName);
    layout->addWidget(editName);
    layout->addLayout(buttons);
    resize(320, 110);

    // A save is followed by a read of the saved queries.
    connect(butOk, &QPushButton::clicked, this, guardedSlot(this, &TFSaveQuery::OnOK));
    connect(butCancel, &QPushButton::clicked, this, &QDialog::reject);
    LoadMessages();
}

void TFSaveQuery::LoadMessages() {
    const auto& m = MessagesManager->SaveQuery;
    setWindowTitle(renamingId_ != 0 ? m.RenameCaption : m.Caption);
    lbName->setText(m.Name);
    editName->setToolTip(m.PleaseWriteUnicName);
    butOk->setText(m.OK);
    butCancel->setText(m.Cancel);
}

void TFSaveQuery::SetRenaming(int queryId, const QString& currentName) {
    renamingId_ = queryId;
    editName->setText(currentName);
    editName->selectAll();
    LoadMessages();
}

QString TFSaveQuery::NameText() const {
    return editName->text();
}

void TFSaveQuery::OnOK() {
    const QString name = editName->text(); // not trimmed: blanks are a name
    if (name.isEmpty()) {
        TMessageBox::error(this, MessagesManager->SaveQuery.ErrorEmptyName);
        return;
    }
    if (renamingId_ != 0)
        rename(name);
    else
        saveNew(name);
}

void TFSaveQuery::rename(const QString& name) {
    const auto& m = MessagesManager->SaveQuery;
    auto result = QueryStore::RenameResult::Missing;
    try {
        const TUser* user = dmData->CurrentUser();
        if (!user)
            throw QuilloryError(m.ErrorNoAccount);
        result = QueryStore::RenameSavedQuery(*dmData, renamingId_, user->Id, name);
    } catch (const std::exception& error) {
        TMessageBox::error(this, failureText(m.ErrorRenaming, error));
        return;
    }
    switch (result) {
    case QueryStore::RenameResult::Renamed:
        showStatus(m.StatusRenamed);
        accept();
        break;
    case QueryStore::RenameResult::NameTaken:
        // Open still, so that another name is typed over this one.
        TMessageBox::error(this, m.ErrorNameExists);
        editName->setFocus();
        editName->selectAll();
        break;
    case QueryStore::RenameResult::Missing:
        queryGone_ = true;
        TMessageBox::error(this, m.ErrorQueryGone);
        reject();
        break;
    }
}

void TFSaveQuery::saveNew(const QString& name) {
    const auto& m = MessagesManager->SaveQuery;
    int ret = 0;
    try {
        TWriteUnit unit(*dmData);
        // A query without its owner would be nobody's: refuse rather than
        // store it (the own account may have been renamed since the login).
        const TUser* user = dmData->CurrentUser();
        if (!user)
            throw QuilloryError(m.ErrorNoAccount);
        TFbStoredProc& proc = dmData->procAddEditQuery;
        proc.clearParameters();
        proc.setInteger(QStringLiteral("ID_QUERY"), 0);
        proc.setString(QStringLiteral("NAME"), name);
        proc.setTextBlob(QStringLiteral("SQL"), CriteriaText);
        proc.setInteger(QStringLiteral("ID_USER"), user->Id);
        proc.execute();
        ret = proc.asInteger(QStringLiteral("RET"));
        // A refused name leaves the unit uncommitted: it rolls back.
        if (ret <= 0)
            unit.commit();
    } catch (const std::exception& error) {
        TMessageBox::error(this, failureText(m.ErrorUndefined, error));
        return;
    }
    if (ret > 0) {
        TMessageBox::error(this, m.ErrorNameExists);
        reject();
        return;
    }
    // Saved and committed: a failing reload is a read error of its own and
    // must not be reported as a failed save.
    dmData->UpdateQueriesList();
    showStatus(m.StatusSaved);
    TMessageBox::information(this, m.ErrorOK);
    accept();
}
