/*
 * Shows, in a modal dialog, how the current project's incidents spread over the values of the
 * lookup table named by dmData->ReportKind. There is one row per value plus a TOTAL row, each with
 * a count and a TReportBar drawn as a progress bar scaled against the total. The report is built
 * once in the constructor, with the kind and language kept for later. On incidentsChanged, Recount
 * runs the report again. It either updates the counts and bars in place or, when the set of values
 * has changed, lays all rows out again. Bars parallels the tree rows, and clicking a bar selects
 * its row.
 */
#include "uIncidentsState.h"

#include "uLiveRefresh.h"
#include "uMessagesManager.h"
#include "uSettingsStore.h"
#include "uTeamEvents.h"
#include "udmData.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionProgressBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// These are column indices of ListView, also used to place the bar cell.
enum { ColDescription, ColNr, ColPercent };
// The bar cell's left and right margins, in pixels.
constexpr int barInset = 10;
} // namespace

TReportBar::TReportBar(int row, int maximum, int position, QWidget* parent)
    : QWidget(parent), row_(row), maximum_(maximum), position_(position) {
    setObjectName(QStringLiteral("Bar%1").arg(row));
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

// A repaint is requested only when a value actually changes, so a Recount that changes nothing
// repaints nothing.
void TReportBar::setValues(int maximum, int position) {
    if (maximum == maximum_ && position == position_)
        return;
    maximum_ = maximum;
    position_ = position;
    update();
}

void TReportBar::paintEvent(QPaintEvent* event) {
    (void)event;
    QStyleOptionProgressBar option;
    option.initFrom(this);
    option.rect = rect();
    // Without this flag the style draws a vertical bar.
    option.state |= QStyle::State_Horizontal;
    option.minimum = 0;
    // A range of 0..0 would draw the style's busy indicator: an empty
    // project shows empty bars instead.
    option.maximum = maximum_ > 0 ? maximum_ : 1;
    // For example, a total of 40 and a position of 10 fill a quarter of the bar. A total of 0
    // gives a range of 0..1 at 0, which draws an empty bar.
    option.progress = maximum_ > 0 ? position_ : 0;
    option.textVisible = false;
    QPainter painter(this);
    style()->drawControl(QStyle::CE_ProgressBar, &option, &painter, this);
}

void TReportBar::mousePressEvent(QMouseEvent* event) {
    // The bar reports its row number so the dialog can select the matching tree row. The event
    // still reaches QWidget afterwards.
    if (event->button() == Qt::LeftButton)
        emit clicked(row_);
    QWidget::mousePressEvent(event);
}

QSize TReportBar::sizeHint() const {
    // The bar is 130 pixels wide and one text line high, so it fits a list row.
    return QSize(130, fontMetrics().height());
}

TFIncidentsState::TFIncidentsState(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FIncidentsState"));
    ListView = new QTreeWidget(this);
    ListView->setObjectName(QStringLiteral("ListView"));
    ListView->setColumnCount(3);
    ListView->setRootIsDecorated(false);
    ListView->setItemsExpandable(false);
    ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView->setSelectionMode(QAbstractItemView::SingleSelection);
    // Keeps the selected row marked while the OK button has the focus.
    QPalette palette = ListView->palette();
    palette.setBrush(QPalette::Inactive, QPalette::Highlight,
                     palette.brush(QPalette::Active, QPalette::Highlight));
    palette.setBrush(QPalette::Inactive, QPalette::HighlightedText,
                     palette.brush(QPalette::Active, QPalette::HighlightedText));
    ListView->setPalette(palette);
    // The columns keep fixed widths rather than letting the last one stretch.
    ListView->header()->setStretchLastSection(false);
    ListView->setColumnWidth(ColDescription, 180);
    ListView->setColumnWidth(ColNr, 70);
    ListView->setColumnWidth(ColPercent, 150);

    butOK = new QPushButton(this);
    butOK->setObjectName(QStringLiteral("butOK"));
    butOK->setDefault(true);
    connect(butOK, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(butOK);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ListView, 1);
    layout->addLayout(buttons);
    resize(440, 330);

    // The language and the kind are kept for Recount, so later reports use the same description
    // column and the same table.
    language_ = SettingsStore().ReadString(QStringLiteral("Language"));
    kind_ = dmData->ReportKind;
    // ReportStatement throws for an unknown kind, and in that case the error leaves the
    // constructor before any rows are added.
    report_ = BuildIncidentsReport(*dmData, kind_, language_);

    const auto& texts = MessagesManager->IncidentsReports;
    // Any kind other than status, category or priority gets the severity caption.
    setWindowTitle(kind_ == QLatin1String("status")     ? texts.StateCaption
                   : kind_ == QLatin1String("category") ? texts.CategoryCaption
                   : kind_ == QLatin1String("priority") ? texts.PriorityCaption
                                                        : texts.SeverityCaption);
    showReport();
    LoadMessages();

    // The callback ignores its int argument and runs Recount.
    liveRefresh_ = new TLiveRefresh(this, [this](int) { Recount(); });
    liveRefresh_->setObjectName(QStringLiteral("liveRefresh"));
    // Without teamEvents, nothing asks for a recount, and the dialog keeps its first counts.
    if (teamEvents)
        connect(teamEvents, &TTeamEvents::incidentsChanged, liveRefresh_,
                [this] { liveRefresh_->request(); });
}

void TFIncidentsState::showReport() {
    ListView->clear();
    Bars.clear(); // the item widgets went with their rows
    for (const TReportRow& row : report_.Rows)
        addRow(row.Description, row.Nr);
    // TOTAL is added last, so Bars holds one entry more than report_.Rows.
    addRow(QStringLiteral("TOTAL"), report_.Total);
}

void TFIncidentsState::Recount() {
    TIncidentsReport report = BuildIncidentsReport(*dmData, kind_, language_);
    // Only the descriptions are compared. Changed counts alone do not lay the rows out again.
    const bool sameRows = report.Rows.size() == report_.Rows.size() &&
                          std::equal(report.Rows.begin(), report.Rows.end(), report_.Rows.begin(),
                                     [](const TReportRow& a, const TReportRow& b) {
                                         return a.Description == b.Description;
                                     });
    report_ = std::move(report);
    if (!sameRows) {
        // A lookup value was added or removed: the rows are laid out again,
        // the selected one by its place.
        const int selected = ListView->indexOfTopLevelItem(ListView->currentItem());
        const int scroll = ListView->verticalScrollBar()->value();
        showReport();
        SelectRow(selected);
        ListView->verticalScrollBar()->setValue(scroll);
        return;
    }
    const int total = int(report_.Rows.size());
    // The loop uses <= so that it also reaches the TOTAL row at index total. For example, with 4
    // values, rows 0–3 take their own counts and row 4 takes report_.Total.
    for (int row = 0; row <= total; ++row) {
        const int nr = row < total ? report_.Rows.at(row).Nr : report_.Total;
        ListView->topLevelItem(row)->setText(ColNr, QString::number(nr));
        Bars.at(row)->setValues(report_.Total, nr);
    }
}

void TFIncidentsState::addRow(const QString& description, int nr) {
    auto* item = new QTreeWidgetItem(ListView);
    item->setText(ColDescription, description);
    item->setText(ColNr, QString::number(nr));
    item->setTextAlignment(ColNr, Qt::AlignCenter);
    // The new item is the last one, so its index is the count minus one. The bar reports this
    // index when clicked.
    const int row = ListView->topLevelItemCount() - 1;

    // The bar sits inside the cell with a margin on either side; as an item
    // widget it follows its row when the list scrolls.
    auto* cell = new QWidget;
    auto* cellLayout = new QHBoxLayout(cell);
    cellLayout->setContentsMargins(barInset, 0, barInset, 0);
    // The bar is scaled by report_.Total, so report_ must already hold the new report when addRow
    // runs.
    auto* bar = new TReportBar(row, report_.Total, nr, cell);
    cellLayout->addWidget(bar);
    connect(bar, &TReportBar::clicked, this, &TFIncidentsState::SelectRow);
    ListView->setItemWidget(item, ColPercent, cell);
    Bars.append(bar);
}

void TFIncidentsState::SelectRow(int row) {
    if (QTreeWidgetItem* item = ListView->topLevelItem(row)) {
        ListView->setCurrentItem(item);
        // Making the item current alone may leave it unselected, so the selection is also set
        // explicitly.
        item->setSelected(true);
    }
}

void TFIncidentsState::LoadMessages() {
    const auto& texts = MessagesManager->IncidentsReports;
    butOK->setText(texts.OK);
    ListView->setHeaderLabels({texts.ColumnDescription, texts.ColumnNr, texts.ColumnPercent});
    ListView->headerItem()->setTextAlignment(ColNr, Qt::AlignCenter);
    ListView->headerItem()->setTextAlignment(ColPercent, Qt::AlignCenter);
}

void ShowIncidentsReport(QWidget* parent) {
    // The dialog lives on the stack. exec() blocks until OK or close, and the dialog is destroyed
    // on return.
    TFIncidentsState report(parent);
    report.exec();
}
