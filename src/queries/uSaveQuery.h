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
//
// The saved-queries dialog uses it to rename a query (SetRenaming), with the
// same name rules; the rename is committed at once. Outcomes: renamed
// (closes, accepted); empty or taken name (message, stays open with the name
// to correct); the query deleted meanwhile by another copy (message, closes,
// QueryGone); any database error (rolled back, message, stays open).
class TFSaveQuery : public QDialog {
    Q_OBJECT
public:
    explicit TFSaveQuery(QWidget* parent = nullptr);

    QString CriteriaText;

    void LoadMessages();
    void OnOK();

    // Asks for a new name of the logged-in user's saved query queryId,
    // starting from its current name.
    void SetRenaming(int queryId, const QString& currentName);
    // The name as typed.
    QString NameText() const;
    // The query to rename was not there any more.
    bool QueryGone() const { return queryGone_; }

private:
    void saveNew(const QString& name);
    void rename(const QString& name);

    int renamingId_ = 0; // 0: saving a new query
    bool queryGone_ = false;
    QLabel* lbName;
    QLineEdit* editName;
    QPushButton* butOk;
    QPushButton* butCancel;
};
