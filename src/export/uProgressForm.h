#pragma once

#include "uCustomExport.h"

#include <QWidget>

class QLabel;
class QProgressBar;

// The export's progress window: a small tool window without system buttons
// that stays on top, centred on the desktop, shown (not modal) while an
// export runs and closed when it ends, whatever the outcome.
class Tfrm_ProgressForm : public QWidget, public TqeProgress {
    Q_OBJECT
public:
    Tfrm_ProgressForm();

    void Start(const TqeMessagesOptions& messages, int total) override;
    void SetPosition(int position) override;
    void Finish() override;

private:
    QLabel* label_;
    QProgressBar* bar_;
};
