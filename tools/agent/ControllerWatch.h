#pragma once

#include <QObject>
#include <QTimer>
#include <array>
#include <optional>

#include "AgentConfig.h"
#include "EventTracker.h"
#include "ReadOnlyScanLoop.h"
#include "comm/CMsgManager.h"
#include "comm/LinkExchange.h"

class C_M852_SourceInfo;
class C_M852_ActiveTimeDelay;
class RecentEvents;

// One watched controller: its own engine (message manager and scan loop on the automatic scan rate)
// polling only what the metrics and events need, in four blocks: the measured voltages and
// frequencies (2 x 14), the phases and rotation (22 x 8), the active time delay (650 x 3) and the
// head of the event history (150 x 100).
//
// A port that cannot be opened, or is lost, is reported and tried again every `retrySeconds`; it
// never affects another controller. The controller is up while it answers: from its first valid reply
// until 3 polling rounds (12 requests) in a row go without one, or the port closes.
class ControllerWatch : public QObject, private IExchangeObserver {
    Q_OBJECT
public:
    static constexpr int kStaleRounds = 3;

    struct Phase {
        const char* label;  // an, bn, cn, ab, bc, ca
        double volts;
    };
    struct SourceValues {
        std::vector<Phase> voltages;  // the ones the Source Info window shows for this source
        double frequencyHz = 0;
    };
    struct ActiveDelay {
        QString name;  // as the Active Time Delay window names it
        double remainingSeconds = 0;
    };

    ControllerWatch(const AgentConfig::Controller& config, int retrySeconds, QObject* parent = nullptr);
    ~ControllerWatch() override;

    void start();
    void stop();

    [[nodiscard]] const AgentConfig::Controller& config() const { return m_config; }
    [[nodiscard]] const QString& name() const { return m_config.name; }
    [[nodiscard]] bool isUp() const { return m_up; }
    // Source N (0) and E (1), once both source blocks have been read; nothing while the link is down.
    [[nodiscard]] std::optional<std::array<SourceValues, 2>> sources() const;
    // The running timer; nothing when none runs (or the exercise run, which the window leaves out), or
    // the link is down.
    [[nodiscard]] std::optional<ActiveDelay> activeDelay() const;
    // The newest event of the history, when one has been read.
    [[nodiscard]] const EventTracker::Record* newestEvent() const { return m_events.newest(); }
    [[nodiscard]] quint64 eventsSeen() const { return m_eventsSeen; }
    [[nodiscard]] quint64 exchanges(ExchangeOutcome outcome) const {
        return m_exchanges[std::size_t(outcome)];
    }
    [[nodiscard]] quint64 refusedWrites() const { return m_loop.refusedFrames(); }
    [[nodiscard]] const ReadOnlyScanLoop& loop() const { return m_loop; }

signals:
    // A new event in the controller's history (in the order they happened).
    void eventSeen(const EventTracker::Record& record);
    // Up, the source values or the active delay may have changed.
    void statusChanged();
    // A line for the log (reachability changes, gaps).
    void logMessage(const QString& text);

private:
    void exchangeClosed(const LinkExchange& exchange) override;
    void linkClosed() override;
    [[nodiscard]] bool wantsDetail() const override { return false; }

    void tryConnect();
    void scheduleRetry();
    void setUp(bool up);
    void onEventsRead();

    AgentConfig::Controller m_config;
    int m_retryMs;
    ReadOnlyScanLoop m_loop;
    CMsgManager m_manager;
    std::unique_ptr<C_M852_SourceInfo> m_sources;
    std::unique_ptr<C_M852_ActiveTimeDelay> m_delay;
    std::unique_ptr<RecentEvents> m_recent;
    QTimer m_retry;
    EventTracker m_events;
    bool m_started = false;
    bool m_up = false;
    bool m_sourcesRead = false;
    bool m_delayRead = false;
    int m_lossesInRow = 0;
    QString m_lastFailure;  // the last reachability problem reported (not repeated on every retry)
    quint64 m_eventsSeen = 0;
    std::array<quint64, kExchangeOutcomeCount> m_exchanges{};
};
