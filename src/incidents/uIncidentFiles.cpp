/*
 * Stores and reads incident attachments in INCIDENT_FILES through the connection and default
 * transaction of TdmData. PrepareFile checks a local file before it is queued. WriteChanges later
 * deletes the removed rows and streams each added file into a blob one segment at a time, checking
 * the size limit again while it copies. ReadContent streams a stored blob back out in the same
 * way. The per-file limit is kept in SYSTEM_TABLE, and LimitMegabytes falls back to the default
 * when that row is unusable. Both transfers report to an optional progress callback, and a false
 * answer from it aborts the transfer with EFileTransferCancelled.
 */
#include "uIncidentFiles.h"

#include "uFbBlob.h"
#include "uMessagesManager.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMimeDatabase>

namespace {

// Every message in this file comes from the IncidentsDetails section of the catalogue.
QString text(const char* key) {
    return catalogueText("IncidentsDetails", key);
}

// An empty callback means no reporting and no cancelling. Otherwise a false answer throws
// EFileTransferCancelled out of the transfer loop that called it.
void checkCancel(const TTransferProgress& progress, qint64 done, qint64 total) {
    if (progress && !progress(done, total))
        throw EFileTransferCancelled(text("FilesCancelled"));
}

// Both sizes pass through SizeText, so the message shows the file's size and the limit in the same
// units.
QString tooLargeText(const QString& name, qint64 size, qint64 limitBytes) {
    return text("FilesTooLarge")
        .arg(name, IncidentFiles::SizeText(size), IncidentFiles::SizeText(limitBytes));
}

} // namespace

namespace IncidentFiles {

// The table name is looked up in the system relations. An empty result and a count of zero both
// mean the table is missing.
bool TableExists(TdmData& data) {
    TFbQuery query(&data.dbServer, &data.transDefault);
    query.setSQL(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = "
                                "'INCIDENT_FILES'"));
    TFbCursor cursor(query);
    return cursor.next() && query.asInteger(0) > 0;
}

int LimitMegabytes(TdmData& data) {
    TFbQuery query(&data.dbServer, &data.transDefault);
    query.setSQL(QStringLiteral("SELECT PROPERTY_VALUE FROM SYSTEM_TABLE WHERE PROPERTY_NAME = "
                                ":NAME"));
    query.setString(QStringLiteral("NAME"), QLatin1String(LimitProperty));
    TFbCursor cursor(query);
    if (!cursor.next())
        return DefaultLimitMegabytes;
    // The stored text is trimmed before parsing, so " 40 " gives 40. "abc", "0" and "-5" all give
    // DefaultLimitMegabytes.
    bool ok = false;
    const int value = query.asString(0).trimmed().toInt(&ok);
    return ok && value > 0 ? value : DefaultLimitMegabytes;
}

void SetLimitMegabytes(TdmData& data, int megabytes) {
    if (megabytes < 1)
        throw QuilloryError(text("FilesBadLimit"));
    TWriteUnit unit(data);
    TFbQuery query(&data.dbServer, &data.transDefault);
    // The statement matches on PROPERTY_NAME, so it replaces an existing row or adds one, and
    // repeated calls leave a single row.
    query.setSQL(QStringLiteral("UPDATE OR INSERT INTO SYSTEM_TABLE (PROPERTY_NAME, "
                                "PROPERTY_VALUE) VALUES (:NAME, :VALUE) MATCHING (PROPERTY_NAME)"));
    query.setString(QStringLiteral("NAME"), QLatin1String(LimitProperty));
    query.setString(QStringLiteral("VALUE"), QString::number(megabytes));
    query.execute();
    unit.commit();
}

TPendingFile PrepareFile(const QString& path, qint64 limitBytes) {
    const QFileInfo info(path);
    TPendingFile file;
    file.Name = info.fileName();
    file.SourcePath = info.absoluteFilePath();
    // Only characters from 0x20 to 0xFF are accepted. "é" (0xE9) passes, while a tab (0x09) or "€"
    // (0x20AC) refuses the whole name.
    for (const QChar c : file.Name)
        if (c.unicode() > 0xFF || c.unicode() < 0x20)
            throw QuilloryError(text("FilesBadName").arg(file.Name));
    if (file.Name.size() > NameWidth)
        throw QuilloryError(text("FilesNameTooLong").arg(file.Name).arg(NameWidth));
    QFile probe(file.SourcePath);
    // The file is opened only to prove it can be read and to take its size. When isFile fails,
    // open is never tried, errorString stays empty and the message shows "-".
    if (!info.isFile() || !probe.open(QIODevice::ReadOnly))
        throw QuilloryError(text("FilesUnreadable")
                                .arg(file.Name, probe.errorString().isEmpty()
                                                    ? QStringLiteral("-")
                                                    : probe.errorString()));
    // This is the size at choosing time. It drives the progress total in WriteChanges, but the
    // stored FILE_SIZE comes from the bytes actually copied.
    file.Size = probe.size();
    if (file.Size > limitBytes)
        throw QuilloryError(tooLargeText(file.Name, file.Size, limitBytes));
    // The MIME type is judged from the file's name and content by Qt's database.
    file.ContentType = QMimeDatabase().mimeTypeForFile(info).name();
    return file;
}

QList<TIncidentFile> List(TdmData& data, int incidentId) {
    TFbQuery query(&data.dbServer, &data.transDefault);
    // CONTENT is left out, so listing never touches the blobs, whatever their size.
    query.setSQL(QStringLiteral("SELECT ID_FILE, FILE_NAME, FILE_SIZE, CONTENT_TYPE, ADDED_BY, "
                                "DATE_ADDED FROM INCIDENT_FILES WHERE ID_INCIDENT = :ID_INCIDENT "
                                "ORDER BY ID_FILE"));
    query.setInteger(QStringLiteral("ID_INCIDENT"), incidentId);
    QList<TIncidentFile> files;
    TFbCursor cursor(query);
    while (cursor.next()) {
        TIncidentFile file;
        file.Id = query.asInteger(0);
        file.Name = query.asString(1);
        file.Size = query.asInt64(2);
        // Trimmed of surrounding blanks before it is shown.
        file.ContentType = query.asString(3).trimmed();
        file.AddedBy = query.asInteger(4);
        file.DateAdded = query.asDateTime(5);
        files << file;
    }
    return files;
}

void WriteChanges(TdmData& data, int incidentId, const TFileChanges& changes, int userId,
                  qint64 limitBytes, const TTransferProgress& progress) {
    // Removals run before additions, through one statement whose ID_INCIDENT stays fixed. Only
    // ID_FILE changes per row, and an id belonging to another incident deletes nothing.
    if (!changes.Removed.isEmpty()) {
        TFbQuery remove(&data.dbServer, &data.transDefault);
        remove.setSQL(QStringLiteral("DELETE FROM INCIDENT_FILES WHERE ID_FILE = :ID_FILE AND "
                                     "ID_INCIDENT = :ID_INCIDENT"));
        remove.setInteger(QStringLiteral("ID_INCIDENT"), incidentId);
        for (const TIncidentFile& file : changes.Removed) {
            // Removed by another copy meanwhile: gone all the same.
            remove.setInteger(QStringLiteral("ID_FILE"), file.Id);
            remove.execute();
        }
    }
    if (changes.Added.isEmpty())
        return;
    // The progress total is the sum of the sizes recorded by PrepareFile for all added files, so
    // progress runs across the whole batch rather than per file.
    qint64 total = 0;
    for (const TPendingFile& file : changes.Added)
        total += file.Size;
    TFbQuery insert(&data.dbServer, &data.transDefault);
    insert.setSQL(QStringLiteral(
        "INSERT INTO INCIDENT_FILES (ID_INCIDENT, FILE_NAME, FILE_SIZE, CONTENT_TYPE, CONTENT, "
        "ADDED_BY, DATE_ADDED) VALUES (:ID_INCIDENT, :FILE_NAME, :FILE_SIZE, :CONTENT_TYPE, "
        ":CONTENT, :ADDED_BY, CURRENT_TIMESTAMP)"));
    // One segment-sized buffer is reused for every file, so memory use does not grow with file
    // size.
    QByteArray buffer(FbBlob::SegmentSize, Qt::Uninitialized);
    qint64 done = 0;
    // Reporting 0 of total before any read lets the caller cancel before anything is written.
    checkCancel(progress, done, total);
    for (const TPendingFile& file : changes.Added) {
        QFile source(file.SourcePath);
        if (!source.open(QIODevice::ReadOnly))
            throw QuilloryError(text("FilesUnreadable").arg(file.Name, source.errorString()));
        // The file may have changed since PrepareFile, so its current size is checked again before
        // copying starts.
        if (source.size() > limitBytes)
            throw QuilloryError(tooLargeText(file.Name, source.size(), limitBytes));
        TFbBlobWriter blob(data.dbServer, data.transDefault);
        for (;;) {
            const qint64 got = source.read(buffer.data(), buffer.size());
            if (got < 0)
                throw QuilloryError(text("FilesUnreadable").arg(file.Name, source.errorString()));
            if (got == 0)
                break;
            // This check catches a file that grows while it is being read. With a 25 MB limit and
            // 24.9 MB already written, a segment that would cross the limit throws before it is
            // written.
            if (blob.written() + got > limitBytes)
                throw QuilloryError(tooLargeText(file.Name, blob.written() + got, limitBytes));
            blob.write(buffer.constData(), got);
            done += got;
            checkCancel(progress, done, total);
        }
        insert.setInteger(QStringLiteral("ID_INCIDENT"), incidentId);
        insert.setString(QStringLiteral("FILE_NAME"), file.Name);
        // The stored size is the number of bytes actually written, not the size recorded at
        // choosing time.
        insert.setInt64(QStringLiteral("FILE_SIZE"), blob.written());
        // The content type is cut to its first 100 characters.
        insert.setString(QStringLiteral("CONTENT_TYPE"), file.ContentType.left(100));
        // close() finishes the blob and yields the id bound to CONTENT.
        insert.setBlobId(QStringLiteral("CONTENT"), blob.close());
        // A user id of 0 or below is stored as NULL.
        if (userId > 0)
            insert.setInteger(QStringLiteral("ADDED_BY"), userId);
        else
            insert.setNull(QStringLiteral("ADDED_BY"));
        insert.execute();
    }
}

// Added lines come first and removed lines after, each group in list order. Empty changes give an
// empty list.
QStringList HistoryLines(const TFileChanges& changes) {
    QStringList lines;
    for (const TPendingFile& file : changes.Added)
        lines << text("FilesAddedLine").arg(file.Name);
    for (const TIncidentFile& file : changes.Removed)
        lines << text("FilesRemovedLine").arg(file.Name);
    return lines;
}

void ReadContent(TdmData& data, int fileId, QIODevice& out, const TTransferProgress& progress) {
    TFbQuery query(&data.dbServer, &data.transDefault);
    query.setSQL(QStringLiteral("SELECT CONTENT, FILE_SIZE, FILE_NAME FROM INCIDENT_FILES WHERE "
                                "ID_FILE = :ID_FILE"));
    query.setInteger(QStringLiteral("ID_FILE"), fileId);
    TFbCursor cursor(query);
    if (!cursor.next())
        throw QuilloryError(text("FilesGone"));
    // FILE_SIZE, not the blob's length, serves as the progress total.
    const qint64 total = query.asInt64(1);
    const TFbBlobId id = query.asBlobId(0);
    // A row with a NULL blob returns at once: nothing is written to out and progress is never
    // called.
    if (id.isNull())
        return;
    TFbBlobReader blob(data.dbServer, data.transDefault, id);
    QByteArray buffer(FbBlob::SegmentSize, Qt::Uninitialized);
    qint64 done = 0;
    checkCancel(progress, done, total);
    for (;;) {
        const qint64 got = blob.read(buffer.data(), buffer.size());
        if (got == 0)
            break;
        // A short write counts as a failure, as well as -1, so out never silently holds a
        // truncated copy.
        if (out.write(buffer.constData(), got) != got)
            throw QuilloryError(text("FilesWriteFailed").arg(out.errorString()));
        done += got;
        checkCancel(progress, done, total);
    }
}

QString SizeText(qint64 bytes) {
    // Uses units of 1024 bytes with one decimal place, so 1536 bytes gives 1.5 KB.
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

} // namespace IncidentFiles
