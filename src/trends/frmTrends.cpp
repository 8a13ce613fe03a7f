/*
 * Builds the Trends tool window: channel check boxes, setpoint and event toggles, a span list,
 * Pause and export buttons around a TrendChartView, all fed by a TrendSampler the window owns.
 * Settings are loaded once in the constructor and saved after each change, and store failures are
 * swallowed. The sampler's signals start a single-shot timer, so redraws are coalesced. redrawNow
 * slides the time window when following, keeps only the setpoints whose channels are shown, hands
 * everything to the chart and refreshes the status line. Zooming or pausing stops following, and
 * the sampler keeps recording.
 */
#include "trends/frmTrends.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>
#include <memory>

#include "app/clsApplication.h"
#include "app/clsQTR_Registry.h"
#include "base/Clock.h"
#include "base/UiServices.h"
#include "comm/LinkWatch.h"
#include "trends/TrendChart.h"
#include "trends/TrendCsv.h"

using namespace trends;

namespace {

// Only kSpans values reach this, so every value other than 60, 600 and 3600 is shown as "24 h".
QString spanText(qint32 seconds) {
    switch (seconds) {
        case 60:
            return QStringLiteral("1 min");
        case 600:
            return QStringLiteral("10 min");
        case 3600:
            return QStringLiteral("1 h");
        default:
            return QStringLiteral("24 h");
    }
}

// A small square of the channel's colour for its check box.
QIcon swatch(const QColor& color) {
    QPixmap pm(12, 12);
    pm.fill(color);
    return QIcon(pm);
}

}  // namespace

// Qt::Window makes this a top-level window while it stays a child of its owner, which is how
// showFor finds it again.
frmTrends::frmTrends(CMsgManager* manager, LinkWatch* watch, QWidget* parent)
    : QWidget(parent, Qt::Window), m_sampler(std::make_unique<TrendSampler>(manager)), m_watch(watch) {
    setObjectName(QStringLiteral("frmTrends"));
    setWindowTitle(QStringLiteral("Trends"));
    // Closing deletes the window and with it the owned sampler.
    setAttribute(Qt::WA_DeleteOnClose);

    if (const clsApplication* app = clsApplication::instance()) {
        try {
            // Any exception leaves m_settings at its defaults.
            m_settings = TrendSettings::Load(app->Registry(), clsApplication::BaseRegistrySubkey());
        } catch (...) {
            // An unreadable store: the window runs on its defaults.
        }
    }

    m_chart = new TrendChartView(this);

    // Channels, one group per source.
    auto* sources = new QVBoxLayout;
    // s 0 is source N and s 1 is source E. Channel c = s * kChannelsPerSource + k, so source E's
    // channels follow N's.
    for (int s = 0; s < 2; ++s) {
        auto* box = new QGroupBox(s == 0 ? QStringLiteral("Source N") : QStringLiteral("Source E"), this);
        box->setObjectName(s == 0 ? QStringLiteral("fraSourceN") : QStringLiteral("fraSourceE"));
        auto* col = new QVBoxLayout(box);
        for (int k = 0; k < kChannelsPerSource; ++k) {
            const int c = s * kChannelsPerSource + k;
            auto* chk = new QCheckBox(longLabel(c).mid(9), box);  // "Voltage A-N" (the box names the source)
            chk->setObjectName(QStringLiteral("chkChannel_%1").arg(c));
            chk->setIcon(swatch(TrendChartView::channelColor(c)));
            // The state is set before the toggled connection, so building the window neither saves
            // nor redraws.
            chk->setChecked(m_settings.channels.test(std::size_t(c)));
            col->addWidget(chk);
            m_channel[std::size_t(c)] = chk;
            // A channel change redraws at once, without going through the timer.
            connect(chk, &QCheckBox::toggled, this, [this, c](bool on) {
                m_settings.channels.set(std::size_t(c), on);
                saveSettings();
                redrawNow();
            });
        }
        sources->addWidget(box);
    }
    auto* marks = new QGroupBox(QStringLiteral("Show"), this);
    marks->setObjectName(QStringLiteral("fraShow"));
    auto* marksCol = new QVBoxLayout(marks);
    m_setpoints = new QCheckBox(QStringLiteral("Pickup / dropout"), marks);
    m_setpoints->setObjectName(QStringLiteral("chkSetpoints"));
    m_setpoints->setToolTip(
        QStringLiteral("The voltage setpoints are drawn with a source's line-to-line "
                       "voltages, the frequency setpoints with its frequency."));
    // Set before the connection further down, for the same reason as the channel boxes.
    m_setpoints->setChecked(m_settings.setpoints);
    m_events = new QCheckBox(QStringLiteral("Events"), marks);
    m_events->setObjectName(QStringLiteral("chkEvents"));
    m_events->setToolTip(
        QStringLiteral("The controller's events, while an Event History window polls them."));
    m_events->setChecked(m_settings.events);
    marksCol->addWidget(m_setpoints);
    marksCol->addWidget(m_events);
    sources->addWidget(marks);
    sources->addStretch(1);
    connect(m_setpoints, &QCheckBox::toggled, this, [this](bool on) {
        m_settings.setpoints = on;
        saveSettings();
        redrawNow();
    });
    connect(m_events, &QCheckBox::toggled, this, [this](bool on) {
        m_settings.events = on;
        saveSettings();
        redrawNow();
    });

    // Controls above the chart.
    m_span = new QComboBox(this);
    m_span->setObjectName(QStringLiteral("cboSpan"));
    // Each item carries its span in seconds as data.
    for (qint32 s : TrendSettings::kSpans) m_span->addItem(spanText(s), s);
    // findData gives -1 for a span not in the list, and max turns that into the first item.
    m_span->setCurrentIndex(std::max(0, m_span->findData(m_settings.spanSeconds)));
    auto* spanLabel = new QLabel(QStringLiteral("&Span:"), this);
    spanLabel->setBuddy(m_span);
    m_pause = new QPushButton(QStringLiteral("&Pause"), this);
    m_pause->setObjectName(QStringLiteral("cmdPause"));
    auto* png = new QPushButton(QStringLiteral("Save &Image..."), this);
    png->setObjectName(QStringLiteral("cmdSavePng"));
    auto* csv = m_exportCsv = new QPushButton(QStringLiteral("E&xport CSV..."), this);
    csv->setObjectName(QStringLiteral("cmdSaveCsv"));
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* top = new QHBoxLayout;
    top->addWidget(spanLabel);
    top->addWidget(m_span);
    top->addWidget(m_pause);
    top->addSpacing(12);
    top->addWidget(m_status, 1);
    top->addWidget(png);
    top->addWidget(csv);

    auto* body = new QHBoxLayout;
    body->addLayout(sources);
    body->addWidget(m_chart, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(body, 1);

    // Connected after the initial index is set. Choosing a span resumes following and resets the
    // value zoom.
    connect(m_span, &QComboBox::currentIndexChanged, this, [this] {
        m_settings.spanSeconds = m_span->currentData().toInt();
        saveSettings();
        setFollowing(true);
    });
    connect(m_pause, &QPushButton::clicked, this, [this] { setFollowing(!m_following); });
    // The results are dropped, because both functions tell the user of a failure themselves.
    connect(png, &QPushButton::clicked, this, [this] { (void)ExportPng(); });
    connect(csv, &QPushButton::clicked, this, [this] { (void)ExportCsv(); });
    // A zoom fixes the time window to the chart's range and pauses. The status line then shows
    // "Paused".
    connect(m_chart, &TrendChartView::zoomed, this, [this](qint64 t0, qint64 t1) {
        m_t0 = t0;
        m_t1 = t1;
        m_following = false;
        updateStatus();
    });

    // Single-shot: scheduleRedraw starts it only when it is idle, so all samples within kRedrawMs
    // share one redraw.
    m_redraw.setSingleShot(true);
    m_redraw.setInterval(kRedrawMs);
    connect(&m_redraw, &QTimer::timeout, this, &frmTrends::redrawNow);
    // While paused, a new sample only updates the sample count; the chart stays where it is.
    connect(m_sampler.get(), &TrendSampler::sampled, this, [this] {
        if (m_following)
            scheduleRedraw();
        else
            updateStatus();
    });
    connect(m_sampler.get(), &TrendSampler::setpointsChanged, this, &frmTrends::scheduleRedraw);
    connect(m_sampler.get(), &TrendSampler::eventsChanged, this, &frmTrends::scheduleRedraw);
    if (m_watch) {
        // Stale as the display windows are: three polling rounds of the group without a reply.
        m_watch->watchWindow(TrendSampler::measuredWinId(), m_sampler->measuredGroupBlocks());
        // Only a staleness change of the measured WinID matters; it redraws at once so the stale
        // state shows.
        connect(m_watch, &LinkWatch::staleChanged, this, [this](qint32 winId, bool) {
            if (winId == TrendSampler::measuredWinId()) redrawNow();
        });
    }

    // Sizes are in units of the font, so the window scales with the font.
    const int em = fontMetrics().horizontalAdvance(QLatin1Char('M'));
    resize(em * 80, fontMetrics().height() * 34);
    setMinimumSize(em * 45, fontMetrics().height() * 26);
    // Draws the empty or preloaded buffer at once, rather than waiting for a first sample.
    redrawNow();
}

frmTrends::~frmTrends() = default;

frmTrends* frmTrends::showFor(QWidget* owner) {
    // Only direct children are searched, so each owner has at most one Trends window.
    auto* w = owner ? owner->findChild<frmTrends*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (!w) {
        const clsApplication* app = clsApplication::instance();
        // Without an application, the sampler and the link watch get null pointers.
        w = new frmTrends(app ? app->MsgManager() : nullptr, app ? app->Link() : nullptr, owner);
    }
    w->show();
    w->raise();
    w->activateWindow();
    return w;
}

bool frmTrends::stale() const {
    // Without a link watch, the window is never stale.
    if (!m_watch) return false;
    // A link that is down counts as stale, as does a measured WinID without current replies.
    return !m_watch->linkUp() || m_watch->isStale(TrendSampler::measuredWinId());
}

void frmTrends::scheduleRedraw() {
    // A timer that is already running is not restarted. Otherwise a steady stream of samples would
    // push the redraw back forever.
    if (!m_redraw.isActive()) m_redraw.start();
}

void frmTrends::setFollowing(bool on) {
    m_following = on;
    if (on) m_chart->resetValueZoom();
    redrawNow();
}

void frmTrends::redrawNow() {
    // Stops any pending timeout, so this redraw is not followed by a redundant one.
    m_redraw.stop();
    const TrendBuffer& b = m_sampler->buffer();
    if (m_following) {
        // The right edge is the later of the newest sample and now, so the window keeps sliding
        // even without samples. With now at 1,000,000 ms and a 600 s span, m_t0 is 400,000.
        const qint64 newest = b.isEmpty()
                                  ? Clock::now().toMSecsSinceEpoch()
                                  : std::max(b.timeAt(b.size() - 1), Clock::now().toMSecsSinceEpoch());
        m_t1 = newest;
        m_t0 = newest - qint64(m_settings.spanSeconds) * 1000;
    }
    TrendChartView::Content content;
    content.buffer = &b;
    content.channels = m_settings.channels;
    content.stale = stale();
    if (m_settings.setpoints) {
        for (const auto& s : m_sampler->setpoints()) {
            // Voltage setpoints are in terms of the system voltage, a line-to-line value: drawn with a
            // source's line-to-line channels; frequency setpoints with its frequency.
            const int base = s.source * kChannelsPerSource;
            // A voltage setpoint is kept when any of its source's three line-to-line channels is
            // shown. A frequency setpoint needs that source's frequency channel.
            const bool shown = s.frequency ? m_settings.channels.test(std::size_t(base + NFreq))
                                           : (m_settings.channels.test(std::size_t(base + NVoltAB)) ||
                                              m_settings.channels.test(std::size_t(base + NVoltBC)) ||
                                              m_settings.channels.test(std::size_t(base + NVoltCA)));
            if (shown) content.setpoints.append(s);
        }
    }
    // Events are passed whole, without any filtering by channel.
    if (m_settings.events) content.events = m_sampler->events();
    m_chart->show(content, m_t0, m_t1);
    updateStatus();
}

void frmTrends::updateStatus() {
    m_pause->setText(m_following ? QStringLiteral("&Pause") : QStringLiteral("&Resume"));
    const TrendBuffer& b = m_sampler->buffer();
    QStringList parts;
    // The parts are joined with a middle dot, and the sample count is always present.
    if (!m_following) parts << QStringLiteral("Paused (still recording)");
    if (stale()) parts << QStringLiteral("Stale: no current replies");
    parts << QStringLiteral("%1 samples").arg(b.size());
    // The sampler does not poll the block itself then, so the samples depend on that window
    // polling it.
    if (!m_sampler->pollsMeasuredBlock()) parts << QStringLiteral("fed by the Source Info window");
    m_status->setText(parts.join(QStringLiteral(" · ")));
}

void frmTrends::saveSettings() {
    if (const clsApplication* app = clsApplication::instance()) {
        // A failed save still leaves m_settings changed.
        try {
            m_settings.Save(app->Registry(), clsApplication::BaseRegistrySubkey());
        } catch (...) {
            // The choice still holds for this run.
        }
    }
}

bool frmTrends::ExportCsv() {
    ui::FileDialogRequest r;
    r.open = false;
    r.title = QStringLiteral("Export Trends");
    // The suggested name carries the local time to the minute.
    r.fileName = QStringLiteral("trends-%1.csv")
                     .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmm")));
    r.defaultSuffix = QStringLiteral("csv");
    r.filters = {QStringLiteral("CSV Files (*.csv)"), QStringLiteral("All Files (*)")};
    const std::optional<QString> path = ui::services().fileDialog(this, r);
    // A cancelled dialog or an empty name returns false and starts no thread.
    if (!path || path->isEmpty()) return false;
    // The shown span is copied on the GUI thread. The worker thread then never touches the live
    // buffer, which the sampler keeps adding to.
    std::vector<Sample> samples = m_sampler->buffer().range(m_chart->shownFrom(), m_chart->shownTo());
    // Shared, so the thread's lambda and the finished handler both hold the error text, even after
    // the window is gone.
    auto error = std::make_shared<QString>();
    const QString file = *path;
    QThread* worker = QThread::create([file, error, samples = std::move(samples)] {
        // writeFile may fail without saying why, so a generic text is used to make sure the error
        // counts as a failure.
        if (!csv::writeFile(file, samples, error.get()) && error->isEmpty())
            *error = QStringLiteral("write failed");
    });
    // Disabled until the thread finishes, so this button starts one export at a time.
    m_exportCsv->setEnabled(false);
    // The window may be closed and deleted before the thread ends; the handler then only deletes
    // the thread object.
    QPointer<frmTrends> self(this);
    // The QThread object lives in the GUI thread, so this handler runs there, after the worker's
    // function has returned.
    connect(worker, &QThread::finished, worker, [self, worker, error, file] {
        worker->deleteLater();
        if (!self) return;
        self->m_exportCsv->setEnabled(true);
        if (!error->isEmpty())
            ui::message(self, QStringLiteral("Unable to export the trends.\n%1: %2").arg(file, *error),
                        ui::Icon::Exclamation);
        emit self->csvExported(error->isEmpty(), file);
    });
    // True means only that the write started; csvExported reports how it ended.
    worker->start();
    return true;
}

bool frmTrends::ExportPng() {
    ui::FileDialogRequest r;
    r.open = false;
    r.title = QStringLiteral("Save Trends Image");
    r.fileName = QStringLiteral("trends-%1.png")
                     .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmm")));
    r.defaultSuffix = QStringLiteral("png");
    r.filters = {QStringLiteral("PNG Images (*.png)"), QStringLiteral("All Files (*)")};
    const std::optional<QString> path = ui::services().fileDialog(this, r);
    if (!path || path->isEmpty()) return false;
    // grab renders only the chart widget, without the controls around it.
    if (!m_chart->grab().save(*path, "PNG")) {
        ui::message(this, QStringLiteral("Unable to save the image.\n%1").arg(*path), ui::Icon::Exclamation);
        return false;
    }
    return true;
}
