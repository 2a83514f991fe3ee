#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

// Saves CriteriaText under a name as one of the logged-in user's queries
// (ADD_EDIT_QUERY), then reloads dmData->QueriesList. Modal, created by the
// query builder for one showing. Enter anywhere saves, Esc closes.
//
// Outcomes: saved (message, closes); name taken (message, closes, the builder
// keeps its criteria); any database error (rolled back, message, stays open).
class TFSaveQuery : public QDialog {
    Q_OBJECT
public:
    explicit TFSaveQuery(QWidget* parent = nullptr);

    QString CriteriaText;

    void LoadMessages();
    void OnOK();

private:
    QLabel* lbName;
    QLineEdit* editName;
    QPushButton* butOk;
    QPushButton* butCancel;
};
