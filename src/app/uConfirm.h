#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

// The one Yes / No / Cancel question of the program. The caller sets
// QuestionText, shows the dialog modally and reads Answer, which is exactly
// "Yes", "No" or "Cancel" (never translated). Every showing starts from
// "Cancel", so Escape and the close box answer "Cancel".
class TFConfirm : public QDialog {
    Q_OBJECT
public:
    explicit TFConfirm(QWidget* parent = nullptr);

    QString QuestionText;
    QString Answer = QStringLiteral("Cancel");

    void LoadMessages();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ShowConfirm();
    void answerWith(const QString& answer);

    QLabel* lbText;
    QPushButton* butYes;
    QPushButton* butNo;
    QPushButton* butCancel;
};

// The confirmation dialog of the running program, created at start-up.
extern TFConfirm* FConfirm;
