#pragma once

#include <QString>

// The version record of the program: ten texts compiled in from the build's
// project version and metadata. A text the record does not carry is empty.
class TVersionInfo {
public:
    TVersionInfo();

    QString CompanyName;
    QString FileDescription;
    QString FileVersion;
    QString InternalName;
    QString LegalCopyright;
    QString LegalTradeMarks;
    QString OriginalFilename;
    QString ProductName;
    QString ProductVersion;
    QString Comments;
};
