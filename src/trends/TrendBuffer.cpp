/*
 * Stores trend samples in blocks of kBlock. push() fills the open plain block, and seal() packs it
 * once full into a Packed header plus a bit array written with putBits. A logical index reaches
 * its sample through locate(), which adds m_skip (samples already dropped from the front block)
 * and splits the result into a block number and a slot; block number m_blocks.size() means the
 * open block. Single lookups (timeAt, isLost, rawAt) decode only the bits they need. range() and
 * decimate() unpack whole blocks, and decimate() can use a sealed block's stored extremes without
 * unpacking it. bound() binary-searches block first times and then scans one block, which works
 * only because times never decrease.
 */
#include "trends/TrendBuffer.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace trends {

namespace {

// Bits in 64-bit words, least significant first. Words are read whole (never an unaligned load);
// a field that straddles two words takes the rest from the next.
void putBits(std::uint64_t* words, std::uint64_t& pos, std::uint64_t v, unsigned width) {
    if (width == 0) return;
    const std::uint64_t i = pos >> 6;
    const unsigned s = unsigned(pos & 63);
    // v is ORed in unmasked, so it must have no bits set above width, and the array must start
    // zeroed. Example: pos 60 and width 8 put v's low 4 bits at the top of word i and v >> 4 at
    // the bottom of word i + 1.
    words[i] |= v << s;
    // The s != 0 test avoids a shift by 64, which is undefined for a 64-bit value. At s = 0 any
    // field of up to 64 bits fits in word i.
    if (s != 0 && s + width > 64) words[i + 1] |= v >> (64 - s);
    pos += width;
}

inline std::uint64_t getBits(const std::uint64_t* words, std::uint64_t pos, unsigned width) {
    const std::uint64_t i = pos >> 6;
    const unsigned s = unsigned(pos & 63);
    std::uint64_t v = words[i] >> s;
    if (s != 0 && s + width > 64) v |= words[i + 1] << (64 - s);
    // The mask drops the bits of the fields that follow. Width 64 skips the mask because shifting
    // 1 left by 64 is undefined.
    return width >= 64 ? v : v & ((std::uint64_t(1) << width) - 1);
}

// Fields one after the other from `pos` on; take(0) reads nothing.
class BitReader {
public:
    // Keeps a word pointer and a bit offset, so successive take() calls move on without
    // recomputing pos >> 6 each time.
    BitReader(const std::uint64_t* words, std::uint64_t pos)
        : m_word(words + (pos >> 6)), m_bit(unsigned(pos & 63)) {}
    std::uint64_t take(unsigned width) {
        if (width == 0) return 0;
        std::uint64_t v = *m_word >> m_bit;
        // With m_bit 0 the sum can exceed 64 only for a width above 64, so no s != 0 guard is
        // needed here.
        if (m_bit + width > 64) v |= m_word[1] << (64 - m_bit);
        m_bit += width;
        // Whole words carry into the pointer. Example: m_bit 60 plus width 8 gives 68, so the
        // pointer moves one word on and m_bit becomes 4.
        m_word += m_bit >> 6;
        m_bit &= 63;
        return width >= 64 ? v : v & ((std::uint64_t(1) << width) - 1);
    }

private:
    const std::uint64_t* m_word;
    unsigned m_bit;
};

}  // namespace

// A stepped channel's packed form starts from this value. Lost samples before the first received
// one repeat it, so their steps are 0.
int TrendBuffer::firstValue(const Plain& o, int c) {
    for (int k = 0; k < kBlock; ++k)
        if (!o.lost[k]) return o.raw[c][k];
    return 0;
}

// Channel c's share of the bits is the 16-bit start value (only when stepped) plus kBlock values
// of width bits. unpack and rawAt add these shares up to find where each channel starts, so seal
// must write channels in index order with exactly these widths.
std::uint64_t TrendBuffer::channelBits(const Packed& p, int c) {
    return ((p.stepped & (1u << c)) ? 16 : 0) + std::uint64_t(kBlock) * p.width[c];
}

// A capacity below 1 is raised to 1.
TrendBuffer::TrendBuffer(qsizetype capacity) : m_capacity(std::max<qsizetype>(1, capacity)) {}

TrendBuffer::~TrendBuffer() = default;

void TrendBuffer::append(qint64 timeMs, const RawValues& raw) { push(timeMs, false, &raw); }

void TrendBuffer::appendLost(qint64 timeMs) { push(timeMs, true, nullptr); }

void TrendBuffer::clear() {
    // Swapping with an empty deque also releases the deque's storage, not only its elements. The
    // open block is freed too, and the next push allocates it again.
    std::deque<Packed>().swap(m_blocks);
    m_open.reset();
    m_openCount = 0;
    m_skip = 0;
    m_size = 0;
}

std::size_t TrendBuffer::memoryBytes() const {
    std::size_t bytes = sizeof(*this) + (m_open ? sizeof(Plain) : 0) + m_blocks.size() * sizeof(Packed);
    for (const Packed& p : m_blocks) bytes += std::size_t(p.words) * sizeof(std::uint64_t);
    return bytes;
}

void TrendBuffer::push(qint64 timeMs, bool lost, const RawValues* raw) {
    // Once the ring is empty, the leftover block state is discarded and the newest time restarts
    // at this sample, so the clamp below does not carry over from an earlier run.
    if (m_size == 0) {
        m_blocks.clear();
        m_openCount = 0;
        m_skip = 0;
        m_newestMs = timeMs;
    }
    // Clamping keeps times non-decreasing. Seal's unsigned step arithmetic and the binary searches
    // in bound() depend on that.
    timeMs = std::max(timeMs, m_newestMs);
    m_newestMs = timeMs;
    if (!m_open) m_open = std::make_unique<Plain>();
    Plain& o = *m_open;
    // m_open survives seal() and is overwritten in place, so only the first sample (or the first
    // after clear) allocates it.
    const int k = m_openCount++;
    o.time[k] = timeMs;
    o.lost[k] = lost;
    for (int c = 0; c < kChannelCount; ++c) o.raw[c][k] = raw ? (*raw)[std::size_t(c)] : qint16(0);
    ++m_size;
    // Sealing comes first, so dropOldest sees either a full sealed block or a fresh open block at
    // the end. Example: with capacity 1000, the 1001st sample drops one sample and m_skip becomes
    // 1.
    if (m_openCount == kBlock) seal();
    if (m_size > m_capacity) dropOldest(m_size - m_capacity);
    // Nothing older than kMaxSpanMs before the newest. The first block's first time is a cheap lower
    // bound of the oldest sample's: only when it is old enough is the exact position looked up.
    if (timeMs >= std::numeric_limits<qint64>::min() + kMaxSpanMs) {
        const qint64 keepFrom = timeMs - kMaxSpanMs;
        // firstTimeOf(0) ignores m_skip, so it may be earlier than the oldest kept sample. That
        // makes it a lower bound only; lowerBound then gives the exact count of samples older than
        // keepFrom.
        if (firstTimeOf(0) < keepFrom) dropOldest(lowerBound(keepFrom));
    }
}

// Called only when the open block holds exactly kBlock samples.
void TrendBuffer::seal() {
    const Plain& o = *m_open;
    Packed p;
    p.firstMs = o.time[0];
    p.lastMs = o.time[kBlock - 1];
    // Steps between times, computed unsigned: exact for any two qint64 in order.
    std::uint64_t minStep = std::numeric_limits<std::uint64_t>::max(), maxStep = 0;
    for (int k = 1; k < kBlock; ++k) {
        // Times are in order, so the unsigned difference is the true step even when it would
        // overflow qint64.
        const std::uint64_t step = std::uint64_t(o.time[k]) - std::uint64_t(o.time[k - 1]);
        minStep = std::min(minStep, step);
        maxStep = std::max(maxStep, step);
    }
    p.minStep = minStep;
    // Each stored step is step - minStep, which lies in [0, maxStep - minStep]. Example: steps of
    // 98 to 103 ms give minStep 98 and a range of 5, which needs 3 bits. Equal steps need 0 bits.
    p.stepWidth = std::uint8_t(std::bit_width(maxStep - minStep));
    p.lostCount = std::uint16_t(std::count(std::begin(o.lost), std::end(o.lost), true));
    const std::uint64_t blockSpan = std::uint64_t(p.lastMs) - std::uint64_t(p.firstMs);
    // minAt and maxAt are 32-bit offsets from firstMs, so a longer span cannot be summarized. A
    // block with a lost sample cannot be summarized either, because decimate must break the line
    // at the loss.
    p.summarizes = p.lostCount == 0 && blockSpan <= std::numeric_limits<std::uint32_t>::max();
    auto offset = [&](int k) { return std::uint32_t(std::uint64_t(o.time[k]) - std::uint64_t(p.firstMs)); };

    // The bit layout starts with one lost flag per sample (only when some sample is lost), then
    // kBlock - 1 time steps; the first time is kept in firstMs.
    std::uint64_t totalBits = (p.lostCount ? kBlock : 0) + std::uint64_t(kBlock - 1) * p.stepWidth;
    for (int c = 0; c < kChannelCount; ++c) {
        // When every sample is lost, min and max keep their initial 0. The strict comparisons
        // below keep the earliest time of a tied extreme.
        bool any = false;
        for (int k = 0; k < kBlock; ++k) {
            if (o.lost[k]) continue;
            const qint16 v = o.raw[c][k];
            if (!any) {
                p.min[c] = p.max[c] = v;
                p.minAt[c] = p.maxAt[c] = offset(k);
                any = true;
            } else if (v < p.min[c]) {
                p.min[c] = v;
                p.minAt[c] = offset(k);
            } else if (v > p.max[c]) {
                p.max[c] = v;
                p.maxAt[c] = offset(k);
            }
        }
        // Distance above the minimum, or for values that move steadily (a ramp, a slow wander) the
        // step from the previous sample, whichever is smaller. A lost sample repeats the previous.
        const unsigned rangeWidth = unsigned(std::bit_width(std::uint32_t(int(p.max[c]) - int(p.min[c]))));
        int prev = firstValue(o, c);
        int lowStep = std::numeric_limits<int>::max(), highStep = std::numeric_limits<int>::min();
        for (int k = 0; k < kBlock; ++k) {
            const int v = o.lost[k] ? prev : o.raw[c][k];
            // The first step is always 0, since prev starts at the first received value. So
            // lowStep <= 0 <= highStep. Example: a ramp 0, 1, ..., 255 gives steps 0, 1, 1, ...,
            // so lowStep 0, highStep 1 and a width of 1 bit.
            lowStep = std::min(lowStep, v - prev);
            highStep = std::max(highStep, v - prev);
            prev = v;
        }
        const unsigned deltaWidth = unsigned(std::bit_width(std::uint32_t(highStep - lowStep)));
        // The stepped form is chosen only when its 16-bit start plus kBlock values is strictly
        // smaller than the range form. A width of 17, the most two qint16 steps can differ by,
        // therefore never wins.
        if (16 + kBlock * deltaWidth < kBlock * rangeWidth) {
            p.stepped |= std::uint16_t(1u << c);
            p.width[c] = std::uint8_t(deltaWidth);
            p.valueStep[c] = lowStep;
        } else {
            p.width[c] = std::uint8_t(rangeWidth);
        }
        totalBits += channelBits(p, c);
    }

    // When totalBits is 0, no array is allocated. The readers then take no bits: rawAt and
    // decodeChannel return min for width 0, and timeAt skips stepWidth 0.
    p.words = std::uint16_t((totalBits + 63) / 64);
    if (p.words) p.bits = std::make_unique<std::uint64_t[]>(p.words);  // zeroed
    std::uint64_t pos = 0;
    // The writing order here (lost flags at bits 0 to kBlock - 1, then the time steps, then the
    // channels by index) is the order every reader assumes.
    if (p.lostCount)
        for (int k = 0; k < kBlock; ++k) putBits(p.bits.get(), pos, o.lost[k] ? 1 : 0, 1);
    for (int k = 1; k < kBlock; ++k)
        putBits(p.bits.get(), pos, std::uint64_t(o.time[k]) - std::uint64_t(o.time[k - 1]) - minStep,
                p.stepWidth);
    for (int c = 0; c < kChannelCount; ++c) {
        if (p.stepped & (1u << c)) {
            int prev = firstValue(o, c);
            // The start value is stored as 16 raw bits; decodeChannel sign-extends it back through
            // qint16.
            putBits(p.bits.get(), pos, std::uint16_t(prev), 16);
            for (int k = 0; k < kBlock; ++k) {
                const int v = o.lost[k] ? prev : o.raw[c][k];
                // v - prev - valueStep lies in [0, highStep - lowStep], so it fits in width bits.
                putBits(p.bits.get(), pos, std::uint32_t(v - prev - p.valueStep[c]), p.width[c]);
                prev = v;
            }
        } else {
            for (int k = 0; k < kBlock; ++k)
                putBits(p.bits.get(), pos, o.lost[k] ? 0 : std::uint32_t(int(o.raw[c][k]) - int(p.min[c])),
                        p.width[c]);
        }
    }
    m_blocks.push_back(std::move(p));
    m_openCount = 0;
}

// Channels not in `which` are left in `out` as they were, but their bit offsets are still skipped
// so later channels are found.
void TrendBuffer::unpack(const Packed& p, Plain& out, Channels which) {
    const std::uint64_t* w = p.bits.get();
    std::uint64_t pos = 0;
    if (p.lostCount) {
        // Flag k is bit k, so the flags are read straight from the words.
        for (int k = 0; k < kBlock; ++k) out.lost[k] = ((w[k >> 6] >> (k & 63)) & 1) != 0;
        pos += kBlock;
    } else {
        std::fill(std::begin(out.lost), std::end(out.lost), false);
    }
    std::uint64_t t = std::uint64_t(p.firstMs);
    out.time[0] = p.firstMs;
    BitReader steps(w, pos);
    for (int k = 1; k < kBlock; ++k) {
        // Unsigned wrap-around rebuilds the times exactly as seal() differenced them.
        t += p.minStep + steps.take(p.stepWidth);
        out.time[k] = qint64(t);
    }
    pos += std::uint64_t(kBlock - 1) * p.stepWidth;
    for (int c = 0; c < kChannelCount; ++c) {
        if (which.test(std::size_t(c))) decodeChannel(p, c, pos, out.raw[c]);
        pos += channelBits(p, c);
    }
}

void TrendBuffer::decodeChannel(const Packed& p, int c, std::uint64_t pos, qint16* out) {
    const unsigned width = p.width[c];
    if (p.stepped & (1u << c)) {
        BitReader in(p.bits.get(), pos);
        // Sign-extends the 16-bit start value.
        int v = qint16(std::uint16_t(in.take(16)));
        for (int k = 0; k < kBlock; ++k) {
            // Each value is the previous one plus valueStep plus the stored bits. Example: for the
            // ramp, valueStep 0 and stored bits 0, 1, 1, ... give 0, 1, 2, ...
            v += p.valueStep[c] + int(in.take(width));
            out[k] = qint16(v);
        }
    } else if (width == 0) {
        std::fill(out, out + kBlock, p.min[c]);
    } else {
        BitReader in(p.bits.get(), pos);
        const int base = p.min[c];
        for (int k = 0; k < kBlock; ++k) out[k] = qint16(base + int(in.take(width)));
    }
}

void TrendBuffer::dropOldest(qsizetype count) {
    // The count is clamped to the number of samples held; zero or negative counts do nothing.
    count = std::min(count, m_size);
    if (count <= 0) return;
    m_size -= count;
    if (m_size == 0) {
        m_blocks.clear();
        m_openCount = 0;
        m_skip = 0;
        return;
    }
    qsizetype skip = m_skip + count;
    // The min with the number of sealed blocks keeps the open block from being erased. Its dropped
    // samples stay counted in m_skip, which stays below the open count because m_size is still
    // above 0.
    const qsizetype whole = std::min<qsizetype>(skip / kBlock, qsizetype(m_blocks.size()));
    m_blocks.erase(m_blocks.begin(), m_blocks.begin() + whole);
    // Example (kBlock 256): m_skip 250 and count 10 give 260, which erases one block and leaves
    // m_skip at 4.
    m_skip = int(skip - whole * kBlock);
}

std::pair<std::size_t, int> TrendBuffer::locate(qsizetype i) const {
    const qsizetype p = i + m_skip;
    return {std::size_t(p / kBlock), int(p % kBlock)};
}

qint64 TrendBuffer::firstTimeOf(std::size_t block) const {
    // Block m_blocks.size() is the open block. Callers ask for it only while it holds samples.
    return block < m_blocks.size() ? m_blocks[block].firstMs : m_open->time[0];
}

int TrendBuffer::blockTimes(std::size_t block, qint64* out) const {
    if (block >= m_blocks.size()) {
        std::copy(m_open->time, m_open->time + m_openCount, out);
        return m_openCount;
    }
    const Packed& p = m_blocks[block];
    std::uint64_t t = std::uint64_t(p.firstMs);
    std::uint64_t pos = p.lostCount ? kBlock : 0;
    out[0] = p.firstMs;
    for (int k = 1; k < kBlock; ++k) {
        t += p.minStep;
        if (p.stepWidth) {
            t += getBits(p.bits.get(), pos, p.stepWidth);
            pos += p.stepWidth;
        }
        out[k] = qint64(t);
    }
    return kBlock;
}

qint64 TrendBuffer::timeAt(qsizetype i) const {
    const auto [block, k] = locate(i);
    if (block >= m_blocks.size()) return m_open->time[k];
    const Packed& p = m_blocks[block];
    std::uint64_t t = std::uint64_t(p.firstMs);
    std::uint64_t pos = p.lostCount ? kBlock : 0;
    // Cost grows with k, since each slot's time is the sum of all earlier steps.
    for (int j = 1; j <= k; ++j) {
        t += p.minStep;
        if (p.stepWidth) {
            t += getBits(p.bits.get(), pos, p.stepWidth);
            pos += p.stepWidth;
        }
    }
    return qint64(t);
}

bool TrendBuffer::isLost(qsizetype i) const {
    const auto [block, k] = locate(i);
    if (block >= m_blocks.size()) return m_open->lost[k];
    const Packed& p = m_blocks[block];
    // Lost flag k is bit k of a block that has any loss; a block without loss stores no flags.
    return p.lostCount && getBits(p.bits.get(), std::uint64_t(k), 1) != 0;
}

qint16 TrendBuffer::rawAt(qsizetype i, int channel) const {
    const auto [block, k] = locate(i);
    if (block >= m_blocks.size()) return m_open->raw[channel][k];
    const Packed& p = m_blocks[block];
    // A lost sample reads as 0.
    if (p.lostCount && getBits(p.bits.get(), std::uint64_t(k), 1) != 0) return 0;
    if (p.width[channel] == 0 && !(p.stepped & (1u << channel))) return p.min[channel];
    // Skips the lost flags, the time steps and every earlier channel's bits.
    std::uint64_t pos = (p.lostCount ? kBlock : 0) + std::uint64_t(kBlock - 1) * p.stepWidth;
    for (int c = 0; c < channel; ++c) pos += channelBits(p, c);
    // The whole channel is decoded, because a stepped value depends on every value before it.
    qint16 values[kBlock];
    decodeChannel(p, channel, pos, values);
    return values[k];
}

Sample TrendBuffer::at(qsizetype i) const {
    Sample s;
    s.timeMs = timeAt(i);
    s.lost = isLost(i);
    // raw is filled only for samples not lost.
    if (!s.lost)
        for (int c = 0; c < kChannelCount; ++c) s.raw[std::size_t(c)] = rawAt(i, c);
    return s;
}

template <bool Upper>
qsizetype TrendBuffer::bound(qint64 timeMs) const {
    if (m_size == 0) return 0;
    auto after = [timeMs](qint64 t) { return Upper ? t > timeMs : t >= timeMs; };
    // The first block whose first time is past the bound; the answer lies in the block before it.
    const std::size_t blocks = m_blocks.size() + (m_openCount > 0 ? 1 : 0);
    std::size_t lo = 0, hi = blocks;
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        // Times never decrease, so after() is false for the leading blocks and true for the rest,
        // which makes the binary search valid.
        if (after(firstTimeOf(mid)))
            hi = mid;
        else
            lo = mid + 1;
    }
    qsizetype physical = 0;
    if (lo > 0) {
        qint64 times[kBlock];
        const int n = blockTimes(lo - 1, times);
        // k is the first slot in block lo - 1 past the bound. It may equal n, which is the first
        // slot of block lo.
        const int k = int(std::find_if(times, times + n, after) - times);
        physical = qsizetype(lo - 1) * kBlock + k;
    }
    // Converts the physical position to a logical index. The clamp covers bounds that fall among
    // dropped samples. Example: m_skip 5 and a bound at slot 2 of block 0 give -3, clamped to 0.
    return std::clamp<qsizetype>(physical - m_skip, 0, m_size);
}

qsizetype TrendBuffer::lowerBound(qint64 timeMs) const { return bound<false>(timeMs); }

qsizetype TrendBuffer::upperBound(qint64 timeMs) const { return bound<true>(timeMs); }

std::vector<Sample> TrendBuffer::range(qint64 t0, qint64 t1) const {
    std::vector<Sample> out;
    const qsizetype i0 = lowerBound(t0), i1 = upperBound(t1);
    if (i1 <= i0) return out;
    out.reserve(std::size_t(i1 - i0));
    // One Plain, kept off the stack, is reused for every sealed block in the range.
    auto plain = std::make_unique<Plain>();
    const qsizetype p0 = i0 + m_skip, p1 = i1 + m_skip;
    for (qsizetype b = p0 / kBlock; b * kBlock < p1; ++b) {
        const Plain* src = m_open.get();
        if (std::size_t(b) < m_blocks.size()) {
            unpack(m_blocks[std::size_t(b)], *plain, Channels().set());
            src = plain.get();
        }
        // from and to are the part of [p0, p1) that lies in block b, as slots within it.
        const int from = int(std::max(p0, b * kBlock) - b * kBlock);
        const int to = int(std::min(p1, (b + 1) * kBlock) - b * kBlock);
        for (int k = from; k < to; ++k) {
            Sample s;
            s.timeMs = src->time[k];
            s.lost = src->lost[k];
            if (!s.lost)
                for (int c = 0; c < kChannelCount; ++c) s.raw[std::size_t(c)] = src->raw[c][k];
            out.push_back(s);
        }
    }
    return out;
}

std::array<TrendBuffer::Polyline, kChannelCount> TrendBuffer::decimate(qint64 t0, qint64 t1, int columns,
                                                                       Channels channels) const {
    std::array<Polyline, kChannelCount> out;
    // Any of these conditions gives empty polylines.
    if (columns < 1 || t1 <= t0 || channels.none() || m_size == 0) return out;
    const qsizetype i0 = lowerBound(t0), i1 = upperBound(t1);
    if (i1 <= i0) return out;

    // The column of a sample: (time - t0) * columns / span, in integer arithmetic; computed only when
    // a sample reaches the next column's first time.
    const qint64 span = t1 - t0 + 1;
    int active[kChannelCount];
    int activeCount = 0;
    for (int c = 0; c < kChannelCount; ++c)
        if (channels.test(std::size_t(c))) active[activeCount++] = c;
    for (int k = 0; k < activeCount; ++k) out[std::size_t(active[k])].points.reserve(2 * columns + 16);

    // Per channel, the column being gathered: its extremes and when they first occurred.
    struct Acc {
        qint16 min, max;
        qint64 minTime, maxTime;
        qint64 count;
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
        auto point = [](qint64 t, qint16 v) { return QPointF(double(t), value(v)); };
        // A column with one value gives one point. A second point is added only when the equal
        // maximum was recorded at a different time.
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
    auto flushAll = [&] {
        for (int k = 0; k < activeCount; ++k) flush(active[k]);
    };

    // Starts at the lowest value, so the first sample always enters a column.
    qint64 nextColumnMs = std::numeric_limits<qint64>::min();  // first time of the next column
    auto enterColumn = [&](qint64 t) {
        flushAll();
        const qint64 col = (t - t0) * columns / span;
        // This is the smallest time whose column is col + 1, a ceiling division. Example: t0 0,
        // span 1000, columns 3: time 400 is in column 1, the next column starts at ceil(2000 / 3)
        // = 667, and time 666 still gives 666 * 3 / 1000 = 1.
        nextColumnMs = t0 + ((col + 1) * span + columns - 1) / columns;
    };
    // Adds the extremes of a stretch of `count` samples lying in the current column, none lost,
    // to channel c's column: ties keep the earlier sample, as one sample at a time would.
    auto merge = [&](int c, qint16 min, qint64 minTime, qint16 max, qint64 maxTime, qint64 count) {
        Acc& a = acc[std::size_t(c)];
        if (a.count == 0) {
            a.min = min;
            a.minTime = minTime;
            a.max = max;
            a.maxTime = maxTime;
        } else {
            if (min < a.min) {
                a.min = min;
                a.minTime = minTime;
            }
            if (max > a.max) {
                a.max = max;
                a.maxTime = maxTime;
            }
        }
        a.count += count;
    };
    // Samples [from, to) of a block read back: stretch by stretch between column edges and losses.
    auto walk = [&](const Plain& p, int from, int to) {
        int k = from;
        while (k < to) {
            // A loss ends the current column of every active channel and starts a new segment
            // after it. Nothing is merged for the lost sample.
            if (p.lost[k]) {
                for (int j = 0; j < activeCount; ++j) {
                    flush(active[j]);
                    acc[std::size_t(active[j])].breakNext = true;
                }
                ++k;
                continue;
            }
            if (p.time[k] >= nextColumnMs) enterColumn(p.time[k]);
            int end = k + 1;
            while (end < to && !p.lost[end] && p.time[end] < nextColumnMs) ++end;
            for (int j = 0; j < activeCount; ++j) {
                const int c = active[j];
                const qint16* v = p.raw[c];
                int lo = k, hi = k;
                for (int i = k + 1; i < end; ++i) {
                    // Strict comparisons keep the earliest of tied extremes.
                    if (v[i] < v[lo]) lo = i;
                    if (v[i] > v[hi]) hi = i;
                }
                merge(c, v[lo], p.time[lo], v[hi], p.time[hi], end - k);
            }
            k = end;
        }
    };

    Plain plain;
    const qsizetype p0 = i0 + m_skip, p1 = i1 + m_skip;
    for (qsizetype b = p0 / kBlock; b * kBlock < p1; ++b) {
        const int from = int(std::max(p0, b * kBlock) - b * kBlock);
        const int to = int(std::min(p1, (b + 1) * kBlock) - b * kBlock);
        if (std::size_t(b) >= m_blocks.size()) {
            walk(*m_open, from, to);
            continue;
        }
        const Packed& p = m_blocks[std::size_t(b)];
        // Only a whole block that is summarizable may be summarized from its header.
        if (from == 0 && to == kBlock && p.summarizes) {
            if (p.firstMs >= nextColumnMs) enterColumn(p.firstMs);
            // If the block reaches past this column, it falls through to unpack. walk() then does
            // not enter the column again, because the first time is already below nextColumnMs.
            if (p.lastMs < nextColumnMs) {
                // The whole block lies in this column: its extremes stand for its samples.
                for (int j = 0; j < activeCount; ++j) {
                    const int c = active[j];
                    merge(c, p.min[c], p.firstMs + qint64(p.minAt[c]), p.max[c],
                          p.firstMs + qint64(p.maxAt[c]), kBlock);
                }
                continue;
            }
        }
        // Only the requested channels are decoded.
        unpack(p, plain, channels);
        walk(plain, from, to);
    }
    // The last column of each channel is still pending.
    flushAll();
    return out;
}

}  // namespace trends
