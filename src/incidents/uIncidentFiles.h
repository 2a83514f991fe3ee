#pragma once

#include "udmData.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

class QIODevice;

// The files attached to incidents (table INCIDENT_FILES): listed without
// their contents, written and read a blob segment at a time so that a file
// of any size passes through one segment's buffer. A database made before
// the table (scripts/upgrade-db.sh adds it) holds no files: TableExists
// tells, and nothing else here is called on it. Errors: EFbError from the
// database, QuilloryError for the rules below and local files; the texts
// come from the catalogue. UI thread only.

// One stored file, as the list shows it.
struct TIncidentFile {
    int Id = 0;
    QString Name;
    qint64 Size = 0;
    QString ContentType;
    int AddedBy = 0; // user id; 0 when unknown
    QDateTime DateAdded;
};

// A file to add at the next save: its name in the incident and where its
// content is read from.
struct TPendingFile {
    QString Name;
    QString SourcePath;
    qint64 Size = 0;
    QString ContentType;
};

// What a save writes besides the incident: files to add and stored files
// (by id, with their names for the history line) to remove.
struct TFileChanges {
    QList<TPendingFile> Added;
    QList<TIncidentFile> Removed;
    bool isEmpty() const { return Added.isEmpty() && Removed.isEmpty(); }
};

// Told the bytes done of the bytes of the whole work; false cancels it (the
// work then throws EFileTransferCancelled).
using TTransferProgress = std::function<bool(qint64 done, qint64 total)>;

class EFileTransferCancelled : public QuilloryError {
public:
    using QuilloryError::QuilloryError;
};

namespace IncidentFiles {
// The limit per file when SYSTEM_TABLE has no row LimitProperty.
inline constexpr int DefaultLimitMegabytes = 25;
inline constexpr const char* LimitProperty = "MaxFileMegabytes";
inline constexpr int NameWidth = 255; // FILE_NAME's width in characters

// Whether the database has the table (one look at its metadata).
bool TableExists(TdmData& data);
// The limit per file in megabytes (SYSTEM_TABLE LimitProperty); the default
// when the row is missing or not a positive number.
int LimitMegabytes(TdmData& data);
// Writes the limit and commits. Throws QuilloryError for a value below 1.
void SetLimitMegabytes(TdmData& data, int megabytes);
inline qint64 megabytesToBytes(int megabytes) {
    return qint64(megabytes) * 1024 * 1024;
}

// The file at path as it would be added, checked against the rules: a name
// of at most NameWidth characters that ISO8859_1 holds (other names are
// refused, never altered), a readable file of at most limitBytes. Throws
// QuilloryError with the catalogue's message naming the file and the rule.
TPendingFile PrepareFile(const QString& path, qint64 limitBytes);

// The incident's stored files, oldest first.
QList<TIncidentFile> List(TdmData& data, int incidentId);

// Writes changes for incident incidentId in data.transDefault, which the
// caller has started and commits or rolls back (it is the incident save's
// transaction). Each added file's content is read from its source path, a
// segment at a time, checked again against limitBytes and against the size
// it had when it was chosen. The history lines of the changes are appended
// to historyLines ("File added: NAME", "File removed: NAME").
void WriteChanges(TdmData& data, int incidentId, const TFileChanges& changes, int userId,
                  qint64 limitBytes, const TTransferProgress& progress);

// The history lines changes give, in the catalogue's words.
QStringList HistoryLines(const TFileChanges& changes);

// Copies the stored content of file fileId to out, a segment at a time, in
// data.transDefault (started when needed). Throws QuilloryError when the file
// is gone or out fails.
void ReadContent(TdmData& data, int fileId, QIODevice& out, const TTransferProgress& progress);

// "12 bytes", "1.5 KB", "25 MB" ... in the user's locale.
QString SizeText(qint64 bytes);
} // namespace IncidentFiles
