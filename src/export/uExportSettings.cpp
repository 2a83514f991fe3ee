/*
 * Builds the export dialog and turns its choices into one export run. DoExportData shows
 * TFExportData modally, maps the combo index (preview) or the file dialog's filter index (save to
 * file) to a format through kListFormats, sets the engine's style, type and file name, runs
 * Execute, and shows a failed result as a warning or error box. The combo items, kFilters and
 * kListFormats share one order, so a position decides a format. The save dialog is a replaceable
 * function held in a static.
 */
#include "uExportSettings.h"

#include "uCustomExport.h"
#include "uMessageBox.h"
#include "uMessagesManager.h"
#include "uProgressForm.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The six formats of old first, in their places; XLSX after them, so that
// every index keeps its format.
const TqeExportType kListFormats[] = {xtCSV, xtExcel, xtHTML, xtRTF, xtTXT, xtWord, xtXLSX};
// Seven formats, so the last index, 6, is XLSX in the combo, in the filters and here.
const int kFormatCount = int(sizeof kListFormats / sizeof kListFormats[0]);

// Same order as kListFormats, so filter number n, counted from 1, is kListFormats[n-1]; the
// seventh filter, XLSX, is added by saveFilters.
const char* const kFilters[] = {"CSV File (*.csv)", "Excel File (*.xls)", "HTML File (*.html)",
                                "RTF File (*.rtf)", "TXT File (*.txt)",   "Word File (*.doc)"};

// The six fixed filters and the catalogue's one for XLSX.
QStringList saveFilters() {
    QStringList filters;
    for (const char* f : kFilters)
        filters << QLatin1String(f);
    // Without a catalogue the XLSX filter reads only " (*.xlsx)", but it is still seventh, so the
    // indices stay aligned.
    filters << (MessagesManager ? MessagesManager->ExportData.FilterXlsx : QString()) +
                   QStringLiteral(" (*.xlsx)");
    return filters;
}

bool nativeSaveFileDialog(QWidget* parent, QString& fileName, int& filterIndex) {
    const QStringList filters = saveFilters();
    // filterIndex counts from 1; 0 or an index past the end preselects the first filter, CSV.
    QString selected = filters.value(filterIndex - 1, filters.first());
    const QString chosen =
        QFileDialog::getSaveFileName(parent, QString(), fileName, filters.join(QLatin1String(";;")),
                                     &selected, QFileDialog::DontConfirmOverwrite);
    if (chosen.isEmpty())
        return false;
    fileName = chosen;
    // A selected filter missing from the list gives indexOf -1 and so index 0, which
    // FormatFromFilterIndex rejects, leaving the engine's type as it was.
    filterIndex = int(filters.indexOf(selected)) + 1;
    return true;
}

TFExportData::SaveFileDialogFn& saveFileDialog() {
    // A function-local static, so setSaveFileDialog replaces the dialog for every later
    // BrowseFile; it starts as the native dialog.
    static TFExportData::SaveFileDialogFn dialog = nativeSaveFileDialog;
    return dialog;
}

} // namespace

// Indices outside 0..6 leave type untouched and return false, so callers may preset type to the
// current format.
bool FormatFromListIndex(int index, TqeExportType& type) {
    if (index < 0 || index >= kFormatCount)
        return false;
    type = kListFormats[index];
    return true;
}

bool FormatFromFilterIndex(int index, TqeExportType& type) {
    // Filter indices count from 1: index 2 becomes list index 1, xtExcel.
    return FormatFromListIndex(index - 1, type);
}

void TFExportData::setSaveFileDialog(SaveFileDialogFn dialog) {
    // An empty function restores the native dialog, so BrowseFile never calls an empty function.
    saveFileDialog() = dialog ? std::move(dialog) : SaveFileDialogFn(nativeSaveFileDialog);
}

TFExportData::TFExportData(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("FExportData"));
    GroupBox = new QGroupBox(this);
    GroupBox->setObjectName(QStringLiteral("GroupBox"));
    checkPreview = new QRadioButton(GroupBox);
    checkPreview->setObjectName(QStringLiteral("checkPreview"));
    checkPreview->setChecked(true);
    comboFormats = new QComboBox(GroupBox);
    comboFormats->setObjectName(QStringLiteral("comboFormats"));
    comboFormats->setEditable(false);
    // Fixed and untranslated: the position decides the format.
    comboFormats->addItems({QStringLiteral("CSV"), QStringLiteral("Excel"), QStringLiteral("HTML"),
                            QStringLiteral("RTF"), QStringLiteral("TXT"), QStringLiteral("Word")});
    // The one item that names its format in words: from the catalogue.
    comboFormats->addItem(QString());
    // Index 2 is HTML, the format selected when the dialog opens.
    comboFormats->setCurrentIndex(2);
    checkSaveToFile = new QRadioButton(GroupBox);
    checkSaveToFile->setObjectName(QStringLiteral("checkSaveToFile"));
    editDestinationFile = new QLineEdit(GroupBox);
    editDestinationFile->setObjectName(QStringLiteral("editDestinationFile"));
    butBrowse = new QToolButton(GroupBox);
    butBrowse->setObjectName(QStringLiteral("butBrowse"));
    butBrowse->setText(QStringLiteral("..."));
    butOK = new QPushButton(this);
    butOK->setObjectName(QStringLiteral("butOK"));
    butOK->setDefault(true);
    butCancel = new QPushButton(this);
    butCancel->setObjectName(QStringLiteral("butCancel"));

    auto* grid = new QGridLayout(GroupBox);
    grid->addWidget(checkPreview, 0, 0);
    grid->addWidget(comboFormats, 0, 1, 1, 2);
    grid->addWidget(checkSaveToFile, 1, 0, 1, 3);
    grid->addWidget(editDestinationFile, 2, 0, 1, 2);
    grid->addWidget(butBrowse, 2, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(butOK);
    buttons->addWidget(butCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Connected after the initial selection, so building the dialog does not fire ChangeFormat;
    // from now on picking a format selects preview and editing the file name selects save to file.
    connect(comboFormats, &QComboBox::currentIndexChanged, this, &TFExportData::ChangeFormat);
    connect(editDestinationFile, &QLineEdit::textChanged, this, &TFExportData::ChangeFileSelection);
    connect(butBrowse, &QToolButton::clicked, this, &TFExportData::BrowseFile);
    connect(butOK, &QPushButton::clicked, this, &TFExportData::OnOK);
    connect(butCancel, &QPushButton::clicked, this, &TFExportData::OnCancel);
    LoadMessages();
}

void TFExportData::LoadMessages() {
    // Without a catalogue the titles, button texts and the XLSX item stay empty.
    if (!MessagesManager)
        return;
    const auto& texts = MessagesManager->ExportData;
    setWindowTitle(texts.Caption);
    GroupBox->setTitle(texts.PanelCaption);
    checkPreview->setText(texts.checkPreview);
    checkSaveToFile->setText(texts.checkSelectFile);
    // kFormatCount - 1 is the XLSX item, the only item whose text comes from the catalogue.
    comboFormats->setItemText(kFormatCount - 1, texts.FormatXlsx);
    butOK->setText(texts.OK);
    butCancel->setText(texts.Cancel);
}

void TFExportData::showEvent(QShowEvent* event) {
    // Reloaded on every show, so a catalogue loaded after construction still reaches the dialog.
    LoadMessages();
    QDialog::showEvent(event);
}

void TFExportData::ChangeFormat() {
    checkPreview->setChecked(true);
}

void TFExportData::ChangeFileSelection() {
    checkSaveToFile->setChecked(true);
}

void TFExportData::BrowseFile() {
    QString fileName = editDestinationFile->text();
    int filterIndex = FilterIndex;
    if (!saveFileDialog()(this, fileName, filterIndex))
        return;
    // Kept only when the user confirms; a cancelled dialog leaves FilterIndex and the field as
    // they were.
    FilterIndex = filterIndex;
    // Set even when unchanged, so that confirming the dialog always selects
    // the save-to-file action.
    if (editDestinationFile->text() == fileName)
        ChangeFileSelection();
    editDestinationFile->setText(fileName);
}

void TFExportData::OnOK() {
    // DoExportData runs the export only when ClosedBy is "OK".
    ClosedBy = QStringLiteral("OK");
    close();
}

void TFExportData::OnCancel() {
    ClosedBy = QStringLiteral("Cancel");
    close();
}

namespace {

QString shownName(const QString& fileName) {
    // Absolute path with the platform's separators, as the messages show it.
    return QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath());
}

} // namespace

QString ExportDoneText(const TqeExportResult& result) {
    const auto& texts = MessagesManager->ExportData;
    // Exactly one row gets its own message; any other count, zero included, uses the plural text
    // with the count grouped by the locale.
    if (result.Rows == 1)
        return texts.ExportedOneRow.arg(shownName(result.FileName));
    return texts.ExportedRows.arg(QLocale().toString(result.Rows), shownName(result.FileName));
}

QString ExportFailureText(const TqeExportResult& result) {
    const auto& texts = MessagesManager->ExportData;
    // Success and cancel yield an empty text, which DoExportData takes as nothing to report.
    switch (result.Status) {
    case esExported:
    case esCancelled:
        break;
    case esNotOpened:
        return texts.ErrorNotOpened.arg(shownName(result.FileName));
    case esNoSource:
        return texts.ErrorNoList;
    case esNoFileName:
        return texts.ErrorNoFileName;
    case esFileExists:
        return texts.ErrorFileExists.arg(shownName(result.FileName));
    case esTooManyRows:
        // XLSX has its own too-many-rows text; every other format gets the general text followed
        // by TooManyRowsUseXlsx.
        if (result.Type == xtXLSX)
            return texts.ErrorTooManyRowsXlsx.arg(QLocale().toString(result.Rows),
                                                  QLocale().toString(result.RowLimit));
        return texts.ErrorTooManyRows.arg(QLocale().toString(result.Rows),
                                          QLocale().toString(result.RowLimit)) +
               QLatin1Char(' ') + texts.TooManyRowsUseXlsx;
    case esWriteFailed:
        // A workbook the library called written but that came out cut has
        // no system reason.
        return texts.ErrorWriting.arg(shownName(result.FileName),
                                      result.Reason.isEmpty() && result.Type == xtXLSX
                                          ? texts.ReasonIncomplete
                                          : result.Reason);
    }
    // Reached only for esExported and esCancelled.
    return QString();
}

TqeExportResult DoExportData(QWidget* listWindow, TqeCustomExport& engine) {
    // A progress form is made only when the engine has none, so one the caller set is kept.
    if (!engine.progress())
        engine.setProgress(std::make_unique<Tfrm_ProgressForm>());
    TFExportData dialog(listWindow);
    dialog.exec();
    if (dialog.ClosedBy != QLatin1String("OK"))
        return TqeExportResult();
    // type starts as the engine's current format, so an index that maps to no format leaves
    // ExportType unchanged.
    TqeExportType type = engine.ExportType;
    if (dialog.checkPreview->isChecked()) {
        engine.ExportStyle = xsView;
        if (FormatFromListIndex(dialog.comboFormats->currentIndex(), type))
            engine.ExportType = type;
    } else if (dialog.checkSaveToFile->isChecked()) {
        engine.ExportStyle = xsFile;
        // In save mode the format comes from the file dialog's filter, not from the combo; if
        // Browse was never confirmed, FilterIndex keeps its earlier value.
        if (FormatFromFilterIndex(dialog.FilterIndex, type))
            engine.ExportType = type;
        // The typed name is passed on as it stands; no extension is added here.
        engine.FileName = dialog.editDestinationFile->text();
    }
    const TqeExportResult result = engine.Execute();
    const QString failure = ExportFailureText(result);
    if (!failure.isEmpty()) {
        // What the user asked for and cannot have is a refusal; the rest
        // failed on the way.
        const bool refused = result.Status == esNoFileName || result.Status == esTooManyRows ||
                             result.Status == esFileExists;
        // Shown before returning; success and cancel show nothing.
        TMessageBox::show(listWindow,
                          refused ? TMessageBox::Kind::Warning : TMessageBox::Kind::Error, failure);
    }
    return result;
}
