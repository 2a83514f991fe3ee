#pragma once

#include "udmData.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The login: connects the program to the database (looping through the
// connection settings while that fails), lists the active projects and, on
// OK, has the login session (uLoginSession.h) check the user's name and
// password against the chosen project's accounts and fill the login state of
// the data module; on success it brings the main window and the options
// dialog up to date. Created once at start-up; its creation already connects.
//
// It reaches the options dialog and the main window only through WindowHooks
// (uWindowHooks.h): connectionFields, showConnectionSettings,
// preparePagesForLevel, reloadAdminLists, queriesChanged and mainWindow, which
// start-up fills before creating it and tests stand in for.
class TFLogin : public QDialog {
    Q_OBJECT
public:
    explicit TFLogin(QWidget* parent = nullptr);

    int SelectedProjectId = 0;

    void LoadMessages();
    void FormCreate();
    void ChangeProject();
    void OnOK();
    void ChangeDataBase();
    void FormActivate();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool connectLoop();
    // Makes sure the connected database can be logged into and loads its
    // active projects; otherwise the text that tells the user why not.
    QString prepareDatabase();
    void leaveDatabase();
    void restoreMainWindowGeometry();
    void markFailedAttempt();

    // The active projects the box shows, position for position. Kept apart
    // from dmData->ProjectsList, which the login refills with every project
    // once the account is verified: should a later step fail, another
    // attempt still logs into the project the user sees chosen.
    QList<TProject> boxProjects_;
    QLabel* lbDataBase;
    QLabel* lbDatabaseAlias;
    QLabel* lbProject;
    QComboBox* comboProjects;
    QLabel* lbName;
    QLineEdit* editName;
    QLabel* lbPassword;
    QLineEdit* editRassword;
    QLabel* lbChangeDatabase;
    QPushButton* BtnOK;
    QPushButton* BtnCancel;
};

extern TFLogin* FLogin;
