#pragma once

#include <QWidget>

class QLabel;

// The borderless start-up window: one stretched picture and the version.
// It lives only while the program starts. It stays on top of everything, so
// it steps aside (hides) as soon as any other window of the program is shown
// while it stands: a message or the connection settings must never open
// under it.
class TFSplash : public QWidget {
    Q_OBJECT
public:
    explicit TFSplash(QWidget* parent = nullptr);

    bool eventFilter(QObject* watched, QEvent* event) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* imgSplash;
    QLabel* lbVersion;
};
