#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TFileLimitBox;
class TLimitedTextEdit;

// The options dialog's projects page (tabProiecte), for administrators. It
// edits dmData->ProjectsList in place: row i of ListProjects always shows
// record i. Nothing reaches the database here; the dialog's OK sends the
// list. Hidden panel until Add or Modify; any change of the list's selection
// hides it and drops what it held.
class TProjectsPage : public QWidget {
    Q_OBJECT
public:
    explicit TProjectsPage(QWidget* parent = nullptr);

    // Rebuilds ListProjects from dmData->ProjectsList and hides the panel;
    // the record that was selected stays selected (found by its id).
    void ReloadList();
    // Whether the open panel holds text that differs from its record.
    bool PanelHoldsEdits() const;
    void LoadMessages();

    void AddNewProject();
    void EditSelectedProject();
    void SaveProjectInMemory();
    void ChangeSelectedProject();

    // Position of the record the panel shows; -1 before any Add or Modify.
    int EditedProjectIndex = -1;

    QLabel* lbProjectsTabDescription;
    QTreeWidget* ListProjects;
    QPushButton* butAddProject;
    QPushButton* butModifyProject;
    QWidget* pnlEditProject;
    QLabel* lbProjectName;
    QLineEdit* editProjectName;
    QLabel* lbProjectDescription;
    TLimitedTextEdit* editProjectDescription;
    QLabel* lbProjectState;
    QComboBox* comboProjectState;
    QLabel* lbProjectVersion;
    QLineEdit* editVersion;
    QPushButton* butSaveProject;
    TFileLimitBox* boxFileLimit; // the largest attached file, for the whole team

private:
    void showRecord(QTreeWidgetItem* row, int index);
    void fillPanel(int index);
};
