// Cost of the Trends window, measured offscreen.
//
//  1. Resident memory (VmRSS). Each run starts two fresh copies of this program: one with the main
//     window and a Source Info window open ("without the Trends window"), one with the same plus the
//     Trends window shown and its ring full: 24 h at 10 samples per second (864,000 samples, a lost
//     reply every 500th), spanning 24 h on screen. Each reports its VmRSS after drawing.
//  2. Redraw of that full 24 h span in a 1200 x 700 window: the decimation of every channel shown
//     (the default eight, min and max per pixel column) alone, and the whole redraw (decimation, axes,
//     then the chart painted into an image of the view's size).
//  3. CPU per sample with the window open, following a 24 h span: whole scan ticks that bring a
//     reply of the measured block (engine, both data objects decoding, the sample appended), with
//     and without the Trends window; the window's redraws are timed separately (at most one per
//     100 ms, so at 10 samples per second one redraw per sample at worst).
//
// Figures: min / median / max over the runs (memory), and median with 10th / 90th percentile over all
// repetitions (times).
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "BenchMachine.h"
#include "GroupTestRig.h"
#include "trends/TrendChart.h"
#include "trends/frmTrends.h"

namespace {

using bench::residentKiB;
using bench::stats;

constexpr qint64 kDayMs = 24LL * 3600 * 1000;

double cpuMicros() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e6 + double(ts.tv_nsec) / 1e3;
}

// Fills the ring with a day at 10 samples per second ending now: values that wander like a
// generator's, and a lost reply every 500th sample.
void fillDay(trends::TrendBuffer& b) {
    QRandomGenerator rng(23);
    const qint64 end = QDateTime::currentMSecsSinceEpoch();
    const qint64 start = end - kDayMs + 100;
    trends::RawValues raw{};
    for (int c = 0; c < trends::kChannelCount; ++c) raw[std::size_t(c)] = trends::isFrequency(c) ? 600 : 4800;
    for (qint64 i = 0; i < kDayMs / 100; ++i) {
        if (i % 500 == 499) {
            b.appendLost(start + i * 100);
            continue;
        }
        for (auto& v : raw) v = qint16(v + int(rng.bounded(5)) - 2);
        b.append(start + i * 100, raw);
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

int child(bool withTrends) {
    Scene s(withTrends);
    if (withTrends) {
        fillDay(s.trends->sampler().bufferForPreload());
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
    if (childAt > 0) return child(args.value(childAt + 1) == QLatin1String("trends"));
    auto option = [&](const char* name, int def) {
        const int i = int(args.indexOf(QLatin1String(name)));
        return i > 0 ? args.value(i + 1).toInt() : def;
    };
    const int runs = option("--runs", 5);
    const int redraws = option("--redraws", 30);
    const int ticks = option("--ticks", 3000);

    std::printf("machine: %s, %d logical CPUs, load %s; Qt %s; platform offscreen\n",
                qPrintable(bench::cpuModel()), QThread::idealThreadCount(), qPrintable(bench::loadAverage()),
                qVersion());

    // 1. Memory, each figure from a fresh process.
    std::vector<double> base, withTrends;
    for (int r = 0; r < runs; ++r) {
        for (bool t : {false, true}) {
            QProcess p;
            p.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--child"), t ? QStringLiteral("trends") : QStringLiteral("base")});
            p.waitForFinished(300000);
            const double kib = p.readAllStandardOutput().trimmed().toDouble();
            (t ? withTrends : base).push_back(kib);
        }
    }
    std::sort(base.begin(), base.end());
    std::sort(withTrends.begin(), withTrends.end());
    auto mm = [](const std::vector<double>& v, const char* what) {
        std::printf("%-44s min %8.0f KiB  median %8.0f  max %8.0f  (runs=%zu)\n", what, v.front(),
                    v[v.size() / 2], v.back(), v.size());
    };
    mm(base, "RSS, Source Info open, no Trends window");
    mm(withTrends, "RSS, plus Trends with 24 h at 10/s (864,000)");
    std::printf("ratio of the medians: %.2f (ring alone: %.1f MiB)\n",
                withTrends[withTrends.size() / 2] / base[base.size() / 2],
                double(trends::TrendBuffer::kDefaultCapacity) * 32 / 1048576.0);

    // 2. Redraw of the full day.
    {
        Scene s(true);
        fillDay(s.trends->sampler().bufferForPreload());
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
        std::printf("plot area %d pixel columns, %d channels shown, %lld samples in the span\n", columns,
                    int(s.trends->settings().channels.count()), static_cast<long long>(b.size()));
        const auto d = stats(decimate), f = stats(full);
        std::printf("%-44s median %7.2f ms  p10 %7.2f  p90 %7.2f  max %7.2f  (n=%zu)\n",
                    "decimation, 24 h span", d.median, d.p10, d.p90,
                    *std::max_element(decimate.begin(), decimate.end()), decimate.size());
        std::printf("%-44s median %7.2f ms  p10 %7.2f  p90 %7.2f  max %7.2f  (n=%zu)\n",
                    "whole redraw (decimate, axes, paint)", f.median, f.p10, f.p90,
                    *std::max_element(full.begin(), full.end()), full.size());
    }

    // 3. CPU per sample: ticks that collect the measured block's reply, with and without the window.
    for (bool t : {false, true}) {
        Scene s(t);
        if (t) fillDay(s.trends->sampler().bufferForPreload());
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
        const auto st = stats(per);
        std::printf(
            "%-44s median %7.2f us  p10 %7.2f  p90 %7.2f  (n=%zu)\n",
            t ? "CPU of a tick bringing a sample, Trends open" : "CPU of the same tick, Trends closed",
            st.median, st.p10, st.p90, per.size());
    }
    return 0;
}
