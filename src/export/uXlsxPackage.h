#pragma once

#include <QByteArray>
#include <QString>

// Whether an XLSX package (a zip of XML parts) is whole: every part inflates
// to the size its directory entry gives, every XML part ends with the closing
// tag of its root element, and the part named rowsPart holds exactly `rows`
// worksheet rows. libxlsxwriter assembles its parts in scratch files whose
// write errors it does not report, so a full disk or a file-size limit can
// leave a package with cut parts that it calls written; this tells such a
// package from a whole one. `data` is the whole file. On false, problem says
// what is wrong, in the developer's words.
bool XlsxPackageIsWhole(const char* data, qint64 size, const QByteArray& rowsPart, qint64 rows,
                        QString* problem);
