// Exports a list of 100,000 rows x 12 columns in every format (a worksheet
// takes the most rows it holds) and compares each export's time with writing
// the same bytes as precomputed lines through a plain buffered stream, and
// its peak memory with the output size. XLSX is compared with writing the
// same cells, already classified and in UTF-8, through libxlsxwriter itself;
// its output is compressed, so its peak is given and not held to the output.
#include "uExcelFormat.h"
#include "uListViewExport.h"
#include "uXlsxFormat.h"

#include <QAbstractTableModel>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <fstream>
#include <malloc.h>
#include <string>
#include <vector>
#include <xlsxwriter.h>

namespace {

// Like the incidents list's model: texts kept per row, handed out a row at a
// time to the export engine.
class IncidentsModel : public QAbstractTableModel, public TqeRowTextSource {
public:
    IncidentsModel(int rows, int columns) : rows_(rows), columns_(columns) {
        static const char* const users[] = {"Ana Popescu", "John Smith", "Mihai Ionescu", "Zoë"};
        static const char* const states[] = {"New", "Open", "Fixed", "Closed"};
        cells_.reserve(size_t(rows) * size_t(columns));
        for (int r = 0; r < rows; ++r) {
            const QString date =
                QStringLiteral("3/%1/24 %2:07:09 PM").arg(r % 28 + 1).arg(r % 12 + 1);
            const QStringList row = {QString::number(r + 1),
                                     QStringLiteral("Crash when saving report %1, see log").arg(r),
                                     states[r % 4],
                                     QStringLiteral("High"),
                                     QStringLiteral("Major"),
                                     QStringLiteral("Bug"),
                                     QString::fromUtf8(users[r % 4]),
                                     QString::fromUtf8(users[(r + 1) % 4]),
                                     QString::fromUtf8(users[(r + 2) % 4]),
                                     date,
                                     date,
                                     QStringLiteral("2.4.%1").arg(r % 10)};
            for (int c = 0; c < columns; ++c)
                cells_.push_back(row.value(c));
        }
    }
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : rows_;
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : columns_;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid())
            return QVariant();
        return cells_[size_t(index.row()) * size_t(columns_) + size_t(index.column())];
    }
    const QString* RowTexts(int row) const override {
        return cells_.data() + size_t(row) * size_t(columns_);
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (o != Qt::Horizontal || role != Qt::DisplayRole)
            return QVariant();
        return QStringLiteral("Column %1").arg(section);
    }

private:
    int rows_, columns_;
    std::vector<QString> cells_;
};

long statusKb(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0)
            return std::stol(line.substr(prefix.size()));
    return -1;
}

void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

double referenceSeconds(const QByteArray& bytes, const std::string& path) {
    // The same bytes as precomputed lines, written through a buffered stream.
    std::vector<std::string> lines;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        end = end < 0 ? bytes.size() : end + 1;
        lines.emplace_back(bytes.constData() + start, size_t(end - start));
        start = end;
    }
    QElapsedTimer timer;
    timer.start();
    {
        std::ofstream out(path, std::ios::binary);
        for (const std::string& line : lines)
            out.write(line.data(), std::streamsize(line.size()));
    }
    return double(timer.nsecsElapsed()) / 1e9;
}

// The same cells as the export writes them (numbers by the worksheet rule,
// bold captions, borders), prepared beforehand, written through libxlsxwriter
// in its constant-memory mode.
double xlsxReferenceSeconds(const QAbstractItemModel& model, const std::string& path) {
    struct Cell {
        bool number;
        double value;
        std::string text;
    };
    const int rows = model.rowCount(), columns = model.columnCount();
    std::vector<std::string> captions;
    for (int c = 0; c < columns; ++c)
        captions.push_back(model.headerData(c, Qt::Horizontal).toString().toStdString());
    std::vector<Cell> cells;
    cells.reserve(size_t(rows) * size_t(columns));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const QString text = model.data(model.index(r, c)).toString();
            const TqeCellValue v = ClassifyCellText(text);
            cells.push_back({v.kind != TqeCellValue::Label,
                             v.kind == TqeCellValue::Number ? v.number : double(v.whole),
                             text.toStdString()});
        }
    QElapsedTimer timer;
    timer.start();
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* book = workbook_new_opt(path.c_str(), &options);
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    format_set_border(bold, LXW_BORDER_THIN);
    lxw_format* plain = workbook_add_format(book);
    format_set_border(plain, LXW_BORDER_THIN);
    for (int c = 0; c < columns; ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), captions[size_t(c)].c_str(), bold);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const Cell& cell = cells[size_t(r) * size_t(columns) + size_t(c)];
            if (cell.number)
                worksheet_write_number(sheet, lxw_row_t(r + 1), lxw_col_t(c), cell.value, plain);
            else
                worksheet_write_string(sheet, lxw_row_t(r + 1), lxw_col_t(c), cell.text.c_str(),
                                       plain);
        }
    if (workbook_close(book) != LXW_NO_ERROR)
        return -1;
    return double(timer.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char** argv) {
    // A fixed threshold: big buffers come from and go back to the system, so
    // each export's peak shows in the resident size.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    QCoreApplication app(argc, argv);
    const int rows = 100000, sheetRows = kWorksheetRows - 1, columns = 12;
    IncidentsModel model(rows, columns);
    IncidentsModel sheetModel(sheetRows, columns);
    QTemporaryDir dir;
    TqeListViewExport engine;
    engine.PixelsPerInch = 96;
    engine.ExportStyle = xsFile;

    const struct {
        TqeExportType type;
        const char* name;
        const char* ext;
    } formats[] = {{xtHTML, "HTML", "HTML"}, {xtTXT, "TXT", "TXT"},   {xtCSV, "CSV", "CSV"},
                   {xtRTF, "RTF", "RTF"},    {xtExcel, "XLS", "XLS"}, {xtXLSX, "XLSX", "XLSX"}};
    std::printf("%d rows x %d columns (XLS: %d rows)\n", rows, columns, sheetRows);
    {
        // For orientation: the bare cost of reading every cell of the list.
        QElapsedTimer timer;
        timer.start();
        qsizetype chars = 0;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                chars += model.data(model.index(r, c), Qt::DisplayRole).toString().size();
        std::printf("reading every cell: %.3f s (%lld characters)\n",
                    double(timer.nsecsElapsed()) / 1e9, static_cast<long long>(chars));
    }
    std::printf("%-5s %12s %10s %12s %10s %12s %10s\n", "fmt", "bytes", "export s", "rows/s",
                "ratio", "peak MiB", "peak/out");
    bool allWithin = true;
    const QStringList only = app.arguments().mid(1); // e.g. "CSV XLS": just those formats
    for (const auto& f : formats) {
        if (!only.isEmpty() && !only.contains(QLatin1String(f.name)))
            continue;
        const bool sheet = f.type == xtExcel;
        engine.setListView(sheet ? &sheetModel : &model);
        engine.ExportType = f.type;
        engine.FileName = dir.filePath(QStringLiteral("out"));
        malloc_trim(0);
        const long rssBefore = statusKb("VmRSS");
        resetPeak();
        QElapsedTimer timer;
        timer.start();
        engine.Execute();
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        const long peakAbove = statusKb("VmHWM") - rssBefore;

        QFile written(dir.filePath(QStringLiteral("out.") + f.ext));
        if (!written.open(QIODevice::ReadOnly)) {
            std::printf("%-5s export failed\n", f.name);
            return 1;
        }
        const QByteArray bytes = written.readAll();
        written.close();
        const bool workbook = f.type == xtXLSX;
        double reference = 1e9;
        for (int i = 0; i < 3; ++i) // the best of three: the reference should be at its fastest
            reference = std::min(
                reference, workbook ? xlsxReferenceSeconds(model, dir.filePath("ref").toStdString())
                                    : referenceSeconds(bytes, dir.filePath("ref").toStdString()));
        const double ratio = seconds / reference;
        const double peakRatio = double(peakAbove) * 1024.0 / double(bytes.size());
        allWithin = allWithin && ratio <= 3.0 && (workbook || peakRatio <= 3.0);
        std::printf("%-5s %12lld %10.3f %12.0f %10.2f %12.1f %10.2f\n", f.name,
                    static_cast<long long>(bytes.size()), seconds,
                    (sheet ? sheetRows : rows) / seconds, ratio, double(peakAbove) / 1024.0,
                    peakRatio);
        QFile::remove(written.fileName());
    }
    std::printf("targets (ratio <= 3; peak <= 3 x output but for XLSX): %s\n",
                allWithin ? "met" : "NOT met");
    return 0;
}
