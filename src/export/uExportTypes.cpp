#include "uExportTypes.h"

#include "uDateTimeText.h"

QString ExportDateTimeText(const QDateTime& moment) {
    // The export's date line shares the program's date-time text.
    return DateTimeText(moment);
}
