#pragma once

#include "uExportOutput.h"
#include "uExportTypes.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

enum TqeBIFFVersion { bvBIFF2, bvBIFF3, bvBIFF4, bvBIFF5 };
enum TqeMoveAfterEnter { maNone, maUp, maDown, maLeft, maRight };
enum TqeExcelAlignment { eaGeneral, eaLeft, eaRight, eaCenter, eaFill, eaMultiPlan };
enum TqeExcelBorder { ebTop = 1, ebBottom = 2, ebLeft = 4, ebRight = 8 };

// Writes a BIFF worksheet into a memory buffer, record by record, with a
// cursor that moves after each cell; Save writes the buffer in one piece.
// Labels are Windows-1252 (a character outside it becomes "?"), at most 255
// characters; a CODEPAGE record after BOF says so. Not thread-safe.
class TqeNativeExcel {
public:
    TqeNativeExcel();

    TqeBIFFVersion BIFF() const { return biff_; }
    void setBIFF(TqeBIFFVersion version);
    QString FileName() const { return fileName_; }
    // A name whose extension is not ".XLS" (any case) gets ".XLS".
    void setFileName(const QString& name);

    int Row() const { return row_; }
    void setRow(int row);
    int Column() const { return column_; }
    void setColumn(int column);
    int ActiveFont() const { return activeFont_; }
    void setActiveFont(int font);

    TqeMoveAfterEnter MoveAfterEnter = maRight;
    TqeExcelAlignment Alignment = eaGeneral;
    int Borders = 0; // TqeExcelBorder bits
    bool Shading = false;
    bool Locked = true;
    bool Hidden = false;

    void StartDocument();
    // Point size and style of the font; a fifth font is not written.
    void AddFont(const QString& name, int pointSize, bool bold, bool italic, bool underline,
                 bool strikeOut);
    void PageHeader(const QString& text) { headerFooter(0x0014, text); }
    void PageFooter(const QString& text) { headerFooter(0x0015, text); }
    enum MarginKind {
        LeftMargin = 0x26,
        RightMargin = 0x27,
        TopMargin = 0x28,
        BottomMargin = 0x29
    };
    void Margin(MarginKind kind, double inches);
    void ColumnWidths(int first, int last, int characters);

    // The variant by its type: empty BLANK, integer INTEGER, floating NUMBER,
    // date or text LABEL. Each moves the cursor.
    void WriteValue(const QVariant& value);
    void WriteBlank();
    void WriteInteger(int value);
    void WriteNumber(double value);
    void WriteLabel(QStringView text);

    void Protect(bool on);
    void CloseDocument();

    // The file's bytes so far (a copy), and their number; after StreamTo,
    // those not yet given to the device.
    QByteArray Buffer() const { return QByteArray(buffer_.data(), buffer_.size()); }
    qsizetype BufferSize() const { return buffer_.size(); }
    // Writes the buffer to FileName; throws QuilloryError on failure.
    void Save() const;
    // Hands the file's bytes to device as they grow (see TqeOutput); Save
    // then no longer has the whole file. A document cannot start over once
    // bytes have gone to the device.
    void StreamTo(QIODevice* device) { buffer_.setSink(device); }
    // name with its extension replaced by ".XLS" unless it is ".XLS" in any case.
    static QString XlsFileName(const QString& name);

    // Windows-1252 bytes of a text, up to its first NUL and at most maxChars
    // characters; an unmappable character becomes "?".
    static QByteArray ToWindows1252(QStringView text, int maxChars);
    // The same into out (room for maxChars bytes); returns the byte count.
    static int ToWindows1252(QStringView text, int maxChars, char* out);

private:
    void record(quint16 number, quint16 length);
    void put16(quint16 v);
    void putDouble(double v);
    // The record header and the 7-byte cell prefix at the cursor: 11 bytes.
    enum { CellHead = 11 };
    void cellHead(char* record, quint16 number, quint16 length) const;
    // Appends a whole cell record and moves the cursor.
    void putCell(const char* record, int size);
    void moveCursor();
    void ensureOpen();
    void headerFooter(quint16 number, const QString& text);

    TqeOutput buffer_;
    QString fileName_;
    TqeBIFFVersion biff_ = bvBIFF5;
    int row_ = 1, column_ = 1, activeFont_ = 0, fontCount_ = 0;
    bool open_ = false;
};
