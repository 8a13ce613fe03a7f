#pragma once

#include <QList>
#include <QPointF>
#include <QtGlobal>
#include <array>
#include <bitset>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "trends/TrendSample.h"

namespace trends {

// The samples of the Trends window: a ring of samples, oldest dropped first once it holds `capacity`.
// The default capacity holds 24 hours at the highest rate the window samples at (10 per second).
//
// Samples are kept in blocks of kBlock. The newest block is open: plain arrays, filled one sample at a
// time. A full block is sealed into a packed form that holds every value exactly:
//   - per channel, the block's minimum and maximum (over the samples that are not lost) and when each
//     first occurred; the values are stored as their distance above the minimum in just the bits the
//     block's range needs (0 to 16), so a steady voltage with a volt of jitter takes 4 bits, never
//     more than 16 however the values jump; or, when that takes fewer bits (a ramp, a wandering
//     value), as the step from the previous value less the block's smallest step;
//   - the times as steps from the previous sample less the block's smallest step, again in just the
//     bits needed (a steady 10 samples per second with a few ms of jitter: 3-4 bits);
//   - one bit per sample for lost replies, only in blocks that hold one.
// The per-block extremes let decimate() take a whole block lying in one pixel column without reading
// its samples. Times never go backwards in the ring: a sample older than the newest (the computer's
// clock was set back) is stored at the newest time, so the ring stays sorted for the binary searches.
// Nothing older than kMaxSpanMs before the newest sample is kept.
class TrendBuffer {
public:
    static constexpr qsizetype kDefaultCapacity = 24 * 3600 * 10;
    static constexpr qint64 kMaxSpanMs = qint64(1) << 30;  // 12.4 days
    static constexpr int kBlock = 256;

    explicit TrendBuffer(qsizetype capacity = kDefaultCapacity);
    ~TrendBuffer();
    TrendBuffer(const TrendBuffer&) = delete;
    TrendBuffer& operator=(const TrendBuffer&) = delete;

    void append(qint64 timeMs, const RawValues& raw);
    // A reply that was lost: the lines break here and the CSV row has empty cells.
    void appendLost(qint64 timeMs);
    void clear();

    [[nodiscard]] qsizetype size() const { return m_size; }
    [[nodiscard]] qsizetype capacity() const { return m_capacity; }
    [[nodiscard]] bool isEmpty() const { return m_size == 0; }
    // Bytes the samples take on the heap and in this object (the packed blocks, their headers and
    // the open block).
    [[nodiscard]] std::size_t memoryBytes() const;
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
    // one, each at its own time (the first time the value occurred in the column). A lost reply breaks
    // the line: the points after it start a new segment, never a line across the outage. x is ms since
    // the epoch, y volts or hertz.
    struct Polyline {
        QList<QPointF> points;
        QList<qsizetype> segmentStarts;  // index into points of each segment's first point
    };
    using Channels = std::bitset<kChannelCount>;
    // One pass over [t0, t1] for every channel set in `channels` (the others stay empty).
    [[nodiscard]] std::array<Polyline, kChannelCount> decimate(qint64 t0, qint64 t1, int columns,
                                                               Channels channels) const;

private:
    // Samples in plain arrays: the open block, and a sealed block read back.
    struct Plain {
        qint64 time[kBlock];
        bool lost[kBlock];
        qint16 raw[kChannelCount][kBlock];
    };
    // A sealed block: the header, then the packed bits (see above).
    struct Packed {
        std::unique_ptr<std::uint64_t[]> bits;
        qint64 firstMs = 0, lastMs = 0;
        std::uint64_t minStep = 0;  // the smallest step between two samples' times
        qint16 min[kChannelCount]{}, max[kChannelCount]{};
        std::uint32_t minAt[kChannelCount]{}, maxAt[kChannelCount]{};  // ms after firstMs
        // Per channel, bits per value; for the channels in `stepped`, 16 bits of the first value
        // come first and each value is the step from the previous less valueStep.
        std::uint8_t width[kChannelCount]{};
        std::int32_t valueStep[kChannelCount]{};
        std::uint16_t stepped = 0;
        std::uint8_t stepWidth = 0;
        std::uint16_t lostCount = 0;
        // No lost reply and the block's span fits minAt/maxAt: the extremes stand for the block.
        bool summarizes = false;
        std::uint16_t words = 0;
    };
    static void unpack(const Packed& p, Plain& out, Channels which);
    // Channel c's values, its bits starting at `pos`.
    static void decodeChannel(const Packed& p, int c, std::uint64_t pos, qint16* out);
    static std::uint64_t channelBits(const Packed& p, int c);
    static int firstValue(const Plain& o, int c);  // of the samples not lost (0 when all are)

    void push(qint64 timeMs, bool lost, const RawValues* raw);
    void seal();
    void dropOldest(qsizetype count);
    // Physical position of logical index i: the block (m_blocks.size() = the open one) and the
    // sample in it.
    [[nodiscard]] std::pair<std::size_t, int> locate(qsizetype i) const;
    [[nodiscard]] qint64 firstTimeOf(std::size_t block) const;
    // Times of block `block` (sealed or open) into `out`; returns its sample count.
    int blockTimes(std::size_t block, qint64* out) const;
    template <bool Upper>
    [[nodiscard]] qsizetype bound(qint64 timeMs) const;

    qsizetype m_capacity;
    std::deque<Packed> m_blocks;    // sealed, oldest first, each exactly kBlock samples
    std::unique_ptr<Plain> m_open;  // the block being filled (allocated with the first sample)
    int m_openCount = 0;
    int m_skip = 0;  // samples of the first block (sealed or open) already dropped
    qsizetype m_size = 0;
    qint64 m_newestMs = 0;
};

}  // namespace trends
