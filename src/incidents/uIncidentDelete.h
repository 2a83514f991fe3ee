#pragma once

class QWidget;

// Whether an account of that security level may delete incidents: every
// level that logs in, guests too (they may view and delete; only adding and
// editing is kept from them).
bool MayDeleteIncidents(int securityLevel);

enum class TIncidentDeleteResult {
    Deleted,   // deleted and committed
    Kept,      // the user answered No
    Cancelled, // the user answered Cancel (or closed the question)
    Failed     // the delete failed, was rolled back and reported
};

// Deleting an incident as every list does it: the confirmation dialog
// (FConfirm) asks BrowseIncidents/ConfirmDeleteIncident, defaulting to No;
// on Yes the incident is deleted (DELETE_INCIDENTS, committed) and the main
// window's status bar confirms it. A failure is shown over parent with
// BrowseIncidents/ErrorDeletingIncident and the reason. The caller removes
// the row. UI thread.
TIncidentDeleteResult ConfirmAndDeleteIncident(QWidget* parent, int incidentId);
