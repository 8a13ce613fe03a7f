// Cost of the Trends window, measured offscreen.
//
// Three kinds of day are put in the ring, 24 h at 10 samples per second (864,000 samples) ending now:
//   mains   what a site shows: every voltage within +-0.5 V of a level that wanders a few volts over
//           the day, frequency within +-0.1 Hz, replies 94-106 ms apart, six outages of 2-10 minutes
//           (a lost entry each 100 ms) and a single lost reply now and then;
//   walk    every value a random walk of up to +-0.2 per sample, a lost reply every 500th sample;
//   random  the worst case for the store: every value uniformly random over the whole 16-bit range,
//           1 % lost replies, random steps 0-199 ms.
//
//  1. Memory. The bytes the ring's store takes per sample, for each kind. Resident memory (VmRSS):
//     each run starts fresh copies of this program: one with the main window and a Source Info window
//     open ("without the Trends window"), and one per kind with the same plus the Trends window shown
//     and its ring full, spanning 24 h on screen. Each reports its VmRSS after drawing.
//  2. Redraw of the full 24 h span in a 1200 x 700 window: the decimation of every channel shown
//     (the default eight, min and max per pixel column) alone, and the whole redraw (decimation, axes,
//     then the chart painted into an image of the view's size). Timed with QElapsedTimer (a monotonic
//     clock) around each redraw, `--redraws` per run.
//  3. CPU per sample with the window open, following a 24 h span: whole scan ticks that bring a
//     reply of the measured block (engine, both data objects decoding, the sample appended), with
//     and without the Trends window (CPU time of the process, CLOCK_PROCESS_CPUTIME_ID).
//
// Figures: min / median / max over the runs (memory) and over all redraws and ticks (times).
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

#include "BenchMachine.h"
#include "GroupTestRig.h"
#include "trends/TrendChart.h"
#include "trends/frmTrends.h"

namespace {

using bench::residentKiB;

constexpr qint64 kDayMs = 24LL * 3600 * 1000;

double cpuMicros() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e6 + double(ts.tv_nsec) / 1e3;
}

enum class Day { Mains, Walk, Random };
constexpr const char* kDayNames[] = {"mains", "walk", "random"};

// Fills the ring with a day of the given kind ending now (see the top of this file).
void fillDay(trends::TrendBuffer& b, Day kind) {
    QRandomGenerator rng(23);
    const qint64 n = kDayMs / 100;
    const qint64 end = QDateTime::currentMSecsSinceEpoch();
    const qint64 start = end - kDayMs + 100;
    trends::RawValues raw{}, level{};
    for (int c = 0; c < trends::kChannelCount; ++c)
        level[std::size_t(c)] = raw[std::size_t(c)] = qint16(trends::isFrequency(c) ? 600
                                                             : c % 7 < 3            ? 2770
                                                                                    : 4800);
    qint64 t = start;
    for (qint64 i = 0; i < n; ++i) {
        bool lost = false;
        switch (kind) {
            case Day::Mains: {
                t = start + i * 100 + qint64(rng.bounded(-6, 7));
                const qint64 inOutage = i % (n / 6);  // six outages, 2-10 minutes each
                lost = inOutage < 1200 + (i / (n / 6)) * 960 || rng.bounded(20000) == 0;
                // A slow wander of a few volts over the day, and the jitter around it.
                const double drift = 25.0 * std::sin(double(i) / double(n) * 6.283 * 3);
                for (int c = 0; c < trends::kChannelCount; ++c)
                    raw[std::size_t(c)] =
                        trends::isFrequency(c)
                            ? qint16(level[std::size_t(c)] + rng.bounded(-1, 2))
                            : qint16(level[std::size_t(c)] + qint16(drift) + rng.bounded(-5, 6));
                break;
            }
            case Day::Walk:
                t = start + i * 100;
                lost = i % 500 == 499;
                for (auto& v : raw) v = qint16(v + int(rng.bounded(5)) - 2);
                break;
            case Day::Random:
                t += rng.bounded(200);
                lost = rng.bounded(100) == 0;
                for (auto& v : raw) v = qint16(rng.bounded(-32768, 32768));
                break;
        }
        if (lost)
            b.appendLost(t);
        else
            b.append(t, raw);
    }
}

struct Scene {
    GroupTestRig rig{2};
    std::unique_ptr<frmTrends> trends;

    explicit Scene(bool withTrends) {
        rig.mainWindow().resize(1200, 800);
        (void)rig.windows().CreateWnd(3, 0, 0, 0);
        if (withTrends) {
            trends = std::make_unique<frmTrends>(&rig.manager(), nullptr);
            trends->resize(1200, 700);
            trends->show();
            auto* span = trends->findChild<QComboBox*>(QStringLiteral("cboSpan"));
            span->setCurrentIndex(span->findData(86400));
        }
        QApplication::processEvents();
        rig.cycle();
        rig.cycle();
    }
};

// A fresh process for each resident memory figure: "base" or the kind of day in the ring.
int child(const QString& what) {
    const int kind = int(std::find(std::begin(kDayNames), std::end(kDayNames), what.toStdString()) -
                         std::begin(kDayNames));
    const bool withTrends = kind < 3;
    Scene s(withTrends);
    if (withTrends) {
        fillDay(s.trends->sampler().bufferForPreload(), Day(kind));
        s.trends->redrawNow();
    }
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    std::printf("%lld\n", static_cast<long long>(residentKiB()));
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int childAt = int(args.indexOf(QStringLiteral("--child")));
    if (childAt > 0) return child(args.value(childAt + 1));
    auto option = [&](const char* name, int def) {
        const int i = int(args.indexOf(QLatin1String(name)));
        return i > 0 ? args.value(i + 1).toInt() : def;
    };
    const int runs = option("--runs", 5);
    const int redraws = option("--redraws", 30);
    const int ticks = option("--ticks", 3000);

    std::printf("machine: %s, %d logical CPUs, load %s; Qt %s; platform offscreen; runs %d\n",
                qPrintable(bench::cpuModel()), QThread::idealThreadCount(), qPrintable(bench::loadAverage()),
                qVersion(), runs);

    // 1. Memory: the store's own bytes, then each resident figure from a fresh process.
    for (int k = 0; k < 3; ++k) {
        trends::TrendBuffer b;
        fillDay(b, Day(k));
        std::printf("store, %-6s day: %lld samples in %.2f MiB, %.2f bytes per sample\n", kDayNames[k],
                    static_cast<long long>(b.size()), double(b.memoryBytes()) / 1048576.0,
                    double(b.memoryBytes()) / double(b.size()));
    }
    std::vector<double> rss[4];  // base, then per kind of day
    for (int r = 0; r < runs; ++r) {
        for (int k = 0; k < 4; ++k) {
            QProcess p;
            p.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--child"),
                     k == 0 ? QStringLiteral("base") : QLatin1String(kDayNames[k - 1])});
            p.waitForFinished(300000);
            rss[k].push_back(p.readAllStandardOutput().trimmed().toDouble());
        }
    }
    for (auto& v : rss) std::sort(v.begin(), v.end());
    auto median = [](const std::vector<double>& v) { return v[v.size() / 2]; };
    for (int k = 0; k < 4; ++k) {
        const QString what =
            k == 0 ? QStringLiteral("RSS, Source Info open, no Trends window")
                   : QStringLiteral("RSS, plus Trends, 24 h %1 day").arg(QLatin1String(kDayNames[k - 1]));
        std::printf("%-44s min %8.0f KiB  median %8.0f  max %8.0f  (runs=%zu)", qPrintable(what),
                    rss[k].front(), median(rss[k]), rss[k].back(), rss[k].size());
        if (k > 0) std::printf("  ratio of medians %.2f", median(rss[k]) / median(rss[0]));
        std::printf("\n");
    }

    // 2. Redraw of the full day, for the realistic day and the random walk.
    for (Day kind : {Day::Mains, Day::Walk}) {
        Scene s(true);
        fillDay(s.trends->sampler().bufferForPreload(), kind);
        s.trends->redrawNow();
        QApplication::processEvents();
        TrendChartView& chart = s.trends->chart();
        const trends::TrendBuffer& b = s.trends->sampler().buffer();
        const int columns = int(chart.chart()->plotArea().width());
        std::vector<double> decimate, full;
        QImage image(chart.size(), QImage::Format_ARGB32_Premultiplied);
        for (int r = 0; r < runs; ++r) {
            for (int i = 0; i < redraws; ++i) {
                QElapsedTimer t;
                t.start();
                const auto lines =
                    b.decimate(chart.shownFrom(), chart.shownTo(), columns, s.trends->settings().channels);
                decimate.push_back(double(t.nsecsElapsed()) / 1e6);
                Q_UNUSED(lines);
                t.restart();
                s.trends->redrawNow();
                QPainter painter(&image);
                chart.render(&painter);
                painter.end();
                full.push_back(double(t.nsecsElapsed()) / 1e6);
            }
        }
        std::printf("%s day: plot area %d pixel columns, %d channels shown, %lld samples in the span\n",
                    kDayNames[int(kind)], columns, int(s.trends->settings().channels.count()),
                    static_cast<long long>(b.size()));
        auto line = [](const char* what, std::vector<double> v) {
            std::sort(v.begin(), v.end());
            std::printf("  %-42s min %7.2f ms  median %7.2f  max %7.2f  (n=%zu)\n", what, v.front(),
                        v[v.size() / 2], v.back(), v.size());
        };
        line("decimation, 24 h span", decimate);
        line("whole redraw (decimate, axes, paint)", full);
    }

    // 3. CPU per sample: ticks that collect the measured block's reply, with and without the window.
    for (bool t : {false, true}) {
        Scene s(t);
        if (t) fillDay(s.trends->sampler().bufferForPreload(), Day::Mains);
        std::vector<double> per;
        bool measured = false;
        QObject::connect(&s.rig.manager(), &CMsgManager::MessageReady, [&](qint32 winId) {
            if (winId == 3 && s.rig.manager().GetWaitingData().StartingReg() == 2) measured = true;
        });
        for (int r = 0; r < runs; ++r) {
            for (int i = 0; i < ticks; ++i) {
                measured = false;
                const double c0 = cpuMicros();
                runTick(s.rig.manager());
                const double c1 = cpuMicros();
                // The controller's answer is made outside the timed part.
                if (!s.rig.host.sent.isEmpty())
                    s.rig.host.inject(s.rig.engine.handleFrame(s.rig.host.sent.last()));
                if (measured) per.push_back(c1 - c0);
            }
        }
        std::sort(per.begin(), per.end());
        std::printf(
            "%-44s min %7.2f us  median %7.2f  max %7.2f  (n=%zu)\n",
            t ? "CPU of a tick bringing a sample, Trends open" : "CPU of the same tick, Trends closed",
            per.front(), per[per.size() / 2], per.back(), per.size());
    }
    return 0;
}
