#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

// The one Yes / No / Cancel question of the program. The caller sets
// QuestionText, shows the dialog modally and reads Answer, which is exactly
// "Yes", "No" or "Cancel" (never translated). Every showing starts from
// "Cancel", so Escape and the close box answer "Cancel".
//
// Enter answers with DefaultAnswer, whichever button the last showing was
// closed with: a question must not change its meaning with the user's
// previous answer.
class TFConfirm : public QDialog {
    Q_OBJECT
public:
    explicit TFConfirm(QWidget* parent = nullptr);

    QString QuestionText;
    QString Answer = QStringLiteral("Cancel");
    // The button that holds the focus when the dialog opens: "Yes", or "No"
    // for a deletion, where the safe choice must be the one Enter gives. Set
    // by the caller before each showing; back to "Yes" once the dialog has
    // closed, so no caller's choice carries over to the next question.
    QString DefaultAnswer = QStringLiteral("Yes");

    void LoadMessages();
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ShowConfirm();
    void answerWith(const QString& answer);
    QPushButton* buttonFor(const QString& answer) const;

    QLabel* lbText;
    QPushButton* butYes;
    QPushButton* butNo;
    QPushButton* butCancel;
};

// The confirmation dialog of the running program, created at start-up.
extern TFConfirm* FConfirm;
