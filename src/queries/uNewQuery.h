#pragma once

#include "uFolderTree.h"
#include "uQueryNames.h"

#include <QDialog>
#include <QStringList>
#include <vector>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTreeWidget;
class TFolderPathBox;

// The query builder: the user adds criteria over the current project's
// incidents, then runs them in a new incidents list or saves them under a
// name. Modal, created by its caller for one showing. Reads the login state
// of dmData and never changes it; running stores the statement in
// dmData->IncidentsSQL and calls WindowHooks.openIncidentsList. Shows no
// message of its own: a statement the database refuses fails in the
// incidents list, and the builder then stays open with its criteria.
//
// The rows show what the ids of the fragments stand for (lookup texts, user
// names, folder paths); the fragments keep the ids. The folder number can be
// typed or picked in the project's folder tree, which is read as the builder
// is shown (a read error is shown, and the numbers still work).
class TFNewQuery : public QDialog {
    Q_OBJECT
public:
    explicit TFNewQuery(QWidget* parent = nullptr);

    // One fragment per criterion; row i of queryList describes fragment i.
    QStringList CriteriaSql;

    void LoadMessages();
    void FormShow();
    void ChangeActiveTab();
    void AddCriteria();
    void DelCriteria();
    void OnOK();
    void SaveQuery();
    void OnCancel();

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildPages();
    void appendCriterion(int page);
    void resetFields();
    void folderPicked();

    QueryCriteria::Names names_;

    QListWidget* criteriaList;
    QStackedWidget* pageControl;
    QList<QLabel*> pageLabels_;
    QSpinBox* editNrIncident;
    QSpinBox* editNrFolder;
    QLabel* lbFolderPath;
    TFolderPathBox* comboFolderPath;
    QDateEdit* editCreatedDate;
    QDateEdit* editModifiedDate;
    QComboBox* comboFromUser;
    QComboBox* comboToUser;
    QComboBox* comboPriority;
    QComboBox* comboSeverity;
    QComboBox* comboCategory;
    QComboBox* comboState;
    QLineEdit* editProjectVersion;
    QLabel* lbOperator;
    QComboBox* comboLogicalOperator;
    QLabel* lbComparationMode;
    QComboBox* comboCriteriaComp;
    QTreeWidget* queryList;
    QPushButton* butAddCriteria;
    QPushButton* butDelCriteria;
    QPushButton* butSaveQuery;
    QPushButton* butExecQuery;
    QPushButton* butCancel;
};

// What the ids of criteria stand for in the current project: dmData's lookup
// lists and accounts, and the paths of the folders in roots (as loaded by
// LoadFolderTree) with "\project" for the root.
QueryCriteria::Names CurrentProjectNames(const std::vector<TFolderNode>& roots);
// The catalogue's texts for readable criteria.
QueryCriteria::Captions CriteriaCaptions();

// Shows a new query builder modally and frees it (the "Build query" command).
void ShowNewQueryDialog(QWidget* parent);
