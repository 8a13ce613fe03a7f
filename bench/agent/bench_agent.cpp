// bench_agent: field-console-agent watching many simulated controllers.
//
//  - agent CPU per poll: the agent process's user + system time over a window, divided by the
//    requests it sent in that window (the sum of m852_link_exchanges_total), --runs windows of
//    --seconds each;
//  - field-console-cli CPU per poll: the companion polling each of the agent's four blocks
//    (--repeat), its whole run's CPU time divided by its polls, start-up included;
//  - resident memory per controller: the agent's resident memory with N controllers less that with
//    one, divided by N - 1;
//  - /metrics response time with N controllers: 200 requests one after the other.
//
// Every controller is an m852-sim process on a pseudo-terminal, pacing its bytes at 57600 baud and
// answering after 2 ms, so the agent polls at the rate a real line allows.

#include <sys/resource.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "BenchMachine.h"
#include "sim/SimProcess.h"

namespace {

QTextStream out(stdout);

// The utime and stime fields of /proc/<pid>/stat are counted in clock ticks; this is the number of
// ticks per second used to turn them into seconds.
double clockTicks() { return double(::sysconf(_SC_CLK_TCK)); }

// User + system CPU seconds of process `pid` so far.
double cpuSeconds(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    // -1 when the process's stat file cannot be opened, for example once the process has gone.
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray s = f.readAll();
    // Fields after the command name (which is in parentheses and may hold blanks).
    const QList<QByteArray> fields = s.mid(s.lastIndexOf(')') + 2).split(' ');
    // With that renumbering, elements 11 and 12 are stat fields 14 (utime) and 15 (stime). A
    // missing field reads as 0.
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / clockTicks();
}

// Same parsing as bench::residentKiB, but for any pid. A line "VmRSS:    5120 kB" gives "5120 kB"
// after the label and trimming, and its first word gives 5120.
qint64 residentKiB(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Synchronous GET that runs a nested event loop until the reply finishes or 10 s pass. Returns
// nullopt on timeout or on any network error. The reply is deleted when the unique_ptr goes out of
// scope.
std::optional<QByteArray> get(QNetworkAccessManager& nam, const QUrl& url) {
    std::unique_ptr<QNetworkReply> reply(nam.get(QNetworkRequest(url)));
    // A reply that has already finished would never emit finished again, so the loop is entered
    // only while the reply is still pending.
    if (!reply->isFinished()) {
        QEventLoop loop;
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // Reaching here unfinished means the 10 s timer, not the reply, ended the loop.
    if (!reply->isFinished()) return std::nullopt;
    if (reply->error() != QNetworkReply::NoError) return std::nullopt;
    return reply->readAll();
}

// Sum of every m852_link_exchanges_total sample.
double exchanges(const QByteArray& metrics) {
    // Each sample line looks like "m852_link_exchanges_total{...} 1520". The value is taken after
    // the last space, so this line adds 1520.
    double sum = 0;
    for (const QByteArray& line : metrics.split('\n'))
        if (line.startsWith("m852_link_exchanges_total{"))
            sum += line.mid(line.lastIndexOf(' ') + 1).toDouble();
    return sum;
}

// Owns one agent process. start() writes its config, launches it and learns the metrics URL from
// the agent's own output. The destructor stops the agent.
class AgentRun {
public:
    bool start(const QString& dir, const QStringList& devices) {
        // Port 0 lets the system choose a free port, which is why the URL must be read back from
        // the agent's output.
        QByteArray config = "[agent]\nlisten=127.0.0.1:0\n";
        for (int i = 0; i < devices.size(); ++i)
            config += "[controller/c" + QByteArray::number(i) + "]\ndevice=" + devices.at(i).toUtf8() + "\n";
        QFile f(dir + QStringLiteral("/agent.conf"));
        if (!f.open(QIODevice::WriteOnly)) return false;
        f.write(config);
        f.close();
        // Merged channels, so the announcement is found whichever output stream the agent writes
        // it to.
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral(FIELD_CONSOLE_AGENT), {QStringLiteral("--config"), f.fileName()});
        if (!m_process.waitForStarted()) return false;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 20000) {
            // When no line arrives within a second, the loop retries until the 20 s limit.
            if (!m_process.canReadLine() && !m_process.waitForReadyRead(1000)) continue;
            const QByteArray line = m_process.readLine();
            const int at = int(line.indexOf("metrics on http://"));
            if (at >= 0) {
                const QByteArray url = line.mid(at + 11).trimmed();
                m_url = QUrl(QString::fromUtf8(url));
                return true;
            }
        }
        return false;
    }
    ~AgentRun() {
        m_process.terminate();
        // Waits up to 5 s for the agent to exit after terminate, then kills it and waits again so
        // the process is reaped.
        if (!m_process.waitForFinished(5000)) m_process.kill();
        m_process.waitForFinished(5000);
    }
    qint64 pid() const { return m_process.processId(); }
    const QUrl& url() const { return m_url; }
    // Discards the agent output buffered since the last call, so it does not build up in memory
    // across windows.
    void drain() { m_process.readAll(); }

private:
    QProcess m_process;
    QUrl m_url;
};

// Lets the event loop run for `ms` (the agent and simulators are other processes).
void runFor(int ms) {
    QElapsedTimer t;
    t.start();
    // Runs events for at most 50 ms, then sleeps 20 ms, until `ms` have passed. The measured
    // processes keep running meanwhile.
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int controllers = 64;
    int runs = 3;
    int seconds = 10;
    int cliRepeat = 300;
    const QStringList args = app.arguments();
    // Options are read in pairs, so an unknown option also skips the word after it. A trailing
    // option with no value is ignored.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args.at(i) == QLatin1String("--controllers"))
            controllers = args.at(i + 1).toInt();
        else if (args.at(i) == QLatin1String("--runs"))
            runs = args.at(i + 1).toInt();
        else if (args.at(i) == QLatin1String("--seconds"))
            seconds = args.at(i + 1).toInt();
        else if (args.at(i) == QLatin1String("--cli-repeat"))
            cliRepeat = args.at(i + 1).toInt();
    }
    // At least two controllers, because memory per controller divides by controllers - 1.
    controllers = std::max(2, controllers);

    out << "bench_agent: " << bench::cpuModel() << ", " << QThread::idealThreadCount() << " CPUs, load "
        << bench::loadAverage() << "\n"
        << controllers << " m852-sim processes on pseudo-terminals (paced at 57600 baud, 2 ms latency)\n"
        << Qt::flush;

    QTemporaryDir dir;
    std::vector<std::unique_ptr<sim::SimProcess>> sims;
    QStringList devices;
    for (int i = 0; i < controllers; ++i) {
        // Each simulator gets its own pseudo-terminal, and devicePath() is what the agent config
        // names.
        auto s = std::make_unique<sim::SimProcess>(QStringLiteral(M852_SIM_PROGRAM));
        if (!s->start()) {
            out << "cannot start m852-sim " << i << ": " << s->errorString() << '\n';
            return 1;
        }
        devices << s->devicePath();
        sims.push_back(std::move(s));
    }

    // The companion gets a controller of its own: two masters on one line would spoil each other's replies.
    sim::SimProcess cliSim(QStringLiteral(M852_SIM_PROGRAM));
    if (!cliSim.start()) {
        out << "cannot start m852-sim: " << cliSim.errorString() << '\n';
        return 1;
    }

    QNetworkAccessManager nam;
    // --- One controller: the agent's base memory -----------------------------------------------
    qint64 rssOne = 0;
    {
        // Separate subdirectories keep the two agents' agent.conf files apart.
        QDir().mkpath(dir.path() + QStringLiteral("/one"));
        // Scoped, so this agent is stopped before the one with every controller starts. Its memory
        // is read after 3 s with only the first device configured.
        AgentRun one;
        if (!one.start(dir.path() + QStringLiteral("/one"), devices.mid(0, 1))) {
            out << "the agent did not start\n";
            return 1;
        }
        runFor(3000);
        rssOne = residentKiB(one.pid());
    }

    // --- N controllers ------------------------------------------------------------------------------
    QDir().mkpath(dir.path() + QStringLiteral("/all"));
    AgentRun agent;
    if (!agent.start(dir.path() + QStringLiteral("/all"), devices)) {
        out << "the agent did not start\n";
        return 1;
    }
    runFor(5000);  // every controller connected and polled for a while
    std::vector<double> perPollUs;
    std::vector<double> pollRates;
    for (int r = 0; r < runs; ++r) {
        // Each window reads the exchange counters and the agent's CPU time at both ends. It fails
        // the whole run if either metrics read fails.
        const auto m0 = get(nam, agent.url());
        const double c0 = cpuSeconds(agent.pid());
        QElapsedTimer t;
        t.start();
        runFor(seconds * 1000);
        const auto m1 = get(nam, agent.url());
        const double c1 = cpuSeconds(agent.pid());
        const double elapsed = double(t.elapsed()) / 1000.0;
        if (!m0 || !m1) {
            out << "no metrics\n";
            return 1;
        }
        // Requests sent during the window. For example, 0.5 s of CPU over 20000 polls records 25
        // us per poll.
        const double polls = exchanges(*m1) - exchanges(*m0);
        perPollUs.push_back((c1 - c0) / polls * 1e6);
        pollRates.push_back(polls / elapsed);
        agent.drain();
    }
    const qint64 rssAll = residentKiB(agent.pid());
    const auto metrics = get(nam, agent.url());
    // Counts the lines reporting m852_up as exactly 1, which is the number of controllers shown as
    // up.
    const QRegularExpression upLine(QStringLiteral("^m852_up\\{[^}]*\\} 1$"),
                                    QRegularExpression::MultilineOption);
    // A failed metrics read reports 0 up.
    const int up = metrics ? int(QString::fromUtf8(*metrics).count(upLine)) : 0;

    // /metrics response time with every controller.
    std::vector<double> responseMs;
    qsizetype bodySize = 0;
    // 200 sequential requests. Failed requests are timed too, and bodySize keeps the size of the
    // last successful body.
    for (int i = 0; i < 200; ++i) {
        QElapsedTimer t;
        t.start();
        const auto body = get(nam, agent.url());
        responseMs.push_back(double(t.nsecsElapsed()) / 1e6);
        if (body) bodySize = body->size();
    }

    // --- field-console-cli on the same blocks -----------------------------------------------------
    struct Block {
        int start, count;
    };
    // Each entry is a start register and a count. Each entry is one field-console-cli run of
    // --repeat reads against the companion's own simulator.
    const Block blocks[] = {{2, 14}, {22, 8}, {650, 3}, {150, 100}};
    double cliCpu = 0;
    double cliPolls = 0;
    for (const Block& b : blocks) {
        rusage before{};
        ::getrusage(RUSAGE_CHILDREN, &before);
        QProcess cli;
        cli.start(QStringLiteral(FIELD_CONSOLE_CLI),
                  {QStringLiteral("--device"), cliSim.devicePath(), QStringLiteral("--scan-rate"),
                   QStringLiteral("auto"), QStringLiteral("read"), QString::number(b.start),
                   QString::number(b.count), QStringLiteral("--repeat"), QString::number(cliRepeat)});
        // Up to ten minutes per run.
        cli.waitForFinished(600000);
        rusage after{};
        ::getrusage(RUSAGE_CHILDREN, &after);
        auto secs = [](const timeval& tv) { return double(tv.tv_sec) + double(tv.tv_usec) / 1e6; };
        cliCpu += secs(after.ru_utime) - secs(before.ru_utime) + secs(after.ru_stime) - secs(before.ru_stime);
        const QByteArray text = cli.readAllStandardOutput();
        // The polls of a run are the "sent" figure from the CLI's summary line. A run without that
        // line adds no polls.
        const QRegularExpression re(QStringLiteral("sent (\\d+), valid (\\d+)"));
        const auto m = re.match(QString::fromUtf8(text));
        cliPolls += m.hasMatch() ? m.captured(1).toDouble() : 0;
    }
    // -1 marks that no polls were counted.
    const double cliPerPollUs = cliPolls > 0 ? cliCpu / cliPolls * 1e6 : -1;
    // The companion's start-up and end alone: one read of the smallest block, --runs times.
    std::vector<double> startUp;
    // Runs with no --repeat, so the measured CPU is almost entirely start-up and exit.
    for (int r = 0; r < runs; ++r) {
        rusage before{};
        ::getrusage(RUSAGE_CHILDREN, &before);
        QProcess cli;
        cli.start(
            QStringLiteral(FIELD_CONSOLE_CLI),
            {QStringLiteral("--device"), cliSim.devicePath(), QStringLiteral("--scan-rate"),
             QStringLiteral("auto"), QStringLiteral("read"), QStringLiteral("650"), QStringLiteral("3")});
        cli.waitForFinished(60000);
        rusage after{};
        ::getrusage(RUSAGE_CHILDREN, &after);
        auto secs = [](const timeval& tv) { return double(tv.tv_sec) + double(tv.tv_usec) / 1e6; };
        startUp.push_back(secs(after.ru_utime) - secs(before.ru_utime) + secs(after.ru_stime) -
                          secs(before.ru_stime));
    }
    const double startUpS = bench::stats(startUp).median;
    // Removes one start-up per block run. For example, 1.2 s over 1200 polls is 1000 us per poll;
    // less 4 × 0.05 s it is 1.0 s over 1196, about 836 us.
    const double cliSteadyUs = cliPolls > 4 ? (cliCpu - 4 * startUpS) / (cliPolls - 4) * 1e6 : -1;

    const auto cpu = bench::stats(perPollUs);
    const auto rate = bench::stats(pollRates);
    const auto resp = bench::stats(responseMs);
    // The agent/cli ratios print 0 when the CLI figure is not positive. Memory per controller with
    // rssOne 8000, rssAll 12000 and 64 controllers is 4000 / 63, about 63.5 KiB.
    out << "agent with " << controllers << " controllers (" << up << " up), " << runs << " windows of "
        << seconds << " s:\n"
        << "  polls per second  p10 " << rate.p10 << "  median " << rate.median << "  p90 " << rate.p90
        << '\n'
        << "  CPU per poll (us) p10 " << cpu.p10 << "  median " << cpu.median << "  p90 " << cpu.p90
        << "  (min " << *std::min_element(perPollUs.begin(), perPollUs.end()) << ", max "
        << *std::max_element(perPollUs.begin(), perPollUs.end()) << ")\n"
        << "field-console-cli, 4 blocks x " << cliRepeat << " polls (start-up included): CPU per poll "
        << cliPerPollUs << " us\n"
        << "  without its start-up (" << startUpS * 1e3 << " ms CPU, median of " << runs
        << "): " << cliSteadyUs << " us per poll\n"
        << "  agent / cli: " << (cliPerPollUs > 0 ? cpu.median / cliPerPollUs : 0) << " with start-up, "
        << (cliSteadyUs > 0 ? cpu.median / cliSteadyUs : 0) << " without (goal <= 1.5)\n"
        << "resident memory: 1 controller " << rssOne << " KiB, " << controllers << " controllers " << rssAll
        << " KiB: " << double(rssAll - rssOne) / double(controllers - 1) << " KiB per controller\n"
        << "/metrics with " << controllers << " controllers (" << bodySize << " bytes), 200 requests: p10 "
        << resp.p10 << " ms  median " << resp.median << " ms  p90 " << resp.p90 << " ms\n"
        << Qt::flush;
    return 0;
}
