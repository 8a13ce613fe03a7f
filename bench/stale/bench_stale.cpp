// Stale-time benchmark: how long a technician looks at values that are no longer live. Every display
// window this build has is open (offscreen) and polled by the program's own scan loop and message
// manager over QSerialPort, against m852-sim on a pseudo-terminal with bytes paced at 57600 baud, with
// the default settings (automatic scan rate, 500 ms read and write scan rates).
//
// Each run: two full passes with every window live, then the simulator is frozen (SIGSTOP to its
// process id) and the benchmark measures the time until
//   - the link watch says the controller has stopped answering (the connection indicator's
//     "No replies"), and
//   - every window shows its values as stale;
// then it thaws the simulator (SIGCONT) and measures the time until every window is live again.
// Figures: min, median and max over the runs.
//
// Usage: bench_stale [--runs N] [--fixed] [--latency MS] [--program PATH]
//   --fixed   the automatic scan rate off (the fixed 500 ms read scan rate)

#include <signal.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "BenchMachine.h"
#include "GroupTestRig.h"
#include "app/clsApplication.h"
#include "comm/CScanLoop.h"
#include "comm/LinkWatch.h"
#include "files/WindowCatalogue.h"
#include "groups/CDisplayWindow.h"
#include "groups/DisplayWindowFactory.h"
#include "sim/SimProcess.h"

namespace {

constexpr int kPortNumber = 200;  // mapped to the simulator's device
constexpr int kGiveUpMs = 300'000;

struct Summary {
    double min, median, max;
};

Summary summary(std::vector<double> v) {
    if (v.empty()) return {0, 0, 0};
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 2], v.back()};
}

// Runs the event loop until `done` holds (checked on every tick of the scan loop), or kGiveUpMs.
// Returns the milliseconds it took, -1 when it gave up.
double waitUntil(CScanLoop& loop, const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    if (done()) return 0;
    QEventLoop wait;
    const auto check = QObject::connect(&loop, &CScanLoop::ticked, &wait, [&] {
        if (done()) wait.quit();
    });
    // A tick is not the only moment things change (the link watch reacts inside it, but a window
    // may turn on a held tick): look every 10 ms as well.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &wait, [&] {
        if (done()) wait.quit();
    });
    poll.start(10);
    QTimer::singleShot(kGiveUpMs, &wait, &QEventLoop::quit);
    wait.exec();
    QObject::disconnect(check);
    return done() ? double(t.nsecsElapsed()) / 1e6 : -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int runs = std::max(1, bench::intArg(args, QStringLiteral("--runs"), 5));
    const int latencyMs = std::max(0, bench::intArg(args, QStringLiteral("--latency"), 2));
    const bool fixed = args.contains(QStringLiteral("--fixed"));
    const QString program =
        bench::argValue(args, QStringLiteral("--program"), QStringLiteral(M852_SIM_PROGRAM));

    std::printf("bench_stale: %s, %d CPUs, %s, kernel %s, Qt %s\n", qPrintable(bench::cpuModel()),
                QThread::idealThreadCount(), qPrintable(QSysInfo::prettyProductName()),
                qPrintable(QSysInfo::kernelVersion()), qVersion());
    std::printf("load average at start: %s\n", qPrintable(bench::loadAverage()));

    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("m852"));
    sim::SimProcess simulator(program);
    if (!simulator.start({QStringLiteral("--link"), link, QStringLiteral("--latency"),
                          QString::number(latencyMs), QStringLiteral("--set"), QStringLiteral("650=0")})) {
        std::fprintf(stderr, "m852-sim: %s\n", qPrintable(simulator.errorString()));
        return 3;
    }
    const auto pid = pid_t(simulator.processId());

    GroupTestRig rig(2);
    int windows = 0;
    for (int c = 0; c < WindowCatalogue::kTypeCount; ++c)
        if (DisplayWindowFactory::Exists(c) && rig.windows().CreateWnd(c, 0, 0, 0)) ++windows;
    QApplication::processEvents();
    CScanLoop loop;
    CMsgManager& manager = rig.manager();
    manager.setScanHost(&loop);
    loop.setManager(&manager);
    loop.serial().setPortOverrides({{kPortNumber, link}});
    loop.serial().setCOM_Number(kPortNumber);
    loop.setAutomaticScanRate(!fixed);
    LinkWatch* watch = clsApplication::instance()->Link();
    if (!manager.Connect()) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(link));
        return 3;
    }
    const QList<CDisplayWindow*> shown = rig.windows().DisplayWindows();
    const auto allStale = [&] {
        return std::all_of(shown.begin(), shown.end(), [](const CDisplayWindow* w) { return w->IsStale(); });
    };
    const auto allLive = [&] {
        return std::none_of(shown.begin(), shown.end(), [](const CDisplayWindow* w) { return w->IsStale(); });
    };
    std::printf("%d windows open, %d polled blocks; %s, simulator latency %d ms; runs %d\n\n", windows,
                manager.queueSize(), fixed ? "fixed 500 ms read scan rate" : "automatic scan rate (default)",
                latencyMs, runs);

    std::vector<double> silentMs, staleMs, liveMs;
    int status = 0;
    for (int run = 0; run < runs; ++run) {
        // Every window live first (the first run also waits for the first pass).
        if (waitUntil(loop, allLive) < 0) {
            std::fprintf(stderr, "run %d: the windows never became live\n", run + 1);
            status = 4;
            break;
        }
        QElapsedTimer frozen;
        ::kill(pid, SIGSTOP);
        frozen.start();
        const double silent = waitUntil(loop, [watch] { return watch->silent(); });
        const double stale = waitUntil(loop, allStale);
        const double staleAt = stale < 0 ? -1 : double(frozen.nsecsElapsed()) / 1e6;
        const double silentAt = silent < 0 ? -1 : silent;
        QElapsedTimer thawed;
        ::kill(pid, SIGCONT);
        thawed.start();
        const double live = waitUntil(loop, allLive) < 0 ? -1 : double(thawed.nsecsElapsed()) / 1e6;
        std::printf(
            "run %d: no replies shown after %.0f ms, every window stale after %.0f ms, live again %.0f "
            "ms after the thaw\n",
            run + 1, silentAt, staleAt, live);
        if (silentAt < 0 || staleAt < 0 || live < 0) {
            status = 4;
            continue;
        }
        silentMs.push_back(silentAt);
        staleMs.push_back(staleAt);
        liveMs.push_back(live);
    }
    manager.Disconnect();
    manager.setScanHost(nullptr);
    simulator.stop();

    const auto report = [](const char* what, const std::vector<double>& v) {
        const Summary s = summary(v);
        std::printf("%-34s median %7.0f ms  (min %7.0f, max %7.0f, n=%zu)\n", what, s.median, s.min, s.max,
                    v.size());
    };
    std::printf("\n");
    report("freeze -> \"No replies\"", silentMs);
    report("freeze -> every window stale", staleMs);
    report("thaw -> every window live", liveMs);
    std::printf("load average at end: %s\n", qPrintable(bench::loadAverage()));
    return status;
}
