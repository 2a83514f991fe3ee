#pragma once

#include "uExportTypes.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class TqeCustomExport;

// The export dialog: format and preview, or a destination file whose
// save-dialog filter decides the format. Writes nothing itself; created for
// one export and freed afterwards.
class TFExportData : public QDialog {
    Q_OBJECT
public:
    explicit TFExportData(QWidget* parent = nullptr);

    // "OK", "Cancel", or empty when closed any other way.
    QString ClosedBy;
    // The save-file dialog's filter index (from 1) when it was last confirmed.
    int FilterIndex = 1;

    // Asks for a destination file; given the current name and filter index,
    // returns false when the user cancels. Replaceable so tests need no
    // native dialog.
    using SaveFileDialogFn =
        std::function<bool(QWidget* parent, QString& fileName, int& filterIndex)>;
    static void setSaveFileDialog(SaveFileDialogFn dialog);

    void LoadMessages();

    QGroupBox* GroupBox;
    QRadioButton* checkPreview;
    QComboBox* comboFormats;
    QRadioButton* checkSaveToFile;
    QLineEdit* editDestinationFile;
    QToolButton* butBrowse;
    QPushButton* butOK;
    QPushButton* butCancel;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ChangeFormat();
    void ChangeFileSelection();
    void BrowseFile();
    void OnOK();
    void OnCancel();
};

// The engine format for a format-list index (0..6) or a filter index (1..7);
// false outside the range. Index 6 (filter 7) is XLSX.
bool FormatFromListIndex(int index, TqeExportType& type);
bool FormatFromFilterIndex(int index, TqeExportType& type);

// The export command of a list window: shows the export dialog over the
// window and, when it was closed with OK, sets the engine's style, format and
// file name and runs it. Gives the engine a progress window when it has none.
// An export that did not end well is told in one message box over the
// window; the result (esCancelled when the dialog was not confirmed) lets the
// window confirm a finished one.
TqeExportResult DoExportData(QWidget* listWindow, TqeCustomExport& engine);

// The catalogue's words for a result: the confirmation of a finished export
// ("51 rows exported to /home/ana/list.CSV"), and the message of one that
// did not end well (empty for a finished or cancelled one). Files are named
// by their absolute paths.
QString ExportDoneText(const TqeExportResult& result);
QString ExportFailureText(const TqeExportResult& result);
