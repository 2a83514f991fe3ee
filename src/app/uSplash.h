#pragma once

#include <QWidget>

class QLabel;

// The borderless start-up window: one stretched picture and the version.
// It lives only while the program starts.
class TFSplash : public QWidget {
    Q_OBJECT
public:
    explicit TFSplash(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* imgSplash;
    QLabel* lbVersion;
};
