/*
 * The query builder dialog. The constructor lays out one stacked page per criterion kind, switched
 * by the criteria list. Each non-spontaneous showing reloads the lookups, the folder tree, the id
 * names and the catalogue texts. Adding a criterion reads the current page's field into a
 * QueryCriteria::Input, appends the built fragment to CriteriaSql and a matching row to queryList,
 * so row i always describes fragment i; deleting removes both at the same index. Running stores
 * the statement in dmData and opens the incidents list before accepting. Every close goes through
 * done, which empties rows and fragments.
 */
#include "uNewQuery.h"

#include "uFolderPathBox.h"
#include "uMessagesManager.h"
#include "uNamed.h"
#include "uQueryCriteria.h"
#include "uSaveQuery.h"
#include "uSlotGuard.h"
#include "uWindowHooks.h"
#include "udmData.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <climits>

using QueryCriteria::Kind;

namespace {

// Without auto-default, focusing a button does not make it the dialog's default, so Enter keeps
// pressing butExecQuery, the one default button set in the constructor.
QPushButton* makeButton(QWidget* parent, const char* name) {
    auto* button = makeNamed<QPushButton>(name, parent);
    button->setAutoDefault(false);
    return button;
}

// A plain QSpinBox only allows 0 to 99; the full int range lets any incident or folder number,
// including negatives, be entered.
QSpinBox* makeSpin(const char* name) {
    auto* spin = makeNamed<QSpinBox>(name);
    spin->setRange(INT_MIN, INT_MAX);
    return spin;
}

// The calendar popup is the only setting here; resetFields puts the date back to today on each
// page change.
QDateEdit* makeDate(const char* name) {
    auto* edit = makeNamed<QDateEdit>(name, QDate::currentDate());
    edit->setCalendarPopup(true);
    return edit;
}

// Entry p of the combo is entry p of list, which Build turns into id p + 1. Index -1 leaves
// nothing chosen until resetFields picks the first entry.
void fillLookup(QComboBox* combo, const QList<TInfoCel>& list) {
    combo->clear();
    for (const TInfoCel& entry : list)
        combo->addItem(entry.Description);
    combo->setCurrentIndex(-1);
}

// Combo index i is UsersList index i, which the userId lambda in appendCriterion relies on to find
// the account's Id; index -1 gives user id 0.
void fillUsers(QComboBox* combo, const QList<TUser>& users) {
    combo->clear();
    for (const TUser& user : users)
        combo->addItem(user.Name);
    combo->setCurrentIndex(-1);
}

// Each folder's path is its parent's path, a backslash and its name: under root "\P", child "A"
// with child "B" gives "\P\A" and "\P\A\B". Keys are FolderId, so a repeated id keeps the last
// path inserted.
void addFolderPaths(QHash<int, QString>& paths, const QString& parentPath,
                    const std::vector<TFolderNode>& nodes) {
    for (const TFolderNode& node : nodes) {
        const QString path = parentPath + QLatin1Char('\\') + node.Name;
        paths.insert(node.Data.FolderId, path);
        addFolderPaths(paths, path, node.Children);
    }
}

} // namespace

// buildPages must run before the folder connections below, because it creates editNrFolder and
// comboFolderPath. Texts are not set here; LoadMessages runs on each showing from FormShow.
TFNewQuery::TFNewQuery(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FNewQuery"));

    criteriaList = new QListWidget(this);
    criteriaList->setObjectName(QStringLiteral("criteriaList"));
    criteriaList->setSelectionMode(QAbstractItemView::SingleSelection);
    criteriaList->setMaximumWidth(180);

    pageControl = new QStackedWidget(this);
    pageControl->setObjectName(QStringLiteral("pageControl"));
    buildPages();

    lbOperator = new QLabel(this);
    lbOperator->setObjectName(QStringLiteral("lbOperator"));
    comboLogicalOperator = makeNamed<QComboBox>("comboLogicalOperator");
    lbOperator->setBuddy(comboLogicalOperator);
    lbComparationMode = new QLabel(this);
    lbComparationMode->setObjectName(QStringLiteral("lbComparationMode"));
    comboCriteriaComp = makeNamed<QComboBox>("comboCriteriaComp");
    lbComparationMode->setBuddy(comboCriteriaComp);
    // Index 0 is "=", the comparison resetFields also goes back to.
    comboCriteriaComp->addItems(QueryCriteria::Comparisons());
    comboCriteriaComp->setCurrentIndex(0);

    butAddCriteria = makeButton(this, "butAddCriteria");
    butDelCriteria = makeButton(this, "butDelCriteria");

    queryList = new QTreeWidget(this);
    queryList->setObjectName(QStringLiteral("queryList"));
    queryList->setRootIsDecorated(false);
    queryList->setSelectionBehavior(QAbstractItemView::SelectRows);
    queryList->setSelectionMode(QAbstractItemView::SingleSelection);
    queryList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Columns, in the order appendCriterion fills them: number, criterion, comparison, value,
    // logical operator.
    queryList->setColumnCount(5);
    queryList->header()->setStretchLastSection(true);
    queryList->header()->setSectionResizeMode(0, QHeaderView::Fixed);
    queryList->header()->resizeSection(0, 30);
    queryList->header()->resizeSection(1, 140);
    queryList->header()->resizeSection(2, 120);
    queryList->header()->resizeSection(3, 140);

    butSaveQuery = makeButton(this, "butSaveQuery");
    butExecQuery = makeButton(this, "butExecQuery");
    butExecQuery->setDefault(true);
    butCancel = makeButton(this, "butCancel");

    auto* fields = new QVBoxLayout;
    fields->addWidget(pageControl);
    auto* operators = new QHBoxLayout;
    auto* opColumn = new QVBoxLayout;
    opColumn->addWidget(lbOperator);
    opColumn->addWidget(comboLogicalOperator);
    auto* cmpColumn = new QVBoxLayout;
    cmpColumn->addWidget(lbComparationMode);
    cmpColumn->addWidget(comboCriteriaComp);
    operators->addLayout(opColumn);
    operators->addLayout(cmpColumn);
    fields->addLayout(operators);
    auto* editButtons = new QHBoxLayout;
    editButtons->addStretch();
    editButtons->addWidget(butAddCriteria);
    editButtons->addWidget(butDelCriteria);
    fields->addLayout(editButtons);
    fields->addStretch();

    auto* top = new QHBoxLayout;
    top->addWidget(criteriaList);
    top->addLayout(fields, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(butSaveQuery);
    buttons->addWidget(butExecQuery);
    buttons->addWidget(butCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(queryList, 1);
    layout->addLayout(buttons);
    resize(620, 460);

    // A keyboard move through the list switches pages as a click does.
    connect(criteriaList, &QListWidget::itemClicked, this, &TFNewQuery::ChangeActiveTab);
    connect(criteriaList, &QListWidget::currentRowChanged, this, &TFNewQuery::ChangeActiveTab);
    connect(butAddCriteria, &QPushButton::clicked, this, &TFNewQuery::AddCriteria);
    connect(butDelCriteria, &QPushButton::clicked, this, &TFNewQuery::DelCriteria);
    connect(butSaveQuery, &QPushButton::clicked, this, &TFNewQuery::SaveQuery);
    // The incidents list runs the statement as it opens.
    connect(butExecQuery, &QPushButton::clicked, this, guardedSlot(this, &TFNewQuery::OnOK));
    connect(butCancel, &QPushButton::clicked, this, &TFNewQuery::OnCancel);
    // The number and the picked folder follow each other; a number that is
    // no folder of the project leaves nothing picked.
    connect(comboFolderPath, &TFolderPathBox::FolderChanged, this, &TFNewQuery::folderPicked);
    connect(editNrFolder, &QSpinBox::valueChanged, comboFolderPath, &TFolderPathBox::SelectFolder);
}

// A number typed with no matching folder leaves the box empty; picking nothing here leaves the
// number as it is.
void TFNewQuery::folderPicked() {
    if (comboFolderPath->HasSelection())
        editNrFolder->setValue(comboFolderPath->SelectedFolderId());
}

// Both arrays are in Kind order, so page i holds the field of Kind i, which appendCriterion
// recovers with static_cast<Kind>(page). pageLabels_ collects the labels in the same order for
// LoadMessages.
void TFNewQuery::buildPages() {
    static const char* labelNames[QueryCriteria::KindCount] = {
        "lbNrIncident", "lbNrFolder", "lbCreatedDate",   "lbModifiedDate",
        "lbFromUser",   "lbToUser",   "lbPriority",      "lbSeverity",
        "lbCategory",   "lbState",    "lbProjectVersion"};
    editNrIncident = makeSpin("editNrIncident");
    editNrFolder = makeSpin("editNrFolder");
    editCreatedDate = makeDate("editCreatedDate");
    editModifiedDate = makeDate("editModifiedDate");
    comboFromUser = makeNamed<QComboBox>("comboFromUser");
    comboToUser = makeNamed<QComboBox>("comboToUser");
    comboPriority = makeNamed<QComboBox>("comboPriority");
    comboSeverity = makeNamed<QComboBox>("comboSeverity");
    comboCategory = makeNamed<QComboBox>("comboCategory");
    comboState = makeNamed<QComboBox>("comboState");
    editProjectVersion = new QLineEdit;
    editProjectVersion->setObjectName(QStringLiteral("editProjectVersion"));
    QWidget* fields[QueryCriteria::KindCount] = {
        editNrIncident, editNrFolder, editCreatedDate,   editModifiedDate,
        comboFromUser,  comboToUser,  comboPriority,     comboSeverity,
        comboCategory,  comboState,   editProjectVersion};
    for (int i = 0; i < QueryCriteria::KindCount; ++i) {
        auto* page = new QWidget;
        auto* label = new QLabel(page);
        label->setObjectName(QLatin1String(labelNames[i]));
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(label);
        layout->addWidget(fields[i]);
        label->setBuddy(fields[i]);
        // Only the folder page gets a second control: the path box, placed under the number it
        // follows.
        if (fields[i] == editNrFolder) {
            lbFolderPath = makeNamed<QLabel>("lbFolderPath", page);
            comboFolderPath = named(new TFolderPathBox(page), "comboFolderPath");
            lbFolderPath->setBuddy(comboFolderPath);
            layout->addWidget(lbFolderPath);
            layout->addWidget(comboFolderPath);
        }
        layout->addStretch();
        pageLabels_.append(label);
        pageControl->addWidget(page);
    }
}

// The operator combo gets AND at index 0 and OR at index 1; appendCriterion reads any index above
// 0 as OR.
void TFNewQuery::LoadMessages() {
    const auto& m = MessagesManager->NewQuery;
    setWindowTitle(m.Caption);
    lbOperator->setText(m.Operator + QLatin1Char(':'));
    lbComparationMode->setText(m.ComparationMode + QLatin1Char(':'));
    comboLogicalOperator->clear();
    comboLogicalOperator->addItems({m.AndOperator, m.OrOperator});
    comboLogicalOperator->setCurrentIndex(0);

    const QStringList criteria = CriteriaCaptions().kinds;
    {
        // Blocked so that clearing and refilling the list sends no currentRowChanged, which would
        // switch the page and reset the fields.
        const QSignalBlocker blocker(criteriaList);
        criteriaList->clear();
        criteriaList->addItems(criteria);
    }
    // criteria must have at least as many entries as there are pages; CriteriaCaptions gives one
    // per Kind.
    for (int i = 0; i < pageLabels_.size(); ++i)
        pageLabels_[i]->setText(criteria.at(i) + QLatin1Char(':'));
    lbFolderPath->setText(m.Folder + QLatin1Char(':'));
    criteriaList->setAccessibleName(m.CriteriaList);
    queryList->setAccessibleName(m.QueryList);
    queryList->setHeaderLabels(
        {m.ColumnNumber, m.ColumnCriteria, m.ColumnComparison, m.ColumnValue, m.ColumnOperator});

    butAddCriteria->setText(m.AddCriteria);
    butAddCriteria->setToolTip(m.AddCriteriaHint);
    butDelCriteria->setText(m.DelCriteria);
    butDelCriteria->setToolTip(m.DelCriteriaHint);
    butSaveQuery->setText(m.SaveQuery);
    butSaveQuery->setToolTip(m.SaveQueryHint);
    butExecQuery->setText(m.ExecQuery);
    butExecQuery->setToolTip(m.ExecQueryHint);
    butCancel->setText(m.Cancel);
    butCancel->setToolTip(m.CancelHint);
}

// Shows from the window system, such as restoring a minimized window, are spontaneous and keep the
// criteria; only the dialog's own show runs FormShow.
void TFNewQuery::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

// Each showing starts with no criteria and lookups read again from dmData, so a list changed since
// the last showing is offered. The pages are not rebuilt: numbers and the version text keep their
// values.
void TFNewQuery::FormShow() {
    CriteriaSql.clear();
    queryList->clear();
    pageControl->setCurrentIndex(0);
    fillLookup(comboState, dmData->StatusList);
    fillLookup(comboPriority, dmData->PriorityList);
    fillLookup(comboSeverity, dmData->SeverityList);
    fillLookup(comboCategory, dmData->CategoryList);
    fillUsers(comboFromUser, dmData->UsersList);
    fillUsers(comboToUser, dmData->UsersList);
    // What was read of the folders before an error is still offered.
    std::vector<TFolderNode> roots;
    runGuarded([&roots] { LoadFolderTree(*dmData, dmData->CurrentProjectId(), roots); });
    const TProject* project = dmData->CurrentProject();
    comboFolderPath->Build(project ? project->Name : QString(), roots);
    // Syncs the box with a folder number kept from an earlier showing.
    comboFolderPath->SelectFolder(editNrFolder->value());
    // Built from the same roots as the box, so a row's folder path reads as the box shows it.
    names_ = CurrentProjectNames(roots);
    LoadMessages();
    // Selecting the first criterion here is not a click: the fields keep
    // their starting state (no lookup or user chosen).
    const QSignalBlocker blocker(criteriaList);
    criteriaList->setCurrentRow(0);
}

// No current row, or a current item deselected (a control-click in single selection), leaves the
// page and fields as they are.
void TFNewQuery::ChangeActiveTab() {
    const int row = criteriaList->currentRow();
    if (row < 0 || !criteriaList->currentItem()->isSelected())
        return;
    pageControl->setCurrentIndex(row);
    // Shared fields go back to "=", AND, first lookup entries and today; the number spin boxes and
    // version text are kept.
    resetFields();
}

void TFNewQuery::resetFields() {
    comboCriteriaComp->setCurrentIndex(0);
    comboLogicalOperator->setCurrentIndex(0);
    // Empty combos stay at -1, since there is no entry 0 to choose.
    for (QComboBox* combo :
         {comboFromUser, comboToUser, comboPriority, comboSeverity, comboCategory, comboState})
        combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
    editCreatedDate->setDate(QDate::currentDate());
    editModifiedDate->setDate(QDate::currentDate());
}

// The shown page, not the list row; they agree because ChangeActiveTab sets the page from the row.
void TFNewQuery::AddCriteria() {
    appendCriterion(pageControl->currentIndex());
}

void TFNewQuery::appendCriterion(int page) {
    // Guards the Kind cast; pageControl->currentIndex is -1 when the stack has no pages.
    if (page < 0 || page >= QueryCriteria::KindCount)
        return;
    QueryCriteria::Input input;
    input.kind = static_cast<Kind>(page);
    input.orOperator = comboLogicalOperator->currentIndex() > 0;
    input.comparison = comboCriteriaComp->currentText();
    auto userId = [](const QComboBox* combo) {
        const int i = combo->currentIndex();
        // An index past UsersList, from lists reloaded since the combo was filled, gives 0 as no
        // choice does.
        return i >= 0 && i < dmData->UsersList.size() ? dmData->UsersList.at(i).Id : 0;
    };
    switch (input.kind) {
    case Kind::NrIncident:
        input.number = editNrIncident->value();
        break;
    case Kind::NrFolder:
        input.number = editNrFolder->value();
        break;
    case Kind::CreationDate:
        input.date = editCreatedDate->date();
        break;
    case Kind::ModifiedDate:
        input.date = editModifiedDate->date();
        break;
    case Kind::FromUser:
        input.userId = userId(comboFromUser);
        break;
    case Kind::ToUser:
        input.userId = userId(comboToUser);
        break;
    case Kind::Priority:
        // The combo index goes to Build as the position; for example index 2 becomes id 3, and -1
        // becomes 0.
        input.position = comboPriority->currentIndex();
        break;
    case Kind::Severity:
        input.position = comboSeverity->currentIndex();
        break;
    case Kind::Category:
        input.position = comboCategory->currentIndex();
        break;
    case Kind::State:
        input.position = comboState->currentIndex();
        break;
    case Kind::ProjectVersion:
        input.text = editProjectVersion->text();
        break;
    }
    const QueryCriteria::Criterion criterion = QueryCriteria::Build(input);
    CriteriaSql.append(criterion.fragment);

    const QListWidgetItem* chosen = criteriaList->currentItem();
    auto* row = new QTreeWidgetItem(queryList);
    // Taken after the append, so the number is 1-based: the third criterion added shows "3".
    row->setText(0, QString::number(CriteriaSql.size()));
    // The caption of the current criterion in the list; empty when no item is current.
    row->setText(1, chosen ? chosen->text() : QString());
    row->setText(2, input.comparison);
    // Turns the fragment's id into text through names_; a State value "2" shows the status entry
    // with id 2, or "2" itself when there is none.
    row->setText(3, QueryCriteria::ValueName(input.kind, criterion.value, names_));
    row->setText(4, comboLogicalOperator->currentText());
}

void TFNewQuery::DelCriteria() {
    QTreeWidgetItem* current = queryList->currentItem();
    // Only a row that is both current and selected is removed, so a row left current after its
    // selection was cleared stays.
    if (!current || !current->isSelected())
        return;
    const int row = queryList->indexOfTopLevelItem(current);
    // Same index in both lists, keeping row i paired with fragment i.
    CriteriaSql.removeAt(row);
    delete queryList->takeTopLevelItem(row);
    // Cleared first so that, after the last row is deleted, no row stays current or selected.
    queryList->clearSelection();
    queryList->setCurrentItem(nullptr);
    // The row that moved into the deleted place becomes current.
    if (QTreeWidgetItem* next = queryList->topLevelItem(row))
        queryList->setCurrentItem(next);
}

void TFNewQuery::OnOK() {
    // IncidentsStatement receives the fragments joined as one text, with the current project's id.
    dmData->IncidentsSQL = QueryCriteria::Statement(dmData->CurrentProjectId(), CriteriaSql);
    dmData->IncidentsKind = TIncidentsKind::NewQuery;
    // The list first: when it cannot run the statement, its error leaves
    // this builder open with every criterion and row, so nothing has to be
    // entered again. Closing clears the rows (done).
    runHook(WindowHooks.openIncidentsList);
    accept();
}

void TFNewQuery::SaveQuery() {
    TFSaveQuery dialog(this);
    // Fragments are joined, each after one blank; no criteria give empty text. The builder keeps
    // its criteria after saving.
    dialog.CriteriaText = QueryCriteria::CriteriaText(CriteriaSql);
    dialog.exec();
}

void TFNewQuery::OnCancel() {
    reject();
}

// accept, reject and Escape all pass through done, so each way of closing empties both lists.
void TFNewQuery::done(int result) {
    queryList->clear();
    CriteriaSql.clear();
    QDialog::done(result);
}

// The lists are copied from dmData as they are now; a later reload there does not change these
// names.
QueryCriteria::Names CurrentProjectNames(const std::vector<TFolderNode>& roots) {
    QueryCriteria::Names names;
    names.status = dmData->StatusList;
    names.priority = dmData->PriorityList;
    names.severity = dmData->SeverityList;
    names.category = dmData->CategoryList;
    names.users = dmData->UsersList;
    const TProject* project = dmData->CurrentProject();
    // The paths as the folder path box shows them.
    const QString root = QLatin1Char('\\') + (project ? project->Name : QString());
    names.folders.insert(0, root);
    addFolderPaths(names.folders, root, roots);
    return names;
}

// The kinds are in Kind order, so index i matches both the criteria list row and page i and the
// Kind index ReadableText looks up.
QueryCriteria::Captions CriteriaCaptions() {
    const auto& m = MessagesManager->NewQuery;
    QueryCriteria::Captions captions;
    captions.andOperator = m.AndOperator;
    captions.orOperator = m.OrOperator;
    captions.kinds =
        QStringList{m.ListNoIncident, m.ListNoFolder, m.ListCreationDate,  m.ListLastModifiedDate,
                    m.ListFromUser,   m.ListToUser,   m.ListPriority,      m.ListSeverity,
                    m.ListCategory,   m.ListState,    m.ListProjectVersion};
    captions.noCriteria = MessagesManager->SavedQueries.NoCriteria;
    return captions;
}

// exec shows the dialog, which runs FormShow; the dialog is destroyed when this returns.
void ShowNewQueryDialog(QWidget* parent) {
    TFNewQuery dialog(parent);
    dialog.exec();
}
