#pragma once

#include "uIncidentRecord.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

// What the editor tells its user when another copy saved the incident after
// it was loaded: who saved it and when, and the fields that changed, each
// with the stored value and the editor's, as a user reads them (lookups by
// their descriptions, users by their names, folders by their paths).
// Non-visual; reads nothing but what it is given.

// One field that another copy changed since the editor loaded the incident.
struct TIncidentFieldChange {
    QString field;  // its name, as the incidents lists head the column
    QString theirs; // the stored value
    QString mine;   // the editor's value
};

// The fields in which theirs differs from base, in the editor's order, each
// with theirs and mine. The last modifier and the dates are not listed: the
// caption says who saved and when. folderPath gives a folder's path (0: the
// project root). Texts are in the text box's form (line breaks as "\n").
QList<TIncidentFieldChange> ChangedFields(const TdmData& data, const TIncidentRecord& base,
                                          const TIncidentRecord& theirs,
                                          const TIncidentRecord& mine,
                                          const std::function<QString(int)>& folderPath);

// Who saved the stored row: LAST_MODIFIED_BY's account name, or the
// catalogue's "someone else" when no account of the project has that id.
QString SavedByName(const TdmData& data, const TIncidentRecord& stored);

// When, as a user reads it: the time alone on the day of now, the date and
// the time otherwise; empty for no date.
QString SavedAtText(const QDateTime& moment, const QDateTime& now);

// "Changed by maria at 14:02": the editor's notice of a change elsewhere.
QString ChangedElsewhereText(const TdmData& data, const TIncidentRecord& stored,
                             const QDateTime& now);

// The folder's path as the path box shows it ("\project\folder\sub";
// "\project" for 0), read from the database (GET_FOLDER_PATH). Read errors
// (EFbError) propagate.
QString FolderPathText(TdmData& data, int folderId, int projectId);
