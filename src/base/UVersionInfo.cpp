/*
 * Fills the version record from compile-time macros, one text per field; FileVersion and
 * ProductVersion both take the same project version.
 */
#include "UVersionInfo.h"

#include "QuilloryVersion.h"

// Each macro must expand to a string literal, as QStringLiteral requires.
TVersionInfo::TVersionInfo()
    : CompanyName(QStringLiteral(QUILLORY_COMPANY_NAME)),
      FileDescription(QStringLiteral(QUILLORY_FILE_DESCRIPTION)),
      FileVersion(QStringLiteral(QUILLORY_VERSION)),
      InternalName(QStringLiteral(QUILLORY_INTERNAL_NAME)),
      LegalCopyright(QStringLiteral(QUILLORY_LEGAL_COPYRIGHT)),
      LegalTradeMarks(QStringLiteral(QUILLORY_LEGAL_TRADEMARKS)),
      OriginalFilename(QStringLiteral(QUILLORY_ORIGINAL_FILENAME)),
      ProductName(QStringLiteral(QUILLORY_PRODUCT_NAME)),
      ProductVersion(QStringLiteral(QUILLORY_VERSION)),
      Comments(QStringLiteral(QUILLORY_COMMENTS)) {}
