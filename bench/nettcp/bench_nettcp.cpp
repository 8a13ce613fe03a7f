// bench_nettcp: processor time per poll of field-console-cli reaching the controller over Modbus TCP,
// against mbpoll (a C Modbus master on libmodbus) doing the same polls.
//
// One m852-sim --tcp 0 --mbap --no-pacing --latency 0 on 127.0.0.1 serves both. Each tool polls
// registers 1..14 of unit 1 every --interval ms (default 20): field-console-cli with
// `--tcp --mbap --unit 1 --scan-rate MS read 1 14 --repeat N`, mbpoll with
// `-m tcp -a 1 -r 1 -c 14 -l MS` stopped by SIGINT after N intervals (its output goes to /dev/null).
// The polls are counted by the simulator (its request counter), the processor time (user + system)
// is the child's own, from getrusage(RUSAGE_CHILDREN) around its run. Each run does a short (N = 100)
// and a long (N = 600) pass per tool: "per poll" is the long pass's time over its polls (start-up
// included), "marginal" the difference of the two passes over the difference of their polls (the
// cost of one more poll, start-up excluded). `--cli PATH` measures another build of field-console-cli,
// to compare two versions on the same machine under the same load.

#include <signal.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QProcess>
#include <QThread>
#include <cstdio>
#include <vector>

#include "BenchMachine.h"
#include "sim/SimProcess.h"

namespace {

double childCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

qint64 requestsOf(sim::SimProcess& sim) {
    const auto s = sim.state();
    return s ? qint64(s->value(QStringLiteral("requests")).toDouble()) : -1;
}

struct Pass {
    double cpuSeconds = 0;
    qint64 polls = 0;
};

Pass runCli(const QString& cli, sim::SimProcess& sim, int intervalMs, int polls) {
    const qint64 before = requestsOf(sim);
    const double cpu0 = childCpuSeconds();
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(cli, {QStringLiteral("--tcp"), sim.devicePath(), QStringLiteral("--mbap"),
                  QStringLiteral("--unit"), QStringLiteral("1"), QStringLiteral("--scan-rate"),
                  QString::number(intervalMs), QStringLiteral("read"), QStringLiteral("1"),
                  QStringLiteral("14"), QStringLiteral("--repeat"), QString::number(polls)});
    p.waitForFinished(-1);
    return {childCpuSeconds() - cpu0, requestsOf(sim) - before};
}

Pass runMbpoll(const QString& mbpoll, sim::SimProcess& sim, int intervalMs, int polls) {
    const qint64 before = requestsOf(sim);
    const double cpu0 = childCpuSeconds();
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(mbpoll, {QStringLiteral("-m"), QStringLiteral("tcp"), QStringLiteral("-p"),
                     QString::number(sim.tcpPort()), QStringLiteral("-a"), QStringLiteral("1"),
                     QStringLiteral("-r"), QStringLiteral("1"), QStringLiteral("-c"), QStringLiteral("14"),
                     QStringLiteral("-l"), QString::number(intervalMs), QStringLiteral("127.0.0.1")});
    if (!p.waitForStarted(5000)) return {};
    // The same number of intervals as the CLI's run, then stopped by its process id.
    QThread::msleep(quint64(polls) * quint64(intervalMs));
    ::kill(pid_t(p.processId()), SIGINT);
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished(-1);
    }
    return {childCpuSeconds() - cpu0, requestsOf(sim) - before};
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int runs = 5;
    int intervalMs = 20;
    QString mbpoll = QStringLiteral("mbpoll");
    QString cli = QStringLiteral(FIELD_CONSOLE_CLI);
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args.at(i) == QLatin1String("--runs")) runs = std::max(1, args.at(i + 1).toInt());
        if (args.at(i) == QLatin1String("--interval")) intervalMs = std::max(11, args.at(i + 1).toInt());
        if (args.at(i) == QLatin1String("--mbpoll")) mbpoll = args.at(i + 1);
        // Another build of field-console-cli, to compare two versions on the same machine and load.
        if (args.at(i) == QLatin1String("--cli")) cli = args.at(i + 1);
    }
    constexpr int kShort = 100;
    constexpr int kLong = 600;

    sim::SimProcess sim(QStringLiteral(M852_SIM_PROGRAM));
    if (!sim.start({QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--mbap"),
                    QStringLiteral("--no-pacing"), QStringLiteral("--latency"), QStringLiteral("0")})) {
        std::fprintf(stderr, "bench_nettcp: %s\n", qPrintable(sim.errorString()));
        return 1;
    }
    std::printf("bench_nettcp: %s, %d CPUs, load %s; Qt %s\n", qPrintable(bench::cpuModel()),
                QThread::idealThreadCount(), qPrintable(bench::loadAverage()), qVersion());
    std::printf("field-console-cli: %s\n", qPrintable(cli));
    std::printf(
        "m852-sim --tcp --mbap on %s; block 1..14 of unit 1 every %d ms; %d runs of %d + %d polls per tool\n",
        qPrintable(sim.devicePath()), intervalMs, runs, kShort, kLong);

    std::vector<double> cliPerPoll, cliMarginal, mbPerPoll, mbMarginal, ratioPerPoll, ratioMarginal;
    for (int r = 0; r < runs; ++r) {
        const Pass cs = runCli(cli, sim, intervalMs, kShort);
        const Pass cl = runCli(cli, sim, intervalMs, kLong);
        const Pass ms = runMbpoll(mbpoll, sim, intervalMs, kShort);
        const Pass ml = runMbpoll(mbpoll, sim, intervalMs, kLong);
        if (cl.polls <= cs.polls || ml.polls <= ms.polls || cl.polls <= 0 || ml.polls <= 0) {
            std::fprintf(stderr, "bench_nettcp: a pass polled nothing (cli %lld/%lld, mbpoll %lld/%lld)\n",
                         (long long)cs.polls, (long long)cl.polls, (long long)ms.polls, (long long)ml.polls);
            return 1;
        }
        const double cpp = cl.cpuSeconds * 1e6 / double(cl.polls);
        const double cm = (cl.cpuSeconds - cs.cpuSeconds) * 1e6 / double(cl.polls - cs.polls);
        const double mpp = ml.cpuSeconds * 1e6 / double(ml.polls);
        const double mm = (ml.cpuSeconds - ms.cpuSeconds) * 1e6 / double(ml.polls - ms.polls);
        std::printf(
            "run %d: field-console-cli %lld polls %.1f us/poll (marginal %.1f); mbpoll %lld polls %.1f "
            "us/poll "
            "(marginal %.1f)\n",
            r + 1, (long long)cl.polls, cpp, cm, (long long)ml.polls, mpp, mm);
        cliPerPoll.push_back(cpp);
        cliMarginal.push_back(cm);
        mbPerPoll.push_back(mpp);
        mbMarginal.push_back(mm);
        ratioPerPoll.push_back(cpp / mpp);
        ratioMarginal.push_back(mm > 0 ? cm / mm : 0);
    }
    auto line = [](const char* what, const std::vector<double>& v, const char* unit) {
        const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
        std::printf("%-34s min %8.2f  median %8.2f  max %8.2f %s\n", what, *lo, bench::stats(v).median, *hi,
                    unit);
    };
    line("field-console-cli per poll", cliPerPoll, "us");
    line("mbpoll per poll", mbPerPoll, "us");
    line("ratio per poll (goal <= 1.5)", ratioPerPoll, "x");
    line("field-console-cli marginal", cliMarginal, "us");
    line("mbpoll marginal", mbMarginal, "us");
    line("ratio marginal", ratioMarginal, "x");
    sim.stop();
    return 0;
}
