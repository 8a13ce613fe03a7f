#pragma once

#include <QList>
#include <QPointF>
#include <QtGlobal>
#include <array>
#include <bitset>
#include <vector>

#include "trends/TrendSample.h"

namespace trends {

// The samples of the Trends window: a ring of compact records, oldest dropped first once it is full.
// The default capacity holds 24 hours at the highest rate the window samples at (10 per second):
// 864,000 records of 32 bytes, 27.6 MB.
//
// Each record is 32 bytes: the fourteen raw registers and the time as milliseconds after an epoch of
// the buffer's own (31 bits: 24.8 days; the top bit marks a lost reply). The epoch moves forward when
// the newest sample would not fit, dropping what is older than kMaxSpanMs before it. Times never go
// backwards in the ring: a sample older than the newest (the computer's clock was set back) is stored
// at the newest time, so the ring stays sorted for the binary searches.
class TrendBuffer {
public:
    static constexpr qsizetype kDefaultCapacity = 24 * 3600 * 10;
    static constexpr qint64 kMaxSpanMs = qint64(1) << 30;  // 12.4 days kept when the epoch moves

    explicit TrendBuffer(qsizetype capacity = kDefaultCapacity);

    void append(qint64 timeMs, const RawValues& raw);
    // A reply that was lost: the lines break here and the CSV row has empty cells.
    void appendLost(qint64 timeMs);
    void clear();

    [[nodiscard]] qsizetype size() const { return m_size; }
    [[nodiscard]] qsizetype capacity() const { return m_capacity; }
    [[nodiscard]] bool isEmpty() const { return m_size == 0; }
    // Logical index 0 = oldest.
    [[nodiscard]] qint64 timeAt(qsizetype i) const;
    [[nodiscard]] bool isLost(qsizetype i) const;
    [[nodiscard]] qint16 rawAt(qsizetype i, int channel) const;
    [[nodiscard]] Sample at(qsizetype i) const;
    // First index whose time is >= timeMs (size() when none), and first whose time is > timeMs.
    [[nodiscard]] qsizetype lowerBound(qint64 timeMs) const;
    [[nodiscard]] qsizetype upperBound(qint64 timeMs) const;
    // The samples with time in [t0, t1], in order.
    [[nodiscard]] std::vector<Sample> range(qint64 t0, qint64 t1) const;

    // One channel's line over a span, reduced to what `columns` pixel columns can show: per column at
    // most its minimum and its maximum (in the order they came), or the one sample when a column holds
    // one, each at its own time. A lost reply breaks the line: the points after it start a new
    // segment, never a line across the outage. x is ms since the epoch, y volts or hertz.
    struct Polyline {
        QList<QPointF> points;
        QList<qsizetype> segmentStarts;  // index into points of each segment's first point
    };
    using Channels = std::bitset<kChannelCount>;
    // One pass over [t0, t1] for every channel set in `channels` (the others stay empty).
    [[nodiscard]] std::array<Polyline, kChannelCount> decimate(qint64 t0, qint64 t1, int columns,
                                                               Channels channels) const;

private:
    struct Record {
        quint32 time;  // ms after m_epochMs; bit 31: lost
        qint16 raw[kChannelCount];
    };
    static_assert(sizeof(Record) == 32);
    static constexpr quint32 kLostBit = 0x80000000u;
    static constexpr qint64 kMaxOffsetMs = qint64(kLostBit) - 1;

    void push(qint64 timeMs, bool lost, const RawValues* raw);
    [[nodiscard]] const Record& record(qsizetype i) const {
        return m_ring[std::size_t((m_head + i) % m_capacity)];
    }
    void moveEpoch(qint64 newestMs);

    qsizetype m_capacity;
    std::vector<Record> m_ring;  // grows to m_capacity, then wraps
    qsizetype m_head = 0;        // physical index of the oldest record
    qsizetype m_size = 0;
    qint64 m_epochMs = 0;
    qint64 m_newestMs = 0;
};

}  // namespace trends
