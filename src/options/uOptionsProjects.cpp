/*
 * Builds the options page that lists the projects in dmData->ProjectsList and edits one of them at
 * a time in a hidden form panel. ReloadList fills the tree and stores each record's Id in the
 * row's Qt::UserRole data. AddNewProject and EditSelectedProject load a record into the panel
 * through fillPanel, and SaveProjectInMemory writes the panel back into that record and repaints
 * its row through showRecord. EditedProjectIndex links the panel to the record. Every path that
 * uses it first checks it against the list's size.
 */
#include "uOptionsProjects.h"

#include "uFileLimitBox.h"
#include "uLimitedTextEdit.h"
#include "uMessagesManager.h"
#include "uNamed.h"
#include "uOptionsLogic.h"
#include "udmData.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TProjectsPage::TProjectsPage(QWidget* parent) : QWidget(parent) {
    // The object name is set on the page itself, apart from the names that named gives its child
    // widgets.
    setObjectName(QStringLiteral("tabProiecte"));
    lbProjectsTabDescription = named(new QLabel(this), "lbProjectsTabDescription");
    lbProjectsTabDescription->setWordWrap(true);

    ListProjects = named(new QTreeWidget(this), "ListProjects");
    ListProjects->setColumnCount(3);
    ListProjects->setRootIsDecorated(false);
    ListProjects->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListProjects->setSelectionMode(QAbstractItemView::SingleSelection);
    ListProjects->setEditTriggers(QAbstractItemView::NoEditTriggers);

    butAddProject = named(new QPushButton(this), "butAddProject");
    butModifyProject = named(new QPushButton(this), "butModifyProject");

    pnlEditProject = named(new QWidget(this), "pnlEditProject");
    lbProjectName = named(new QLabel(pnlEditProject), "lbProjectName");
    editProjectName = named(new QLineEdit(pnlEditProject), "editProjectName");
    // The line edit stops typing at OptionsLimits::ProjectName characters, so a saved name never
    // exceeds that limit.
    editProjectName->setMaxLength(OptionsLimits::ProjectName);
    lbProjectDescription = named(new QLabel(pnlEditProject), "lbProjectDescription");
    editProjectDescription =
        named(new TLimitedTextEdit(OptionsLimits::ProjectDescription, pnlEditProject),
              "editProjectDescription");
    editProjectDescription->setTabChangesFocus(true);
    lbProjectState = named(new QLabel(pnlEditProject), "lbProjectState");
    comboProjectState = named(new QComboBox(pnlEditProject), "comboProjectState");
    // Two empty items are added so that a combo index equals the record's Active value: 0 for
    // inactive, 1 for active. LoadMessages supplies their texts.
    comboProjectState->addItems({QString(), QString()});
    lbProjectVersion = named(new QLabel(pnlEditProject), "lbProjectVersion");
    editVersion = named(new QLineEdit(pnlEditProject), "editVersion");
    editVersion->setMaxLength(OptionsLimits::ProjectVersion);
    butSaveProject = named(new QPushButton(pnlEditProject), "butSaveProject");
    // Inside a dialog, an auto-default button becomes the default when it has focus, so Enter
    // would press it. With auto-default off, Enter is left to the dialog's own default button.
    for (QPushButton* button : {butAddProject, butModifyProject, butSaveProject})
        button->setAutoDefault(false);

    auto* panel = new QFormLayout(pnlEditProject);
    panel->addRow(lbProjectName, editProjectName);
    panel->addRow(lbProjectDescription, editProjectDescription);
    panel->addRow(lbProjectState, comboProjectState);
    panel->addRow(lbProjectVersion, editVersion);
    panel->addRow(QString(), butSaveProject);
    // The panel stays hidden until Add or Modify shows it. The checks in PanelHoldsEdits rely on
    // it being hidden at other times.
    pnlEditProject->hide();

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(butAddProject);
    buttons->addWidget(butModifyProject);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbProjectsTabDescription);
    layout->addWidget(ListProjects, 1);
    layout->addLayout(buttons);
    layout->addWidget(pnlEditProject);
    // The file-limit box is loaded in ReloadList and given its texts in LoadMessages, next to the
    // project list.
    boxFileLimit = new TFileLimitBox(this);
    layout->addWidget(boxFileLimit);

    connect(butAddProject, &QPushButton::clicked, this, &TProjectsPage::AddNewProject);
    connect(butModifyProject, &QPushButton::clicked, this, &TProjectsPage::EditSelectedProject);
    connect(butSaveProject, &QPushButton::clicked, this, &TProjectsPage::SaveProjectInMemory);
    // Both signals lead to the same slot. Hiding twice does nothing more, so a click that fires
    // both is harmless.
    connect(ListProjects, &QTreeWidget::itemSelectionChanged, this,
            &TProjectsPage::ChangeSelectedProject);
    connect(ListProjects, &QTreeWidget::currentItemChanged, this,
            &TProjectsPage::ChangeSelectedProject);
}

void TProjectsPage::showRecord(QTreeWidgetItem* row, int index) {
    // at() needs index to lie inside ProjectsList. Each caller either bounds it or passes an index
    // it has just appended.
    const TProject& record = dmData->ProjectsList.at(index);
    row->setText(0, record.Name);
    row->setText(1, record.Description);
    row->setText(2, ProjectStateText(record.Active));
}

void TProjectsPage::ReloadList() {
    // The id is read before clear() destroys the rows. A row that is current but not selected is
    // not remembered.
    const QVariant selectedId =
        ListProjects->currentItem() && ListProjects->currentItem()->isSelected()
            ? ListProjects->currentItem()->data(0, Qt::UserRole)
            : QVariant();
    pnlEditProject->hide();
    // The file-limit box is reloaded on every rebuild, so it follows the same data as the list.
    boxFileLimit->load();
    ListProjects->clear();
    // The index is reset so that PanelHoldsEdits and SaveProjectInMemory refuse to act on a record
    // from before the rebuild.
    EditedProjectIndex = -1;
    if (!dmData)
        return;
    for (int i = 0; i < dmData->ProjectsList.size(); ++i) {
        auto* row = new QTreeWidgetItem(ListProjects);
        showRecord(row, i);
        row->setData(0, Qt::UserRole, dmData->ProjectsList.at(i).Id);
        // Records added on this page carry Id -1, and several of them may share that value. They
        // are therefore never reselected.
        if (selectedId.isValid() && selectedId.toInt() == dmData->ProjectsList.at(i).Id &&
            selectedId.toInt() != -1)
            ListProjects->setCurrentItem(row);
    }
}

bool TProjectsPage::PanelHoldsEdits() const {
    if (pnlEditProject->isHidden() || !dmData || EditedProjectIndex < 0 ||
        EditedProjectIndex >= dmData->ProjectsList.size())
        return false;
    const TProject& record = dmData->ProjectsList.at(EditedProjectIndex);
    // fillPanel shows an Active value other than 0 or 1 as combo index -1. The same mapping here
    // keeps such a record from counting as edited. For example, Active 2 maps to -1, which equals
    // the untouched combo.
    const int state = record.Active == 0 || record.Active == 1 ? record.Active : -1;
    return editProjectName->text() != record.Name ||
           editProjectDescription->toPlainText() != record.Description ||
           comboProjectState->currentIndex() != state || editVersion->text() != record.Version;
}

void TProjectsPage::LoadMessages() {
    const auto& texts = MessagesManager->Options;
    boxFileLimit->LoadMessages();
    setWindowTitle(texts.Projects);
    lbProjectsTabDescription->setText(texts.ProjectsTabDescription);
    ListProjects->setHeaderLabels(
        {texts.ProjectName, texts.ProjectDescription, texts.ProjectState});
    butAddProject->setText(texts.AddProject);
    butModifyProject->setText(texts.ModifyProject);
    lbProjectName->setText(texts.LabelProjectName);
    lbProjectDescription->setText(texts.LabelProjectDescription);
    lbProjectState->setText(texts.LabelProjectState);
    comboProjectState->setItemText(0, texts.ProjectInactive);
    comboProjectState->setItemText(1, texts.ProjectActive);
    lbProjectVersion->setText(texts.LabelProjectCurrentVersion);
    butSaveProject->setText(texts.Save);
    // The rows are painted again so that the state column, which comes from ProjectStateText,
    // follows the new language. Both counts bound the loop in case the list and the tree differ.
    if (dmData) {
        for (int i = 0; i < ListProjects->topLevelItemCount() && i < dmData->ProjectsList.size();
             ++i)
            showRecord(ListProjects->topLevelItem(i), i);
    }
}

void TProjectsPage::fillPanel(int index) {
    const TProject& record = dmData->ProjectsList.at(index);
    editProjectName->setText(record.Name);
    editProjectDescription->setLimitedText(record.Description);
    // An unknown state leaves the combo with no item selected rather than picking one.
    comboProjectState->setCurrentIndex(record.Active == 0 || record.Active == 1 ? record.Active
                                                                                : -1);
    editVersion->setText(record.Version);
}

void TProjectsPage::AddNewProject() {
    if (!dmData)
        return;
    TProject record;
    // Id -1 is the value that ReloadList declines to reselect.
    record.Id = -1;
    record.Name = MessagesManager->Options.NewProject;
    record.Active = 1;
    dmData->ProjectsList.append(record);
    // The record was appended last, so its index is size - 1. For example, with three existing
    // projects it is 3.
    const int index = int(dmData->ProjectsList.size()) - 1;
    // The row is also appended at the end, which keeps row i showing record i.
    showRecord(new QTreeWidgetItem(ListProjects), index);
    EditedProjectIndex = index;
    fillPanel(index);
    pnlEditProject->show();
}

void TProjectsPage::EditSelectedProject() {
    const QList<QTreeWidgetItem*> selected = ListProjects->selectedItems();
    if (!dmData || selected.isEmpty())
        return;
    // The row's position in the tree serves as the record index, because rows and records are kept
    // in the same order.
    const int index = ListProjects->indexOfTopLevelItem(selected.first());
    if (index < 0 || index >= dmData->ProjectsList.size())
        return;
    EditedProjectIndex = index;
    fillPanel(index);
    pnlEditProject->show();
}

void TProjectsPage::SaveProjectInMemory() {
    // The row must exist as well, because the method repaints it after writing the record.
    if (!dmData || EditedProjectIndex < 0 || EditedProjectIndex >= dmData->ProjectsList.size() ||
        EditedProjectIndex >= ListProjects->topLevelItemCount())
        return;
    TProject& record = dmData->ProjectsList[EditedProjectIndex];
    record.Name = editProjectName->text();
    record.Description = editProjectDescription->toPlainText();
    // A state the list does not offer (neither 0 nor 1) stays as it was.
    if (comboProjectState->currentIndex() >= 0)
        record.Active = comboProjectState->currentIndex();
    record.Version = editVersion->text();
    // Only the edited row is repainted. The other rows still match their records.
    showRecord(ListProjects->topLevelItem(EditedProjectIndex), EditedProjectIndex);
    pnlEditProject->hide();
}

void TProjectsPage::ChangeSelectedProject() {
    // Any change of current item or selection closes the panel. Text that was not saved is lost,
    // and the record keeps its old values.
    pnlEditProject->hide();
}
