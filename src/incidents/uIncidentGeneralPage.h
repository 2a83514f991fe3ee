#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class TFolderPathBox;
class TIncidentMemo;

// The General tab of the incident editor: the incident's fields and their
// labels. Layout only; the editor fills and reads the controls. The memo,
// the path box and the subject stretch with the page, 5 pixels from its
// edges; the edit boxes take no more text than their database columns hold.
class TIncidentGeneralPage : public QWidget {
    Q_OBJECT
public:
    explicit TIncidentGeneralPage(QWidget* parent = nullptr);

    void LoadMessages();

    QLabel* lbID;
    QLineEdit* editID;
    QLabel* lbProjectVersion;
    QLineEdit* editVersion;
    QLabel* lbPath;
    TFolderPathBox* comboPath;
    QLabel* lbSubject;
    QLineEdit* editSubject;
    QLabel* lbState;
    QComboBox* comboState;
    QLabel* lbPriority;
    QComboBox* comboPriority;
    QLabel* lbSeverity;
    QComboBox* comboSeverity;
    QLabel* lbCategory;
    QComboBox* comboCategory;
    QLabel* lbFrom;
    QComboBox* comboFrom;
    QLabel* lbTo;
    QComboBox* comboTo;
    QLabel* lbModificated;
    QComboBox* comboLastModified;
    QLabel* lbCreateDate;
    QLabel* lbCreatedDate;
    QLabel* lbModificatedDate;
    QLabel* lbModifiedDate;
    TIncidentMemo* Memo;
};
