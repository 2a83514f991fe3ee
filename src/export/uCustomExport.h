#pragma once

#include "uExportTypes.h"

#include <QObject>
#include <functional>
#include <memory>

class TqeFormatWriter;

// What the engine needs of a progress window; the widget lives in the UI
// library, so the engine itself stays free of widgets.
class TqeProgress {
public:
    virtual ~TqeProgress() = default;
    virtual void Start(const TqeMessagesOptions& messages, int total) = 0;
    virtual void SetPosition(int position) = 0;
    virtual void Finish() = 0;
};

// The export engine: turns the rows of a source into a document in one of the
// formats and writes it to a file, or to a temporary file that it opens for
// preview. Derived classes supply the data through the virtual operations.
// Execute shows nothing: it returns how the export ended, for the caller to
// tell the user, and also raises OnError. A failed export leaves no file
// behind and an existing one as it was (see TqeDocumentFile for the one
// exception). UI thread only; an export blocks until the file is written.
class TqeCustomExport : public QObject {
    Q_OBJECT
public:
    explicit TqeCustomExport(QObject* owner = nullptr);
    ~TqeCustomExport() override;

    TqeExportResult Execute();

    int ColumnWidthChars(int column);
    int TextLineWidth();
    // The rule above (header) or below (footer) the table; empty unless the
    // matching option is on and the format has rules.
    QString RuleLine(bool header) const;

    TqeExportType ExportType = xtHTML;
    TqeExportStyle ExportStyle = xsView;
    QString FileName;
    QString TempDir; // the system's temporary folder, ending in a separator
    TqeExportOptions Options = TqeExportOptions(xoClipboardMessage) | xoFooterLine | xoHeaderLine |
                               xoShowExportDate | xoShowHeader | xoShowProgress | xoUseAlignments;
    QStringList Captions;
    QStringList ColumnWidths;
    TqeHTMLOptions HTML;
    TqeRTFOptions DOC_RTF;
    TqeExcelOptions EXCEL;
    TqeMessagesOptions Messages;
    QString PreviewPrefix = QStringLiteral("QLX");

    qint32 Current = 0;
    qint32 Total = 0;

    // Hooks, called only when assigned.
    std::function<void(TqeCustomExport*)> OnBeginExport;
    std::function<void(TqeCustomExport*)> OnEndExport;
    std::function<void(TqeCustomExport*, QString& extension)> OnGetExtension;
    std::function<void(TqeCustomExport*, const QString& outputFileName, bool& canOverWrite)>
        OnFileExist;
    std::function<void(TqeCustomExport*, int recordCount, QString& header)> OnGetHeader;
    std::function<void(TqeCustomExport*, int recordCount, QString& footer)> OnGetFooter;
    std::function<void(TqeCustomExport*, int current, int total, TqeValues& values,
                       bool& canExport)>
        OnExport;
    std::function<void(TqeCustomExport*, TqeExportError error)> OnError;

    // Opens a finished preview; by default the desktop's program for the file
    // type. False when nothing could open it. Tests replace it so that no
    // program is launched.
    std::function<bool(const QString& fileName)> PreviewOpener;
    // The moment written in the date line; the current local time by default.
    std::function<QDateTime()> Clock;
    // Resolution for rich-text cell edges and font sizes; 0 reads the primary
    // screen's logical DPI (96 without a screen).
    int PixelsPerInch = 0;

    // The engine owns its progress window; none means no progress is shown.
    void setProgress(std::unique_ptr<TqeProgress> progress);
    TqeProgress* progress() const { return progress_.get(); }

    // The file the last Execute wrote (or tried to write); empty before.
    QString LastOutputName() const { return lastOutput_; }

protected:
    // The data source, in slot order.
    virtual void BeforeExport() {}
    virtual void AfterExport() {}
    virtual void First() = 0;
    virtual int ColumnAlignment(int column) {
        (void)column;
        return 0;
    }
    virtual bool HasSource() = 0;
    virtual bool Eof() = 0;
    virtual bool ColumnVisible(int column) = 0;
    virtual bool RowSelected(int row) = 0;
    virtual int DefaultColumnWidth(int column) = 0;
    virtual QString ColumnCaption(int column) = 0;
    virtual int ColumnCount() = 0;
    virtual void ReadRow(TqeValues& values) = 0;
    virtual int RecordCount() = 0;
    // The current row as texts, when the source holds them as such: the
    // engine then writes them without building values. False (the default)
    // sends the engine to ReadRow. Not used while an OnExport hook is set,
    // since the hook may change the values.
    virtual bool ReadRowTexts(TqeTexts& texts) {
        (void)texts;
        return false;
    }

    // Writes the whole document to fileName; true when the file was written.
    bool WriteDocument(const QString& fileName);
    // Adds one row in the current format to the document being built.
    void BuildRow(const TqeValues& values, bool captionRow);

private:
    void raise(TqeExportError error);
    int pixelsPerInch() const;
    QStringList hookLines(const std::function<void(TqeCustomExport*, int, QString&)>& hook);
    void writeBody(const QString& fileName);
    // The data rows an export writes when no row hook drops any.
    int rowsToWrite();

    std::unique_ptr<TqeProgress> progress_;
    std::unique_ptr<TqeFormatWriter> writer_;
    QString lastOutput_;
    TqeExportResult result_;
};
