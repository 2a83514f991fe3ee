/*
 * Provides a row holding a label, a spin box and a Set button for the team-wide attachment size
 * limit. load reads the limit through IncidentFiles from dmData, and the Set button calls apply,
 * which writes it. A failed read disables the row and shows the reason as its tool tip; a later
 * successful load enables it and clears the tip.
 */
#include "uFileLimitBox.h"

#include "uIncidentFiles.h"
#include "uMessageBox.h"
#include "uMessagesManager.h"
#include "uNamed.h"
#include "udmData.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

TFileLimitBox::TFileLimitBox(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FileLimitBox"));
    lbFileLimit = makeNamed<QLabel>("lbFileLimit", this);
    spinFileLimit = makeNamed<QSpinBox>("spinFileLimit", this);
    // setValue clamps a stored value outside this range, e.g. 0 shows as 1.
    spinFileLimit->setRange(1, 4096);
    lbFileLimit->setBuddy(spinFileLimit);
    butSetFileLimit = makeNamed<QPushButton>("butSetFileLimit", this);
    butSetFileLimit->setAutoDefault(false);
    auto* layout = new QHBoxLayout(this);
    // Zero margins let the row line up with the other rows of the page it sits in.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lbFileLimit);
    layout->addWidget(spinFileLimit);
    layout->addWidget(butSetFileLimit);
    layout->addStretch();
    // The result of apply is not used here; on failure apply has already shown the message.
    connect(butSetFileLimit, &QPushButton::clicked, this, [this] { apply(); });
    LoadMessages();
}

void TFileLimitBox::LoadMessages() {
    const auto& texts = MessagesManager->IncidentsDetails;
    lbFileLimit->setText(texts.FilesLimit);
    butSetFileLimit->setText(texts.FilesLimitSet);
}

void TFileLimitBox::load() {
    try {
        spinFileLimit->setValue(IncidentFiles::LimitMegabytes(*dmData));
        // Undoes the disabled state and tool tip left by an earlier failed read.
        setEnabled(true);
        setToolTip(QString());
    } catch (const EFbError& error) {
        // The projects page stays usable; the box says why it cannot be.
        setEnabled(false);
        setToolTip(error.message());
    }
}

bool TFileLimitBox::apply() {
    try {
        IncidentFiles::SetLimitMegabytes(*dmData, spinFileLimit->value());
    } catch (const std::exception& error) {
        TMessageBox::error(this, errorText(error));
        return false;
    }
    return true;
}
