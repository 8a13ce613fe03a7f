// The Trends engine without widgets: the ring buffer and its decimation, the CSV rows and the log's
// rotation and write errors, the shared polling of data groups, and the sampler fed by the simulated
// controller tick by tick.

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>
#include <deque>

#include "GroupTestRig.h"
#include "base/Clock.h"
#include "groups/freqset/C_M852_FreqSet.h"
#include "groups/sourceinfo/C_M852_SourceInfo.h"
#include "groups/voltset/C_M852_VoltSet.h"
#include "trends/TrendBuffer.h"
#include "trends/TrendCsv.h"
#include "trends/TrendSampler.h"

using namespace trends;

namespace {

// Channel c gets base + c, so every channel of a sample holds a different value:
// rampValues(30)[EFreq] is 30 + EFreq. A test can then tell whether one channel's value landed in
// another.
RawValues rampValues(int base) {
    RawValues r{};
    for (int c = 0; c < kChannelCount; ++c) r[std::size_t(c)] = qint16(base + c);
    return r;
}

// Reads the whole file as UTF-8 and drops empty lines, so a trailing newline adds no line. A file
// that cannot be opened gives an empty list, and the size checks that follow then fail.
QStringList readLines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// Clock::now() for the duration of a test.
struct TestClock {
    QDateTime now;
    // The installed function captures this and returns the member `now`. Clock::now() therefore
    // follows advance(), and the object has to stay where it was built until it is destroyed.
    explicit TestClock(QDateTime start) : now(std::move(start)) {
        Clock::setNowFunction([this] { return now; });
    }
    // An empty function goes back to Clock's own source of time, so one test's fake time cannot
    // reach the next.
    ~TestClock() { Clock::setNowFunction({}); }
    void advance(qint64 ms) { now = now.addMSecs(ms); }
};

// The decimation read straight off a list of samples, one sample at a time, as the window drew it
// before the samples were packed: the reference the packed store's shortcuts must match exactly.
std::array<TrendBuffer::Polyline, kChannelCount> referenceDecimate(const std::deque<Sample>& all, qint64 t0,
                                                                   qint64 t1, int columns,
                                                                   TrendBuffer::Channels channels) {
    // All channels start as empty polylines. They stay empty when there is no column, when t1 <=
    // t0 or when no channel is chosen.
    std::array<TrendBuffer::Polyline, kChannelCount> out;
    if (columns < 1 || t1 <= t0 || channels.none()) return out;
    // The range is inclusive, so t1 falls in the last column. For example, t0 = 0, t1 = 999 and 10
    // columns make span 1000, and t1 maps to 999 * 10 / 1000 = 9.
    const qint64 span = t1 - t0 + 1;
    // The extremes of the current column run and when they occurred. breakNext starts true, so a
    // channel's first flushed point opens its first segment.
    struct Acc {
        qint16 min = 0, max = 0;
        qint64 minTime = 0, maxTime = 0;
        int count = 0;
        bool breakNext = true;
    };
    std::array<Acc, kChannelCount> acc{};
    // Turns a column's accumulation into points. There is one point when min equals max, else both
    // extremes in time order, so the line passes through them in the order they occurred. A flush
    // with nothing accumulated adds nothing and does not use up a pending break.
    auto flush = [&](int c) {
        Acc& a = acc[std::size_t(c)];
        if (a.count == 0) return;
        auto& line = out[std::size_t(c)];
        if (a.breakNext) line.segmentStarts.append(line.points.size());
        a.breakNext = false;
        const QPointF lo(double(a.minTime), value(a.min)), hi(double(a.maxTime), value(a.max));
        if (a.min == a.max)
            line.points.append(lo);
        else if (a.minTime <= a.maxTime)
            line.points << lo << hi;
        else
            line.points << hi << lo;
        a.count = 0;
    };
    // -1 so the first sample in range always counts as a new column; flushing the still-empty
    // accumulators does nothing.
    qint64 column = -1;
    for (const Sample& s : all) {
        if (s.timeMs < t0 || s.timeMs > t1) continue;
        for (int c = 0; c < kChannelCount; ++c) {
            if (!channels.test(std::size_t(c))) continue;
            // A loss flushes what each chosen channel has gathered and marks a break, so the next
            // answered sample starts a new segment rather than joining across the gap.
            if (s.lost) {
                flush(c);
                acc[std::size_t(c)].breakNext = true;
            }
        }
        if (s.lost) continue;
        // The column index of the sample, on the same inclusive span as above.
        const qint64 col = (s.timeMs - t0) * columns / span;
        // A new column flushes every channel. Channels not chosen have count 0, so their flush is
        // a no-op.
        if (col != column)
            for (int c = 0; c < kChannelCount; ++c) flush(c);
        column = col;
        for (int c = 0; c < kChannelCount; ++c) {
            if (!channels.test(std::size_t(c))) continue;
            Acc& a = acc[std::size_t(c)];
            const qint16 v = s.raw[std::size_t(c)];
            // The comparisons are strict, so on equal values the earlier time is kept. The else-if
            // is sound because a value cannot be both below min and above max once both are set.
            if (a.count++ == 0) {
                a.min = a.max = v;
                a.minTime = a.maxTime = s.timeMs;
            } else if (v < a.min) {
                a.min = v;
                a.minTime = s.timeMs;
            } else if (v > a.max) {
                a.max = v;
                a.maxTime = s.timeMs;
            }
        }
    }
    // The last column of each channel is still pending when the samples run out.
    for (int c = 0; c < kChannelCount; ++c) flush(c);
    return out;
}

// How the test data moves from one sample to the next.
enum class Shape { Steady, Random, Extremes, Outages, Aligned, Ramps };

}  // namespace

class TestTrendsCore : public QObject {
    Q_OBJECT
private slots:
    void bufferRingAndSearch();
    void bufferDropsWhatIsOlderThanItsSpan();
    void decimationKeepsExtremesAndBreaksAtLosses();
    void decimationOfFewSamplesIsExact();
    void packedStoreMatchesAPlainRing_data();
    void packedStoreMatchesAPlainRing();
    void csvRow_data();
    void csvRow();
    void logRotatesAtTheHour();
    void logWriteErrors();
    void pollModesShareTheRotation();
    void samplerTakesRepliesAndLosses();
    void samplerSetpoints();
};

// Capacity 5 with eight samples at 1000..1700 ms, the one at 1600 lost. Left are 1300, 1400, 1500,
// 1600 (lost) and 1700 at indexes 0..4. So lowerBound(1450) is 2 (1500), upperBound(1500) is 3,
// and range(1400, 1600) holds three samples.
void TestTrendsCore::bufferRingAndSearch() {
    TrendBuffer b(5);
    for (int i = 0; i < 8; ++i) {
        if (i == 6)
            b.appendLost(1000 + i * 100);
        else
            b.append(1000 + i * 100, rampValues(i * 10));
    }
    QCOMPARE(b.size(), 5);
    QCOMPARE(b.timeAt(0), 1300);  // 1000..1200 fell out
    QCOMPARE(b.rawAt(0, EFreq), qint16(30 + EFreq));
    QVERIFY(b.isLost(3));
    QVERIFY(b.at(3).lost);
    QCOMPARE(b.at(4).raw, rampValues(70));
    QCOMPARE(b.lowerBound(1450), 2);
    QCOMPARE(b.upperBound(1500), 3);
    QCOMPARE(b.lowerBound(0), 0);
    QCOMPARE(b.upperBound(99999), 5);
    QCOMPARE(b.range(1400, 1600).size(), std::size_t(3));
    // The computer's clock was set back: stored at the newest time, still sorted.
    b.append(500, rampValues(1));
    QCOMPARE(b.timeAt(4), 1700);
    QCOMPARE(b.rawAt(4, NVoltAN), qint16(1));
}

// The capacity of 100 is far from full, so only the age limit can remove the two old samples. This
// holds as long as kMaxSpanMs is less than the 30-day jump.
void TestTrendsCore::bufferDropsWhatIsOlderThanItsSpan() {
    TrendBuffer b(100);
    const qint64 t0 = 1'800'000'000'000;
    b.append(t0, rampValues(1));
    b.append(t0 + 1000, rampValues(2));
    // 30 days later: everything older than kMaxSpanMs before it goes.
    const qint64 later = t0 + 30LL * 24 * 3600 * 1000;
    b.append(later, rampValues(3));
    b.appendLost(later + 100);
    QCOMPARE(b.size(), 2);  // what was older than kMaxSpanMs went
    QCOMPARE(b.timeAt(0), later);
    QCOMPARE(b.rawAt(0, NVoltAN), qint16(3));
    QCOMPARE(b.timeAt(1), later + 100);
    QVERIFY(b.isLost(1));
}

void TestTrendsCore::decimationKeepsExtremesAndBreaksAtLosses() {
    // Random values with losses, checked against a plain reference: every column's min and max of
    // each segment appear, nothing outside them does, and no segment reaches across a loss.
    QRandomGenerator rng(23);
    // The capacity equals the number of samples, so nothing leaves the ring and the reference list
    // matches it one for one.
    TrendBuffer b(20000);
    const qint64 t0 = 1'800'000'000'000;
    QList<Sample> all;
    for (int i = 0; i < 20000; ++i) {
        Sample s;
        s.timeMs = t0 + i * 100;
        // A fixed seed makes the same values and roughly 3 % losses on every run.
        s.lost = rng.bounded(100) < 3;
        for (int c = 0; c < kChannelCount; ++c) s.raw[std::size_t(c)] = qint16(rng.bounded(-3000, 3000));
        if (s.lost)
            b.appendLost(s.timeMs);
        else
            b.append(s.timeMs, s.raw);
        all.append(s);
    }
    // Neither end lies on a sample time (samples are 100 ms apart), so the window cuts into
    // samples at both ends.
    const qint64 from = t0 + 12345, to = t0 + 1'700'000;
    const int columns = 317;
    TrendBuffer::Channels ch;
    // Only two channels are asked for; NVoltAN must then come back empty.
    ch.set(NVoltBC).set(EFreq);
    const auto lines = b.decimate(from, to, columns, ch);
    QVERIFY(lines[NVoltAN].points.isEmpty());
    for (int c : {int(NVoltBC), int(EFreq)}) {
        const auto& line = lines[std::size_t(c)];
        QVERIFY(!line.points.isEmpty());
        QCOMPARE(line.segmentStarts.first(), 0);
        // Reference: per (segment, column) the extremes.
        struct Cell {
            // Starts at the opposite extremes, so the first sample of a cell sets both min and
            // max.
            qint16 min = 32767, max = -32768;
        };
        QMap<QPair<int, qint64>, Cell> cells;
        int segment = 0;
        bool inSegment = false;
        QMap<qint64, int> segmentOfTime;
        for (const Sample& s : std::as_const(all)) {
            if (s.timeMs < from || s.timeMs > to) continue;
            // The segment number rises only at a loss that follows an answered sample. Leading
            // losses and runs of losses therefore make no empty segments.
            if (s.lost) {
                if (inSegment) ++segment;
                inSegment = false;
                continue;
            }
            inSegment = true;
            const qint64 col = (s.timeMs - from) * columns / (to - from + 1);
            Cell& cell = cells[{segment, col}];
            cell.min = std::min(cell.min, s.raw[std::size_t(c)]);
            cell.max = std::max(cell.max, s.raw[std::size_t(c)]);
            segmentOfTime[s.timeMs] = segment;
        }
        // The finished segments plus the one still open at the end of the window.
        QCOMPARE(line.segmentStarts.size(), segment + (inSegment ? 1 : 0));
        QMap<QPair<int, qint64>, Cell> drawn;
        for (qsizetype k = 0; k < line.segmentStarts.size(); ++k) {
            const qsizetype begin = line.segmentStarts[k];
            const qsizetype end =
                k + 1 < line.segmentStarts.size() ? line.segmentStarts[k + 1] : line.points.size();
            for (qsizetype p = begin; p < end; ++p) {
                const qint64 t = qint64(line.points[p].x());
                // Every drawn point must sit at the time of an answered sample of its own segment;
                // -1 means no such sample time.
                QCOMPARE(segmentOfTime.value(t, -1), int(k));  // drawn inside its own segment
                const qint64 col = (t - from) * columns / (to - from + 1);
                // Values are drawn at a tenth of the raw value (2770 is drawn as 277.0).
                // Multiplying by 10 and rounding recovers the raw integer despite floating-point
                // error.
                const auto raw = qint16(std::lround(line.points[p].y() * 10));
                Cell& cell = drawn[{int(k), col}];
                cell.min = std::min(cell.min, raw);
                cell.max = std::max(cell.max, raw);
            }
        }
        // The same cells, with the same min and max in each, so every extreme appears and nothing
        // beyond them is drawn.
        QCOMPARE(drawn.size(), cells.size());
        for (auto it = cells.cbegin(); it != cells.cend(); ++it) {
            QCOMPARE(drawn.value(it.key()).min, it.value().min);
            QCOMPARE(drawn.value(it.key()).max, it.value().max);
        }
        // At most two points per (segment, column) cell: its min and max.
        QVERIFY(line.points.size() <= 2 * cells.size());
    }
}

// 800 columns over 5 s give each sample a column of its own. Each one becomes a single point at a
// tenth of its raw value, and the loss at 12 000 ms starts a second segment at point 2.
void TestTrendsCore::decimationOfFewSamplesIsExact() {
    TrendBuffer b;
    b.append(10'000, rampValues(2770));
    b.append(11'000, rampValues(2790));
    b.appendLost(12'000);
    b.append(13'000, rampValues(2800));
    TrendBuffer::Channels ch;
    ch.set(NVoltAN);
    const auto line = b.decimate(9'000, 14'000, 800, ch)[NVoltAN];
    QCOMPARE(line.points, (QList<QPointF>{{10'000, 277.0}, {11'000, 279.0}, {13'000, 280.0}}));
    QCOMPARE(line.segmentStarts, (QList<qsizetype>{0, 2}));
}

void TestTrendsCore::packedStoreMatchesAPlainRing_data() {
    QTest::addColumn<int>("shape");
    QTest::addColumn<int>("capacity");
    QTest::addColumn<int>("samples");
    // Capacities that are not a whole number of blocks, filled well past them (the oldest go).
    QTest::newRow("steady mains, jittered times") << int(Shape::Steady) << 3000 << 7777;
    QTest::newRow("random values and losses") << int(Shape::Random) << 1000 << 4321;
    QTest::newRow("full-scale jumps, huge time steps") << int(Shape::Extremes) << 700 << 2000;
    QTest::newRow("outages: blocks of lost replies") << int(Shape::Outages) << 2500 << 6000;
    QTest::newRow("ramps and wandering values") << int(Shape::Ramps) << 2000 << 5000;
    QTest::newRow("less than a block") << int(Shape::Random) << 50 << 300;
    // Samples 100 ms apart from the first block's start: each block's last sample falls exactly on
    // a column's first time in the view that starts 100 ms early (see below).
    QTest::newRow("blocks ending on column edges")
        << int(Shape::Aligned) << 10 * TrendBuffer::kBlock << 10 * TrendBuffer::kBlock;
}

void TestTrendsCore::packedStoreMatchesAPlainRing() {
    // Every value, time and loss comes back exactly as it went in, the searches agree with the
    // plain list, and the decimation equals the sample-by-sample reference point for point, over
    // spans where whole blocks fall into one column and spans where they do not.
    QFETCH(int, shape);
    QFETCH(int, capacity);
    QFETCH(int, samples);
    // The seed depends on the row, so rows differ from one another but each repeats exactly.
    QRandomGenerator rng(quint32(shape * 1000 + capacity));
    TrendBuffer b(capacity);
    std::deque<Sample> all;
    qint64 t = 1'800'000'000'000;
    RawValues level{};
    // Start levels: 600 for frequency channels and 4800 for the others.
    for (int c = 0; c < kChannelCount; ++c) level[std::size_t(c)] = qint16(isFrequency(c) ? 600 : 4800);
    for (int i = 0; i < samples; ++i) {
        Sample s;
        switch (Shape(shape)) {
            case Shape::Steady:
                // Time steps of 95 to 105 ms, with a loss about once in 2000 samples.
                t += 95 + rng.bounded(11);
                s.lost = rng.bounded(2000) == 0;
                for (int c = 0; c < kChannelCount; ++c)
                    s.raw[std::size_t(c)] = qint16(level[std::size_t(c)] + rng.bounded(-5, 6));
                break;
            case Shape::Random:
                // bounded(300) can give 0, so several samples share a time and the searches must
                // handle ties.
                t += rng.bounded(300);  // equal times too
                s.lost = rng.bounded(100) < 3;
                for (int c = 0; c < kChannelCount; ++c)
                    s.raw[std::size_t(c)] = qint16(rng.bounded(-32768, 32768));
                break;
            case Shape::Extremes:
                // Every 97th step jumps up to a billion milliseconds. The others advance 1 ms, so
                // the age limit empties the ring now and then.
                t += (i % 97 == 0) ? qint64(rng.bounded(1'000'000'000)) : 1;
                s.lost = i % 131 == 0;
                for (int c = 0; c < kChannelCount; ++c)
                    s.raw[std::size_t(c)] = (i + c) % 2 ? qint16(32767) : qint16(-32768);
                break;
            case Shape::Ramps:
                // Values stored as steps: wandering, and ramps that wrap round the 16-bit range.
                t += 100;
                s.lost = rng.bounded(300) == 0;
                for (int c = 0; c < kChannelCount; ++c) {
                    qint16& v = level[std::size_t(c)];
                    // Odd channels wander by -2..+2. Even channels add 997 * c modulo 65536
                    // through the unsigned cast, so they wrap round; channel 0 adds nothing and
                    // stays constant.
                    v = c % 2 ? qint16(v + rng.bounded(-2, 3)) : qint16(quint16(v) + quint16(997 * c));
                    s.raw[std::size_t(c)] = v;
                }
                break;
            case Shape::Aligned:
                // The first blocks steady (they pack into no bits at all), then jitter.
                t += 100;
                for (int c = 0; c < kChannelCount; ++c)
                    s.raw[std::size_t(c)] = qint16(level[std::size_t(c)] +
                                                   (i < 3 * TrendBuffer::kBlock ? 0 : rng.bounded(-5, 6)));
                break;
            case Shape::Outages:
                t += 100;
                // In each 1200 samples, the first 400 are answered, the next 400 lost and the last
                // 400 answered.
                s.lost = (i / 400) % 3 == 1;  // 400 lost, 800 answered, ...
                for (int c = 0; c < kChannelCount; ++c)
                    s.raw[std::size_t(c)] = qint16(level[std::size_t(c)] + (i / 50) % 7);
                break;
        }
        s.timeMs = t;
        if (s.lost) {
            // A lost sample is expected back with all-zero values, so the reference stores zeros.
            s.raw = {};
            b.appendLost(t);
        } else {
            b.append(t, s.raw);
        }
        all.push_back(s);
        // The reference list mirrors what the ring must keep. It drops the oldest sample beyond
        // the capacity, then everything more than kMaxSpanMs older than the newest.
        if (qsizetype(all.size()) > capacity) all.pop_front();
        while (all.back().timeMs - all.front().timeMs > TrendBuffer::kMaxSpanMs) all.pop_front();
    }
    QCOMPARE(b.size(), qsizetype(all.size()));
    for (qsizetype i = 0; i < b.size(); ++i) {
        // One check per sample, with QFAIL giving the index of the first difference instead of a
        // report for every field.
        const Sample s = b.at(i), &want = all[std::size_t(i)];
        if (s.timeMs != want.timeMs || s.lost != want.lost || s.raw != want.raw)
            QFAIL(qPrintable(QStringLiteral("sample %1 differs").arg(i)));
        QCOMPARE(b.rawAt(i, EFreq), want.raw[EFreq]);
    }
    const qint64 first = all.front().timeMs, last = all.back().timeMs;
    for (int k = 0; k < 200; ++k) {
        // Queries range from 10 ms before the first sample to about 10 ms after the last, so both
        // ends of each search are exercised.
        const qint64 q = first - 10 + qint64(rng.bounded(quint64(last - first + 20)));
        auto byTime = [](const Sample& s, qint64 v) { return s.timeMs < v; };
        const auto lo = std::lower_bound(all.begin(), all.end(), q, byTime) - all.begin();
        const auto hi = std::upper_bound(all.begin(), all.end(), q,
                                         [](qint64 v, const Sample& s) { return v < s.timeMs; }) -
                        all.begin();
        QCOMPARE(b.lowerBound(q), qsizetype(lo));
        QCOMPARE(b.upperBound(q), qsizetype(hi));
    }
    // With equal times allowed, the first sample returned must be the first one at the start time.
    const std::vector<Sample> mid = b.range(all[all.size() / 3].timeMs, all[all.size() * 2 / 3].timeMs);
    QVERIFY(!mid.empty());
    QCOMPARE(mid.front().timeMs, all[all.size() / 3].timeMs);

    TrendBuffer::Channels ch;
    // Four channels, one of them a frequency.
    ch.set(NVoltAN).set(NVoltCA).set(EVoltBC).set(EFreq);
    const qint64 whole = last - first;
    const QList<std::tuple<qint64, qint64, int>> views = {
        {first, last, 800},                                   // the whole ring
        {first - 5000, last + 5000, 7},                       // a few wide columns: mostly whole blocks
        {first + whole / 7, first + whole / 3, 333},          // a window inside
        {first + whole / 2, first + whole / 2 + 1500, 1200},  // more columns than samples
        {last - 1, last + 1000, 100},                         // the open block only
        {first - 100, first - 100 + 10 * 100 * TrendBuffer::kBlock - 1, 10},  // a block per column
    };
    // Each view is compared channel by channel. On a mismatch, the index of the first differing
    // point is found for the message.
    for (const auto& [from, to, columns] : views) {
        const auto got = b.decimate(from, to, columns, ch);
        const auto want = referenceDecimate(all, from, to, columns, ch);
        for (int c = 0; c < kChannelCount; ++c) {
            const auto& g = got[std::size_t(c)];
            const auto& w = want[std::size_t(c)];
            if (g.points == w.points && g.segmentStarts == w.segmentStarts) continue;
            qsizetype at = 0;
            while (at < std::min(g.points.size(), w.points.size()) && g.points[at] == w.points[at]) ++at;
            QFAIL(qPrintable(
                QStringLiteral("channel %1 over [%2, %3] in %4 columns: %5 points and %6 segments, "
                               "%7 and %8 wanted; first difference at point %9")
                    .arg(c)
                    .arg(from - first)
                    .arg(to - first)
                    .arg(columns)
                    .arg(g.points.size())
                    .arg(g.segmentStarts.size())
                    .arg(w.points.size())
                    .arg(w.segmentStarts.size())
                    .arg(at)));
        }
    }
    b.clear();
    QVERIFY(b.isEmpty());
    // On an empty buffer every lower bound is 0.
    QCOMPARE(b.lowerBound(first), 0);
}

void TestTrendsCore::csvRow_data() {
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<bool>("lost");
    QTest::addColumn<QString>("expected");
    // Each raw value appears at a tenth with one decimal: 4800 as 480.0, -5 as -0.5, 32767 as
    // 3276.7 and -32768 as -3276.8.
    const QString values =
        QStringLiteral(",480.0,-0.5,0.0,3276.7,-3276.8,0.1,60.0,0.0,0.0,0.0,0.0,0.0,0.0,50.0");
    // The time is ISO 8601 with milliseconds and the offset as ±hh:mm. A lost sample keeps its
    // time and leaves all 14 value fields empty.
    QTest::newRow("UTC+1") << QDateTime(QDate(2026, 12, 13), QTime(10, 15, 2, 120), QTimeZone(3600)) << false
                           << QStringLiteral("2026-12-13T10:15:02.120+01:00") + values;
    QTest::newRow("UTC-3:30") << QDateTime(QDate(2026, 1, 2), QTime(0, 0, 0, 5), QTimeZone(-12600)) << false
                              << QStringLiteral("2026-01-02T00:00:00.005-03:30") + values;
    QTest::newRow("UTC, lost") << QDateTime(QDate(2026, 6, 30), QTime(23, 59, 59, 999), QTimeZone::utc())
                               << true << QStringLiteral("2026-06-30T23:59:59.999+00:00,,,,,,,,,,,,,,");
}

void TestTrendsCore::csvRow() {
    QFETCH(QDateTime, time);
    QFETCH(bool, lost);
    QFETCH(QString, expected);
    Sample s;
    s.lost = lost;
    s.raw = {4800, -5, 0, 32767, -32768, 1, 600, 0, 0, 0, 0, 0, 0, 500};
    QCOMPARE(csv::row(time, s), expected);
    // kChannelCount commas give kChannelCount + 1 fields: the time, then one per channel.
    QCOMPARE(csv::header().count(u','), kChannelCount);
    QVERIFY(
        csv::header().startsWith(QLatin1String("time,n_volt_an,n_volt_bn,n_volt_cn,n_volt_ab,n_volt_bc,"
                                               "n_volt_ca,n_freq,e_volt_an")));
    QVERIFY(csv::header().endsWith(QLatin1String("e_volt_ca,e_freq")));
}

void TestTrendsCore::logRotatesAtTheHour() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("site.csv"));
    // The clock starts 200 ms before 11:00, so the third write, 250 ms later, crosses the hour.
    TestClock clock(QDateTime(QDate(2026, 12, 13), QTime(10, 59, 59, 800)));
    Sample s;
    s.raw = rampValues(2770);
    {
        // The log lives in its own scope and is destroyed before the files are read back.
        csv::Log log(path, csv::Log::Rotate::Hourly);
        QVERIFY(log.write(s));
        clock.advance(150);  // 10:59:59.950
        Sample lost;
        lost.lost = true;
        QVERIFY(log.write(lost));
        clock.advance(100);  // 11:00:00.050
        QVERIFY(log.write(s));
        QCOMPARE(log.currentFile(), dir.filePath(QStringLiteral("site-20261213-11.csv")));
    }
    const QStringList first = readLines(dir.filePath(QStringLiteral("site-20261213-10.csv")));
    const QStringList second = readLines(dir.filePath(QStringLiteral("site-20261213-11.csv")));
    // The 10 o'clock file holds the header, the answered sample and the lost one. The 11 o'clock
    // file holds the header and one row.
    QCOMPARE(first.size(), 3);
    QCOMPARE(second.size(), 2);
    QCOMPARE(first.first(), csv::header());
    QCOMPARE(second.first(), csv::header());
    QVERIFY(first.at(1).startsWith(QLatin1String("2026-12-13T10:59:59.800")));
    QVERIFY(first.at(2).startsWith(QLatin1String("2026-12-13T10:59:59.950")));
    QVERIFY(first.at(2).endsWith(QLatin1String(",,,,,,,,,,,,,,")));
    QVERIFY(second.at(1).startsWith(QLatin1String("2026-12-13T11:00:00.050")));
    // Daily rotation names the file by date only. A name without an extension gets the date and
    // ".csv" added.
    QCOMPARE(csv::Log::fileNameFor(path, csv::Log::Rotate::Daily, clock.now),
             dir.filePath(QStringLiteral("site-20261213.csv")));
    QCOMPARE(csv::Log::fileNameFor(QStringLiteral("plain"), csv::Log::Rotate::Hourly, clock.now),
             QStringLiteral("plain-20261213-11.csv"));
}

void TestTrendsCore::logWriteErrors() {
    Sample s;
#ifdef Q_OS_LINUX
    {
        // On Linux, writes to /dev/full fail for lack of space. The error must name the path, and
        // later writes keep failing.
        csv::Log full(QStringLiteral("/dev/full"), csv::Log::Rotate::None);
        QVERIFY(!full.write(s));
        QVERIFY2(full.error().contains(QLatin1String("/dev/full")), qPrintable(full.error()));
        QVERIFY(!full.write(s));  // stays failed
    }
#endif
    QTemporaryDir dir;
    // A folder that does not exist: opening fails with a "cannot open" error, and writeFile
    // reports its failure through the error pointer.
    csv::Log missing(dir.filePath(QStringLiteral("no/such/folder.csv")), csv::Log::Rotate::None);
    QVERIFY(!missing.open(QDateTime::currentDateTime()));
    QVERIFY(missing.error().startsWith(QLatin1String("cannot open")));
    QString error;
    QVERIFY(!csv::writeFile(dir.filePath(QStringLiteral("no/such/export.csv")), {s}, &error));
    QVERIFY(!error.isEmpty());
}

void TestTrendsCore::pollModesShareTheRotation() {
    GroupTestRig rig;
    auto trend = std::make_unique<C_M852_SourceInfo>(&rig.manager());
    // WhenNoOther polls only while no other group of the same kind does. Alone, it queues the
    // group's two blocks.
    trend->setPollMode(CDataGroup::PollMode::WhenNoOther);
    QVERIFY(trend->IsPolling());
    QCOMPARE(rig.manager().queueSize(), 2);
    {
        // A Source Info window opens: it polls, the tool steps back; it closes: the tool takes over.
        C_M852_SourceInfo window(&rig.manager());
        // The window and the tool share the same two queued requests rather than adding their own.
        QCOMPARE(rig.manager().queueSize(), 2);
        QVERIFY(!trend->IsPolling());
        rig.cycle();
        QVERIFY(trend->IsFresh());  // the window's replies feed it too
    }
    QVERIFY(trend->IsPolling());
    QCOMPARE(rig.manager().queueSize(), 2);
    // Two tools: one polls.
    C_M852_SourceInfo second(&rig.manager());
    second.setPollMode(CDataGroup::PollMode::WhenNoOther);
    QCOMPARE(rig.manager().queueSize(), 2);
    QVERIFY(trend->IsPolling() != second.IsPolling());
    // Destroying the polling tool hands polling to the remaining one, still with two requests.
    trend.reset();
    QVERIFY(second.IsPolling());
    QCOMPARE(rig.manager().queueSize(), 2);
    second.setPollMode(CDataGroup::PollMode::Never);
    // With its poll mode Never, no group of this kind polls, so nothing is queued.
    QCOMPARE(rig.manager().queueSize(), 0);
}

void TestTrendsCore::samplerTakesRepliesAndLosses() {
    GroupTestRig rig;
    TestClock clock(QDateTime(QDate(2026, 12, 13), QTime(10, 0)));
    // Registers 2..15 hold 2700 + r; register 14 then holds 600 and register 15 holds -12 in two's
    // complement.
    for (int r = 2; r <= 15; ++r) QVERIFY(rig.image.set(r, quint16(2700 + r)));
    QVERIFY(rig.image.set(14, 600));
    QVERIFY(rig.image.set(15, quint16(qint16(-12))));
    TrendSampler sampler(&rig.manager());
    QVERIFY(sampler.pollsMeasuredBlock());
    QSignalSpy sampled(&sampler, &TrendSampler::sampled);

    // Six polls of the source group's two blocks and the setpoints' four: every sixth tick sends 2 x 14.
    for (int i = 0; i < 30; ++i) {
        clock.advance(150);
        rig.tick();
    }
    // A reference to the sampler's own buffer, so the sizes read below include the samples added
    // later.
    const TrendBuffer& b = sampler.buffer();
    QVERIFY2(b.size() >= 4, qPrintable(QString::number(b.size())));
    for (qsizetype i = 0; i < b.size(); ++i) {
        QVERIFY(!b.isLost(i));
        const Sample s = b.at(i);
        // Register r is channel r - 2: N A-N..C-N, E A-N..C-N, N A-B..C-A, E A-B..C-A, N Hz, E Hz.
        QCOMPARE(s.raw[NVoltAN], qint16(2702));
        QCOMPARE(s.raw[EVoltAN], qint16(2705));
        QCOMPARE(s.raw[NVoltAB], qint16(2708));
        QCOMPARE(s.raw[EVoltCA], qint16(2713));
        QCOMPARE(s.raw[NFreq], qint16(600));
        QCOMPARE(s.raw[EFreq], qint16(-12));
        if (i > 0) QVERIFY(b.timeAt(i) - b.timeAt(i - 1) >= TrendSampler::kMinIntervalMs);
    }
    // One sampled signal per stored sample.
    QCOMPARE(sampled.size(), b.size());

    // Nothing answers: every poll of the measured block leaves a lost sample.
    const qsizetype before = b.size();
    for (int i = 0; i < 24; ++i) {
        clock.advance(150);
        runTick(rig.manager());
    }
    // The 24 unanswered ticks must leave at least three lost samples, and every sample added since
    // must be lost.
    QVERIFY(b.size() >= before + 3);
    for (qsizetype i = before; i < b.size(); ++i) QVERIFY(b.isLost(i));

    // At most ten samples a second: replies 50 ms apart give one sample per 100 ms.
    const qsizetype beforeFast = b.size();
    for (int i = 0; i < 60; ++i) {
        clock.advance(50);
        rig.tick();
    }
    // The check starts one past beforeFast, so the step from the last lost sample to the first
    // answered one is not checked.
    for (qsizetype i = beforeFast + 1; i < b.size(); ++i)
        QVERIFY(b.timeAt(i) - b.timeAt(i - 1) >= TrendSampler::kMinIntervalMs);

    // The link closes: one break.
    rig.manager().Disconnect();
    // Closing the link ends the buffer with a lost sample, which breaks the line.
    sampler.linkClosed();
    QVERIFY(b.isLost(b.size() - 1));
}

void TestTrendsCore::samplerSetpoints() {
    GroupTestRig rig;
    // Nominal 480.0 V and 60.0 Hz on both; N: UV pickup 90 %, dropout 90 % of it.
    for (auto [reg, value] : std::initializer_list<std::pair<int, int>>{{24, 4800},
                                                                        {25, 4800},
                                                                        {26, 600},
                                                                        {27, 600},
                                                                        {45, 110},
                                                                        {46, 95},
                                                                        {47, 90},
                                                                        {48, 90},
                                                                        {55, 102},
                                                                        {56, 110},
                                                                        {57, 97},
                                                                        {58, 90}})
        QVERIFY(rig.image.set(reg, quint16(value)));
    TrendSampler sampler(&rig.manager());
    QSignalSpy changed(&sampler, &TrendSampler::setpointsChanged);
    QVERIFY(sampler.setpoints().isEmpty());  // nothing read yet: no line at 0 V
    for (int i = 0; i < 20; ++i) rig.tick();
    // Reading the setpoint registers takes several ticks, and the setpoints must change at least
    // twice during them.
    QVERIFY(changed.size() >= 2);
    const auto points = sampler.setpoints();
    QCOMPARE(points.size(), 16);
    // -1.0 when no setpoint of that source and name exists, which no expected value equals.
    auto find = [&](int source, const char* name) {
        for (const auto& p : points)
            if (p.source == source && p.name == QLatin1String(name)) return p.value;
        return -1.0;
    };
    QCOMPARE(find(0, "UV pickup"), 432.0);
    QCOMPARE(find(0, "UV dropout"), 388.8);
    QCOMPARE(find(0, "OV dropout"), 528.0);
    QCOMPARE(find(0, "OV pickup"), 501.6);
    QCOMPARE(find(0, "OF pickup"), 66.0);
    // 66 * 1.02 is not exact in binary floating point, so this one is compared within a tolerance.
    QVERIFY(qAbs(find(0, "OF dropout") - 67.32) < 1e-9);
    QCOMPARE(find(0, "UF pickup"), 54.0);
}

// A test main without a GUI application, since no widget is used here.
QTEST_GUILESS_MAIN(TestTrendsCore)
#include "tst_trends_core.moc"
