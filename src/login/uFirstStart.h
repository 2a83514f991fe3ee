#pragma once

#include <QDialog>

class QCommandLinkButton;
class QLabel;
class QLineEdit;
class QPushButton;

// The greeting of a program whose settings name no database yet, shown
// before the connection settings: open the demo (made where run.sh makes it
// when missing), create a new database file (TFNewDatabase), or connect to a
// team's server. The first two point the settings at their database and
// accept; the third accepts and leaves the settings alone, so the login
// opens the connection settings. Cancel (or Escape) rejects, which ends the
// program as the connection settings' Cancel does.
class TFFirstStart : public QDialog {
    Q_OBJECT
public:
    explicit TFFirstStart(QWidget* parent = nullptr);

    void LoadMessages();
    void OpenDemo();
    void CreateDatabase();

    // Whether the program greets the user at this start: the settings name
    // no database (there are none yet, or the connection settings were
    // never completed).
    static bool IsDue();

private:
    QLabel* lbIntro;
    QCommandLinkButton* btnDemo;
    QCommandLinkButton* btnCreate;
    QCommandLinkButton* btnConnect;
    QPushButton* BtnCancel;
};

// The new database file's place, its first project and the password of its
// administrator "admin"; OK creates the file (uNewDatabase.h) and points the
// settings at it. A refusal says why and keeps every field as typed.
class TFNewDatabase : public QDialog {
    Q_OBJECT
public:
    explicit TFNewDatabase(QWidget* parent = nullptr);

    void LoadMessages();
    void Browse();
    void OnOK();

private:
    QLabel* lbFile;
    QLineEdit* editFile;
    QPushButton* btnBrowse;
    QLabel* lbProject;
    QLineEdit* editProject;
    QLabel* lbPassword;
    QLineEdit* editPassword;
    QLabel* lbConfirm;
    QLineEdit* editConfirm;
    QPushButton* BtnOK;
    QPushButton* BtnCancel;
};

// Points the settings at database (no server) with alias; false, after
// telling the user, when they could not be written.
bool storeDatabaseSettings(QWidget* parent, const QString& database, const QString& alias,
                           bool onlyWhenUnset);
