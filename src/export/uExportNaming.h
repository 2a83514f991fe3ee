#pragma once

#include "uExportTypes.h"

#include <QString>

// The extension, in capitals and without the dot, that a format's files get;
// empty for the formats the program does not write.
QString ExportExtension(TqeExportType type, TqeHTMLExtension htmlExtension);

// The name with its extension (the part after the last dot of the file name)
// replaced by "." + extension, or with it appended when there is none.
QString ChangeFileExt(const QString& name, const QString& extension);

// The first free preview name in tempDir: prefix + counter in hexadecimal
// (from 1) + "." + extension. Only computed; nothing is created.
QString NextPreviewName(const QString& tempDir, const QString& prefix, const QString& extension);
