#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class TFolderPathBox;

// The folder dialog: creates a folder of the current project, or renames and
// moves one. The caller sets FolderName, FolderId (0 = a new folder) and
// ParentFolderId (0 = the project root), runs the dialog modally and reads
// Saved, true only when the folder was written and committed. A database
// error rolls back, is reported and leaves the dialog open with the input.
// A folder is never offered as, nor accepted under, itself or one of its own
// sub-folders.
class TFFolderDetails : public QDialog {
    Q_OBJECT
public:
    explicit TFFolderDetails(QWidget* parent = nullptr);

    QString FolderName;
    int FolderId = 0;
    int ParentFolderId = 0;
    bool Saved = false;

    void LoadMessages();

    QLabel* LabelFolderID;
    QLineEdit* editID;
    QLabel* LabelFolderName;
    QLineEdit* editName;
    QLabel* LabelPath;
    TFolderPathBox* ComboTreeList;
    QPushButton* butOk;
    QPushButton* butCancel;

    // Shown when the chosen parent is the folder itself or lies below it.
    static QString MoveUnderItselfText();

public slots:
    void OnOK();
    void OnCancel();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    void FormShow();
    bool FormKeyDown(QKeyEvent* event);
};
