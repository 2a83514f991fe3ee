/*
 * Decides which security levels may delete incidents and runs the confirmed delete, mapping the
 * user's answer and the delete's outcome onto TIncidentDeleteResult.
 */
#include "uIncidentDelete.h"

#include "uConfirm.h"
#include "uErrors.h"
#include "uFolderTree.h"
#include "uMessageBox.h"
#include "uMessagesManager.h"
#include "uRecords.h"
#include "uWindowHooks.h"
#include "udmData.h"

bool MayDeleteIncidents(int securityLevel) {
    return securityLevel >= slAdministrator && securityLevel <= slGuest;
}

TIncidentDeleteResult ConfirmAndDeleteIncident(QWidget* parent, int incidentId) {
    const auto& texts = MessagesManager->BrowseIncidents;
    FConfirm->QuestionText = texts.ConfirmDeleteIncident;
    FConfirm->DefaultAnswer = QStringLiteral("No");
    FConfirm->exec();
    if (FConfirm->Answer == QLatin1String("No"))
        return TIncidentDeleteResult::Kept;
    // Only an explicit Yes deletes; any answer other than No and Yes, an empty one included,
    // counts as Cancelled.
    if (FConfirm->Answer != QLatin1String("Yes"))
        return TIncidentDeleteResult::Cancelled;
    try {
        DeleteIncidentRecord(*dmData, incidentId);
    } catch (const std::exception& error) {
        TMessageBox::error(parent, failureText(texts.ErrorDeletingIncident, error));
        return TIncidentDeleteResult::Failed;
    }
    showStatus(texts.StatusIncidentDeleted.arg(incidentId));
    return TIncidentDeleteResult::Deleted;
}
