#include "trends/TrendBuffer.h"

#include <algorithm>
#include <limits>

namespace trends {

TrendBuffer::TrendBuffer(qsizetype capacity) : m_capacity(std::max<qsizetype>(1, capacity)) {}

void TrendBuffer::append(qint64 timeMs, const RawValues& raw) { push(timeMs, false, &raw); }

void TrendBuffer::appendLost(qint64 timeMs) { push(timeMs, true, nullptr); }

void TrendBuffer::clear() {
    m_ring.clear();
    m_ring.shrink_to_fit();
    m_head = 0;
    m_size = 0;
}

void TrendBuffer::push(qint64 timeMs, bool lost, const RawValues* raw) {
    if (m_size == 0) {
        m_epochMs = timeMs;
        m_newestMs = timeMs;
    }
    timeMs = std::max(timeMs, m_newestMs);
    if (timeMs - m_epochMs > kMaxOffsetMs) moveEpoch(timeMs);
    m_newestMs = timeMs;

    Record r{};
    r.time = quint32(timeMs - m_epochMs) | (lost ? kLostBit : 0u);
    if (raw) std::copy(raw->begin(), raw->end(), r.raw);

    if (qsizetype(m_ring.size()) < m_capacity) {
        // Grows by doubling up to the capacity and never past it.
        if (m_ring.size() == m_ring.capacity())
            m_ring.reserve(
                std::size_t(std::min<qsizetype>(m_capacity, std::max<qsizetype>(1024, m_size * 2))));
        m_ring.push_back(r);
        ++m_size;
        return;
    }
    m_ring[std::size_t(m_head)] = r;  // the oldest goes
    m_head = (m_head + 1) % m_capacity;
}

void TrendBuffer::moveEpoch(qint64 newestMs) {
    // Drop what is older than kMaxSpanMs before the newest, then count from the oldest left.
    const qint64 keepFrom = newestMs - kMaxSpanMs;
    const qsizetype first = lowerBound(keepFrom);
    std::vector<Record> kept;
    kept.reserve(m_ring.capacity());
    const qint64 newEpoch = first < m_size ? timeAt(first) : newestMs;
    for (qsizetype i = first; i < m_size; ++i) {
        Record r = record(i);
        const quint32 lost = r.time & kLostBit;
        r.time = quint32(timeAt(i) - newEpoch) | lost;
        kept.push_back(r);
    }
    m_ring.swap(kept);
    m_head = 0;
    m_size = qsizetype(m_ring.size());
    m_epochMs = newEpoch;
}

qint64 TrendBuffer::timeAt(qsizetype i) const { return m_epochMs + qint64(record(i).time & ~kLostBit); }

bool TrendBuffer::isLost(qsizetype i) const { return (record(i).time & kLostBit) != 0; }

qint16 TrendBuffer::rawAt(qsizetype i, int channel) const { return record(i).raw[channel]; }

Sample TrendBuffer::at(qsizetype i) const {
    const Record& r = record(i);
    Sample s;
    s.timeMs = timeAt(i);
    s.lost = (r.time & kLostBit) != 0;
    if (!s.lost) std::copy(std::begin(r.raw), std::end(r.raw), s.raw.begin());
    return s;
}

qsizetype TrendBuffer::lowerBound(qint64 timeMs) const {
    qsizetype lo = 0, hi = m_size;
    while (lo < hi) {
        const qsizetype mid = lo + (hi - lo) / 2;
        if (timeAt(mid) < timeMs)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

qsizetype TrendBuffer::upperBound(qint64 timeMs) const {
    qsizetype lo = 0, hi = m_size;
    while (lo < hi) {
        const qsizetype mid = lo + (hi - lo) / 2;
        if (timeAt(mid) <= timeMs)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

std::vector<Sample> TrendBuffer::range(qint64 t0, qint64 t1) const {
    std::vector<Sample> out;
    const qsizetype i0 = lowerBound(t0), i1 = upperBound(t1);
    if (i1 > i0) out.reserve(std::size_t(i1 - i0));
    for (qsizetype i = i0; i < i1; ++i) out.push_back(at(i));
    return out;
}

std::array<TrendBuffer::Polyline, kChannelCount> TrendBuffer::decimate(qint64 t0, qint64 t1, int columns,
                                                                       Channels channels) const {
    std::array<Polyline, kChannelCount> out;
    if (columns < 1 || t1 <= t0 || channels.none() || m_size == 0) return out;
    const qsizetype i0 = lowerBound(t0), i1 = upperBound(t1);
    if (i1 <= i0) return out;

    // The column of a sample: (time - t0) * columns / span, in integer arithmetic.
    const qint64 span = t1 - t0 + 1;
    int active[kChannelCount];
    int activeCount = 0;
    for (int c = 0; c < kChannelCount; ++c)
        if (channels.test(std::size_t(c))) active[activeCount++] = c;

    // Per channel, the column being gathered: its extremes and where they were.
    struct Acc {
        qint16 min, max;
        quint32 minTime, maxTime;  // offsets from the epoch
        int count;
        bool breakNext;  // the next point starts a segment
    };
    std::array<Acc, kChannelCount> acc{};
    for (Acc& a : acc) a.breakNext = true;

    auto flush = [&](int c) {
        Acc& a = acc[std::size_t(c)];
        if (a.count == 0) return;
        Polyline& line = out[std::size_t(c)];
        if (a.breakNext) {
            line.segmentStarts.append(line.points.size());
            a.breakNext = false;
        }
        auto point = [&](quint32 t, qint16 v) { return QPointF(double(m_epochMs + t), value(v)); };
        if (a.count == 1 || (a.min == a.max)) {
            line.points.append(point(a.minTime, a.min));
            if (a.count > 1 && a.maxTime != a.minTime) line.points.append(point(a.maxTime, a.max));
        } else if (a.minTime <= a.maxTime) {
            line.points.append(point(a.minTime, a.min));
            line.points.append(point(a.maxTime, a.max));
        } else {
            line.points.append(point(a.maxTime, a.max));
            line.points.append(point(a.minTime, a.min));
        }
        a.count = 0;
    };

    qint64 column = -1;
    for (qsizetype i = i0; i < i1; ++i) {
        const Record& r = record(i);
        const quint32 t = r.time & ~kLostBit;
        if (r.time & kLostBit) {
            for (int k = 0; k < activeCount; ++k) {
                flush(active[k]);
                acc[std::size_t(active[k])].breakNext = true;
            }
            continue;
        }
        const qint64 col = (m_epochMs + qint64(t) - t0) * columns / span;
        if (col != column) {
            for (int k = 0; k < activeCount; ++k) flush(active[k]);
            column = col;
        }
        for (int k = 0; k < activeCount; ++k) {
            const int c = active[k];
            Acc& a = acc[std::size_t(c)];
            const qint16 v = r.raw[c];
            if (a.count == 0) {
                a.min = a.max = v;
                a.minTime = a.maxTime = t;
            } else if (v < a.min) {
                a.min = v;
                a.minTime = t;
            } else if (v > a.max) {
                a.max = v;
                a.maxTime = t;
            }
            ++a.count;
        }
    }
    for (int k = 0; k < activeCount; ++k) flush(active[k]);
    return out;
}

}  // namespace trends
