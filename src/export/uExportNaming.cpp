/*
 * Maps export types to file extensions, swaps the extension of a file name, and finds an unused
 * preview file name in a folder.
 */
#include "uExportNaming.h"

#include <QDir>
#include <QFileInfo>

QString ExportExtension(TqeExportType type, TqeHTMLExtension htmlExtension) {
    switch (type) {
    case xtHTML:
        return htmlExtension == exHTM ? QStringLiteral("HTM") : QStringLiteral("HTML");
    case xtExcel:
        return QStringLiteral("XLS");
    case xtWord:
        return QStringLiteral("DOC");
    case xtTXT:
        return QStringLiteral("TXT");
    case xtCSV:
        return QStringLiteral("CSV");
    case xtRTF:
        return QStringLiteral("RTF");
    case xtXLSX:
        return QStringLiteral("XLSX");
    case xtTAB:
    case xtDIF:
    case xtSYLK:
    case xtClipboard:
        break;
    }
    return QString();
}

// Only a dot after the last slash counts: for "dir.v2/list" slash is 6 and dot is 3, so the stem
// is the whole name and the result is "dir.v2/list.XLS"; backslashes are not searched for.
QString ChangeFileExt(const QString& name, const QString& extension) {
    const qsizetype slash = name.lastIndexOf(u'/');
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString stem = dot > slash ? name.left(dot) : name;
    return stem + u'.' + extension;
}

// Counts up from 1 until no file has the name, e.g. prefix "QE" and extension "HTML" give
// QE1.HTML, then QE2.HTML, and QEA.HTML for the tenth; the loop has no other way out.
QString NextPreviewName(const QString& tempDir, const QString& prefix, const QString& extension) {
    const QDir dir(tempDir);
    for (quint32 n = 1;; ++n) {
        const QString candidate =
            dir.filePath(prefix + QString::number(n, 16).toUpper() + u'.' + extension);
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}
