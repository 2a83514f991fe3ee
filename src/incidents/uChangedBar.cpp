/*
 * Two small editor widgets that stay hidden until told what to show. TChangedBar is a tinted
 * notice line whose Reload button only passes its click on as reloadRequested. TKeptText is a
 * read-only group that holds the subject and description the user had typed. Each widget builds
 * its layout in its constructor and takes its texts from MessagesManager through LoadMessages,
 * which can be called again to swap those texts. Each shows itself only from showChanged,
 * showDeleted or keep.
 */
#include "uChangedBar.h"

#include "uMessagesManager.h"
#include "uNamed.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

TChangedBar::TChangedBar(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("barChanged"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    QPalette notice = palette();
    // A fixed pale background with black text, set on the widget's own palette, so the notice
    // stands out against the editor whatever the application palette is.
    notice.setColor(QPalette::Window, QColor(255, 244, 206));
    notice.setColor(QPalette::WindowText, Qt::black);
    setPalette(notice);

    lbChanged = named(new QLabel(this), "lbChanged");
    lbChanged->setWordWrap(true);
    butReload = named(new QPushButton(this), "butReload");
    // The bar does not reload anything itself: the click is forwarded as a signal for the editor
    // to act on.
    connect(butReload, &QPushButton::clicked, this, &TChangedBar::reloadRequested);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 3, 6, 3);
    layout->addWidget(lbChanged, 1);
    layout->addWidget(butReload);
    LoadMessages();
    hide();
}

void TChangedBar::LoadMessages() {
    butReload->setText(MessagesManager->IncidentsDetails.BarReload);
}

void TChangedBar::showChanged(const QString& text) {
    lbChanged->setText(text);
    // The button is shown again because an earlier showDeleted on the same bar may have hidden it.
    butReload->show();
    show();
}

void TChangedBar::showDeleted(const QString& text) {
    lbChanged->setText(text);
    // A deleted incident has nothing to reload, so only the text remains.
    butReload->hide();
    show();
}

TKeptText::TKeptText(QWidget* parent) : QGroupBox(parent) {
    setObjectName(QStringLiteral("groupKeptText"));
    lbKeptSubject = named(new QLabel(this), "lbKeptSubject");
    editKeptSubject = named(new QLineEdit(this), "editKeptSubject");
    editKeptSubject->setReadOnly(true);
    lbKeptSubject->setBuddy(editKeptSubject);
    lbKeptDescription = named(new QLabel(this), "lbKeptDescription");
    memoKept = named(new QPlainTextEdit(this), "memoKept");
    memoKept->setReadOnly(true);
    // Read from the keyboard alone, caret and all, and copied from.
    memoKept->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    memoKept->setTabChangesFocus(true);
    lbKeptDescription->setBuddy(memoKept);
    butHideKept = named(new QPushButton(this), "butHideKept");
    // Hiding leaves the kept texts in the fields until the next keep replaces them.
    connect(butHideKept, &QPushButton::clicked, this, &QWidget::hide);

    auto* layout = new QGridLayout(this);
    layout->addWidget(lbKeptSubject, 0, 0);
    layout->addWidget(editKeptSubject, 0, 1);
    layout->addWidget(butHideKept, 0, 2);
    layout->addWidget(lbKeptDescription, 1, 0, Qt::AlignTop);
    layout->addWidget(memoKept, 1, 1, 1, 2);
    setMaximumHeight(220);
    LoadMessages();
    hide();
}

void TKeptText::LoadMessages() {
    const auto& texts = MessagesManager->IncidentsDetails;
    setTitle(texts.KeptTitle);
    lbKeptSubject->setText(texts.KeptSubject);
    lbKeptDescription->setText(texts.KeptDescription);
    butHideKept->setText(texts.KeptHide);
}

void TKeptText::keep(const QString& subject, const QString& description) {
    editKeptSubject->setText(subject);
    // Puts the caret at the start, so a long subject shows its beginning rather than its end.
    editKeptSubject->setCursorPosition(0);
    memoKept->setPlainText(description);
    show();
}
