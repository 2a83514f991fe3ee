/*
 * Builds the General tab of the incident editor as a four-column grid of label and control pairs,
 * with the description memo filling the last row. The page only creates and arranges controls:
 * filling them with an incident's values and reading them back is done by code outside this file.
 * Text lengths are capped by IncidentWidths constants. LoadMessages puts the catalogue's texts on
 * the labels and can be called again to refresh them.
 */
#include "uIncidentGeneralPage.h"

#include "uFolderPathBox.h"
#include "uIncidentMemo.h"
#include "uIncidentRecord.h"
#include "uMessagesManager.h"
#include "uNamed.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace {
// Lookup lists are not editable, so only entries already in the list can be picked.
QComboBox* listBox(QWidget* parent, const char* name) {
    auto* box = named(new QComboBox(parent), name);
    box->setEditable(false);
    return box;
}
} // namespace

TIncidentGeneralPage::TIncidentGeneralPage(QWidget* parent) : QWidget(parent) {
    lbID = named(new QLabel(this), "lbID");
    editID = named(new QLineEdit(this), "editID");
    // The number is shown but cannot be typed over.
    editID->setReadOnly(true);
    editID->setFocusPolicy(Qt::ClickFocus); // not in the tab order
    lbProjectVersion = named(new QLabel(this), "lbProjectVersion");
    editVersion = named(new QLineEdit(this), "editVersion");
    editVersion->setMaxLength(IncidentWidths::ProjectVersion);
    lbPath = named(new QLabel(this), "lbPath");
    comboPath = named(new TFolderPathBox(this), "comboPath");
    lbSubject = named(new QLabel(this), "lbSubject");
    editSubject = named(new QLineEdit(this), "editSubject");
    // The subject's cap is IncidentWidths::Description, not a width of its own.
    editSubject->setMaxLength(IncidentWidths::Description);
    lbState = named(new QLabel(this), "lbState");
    comboState = listBox(this, "comboState");
    lbPriority = named(new QLabel(this), "lbPriority");
    comboPriority = listBox(this, "comboPriority");
    lbSeverity = named(new QLabel(this), "lbSeverity");
    comboSeverity = listBox(this, "comboSeverity");
    lbCategory = named(new QLabel(this), "lbCategory");
    comboCategory = listBox(this, "comboCategory");
    lbFrom = named(new QLabel(this), "lbFrom");
    comboFrom = listBox(this, "comboFrom");
    lbTo = named(new QLabel(this), "lbTo");
    comboTo = listBox(this, "comboTo");
    lbModificated = named(new QLabel(this), "lbModificated");
    // Editable so that it can show a name that no longer has an account.
    comboLastModified = named(new QComboBox(this), "comboLastModified");
    comboLastModified->setEditable(true);
    // Disabled, so it only displays the last modifier and takes no input.
    comboLastModified->setEnabled(false);
    lbCreateDate = named(new QLabel(this), "lbCreateDate");
    lbCreatedDate = named(new QLabel(this), "lbCreatedDate");
    lbModificatedDate = named(new QLabel(this), "lbModificatedDate");
    lbModifiedDate = named(new QLabel(this), "lbModifiedDate");
    // The memo receives IncidentWidths::Text as its size cap.
    Memo = named(new TIncidentMemo(IncidentWidths::Text, this), "Memo");

    // Each label names its control, for screen readers and Alt with the
    // label's marked letter; the memo has no label of its own.
    const std::pair<QLabel*, QWidget*> buddies[] = {{lbID, editID},
                                                    {lbProjectVersion, editVersion},
                                                    {lbPath, comboPath},
                                                    {lbSubject, editSubject},
                                                    {lbState, comboState},
                                                    {lbPriority, comboPriority},
                                                    {lbSeverity, comboSeverity},
                                                    {lbCategory, comboCategory},
                                                    {lbFrom, comboFrom},
                                                    {lbTo, comboTo},
                                                    {lbModificated, comboLastModified}};
    for (const auto& [label, control] : buddies)
        label->setBuddy(control);

    // Columns 0 and 2 hold labels and columns 1 and 3 hold controls. The path and subject span
    // columns 1 to 3.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(5, 5, 5, 5);
    grid->addWidget(lbID, 0, 0);
    grid->addWidget(editID, 0, 1);
    grid->addWidget(lbProjectVersion, 0, 2);
    grid->addWidget(editVersion, 0, 3);
    grid->addWidget(lbPath, 1, 0);
    grid->addWidget(comboPath, 1, 1, 1, 3);
    grid->addWidget(lbSubject, 2, 0);
    grid->addWidget(editSubject, 2, 1, 1, 3);
    grid->addWidget(lbState, 3, 0);
    grid->addWidget(comboState, 3, 1);
    grid->addWidget(lbPriority, 3, 2);
    grid->addWidget(comboPriority, 3, 3);
    grid->addWidget(lbSeverity, 4, 0);
    grid->addWidget(comboSeverity, 4, 1);
    grid->addWidget(lbCategory, 4, 2);
    grid->addWidget(comboCategory, 4, 3);
    grid->addWidget(lbFrom, 5, 0);
    grid->addWidget(comboFrom, 5, 1);
    grid->addWidget(lbTo, 5, 2);
    grid->addWidget(comboTo, 5, 3);
    grid->addWidget(lbModificated, 6, 0);
    grid->addWidget(comboLastModified, 6, 1);
    grid->addWidget(lbCreateDate, 7, 0);
    grid->addWidget(lbCreatedDate, 7, 1);
    grid->addWidget(lbModificatedDate, 7, 2);
    grid->addWidget(lbModifiedDate, 7, 3);
    grid->addWidget(Memo, 8, 0, 1, 4);
    // Only the control columns widen with the window, and only the memo row grows in height.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(8, 1);

    // The tab chain starts at editVersion and runs row by row through the editable fields to the
    // memo. editID, comboLastModified and the date labels are not in it.
    setTabOrder(editVersion, comboPath);
    setTabOrder(comboPath, editSubject);
    setTabOrder(editSubject, comboState);
    setTabOrder(comboState, comboPriority);
    setTabOrder(comboPriority, comboSeverity);
    setTabOrder(comboSeverity, comboCategory);
    setTabOrder(comboCategory, comboFrom);
    setTabOrder(comboFrom, comboTo);
    setTabOrder(comboTo, Memo);
}

// Only the captions are set here. lbCreatedDate and lbModifiedDate are not touched, and the memo
// takes the Description text as its accessible name because it has no visible label.
void TIncidentGeneralPage::LoadMessages() {
    const auto& texts = MessagesManager->IncidentsDetails;
    lbID->setText(texts.ID);
    lbProjectVersion->setText(texts.ProjectVersion);
    lbPath->setText(texts.Path);
    lbSubject->setText(texts.Subject);
    lbState->setText(texts.State);
    lbPriority->setText(texts.Priority);
    lbSeverity->setText(texts.Severity);
    lbCategory->setText(texts.Category);
    lbFrom->setText(texts.From);
    lbTo->setText(texts.To);
    lbModificated->setText(texts.Modificated);
    lbCreateDate->setText(texts.CreateDate);
    lbModificatedDate->setText(texts.ModificatedDate);
    Memo->setAccessibleName(texts.Description);
}
