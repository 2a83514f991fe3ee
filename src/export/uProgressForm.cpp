/*
 * Implements the TqeProgress calls as a Qt window that holds a label and a progress bar. Start
 * sizes and lays out the window from the message options, centres it and shows it at zero.
 * SetPosition then moves the bar, and Finish closes the window.
 */
#include "uProgressForm.h"

#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>

Tfrm_ProgressForm::Tfrm_ProgressForm()
    : QWidget(nullptr,
              Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      label_(new QLabel(this)), bar_(new QProgressBar(this)) {
    setObjectName(QStringLiteral("frm_ProgressForm"));
    label_->setObjectName(QStringLiteral("lbProgress"));
    bar_->setObjectName(QStringLiteral("ProgressBar"));
    bar_->setTextVisible(false);
}

void Tfrm_ProgressForm::Start(const TqeMessagesOptions& messages, int total) {
    setFixedSize(messages.Width, messages.Height);
    setWindowTitle(messages.Caption);
    int top = 8;
    label_->setVisible(!messages.Text.isEmpty());
    if (!messages.Text.isEmpty()) {
        label_->setText(messages.Text);
        // The label keeps an 8-pixel margin on each side and takes its height from its size hint,
        // and the bar goes 4 pixels below it. With no text the label is hidden and the bar sits at
        // the top.
        label_->setGeometry(8, top, messages.Width - 16, label_->sizeHint().height());
        top += label_->height() + 4;
    }
    bar_->setGeometry(8, top, messages.Width - 16, 18);
    // A negative total gives the range 0..0 instead of an inverted one.
    bar_->setRange(0, qMax(0, total));
    bar_->setValue(0);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(messages.Width / 2, messages.Height / 2));
    }
    show();
    // repaint() paints at once, so the window shows content even if the event loop does not run
    // before the export starts.
    repaint();
}

void Tfrm_ProgressForm::SetPosition(int position) {
    bar_->setValue(position);
}

void Tfrm_ProgressForm::Finish() {
    close();
}
