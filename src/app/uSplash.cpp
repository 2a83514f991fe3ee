/*
 * Builds the start-up splash: a fixed 620×374 borderless, always-on-top window with a stretched
 * picture and a version line, centred on the primary screen. It filters the events of the whole
 * application and hides itself when any other top-level window is shown.
 */
#include "uSplash.h"

#include "UVersionInfo.h"
#include "uResources.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>

TFSplash::TFSplash(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    initQuilloryResources();
    setObjectName(QStringLiteral("FSplash"));
    setFixedSize(620, 374);

    imgSplash = new QLabel(this);
    imgSplash->setObjectName(QStringLiteral("imgSplash"));
    // Taken after setFixedSize, so the picture covers the whole window.
    imgSplash->setGeometry(rect());
    imgSplash->setScaledContents(true);
    imgSplash->setPixmap(QPixmap(QStringLiteral(":/splash.png")));

    lbVersion = new QLabel(this);
    lbVersion->setObjectName(QStringLiteral("lbVersion"));
    lbVersion->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lbVersion->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
    lbVersion->setGeometry(320, 330, 280, 24);

    // Without a primary screen the window keeps its default position.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // Removed by Qt when the splash is destroyed.
    qApp->installEventFilter(this);
}

bool TFSplash::eventFilter(QObject* watched, QEvent* event) {
    // Only top-level windows other than the splash count; a child widget being shown does not hide
    // it. The event always goes on undisturbed.
    if (event->type() == QEvent::Show && watched != this && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->isWindow())
        hide();
    return QWidget::eventFilter(watched, event);
}

void TFSplash::showEvent(QShowEvent* event) {
    // The version is read each time the splash is shown, not at construction.
    lbVersion->setText(QStringLiteral("Version ") + TVersionInfo().FileVersion);
    QWidget::showEvent(event);
}
