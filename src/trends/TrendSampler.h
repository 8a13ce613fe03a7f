#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

#include "comm/LinkExchange.h"
#include "trends/TrendBuffer.h"

class CMsgManager;
class C_M852_SourceInfo;
class C_M852_VoltSet;
class C_M852_FreqSet;
class C_M852_History;

namespace trends {

// The measured values a source information object holds now, as raw registers in channel order.
[[nodiscard]] RawValues rawValues(const C_M852_SourceInfo& data);

// The Trends window's engine side (no widgets): samples the source information group's measured
// block on every refresh, and keeps the setpoints and the controller's events to draw beside them.
//
// It holds data objects of its own for the source information, voltage setpoint and frequency
// setpoint groups, which poll only while no display window of their group does (they decode every
// reply of their WinID, whoever asked for it), and one of the event history that never polls: its
// events show only while an Event History window polls them.
//
// A sample is taken on every decoded reply of the measured block (registers 2-15), at most one per
// kMinIntervalMs, timed with Clock::now() when the reply is taken. A poll of that block that brought
// no valid reply is recorded as a lost sample (a break in the lines, empty cells in the CSV).
class TrendSampler : public QObject, public IExchangeObserver {
    Q_OBJECT
public:
    static constexpr qint64 kMinIntervalMs = 100;  // at most 10 samples per second
    static constexpr qint16 kMeasuredStart = 2;    // the measured block: registers 2-15

    explicit TrendSampler(CMsgManager* manager, qsizetype capacity = TrendBuffer::kDefaultCapacity,
                          QObject* parent = nullptr);
    ~TrendSampler() override;

    [[nodiscard]] const TrendBuffer& buffer() const { return m_buffer; }
    // For benchmarks and tests that preload a span without polling it.
    [[nodiscard]] TrendBuffer& bufferForPreload() { return m_buffer; }
    [[nodiscard]] CMsgManager* manager() const;

    // One dashed line: "N UV pickup 432.0 V".
    struct Setpoint {
        int source = 0;  // 0 = N, 1 = E
        bool frequency = false;
        QString name;      // "UV pickup", "UF dropout", ...
        double value = 0;  // volts or hertz
    };
    // The pickup and dropout points of the groups read so far (a group counts once both its blocks,
    // the thresholds and the nominal value, have been read on this connection).
    [[nodiscard]] QList<Setpoint> setpoints() const;

    struct Event {
        QDateTime time;  // local time, to the minute
        QString text;
    };
    // The controller's events, oldest first (empty until the event history has been read).
    [[nodiscard]] QList<Event> events() const { return m_events; }

    // Which WinID's staleness tells whether the values are current: the source information group.
    [[nodiscard]] static qint32 measuredWinId();
    // The number of blocks the source information group polls (for the link watch's staleness).
    [[nodiscard]] int measuredGroupBlocks() const;
    // True while this object polls the measured block itself (no Source Info window does).
    [[nodiscard]] bool pollsMeasuredBlock() const;

    void exchangeClosed(const LinkExchange& exchange) override;
    // The link closed: the lines break there, so a reconnect later draws no line across the time between.
    void linkClosed() override;
    [[nodiscard]] bool wantsDetail() const override { return false; }

signals:
    // A sample (or a lost reply) was added to the buffer.
    void sampled();
    void setpointsChanged();
    void eventsChanged();

private:
    void onMeasured();
    void onHistory();

    QPointer<CMsgManager> m_manager;
    TrendBuffer m_buffer;
    std::unique_ptr<C_M852_SourceInfo> m_source;
    std::unique_ptr<C_M852_VoltSet> m_volt;
    std::unique_ptr<C_M852_FreqSet> m_freq;
    std::unique_ptr<C_M852_History> m_history;
    QList<Event> m_events;
    qint64 m_lastSampleMs = 0;  // time of the newest entry of the buffer
};

}  // namespace trends
