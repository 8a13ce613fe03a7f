/*
 * Builds the Link Monitor window: a toolbar, the exchange table seen through an outcome filter,
 * and the per-block table below it in a splitter. The constructor registers both models as
 * exchange observers with the message manager and the destructor removes them, so they get
 * exchanges only while the window exists; closing the window deletes it. Buttons pause the
 * exchange table, clear both tables and save the filtered rows as CSV. The counts label is
 * refreshed on each insertion, pause and filter change. placeBeside chooses a screen position
 * beside the display windows or the main window, and moveBeside feeds it the live geometry.
 */
#include "monitor/frmLinkMonitor.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include "base/UiServices.h"
#include "comm/CMsgManager.h"

namespace {

// The outcome filter's choices: all, every loss, then one per outcome.
constexpr int kFilterAll = 0;
// Choices from 2 on stand for the ExchangeOutcome whose value is the choice minus 2, matching the
// order in which the combo box adds them.
constexpr int kFilterLost = 1;

// Keeps the rows whose outcome passes; the model's OutcomeRole carries the outcome.
class OutcomeFilter : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void setChoice(int choice) {
        m_choice = choice;
        // Runs filterAcceptsRow again over every source row.
        invalidateRowsFilter();
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
        if (m_choice == kFilterAll) return true;
        const int outcome = sourceModel()
                                ->index(row, ExchangeTableModel::Outcome, parent)
                                .data(ExchangeTableModel::OutcomeRole)
                                .toInt();
        if (m_choice == kFilterLost) return outcome != static_cast<int>(ExchangeOutcome::Valid);
        // Choice 2 keeps outcome 0 and choice 3 outcome 1; All losses keeps every outcome but
        // Valid.
        return outcome == m_choice - 2;
    }

private:
    int m_choice = kFilterAll;
};

QTableView* makeView(QAbstractItemModel* model, const QString& name, QWidget* parent) {
    auto* view = new QTableView(parent);
    view->setObjectName(name);
    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setWordWrap(false);
    view->verticalHeader()->hide();
    // Fixed row heights: 10,000 rows are laid out without measuring each.
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Row height is the font height plus 4 pixels.
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 4);
    view->horizontalHeader()->setHighlightSections(false);
    return view;
}

// Each column gets the wider of its sample text and its header title, plus 16 pixels. Samples are
// in column order, and columns past the list keep their default width.
void setColumnWidths(QTableView* view, const QList<QString>& samples) {
    const QFontMetrics fm = view->fontMetrics();
    for (int c = 0; c < samples.size(); ++c) {
        const QString header = view->model()->headerData(c, Qt::Horizontal).toString();
        view->setColumnWidth(c, qMax(fm.horizontalAdvance(samples[c]), fm.horizontalAdvance(header)) + 16);
    }
}

}  // namespace

frmLinkMonitor::frmLinkMonitor(CMsgManager* manager, QWidget* parent)
    : QWidget(parent, Qt::Window), m_manager(manager), m_filter(new OutcomeFilter(this)) {
    setObjectName(QStringLiteral("frmLinkMonitor"));
    setWindowTitle(QStringLiteral("Link Monitor"));
    // Deleted on close, which runs the destructor that unregisters both observers.
    setAttribute(Qt::WA_DeleteOnClose);

    // The exchange view shows this proxy, not the model itself, so filtering, counts and the CSV
    // all go through it.
    m_filter->setSourceModel(&m_exchanges);

    m_pause = new QPushButton(QStringLiteral("&Pause"), this);
    m_pause->setObjectName(QStringLiteral("cmdPause"));
    m_pause->setCheckable(true);
    auto* clear = new QPushButton(QStringLiteral("&Clear"), this);
    clear->setObjectName(QStringLiteral("cmdClear"));
    auto* save = new QPushButton(QStringLiteral("&Save As CSV..."), this);
    save->setObjectName(QStringLiteral("cmdSaveCsv"));
    m_outcome = new QComboBox(this);
    m_outcome->setObjectName(QStringLiteral("cboOutcome"));
    m_outcome->addItem(QStringLiteral("All outcomes"));
    m_outcome->addItem(QStringLiteral("All losses"));
    // One entry per outcome in enum order after the two fixed ones, which the choice minus 2 in
    // filterAcceptsRow relies on; the Exception entry gets a plain label.
    for (int o = 0; o < kExchangeOutcomeCount; ++o) {
        QString text = outcomeText(static_cast<ExchangeOutcome>(o));
        if (static_cast<ExchangeOutcome>(o) == ExchangeOutcome::Exception) text = QStringLiteral("exception");
        m_outcome->addItem(text);
    }
    auto* outcomeLabel = new QLabel(QStringLiteral("&Show:"), this);
    outcomeLabel->setBuddy(m_outcome);
    m_counts = new QLabel(this);
    m_counts->setObjectName(QStringLiteral("lblCounts"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_pause);
    buttons->addWidget(clear);
    buttons->addSpacing(12);
    buttons->addWidget(outcomeLabel);
    buttons->addWidget(m_outcome);
    buttons->addSpacing(12);
    buttons->addWidget(m_counts, 1);
    buttons->addWidget(save);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    // Both views are made inside the splitter, the exchanges in the upper pane, which gets the
    // larger share (3 to 2).
    m_exchangeView = makeView(m_filter, QStringLiteral("grdExchanges"), splitter);
    m_blockView = makeView(&m_blocks, QStringLiteral("grdBlocks"), splitter);
    splitter->addWidget(m_exchangeView);
    splitter->addWidget(m_blockView);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    // Samples are the widest texts expected in each column, in column order.
    setColumnWidths(m_exchangeView,
                    {QStringLiteral("23:59:59.999"), QStringLiteral("Load Control Time Delays"),
                     QStringLiteral("16"), QStringLiteral("1350"), QStringLiteral("123"),
                     QStringLiteral("exception 2"), QStringLiteral("9999.9"), QStringLiteral("32767"),
                     QStringLiteral("999.9"), QStringLiteral("00 10 05 46 00 01 02 00 00 00 00"),
                     QStringLiteral("00 03 1C 0A D3 0A D0 0A D6 0A D2 0A D3 0A D0 0A D6 0A D2 0A D3")});
    setColumnWidths(m_blockView, {QStringLiteral("Load Control Time Delays"), QStringLiteral("1350"),
                                  QStringLiteral("123"), QStringLiteral("999999"), QStringLiteral("999999"),
                                  QStringLiteral("99999"), QStringLiteral("99999"), QStringLiteral("99999"),
                                  QStringLiteral("99999"), QStringLiteral("99999"), QStringLiteral("9999.9"),
                                  QStringLiteral("9999.9")});

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(splitter, 1);

    connect(m_pause, &QPushButton::toggled, this, [this](bool on) {
        m_exchanges.setPaused(on);
        updateCounts();
    });
    connect(clear, &QPushButton::clicked, this, [this] {
        m_exchanges.clear();
        m_blocks.clear();
        updateCounts();
    });
    // The result is dropped; SaveAsCsv reports its own failures.
    connect(save, &QPushButton::clicked, this, [this] { (void)SaveAsCsv(); });
    // The combo box index is used as the filter choice as it stands.
    connect(m_outcome, &QComboBox::currentIndexChanged, this, &frmLinkMonitor::applyFilter);
    // Follows the newest row while the view is scrolled to the bottom; leaves it alone otherwise.
    connect(m_filter, &QAbstractItemModel::rowsInserted, this, [this] {
        QScrollBar* bar = m_exchangeView->verticalScrollBar();
        // A scroll bar within one step of its maximum counts as being at the bottom.
        if (bar->value() >= bar->maximum() - 1) m_exchangeView->scrollToBottom();
    });
    // flush always ends with an insertion, so this also covers its removals; clear and pause
    // refresh the counts themselves.
    connect(&m_exchanges, &QAbstractItemModel::rowsInserted, this, &frmLinkMonitor::updateCounts);
    updateCounts();

    // Sized from the font, 150 widths of x by 36 lines.
    resize(fontMetrics().horizontalAdvance(QLatin1Char('x')) * 150, fontMetrics().height() * 36);

    // Without a manager, the window shows two empty tables.
    if (m_manager) {
        m_manager->addExchangeObserver(&m_exchanges);
        m_manager->addExchangeObserver(&m_blocks);
    }
}

QPoint frmLinkMonitor::placeBeside(const QRect& occupied, const QPoint& areaTopLeft, const QRect& frame,
                                   const QSize& size, const QRect& screen) {
    constexpr int kGap = 8;
    // The size is first clamped to the screen so that at least the corner fallback fits.
    const QSize s = size.boundedTo(screen.size());
    // With no visible display window, the area's top-left corner stands in for them, and the first
    // candidate is that corner itself.
    const QRect used = occupied.isEmpty() ? QRect(areaTopLeft, QSize(0, 0)) : occupied;
    const QPoint nearUsed = occupied.isEmpty() ? areaTopLeft : QPoint(used.right() + 1 + kGap, used.top());
    const QPoint candidates[] = {
        nearUsed,                                              // right of the display windows
        QPoint(used.left(), used.bottom() + 1 + kGap),         // below them
        QPoint(frame.right() + 1 + kGap, frame.top()),         // right of the main window
        QPoint(frame.left(), frame.bottom() + 1 + kGap),       // below it
        QPoint(frame.left() - kGap - s.width(), frame.top()),  // left of it
    };
    // The first candidate lying wholly on the available screen wins: a 900x600 window beside
    // display windows whose right edge is x 1000 goes to x 1009, which fits on a screen 1920 wide.
    for (const QPoint& p : candidates) {
        if (screen.contains(QRect(p, s))) return p;
    }
    // When no candidate fits, the window goes to the screen's bottom-right corner, which the
    // clamped size always allows.
    return screen.bottomRight() - QPoint(s.width() - 1, s.height() - 1);
}

void frmLinkMonitor::moveBeside(const QWidget& mainWindow, const QMdiArea& area) {
    QRect occupied;
    for (const QMdiSubWindow* sub : area.subWindowList()) {
        // Union of the visible MDI subwindows in global coordinates; hidden ones are left out.
        if (sub->isVisible()) occupied |= QRect(sub->mapToGlobal(QPoint(0, 0)), sub->size());
    }
    const QScreen* screen = mainWindow.screen();
    // Without a screen, an area the size of this window at the origin is used.
    const QRect available = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), size());
    // frameSize is used so that the window frame fits on screen too.
    move(placeBeside(occupied, area.mapToGlobal(QPoint(0, 0)), mainWindow.frameGeometry(), frameSize(),
                     available));
}

frmLinkMonitor::~frmLinkMonitor() {
    // Mirrors the constructor, so the manager keeps no pointer to models that are destroyed with
    // the window.
    if (m_manager) {
        m_manager->removeExchangeObserver(&m_exchanges);
        m_manager->removeExchangeObserver(&m_blocks);
    }
}

void frmLinkMonitor::applyFilter(int choice) {
    // m_filter always holds the OutcomeFilter made in the constructor.
    static_cast<OutcomeFilter*>(m_filter)->setChoice(choice);
    updateCounts();
}

// The shown count comes from the filter and the total from the model; while paused, the skipped
// count is added, and only Clear resets it.
void frmLinkMonitor::updateCounts() {
    QString text =
        QStringLiteral("%1 of %2 exchanges shown").arg(m_filter->rowCount()).arg(m_exchanges.rowCount());
    if (m_exchanges.paused()) text += QStringLiteral(" - paused, %1 not recorded").arg(m_exchanges.skipped());
    m_counts->setText(text);
}

bool frmLinkMonitor::SaveAsCsv() {
    ui::FileDialogRequest r;
    r.open = false;
    r.title = QStringLiteral("Save Link Monitor");
    r.fileName = QStringLiteral("link-monitor.csv");
    r.defaultSuffix = QStringLiteral("csv");
    r.filters = {QStringLiteral("CSV Files (*.csv)"), QStringLiteral("All Files (*)")};
    const std::optional<QString> path = ui::services().fileDialog(this, r);
    // A cancelled dialog or an empty path saves nothing and shows no message.
    if (!path || path->isEmpty()) return false;
    // Written to a temporary file that then replaces the target: a failure leaves an older file whole.
    QSaveFile file(*path);
    // The filter proxy is written, so the outcome filter limits the file too; on any failure,
    // commit is not reached and QSaveFile discards the temporary file.
    if (!file.open(QIODevice::WriteOnly) || !writeCsv(*m_filter, file) || !file.commit()) {
        // errorString reports the failure from opening, writing or committing.
        ui::message(this,
                    QStringLiteral("Unable to save the link monitor.\n%1: %2").arg(*path, file.errorString()),
                    ui::Icon::Exclamation);
        return false;
    }
    return true;
}
