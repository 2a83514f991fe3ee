/*
 * Runs one export from a virtual row source into a file. Execute checks the source and the file
 * name, picks the output path and calls WriteDocument. The path is a numbered temporary file for a
 * preview, or FileName with the format's extension. WriteDocument positions the source and runs
 * writeBody, catching TqeExportFailure and std::exception into result_ and an OnError call.
 * writeBody creates a format writer for this export only. It refuses lists too long for the
 * format, streams header, caption row, data rows and footer into a TqeDocumentFile, and commits
 * that file at the very end. writer_ exists only during WriteDocument, and RuleLine consults it
 * while it does.
 */
#include "uCustomExport.h"

#include "uErrors.h"
#include "uExportFormat.h"
#include "uExportNaming.h"
#include "uExportOutput.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QUrl>
#include <cmath>

TqeCustomExport::TqeCustomExport(QObject* owner)
    : QObject(owner), TempDir(QDir::tempPath() + QLatin1Char('/')),
      PreviewOpener([](const QString& fileName) {
          return QDesktopServices::openUrl(QUrl::fromLocalFile(fileName));
      }),
      Clock([] { return QDateTime::currentDateTime(); }) {}

TqeCustomExport::~TqeCustomExport() = default;

void TqeCustomExport::setProgress(std::unique_ptr<TqeProgress> progress) {
    progress_ = std::move(progress);
}

void TqeCustomExport::raise(TqeExportError error) {
    if (OnError)
        OnError(this, error);
}

// An explicit positive PixelsPerInch wins. The cast check keeps a console-only QCoreApplication
// away from primaryScreen. A screen at 95.6 logical DPI gives 96, and qMax keeps the result at
// least 1.
int TqeCustomExport::pixelsPerInch() const {
    if (PixelsPerInch > 0)
        return PixelsPerInch;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            return qMax(1, int(std::lround(screen->logicalDotsPerInch())));
    return 96;
}

// ColumnWidths holds texts: " 12 " gives 12. An entry that is not a whole number, or a column past
// the list, falls back to DefaultColumnWidth. Negative numbers are returned as they are.
int TqeCustomExport::ColumnWidthChars(int column) {
    if (column >= 0 && column < ColumnWidths.size()) {
        bool ok = false;
        const int width = ColumnWidths.at(column).trimmed().toInt(&ok);
        if (ok)
            return width;
    }
    return DefaultColumnWidth(column);
}

// The widths of all columns plus one separator character between neighbours: widths 10, 5 and 8
// give 23 + 2 = 25. No columns gives 0.
int TqeCustomExport::TextLineWidth() {
    const int count = ColumnCount();
    int width = count > 0 ? count - 1 : 0;
    for (int i = 0; i < count; ++i)
        width += ColumnWidthChars(i);
    return width;
}

// Only HTML and text have rules. The text rule comes from the writer, so outside WriteDocument,
// with writer_ null, it is empty.
QString TqeCustomExport::RuleLine(bool header) const {
    if (!(Options & (header ? xoHeaderLine : xoFooterLine)))
        return QString();
    if (ExportType == xtHTML)
        return QStringLiteral("  <HR>");
    if (ExportType == xtTXT && writer_)
        return writer_->RuleLine();
    return QString();
}

// result_ is rebuilt on each call so that no status of an earlier export remains. BeforeExport is
// skipped without a source; once it has run, AfterExport runs on every path below.
TqeExportResult TqeCustomExport::Execute() {
    result_ = TqeExportResult();
    result_.Type = ExportType;
    if (!HasSource()) {
        raise(xeComponentIsNull);
        result_.Status = esNoSource;
        return result_;
    }
    BeforeExport();
    // Only a file export needs FileName; a preview makes its own name.
    if (FileName.isEmpty() && ExportStyle == xsFile) {
        raise(xeInvalidFileName);
        AfterExport();
        result_.Status = esNoFileName;
        return result_;
    }
    QString extension = ExportExtension(ExportType, HTML.Extension);
    if (OnGetExtension)
        OnGetExtension(this, extension);
    const QString output = ExportStyle == xsView
                               ? NextPreviewName(TempDir, PreviewPrefix, extension)
                               : ChangeFileExt(FileName, extension);
    // Set before writing, so it names the attempted file even when writing fails. writeBody may
    // still replace result_.FileName with the writer's output name.
    lastOutput_ = output;
    result_.FileName = output;
    // A failed preview has nothing to open: asking the desktop to open a
    // missing file would only show its error.
    if (WriteDocument(output) && ExportStyle == xsView && PreviewOpener && !PreviewOpener(output))
        result_.Status = esNotOpened;
    AfterExport();
    return result_;
}

// The hook receives Total as the record count. Its text is split on CRLF, CR or LF, and one
// trailing line end adds no empty line: "A\r\nB\n" gives ["A", "B"]. Splitting a non-empty text
// never yields an empty list, so last() always has an element.
QStringList
TqeCustomExport::hookLines(const std::function<void(TqeCustomExport*, int, QString&)>& hook) {
    QString text;
    if (hook)
        hook(this, Total, text);
    if (text.isEmpty())
        return {};
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool TqeCustomExport::WriteDocument(const QString& fileName) {
    if (OnBeginExport)
        OnBeginExport(this);
    // Total is read before the progress window starts, so the window knows the full range.
    Total = RecordCount();
    const bool showProgress = (Options & xoShowProgress) && progress_;
    if (showProgress)
        progress_->Start(Messages, Total);
    bool written = false;
    // OnEndExport is skipped only when the source has no columns; it still runs after a caught
    // failure.
    bool ended = true;
    // The export's own guard: a failure becomes the result that the caller
    // shows, and the error hook's business; no file was saved.
    try {
        // The source is put on its first row and Current reset before ColumnCount is asked.
        Current = 0;
        First();
        if (ColumnCount() == 0) {
            ended = false;
            result_.Status = esNoSource;
        } else {
            writeBody(fileName);
            written = true;
            result_.Status = esExported;
        }
    } catch (const TqeExportFailure& failure) {
        result_.Status = failure.Status;
        result_.Reason = failure.Reason;
        // Only a too-many-rows failure reports counts: the rows that would have been written, with
        // the selection applied, and the format's limit.
        if (failure.Status == esTooManyRows) {
            result_.Rows = rowsToWrite();
            result_.RowLimit = failure.RowLimit;
        }
        raise(xeGeneralExportError);
    } catch (const std::exception& error) {
        // Whatever else stops the document (a row the source cannot give,
        // memory) is a failed write, told in its own words.
        result_.Status = esWriteFailed;
        result_.Reason = errorText(error);
        raise(xeGeneralExportError);
    }
    // Dropped on every path, so RuleLine stops consulting it after the export.
    writer_.reset();
    if (showProgress)
        progress_->Finish();
    if (ended && OnEndExport)
        OnEndExport(this);
    return written;
}

void TqeCustomExport::writeBody(const QString& fileName) {
    // A refused overwrite reaches OnError twice: xeFileExist here, then xeGeneralExportError from
    // WriteDocument's catch.
    if (QFileInfo::exists(fileName)) {
        bool canOverWrite = true;
        if (OnFileExist)
            OnFileExist(this, fileName, canOverWrite);
        if (!canOverWrite) {
            raise(xeFileExist);
            throw TqeExportFailure(esFileExists, QString());
        }
    }
    const int columns = ColumnCount();
    TqeFormatSettings settings;
    settings.ColumnCount = columns;
    settings.PixelsPerInch = pixelsPerInch();
    settings.UseAlignments = Options & xoUseAlignments;
    settings.HTML = &HTML;
    settings.RTF = &DOC_RTF;
    settings.Excel = &EXCEL;
    for (int i = 0; i < columns; ++i)
        settings.Alignments.push_back(ColumnAlignment(i));
    if (ExportType == xtTXT)
        for (int i = 0; i < columns; ++i)
            settings.ColumnWidths.push_back(ColumnWidthChars(i));
    writer_ = CreateFormatWriter(ExportType, settings);
    if (!writer_)
        throw QuilloryError(QStringLiteral("This format is not written"));
    // The writer may change the output name, and the result reports the name it uses.
    result_.FileName = writer_->OutputName(fileName);
    QStringList header = hookLines(OnGetHeader);
    // A list that the format cannot hold is refused before anything is
    // written. A row hook may drop rows, so with one only the writer itself
    // can tell; it refuses the first row too many.
    const int rowLimit = writer_->DataRowLimit(int(header.size()));
    // A negative limit means the format has none.
    if (rowLimit >= 0 && !OnExport && rowsToWrite() > rowLimit)
        throw TqeExportFailure(esTooManyRows, QString(), rowLimit);
    // The document goes to the file as it is built; the file takes its name
    // only at the end, so a failure on the way leaves none behind.
    TqeDocumentFile file(result_.FileName);
    writer_->StreamTo(file.device());

    writer_->Prologue();
    // HTML puts its rule after the header lines. Text, CSV and Excel put theirs after the caption
    // row.
    if (ExportType == xtHTML) {
        const QString rule = RuleLine(true);
        if (!rule.isEmpty())
            header << rule;
    }
    writer_->HeaderBlock(header);
    writer_->StyleSheet();

    TqeValues values;
    // A Captions entry overrides a column's caption; columns past the list use ColumnCaption.
    if (Options & xoShowHeader) {
        values.assign(size_t(columns), QVariant());
        for (int i = 0; i < columns; ++i)
            values[size_t(i)] = i < Captions.size() ? Captions.at(i) : ColumnCaption(i);
        BuildRow(values, true);
        if (ExportType == xtTXT || ExportType == xtCSV || ExportType == xtExcel)
            writer_->AfterCaptionRow(RuleLine(true));
    }

    const bool selectedOnly = Options & xoSelectedRowsOnly;
    const bool showProgress = (Options & xoShowProgress) && progress_;
    TqeTexts texts;
    // Current counts every row read, written or not, and is the index passed to RowSelected,
    // OnExport and the writer. With OnExport set, rows always go through ReadRow, so the hook sees
    // and may change real values and canExport.
    while (!Eof()) {
        const bool asTexts = !OnExport && ReadRowTexts(texts);
        if (!asTexts)
            ReadRow(values);
        bool canExport = !selectedOnly || RowSelected(Current);
        if (OnExport)
            OnExport(this, Current, Total, values, canExport);
        if (showProgress)
            progress_->SetPosition(Current);
        if (canExport && asTexts)
            writer_->DataTexts(texts, Current);
        else if (canExport)
            BuildRow(values, false);
        if (canExport)
            ++result_.Rows;
        ++Current;
    }
    writer_->EndTable();

    // CSV has no footer. The date line is built only when its option is on.
    if (ExportType != xtCSV) {
        QString dateLine;
        if (Options & xoShowExportDate)
            dateLine = Messages.CreatedText + QLatin1Char(' ') + ExportDateTimeText(Clock());
        writer_->FooterBlock(RuleLine(false), hookLines(OnGetFooter), dateLine);
    }
    // Only here does the file take its name. Any throw before this point leaves no file.
    file.Commit(writer_->Document());
}

// Without the selection option every row counts. Otherwise RowSelected is asked for each row 0 to
// Total - 1.
int TqeCustomExport::rowsToWrite() {
    if (!(Options & xoSelectedRowsOnly))
        return Total;
    int selected = 0;
    for (int row = 0; row < Total; ++row)
        if (RowSelected(row))
            ++selected;
    return selected;
}

void TqeCustomExport::BuildRow(const TqeValues& values, bool captionRow) {
    if (captionRow)
        writer_->CaptionRow(values);
    else
        writer_->DataRow(values, Current);
}
