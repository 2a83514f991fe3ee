/*
 * A single Yes / No / Cancel dialog, shared through the global FConfirm. Each showing sets the
 * question text, resets Answer to "Cancel", and makes the button named by DefaultAnswer the
 * default and focused one. Every close runs through done, which sets DefaultAnswer back to "Yes".
 * A "Yes" answer closes the dialog as Accepted and any other answer as Rejected.
 */
#include "uConfirm.h"

#include "uMessagesManager.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFConfirm* FConfirm = nullptr;

TFConfirm::TFConfirm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FConfirm"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("panelText"));
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setAutoFillBackground(true);
    QPalette light = panel->palette();
    // The panel gets its own background and black text, independent of the current style's
    // colours.
    light.setColor(QPalette::Window, QColor(255, 255, 225));
    light.setColor(QPalette::WindowText, Qt::black);
    panel->setPalette(light);

    lbText = new QLabel(panel);
    lbText->setObjectName(QStringLiteral("lbText"));
    lbText->setWordWrap(true);
    lbText->setMinimumWidth(320);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->addWidget(lbText);

    butYes = new QPushButton(this);
    butYes->setObjectName(QStringLiteral("butYes"));
    butNo = new QPushButton(this);
    butNo->setObjectName(QStringLiteral("butNo"));
    butCancel = new QPushButton(this);
    butCancel->setObjectName(QStringLiteral("butCancel"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(butYes);
    buttons->addWidget(butNo);
    buttons->addWidget(butCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->addLayout(buttons);

    connect(butYes, &QPushButton::clicked, this, [this] { answerWith(QStringLiteral("Yes")); });
    connect(butNo, &QPushButton::clicked, this, [this] { answerWith(QStringLiteral("No")); });
    connect(butCancel, &QPushButton::clicked, this,
            [this] { answerWith(QStringLiteral("Cancel")); });
    LoadMessages();
}

void TFConfirm::LoadMessages() {
    setWindowTitle(MessagesManager->Confirm.Caption);
    butYes->setText(MessagesManager->Confirm.Yes);
    butNo->setText(MessagesManager->Confirm.No);
    butCancel->setText(MessagesManager->Confirm.Cancel);
}

void TFConfirm::ShowConfirm() {
    lbText->setText(QuestionText);
    // Starting from "Cancel" means the close box, which closes without pressing an answer button,
    // reports "Cancel".
    Answer = QStringLiteral("Cancel");
    LoadMessages();
    // buttonFor maps anything other than "No" or "Cancel", including an empty text, to Yes.
    QPushButton* preferred = buttonFor(DefaultAnswer);
    preferred->setDefault(true);
    preferred->setFocus();
    adjustSize();
    // Centres the dialog on the parent's top-level window frame by subtracting the dialog's own
    // rect centre from the frame's centre.
    if (parentWidget()) {
        const QRect host = parentWidget()->window()->frameGeometry();
        move(host.center() - rect().center());
    }
}

void TFConfirm::showEvent(QShowEvent* event) {
    // Runs on every showing, before the base handler, so each exec picks up the caller's current
    // QuestionText and DefaultAnswer.
    ShowConfirm();
    QDialog::showEvent(event);
}

void TFConfirm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Escape is handled here so that it sets an explicit "Cancel" through answerWith instead
        // of only rejecting.
        answerWith(QStringLiteral("Cancel"));
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFConfirm::done(int result) {
    // Every close passes here, whether by a button, Escape or the close box (through reject), so
    // no caller's default carries over to the next question.
    DefaultAnswer = QStringLiteral("Yes");
    QDialog::done(result);
}

QPushButton* TFConfirm::buttonFor(const QString& answer) const {
    if (answer == QLatin1String("No"))
        return butNo;
    if (answer == QLatin1String("Cancel"))
        return butCancel;
    return butYes;
}

void TFConfirm::answerWith(const QString& answer) {
    Answer = answer;
    done(answer == QLatin1String("Yes") ? Accepted : Rejected);
}
