// Exports a list of 100,000 rows x 12 columns in every format (a worksheet
// takes the most rows it holds) and compares each export's time with writing
// the same bytes as precomputed lines through a plain buffered stream, and
// its peak memory with the output size.
#include "uExcelFormat.h"
#include "uListViewExport.h"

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
    } formats[] = {{xtHTML, "HTML", "HTML"},
                   {xtTXT, "TXT", "TXT"},
                   {xtCSV, "CSV", "CSV"},
                   {xtRTF, "RTF", "RTF"},
                   {xtExcel, "XLS", "XLS"}};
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
        double reference = 1e9;
        for (int i = 0; i < 3; ++i) // the best of three: the reference should be at its fastest
            reference =
                std::min(reference, referenceSeconds(bytes, dir.filePath("ref").toStdString()));
        const double ratio = seconds / reference;
        const double peakRatio = double(peakAbove) * 1024.0 / double(bytes.size());
        allWithin = allWithin && ratio <= 3.0 && peakRatio <= 3.0;
        std::printf("%-5s %12lld %10.3f %12.0f %10.2f %12.1f %10.2f\n", f.name,
                    static_cast<long long>(bytes.size()), seconds,
                    (sheet ? sheetRows : rows) / seconds, ratio, double(peakAbove) / 1024.0,
                    peakRatio);
        QFile::remove(written.fileName());
    }
    std::printf("targets (ratio <= 3, peak <= 3 x output): %s\n", allWithin ? "met" : "NOT met");
    return 0;
}
