/*
 * Drives one controller's own polling engine and turns its results into up/down state, source
 * values, the active delay and new events. The constructor links the scan loop and message
 * manager, points the serial service at the configured transport, and creates three data groups
 * whose reads the manager queues; their DataRefreshed signals set read flags and emit
 * statusChanged, or feed the event tracker. Reachability comes from the exchange-observer
 * callbacks: a valid reply sets up, while enough failed exchanges in a row or a closed link set
 * down. start() opens the port, and after a failed open or lost port a single-shot timer retries
 * until stop().
 */
#include "ControllerWatch.h"

#include "RecentEvents.h"
#include "base/StringTable.h"
#include "comm/SerialDeviceNames.h"
#include "groups/activetimedelay/C_M852_ActiveTimeDelay.h"
#include "groups/sourceinfo/C_M852_SourceInfo.h"
#include "net/TcpLinkDevice.h"

namespace {

// Timer names as the Active Time Delay window shows them: text 400 + code for codes 0..50, else
// "Unknown Time Delay"; code 14 (the exercise run) is shown by the exerciser window, not here.
constexpr int kTimerNameBase = 400;
constexpr qint16 kLastTimerCode = 50;
constexpr qint16 kNoDelay = 0;
constexpr qint16 kExerciseRun = 14;

}  // namespace

// retrySeconds is 1..3600 from the configuration, so m_retryMs tops out at 3,600,000 and fits an
// int.
ControllerWatch::ControllerWatch(const AgentConfig::Controller& config, int retrySeconds, QObject* parent)
    : QObject(parent), m_config(config), m_retryMs(retrySeconds * 1000) {
    m_manager.setScanHost(&m_loop);
    m_loop.setManager(&m_manager);
    // The configured scan_rate, 10..32767, fits the qint16 cast.
    m_loop.setReadScanRate(qint16(config.scanRateMs));
    m_loop.setWriteScanRate(qint16(config.scanRateMs));
    m_loop.setAutomaticScanRate(true);

    CSerialService& serial = m_loop.serial();
    serial.COM_Initialize();
    TcpLinkDevice::apply(serial, config.network);
    if (config.network) {
        // The network connection stands in for the port; the number only names it.
    } else if (!config.device.isEmpty()) {
        // The engine opens ports by number; this controller's own service maps one number to its device.
        const int number = CSerialService::maxPortNumber();
        serial.setPortOverrides({{number, config.device}});
        serial.setCOM_Number(qint16(number));
    } else {
        serial.setCOM_Number(qint16(config.port));
    }

    // The data groups queue their polls on this controller's manager, in this order.
    m_sources = std::make_unique<C_M852_SourceInfo>(&m_manager);
    m_delay = std::make_unique<C_M852_ActiveTimeDelay>(&m_manager);
    m_recent = std::make_unique<RecentEvents>(&m_manager);
    // Sources count as read only while the group reports fresh; the delay counts as read after any
    // refresh.
    connect(m_sources.get(), &CDataGroup::DataRefreshed, this, [this] {
        m_sourcesRead = m_sources->IsFresh();
        emit statusChanged();
    });
    connect(m_delay.get(), &CDataGroup::DataRefreshed, this, [this] {
        m_delayRead = true;
        emit statusChanged();
    });
    connect(m_recent.get(), &CDataGroup::DataRefreshed, this, &ControllerWatch::onEventsRead);
    // Unregistered in the destructor before the manager disconnects.
    m_manager.addExchangeObserver(this);

    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &ControllerWatch::tryConnect);
    // A lost port logs its reason, sets the controller down and starts the retry timer.
    connect(&serial, &CSerialService::portLost, this, [this](const QString& reason) {
        m_lastFailure = reason;
        emit logMessage(QStringLiteral("%1: the port was lost: %2; trying again every %3 s")
                            .arg(name(), reason)
                            .arg(m_retryMs / 1000));
        setUp(false);
        scheduleRetry();
    });
}

ControllerWatch::~ControllerWatch() {
    m_manager.removeExchangeObserver(this);
    m_retry.stop();
    m_manager.Disconnect();
}

void ControllerWatch::start() {
    m_started = true;
    tryConnect();
}

// m_started is cleared first so a pending retry or tryConnect returns without reopening; setUp
// emits only if the controller was up.
void ControllerWatch::stop() {
    m_started = false;
    m_retry.stop();
    m_manager.Disconnect();
    setUp(false);
}

void ControllerWatch::scheduleRetry() {
    // Does nothing once stopped, which ends the retry cycle.
    if (m_started) m_retry.start(m_retryMs);
}

void ControllerWatch::tryConnect() {
    // A retry firing while connected, or after stop(), does nothing.
    if (!m_started || m_manager.IsConnected()) return;
    // Cached readings are marked stale and the flags cleared, so sources() and activeDelay() give
    // nothing until read again; the tracker restarts with no baseline.
    m_sources->MarkStale();
    m_delay->MarkStale();
    m_sourcesRead = false;
    m_delayRead = false;
    m_lossesInRow = 0;
    m_events.reset();
    m_loop.SetScanInterval(true);
    if (!m_manager.Connect()) {
        const QString reason = m_loop.serial().lastOpenFailure().message;
        // A reason is logged only when it changes, so a controller that stays unreachable logs
        // once rather than on every retry.
        if (reason != m_lastFailure)
            emit logMessage(QStringLiteral("%1: cannot open the port: %2; trying again every %3 s")
                                .arg(name(), reason)
                                .arg(m_retryMs / 1000));
        m_lastFailure = reason;
        scheduleRetry();
        return;
    }
    // "port open again" follows only a recorded failure, not a first successful open.
    if (!m_lastFailure.isEmpty()) emit logMessage(QStringLiteral("%1: port open again").arg(name()));
    m_lastFailure.clear();
    // The first request now, not one scan interval later.
    QTimer::singleShot(0, this, [this] {
        // Checked again because the port may have closed before the zero-delay timer ran.
        if (m_manager.IsConnected()) m_loop.tick();
    });
}

void ControllerWatch::setUp(bool up) {
    // Only a change logs and emits, so repeated losses or valid replies are quiet.
    if (up == m_up) return;
    m_up = up;
    emit logMessage(up ? QStringLiteral("%1: answering").arg(name())
                       : QStringLiteral("%1: not answering").arg(name()));
    emit statusChanged();
}

void ControllerWatch::exchangeClosed(const LinkExchange& exchange) {
    ++m_exchanges[std::size_t(exchange.outcome)];
    if (exchange.outcome == ExchangeOutcome::Valid) {
        m_lossesInRow = 0;
        setUp(true);
        return;
    }
    // The limit scales with the block count: four read blocks times kStaleRounds 3 gives 12 failed
    // exchanges in a row before going down.
    const int blocks =
        int(m_sources->ReadBlocks().size() + m_delay->ReadBlocks().size() + m_recent->ReadBlocks().size());
    if (++m_lossesInRow >= kStaleRounds * blocks) setUp(false);
}

void ControllerWatch::linkClosed() { setUp(false); }

void ControllerWatch::onEventsRead() {
    // Taken before update(), so the first read after connecting emits statusChanged even with no
    // new events, making newestEvent() visible.
    const bool baseline = !m_events.hasBaseline();
    const EventTracker::Update u = m_events.update(m_recent->head());
    if (u.gap)
        emit logMessage(QStringLiteral("%1: more than %2 new events since the last read; older ones may "
                                       "have been missed")
                            .arg(name())
                            .arg(EventTracker::kHead - 1));
    // Each new event is counted and emitted in the order update() returns them.
    for (const EventTracker::Record& r : u.newEvents) {
        ++m_eventsSeen;
        emit eventSeen(r);
    }
    if (baseline || !u.newEvents.empty()) emit statusChanged();
}

std::optional<std::array<ControllerWatch::SourceValues, 2>> ControllerWatch::sources() const {
    if (!m_up || !m_sourcesRead) return std::nullopt;
    std::array<SourceValues, 2> out;
    for (int s = 0; s < 2; ++s) {
        const C_M852_SourceInfo& d = *m_sources;
        SourceValues& v = out[std::size_t(s)];
        // A single-phase source has one line-to-line voltage, shown in the C-A row.
        if (d.Phases(s) != 1) {
            v.voltages = {{"an", d.VoltAN(s)},
                          {"bn", d.VoltBN(s)},
                          {"cn", d.VoltCN(s)},
                          {"ab", d.VoltAB(s)},
                          {"bc", d.VoltBC(s)}};
        }
        v.voltages.push_back({"ca", d.VoltCA(s)});
        v.frequencyHz = d.Freq(s);
    }
    return out;
}

std::optional<ControllerWatch::ActiveDelay> ControllerWatch::activeDelay() const {
    if (!m_up || !m_delayRead) return std::nullopt;
    const qint16 code = m_delay->TimeDelayCode();
    // Code 0 means no delay and code 14 is the exercise run; both give nothing.
    if (code == kNoDelay || code == kExerciseRun) return std::nullopt;
    ActiveDelay d;
    // Codes 1..50 look up text 400 + code, e.g. code 7 reads text 407; other codes, or a missing
    // text, become "Unknown Time Delay".
    const auto text = code > 0 && code <= kLastTimerCode ? StringTable::lookup(kTimerNameBase + code)
                                                         : std::optional<QString>();
    d.name = text.value_or(QStringLiteral("Unknown Time Delay"));
    // The raw value is divided by ten: 125 gives 12.5 seconds.
    d.remainingSeconds = m_delay->TimeRemaining() / 10.0;
    return d;
}
