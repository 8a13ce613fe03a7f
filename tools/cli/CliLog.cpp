/*
 * Implements the log command. parseLog checks the arguments, and LogRun polls the measured
 * register block once per period, writing one CSV row per poll until a sample count, a time limit
 * or a termination signal ends it. A precise QTimer queues a one-shot request. The scan loop's
 * frameSent and ticked signals move that request from queued to awaiting, and then either the
 * source group's DataRefreshed supplies a row of values or the next tick writes a lost row. On
 * Unix, SIGINT, SIGTERM and SIGHUP reach the event loop through a socket pair. Every handler first
 * checks m_done, which finish and finishSoon set.
 */
#include "CliLog.h"

#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTimer>
#include <cmath>
#include <csignal>
#include <memory>
#include <optional>

#include "CliConnect.h"
#include "CliEngine.h"
#include "base/Clock.h"
#include "comm/CMsgManager.h"
#include "comm/CScanLoop.h"
#include "comm/SerialDeviceNames.h"
#include "groups/sourceinfo/C_M852_SourceInfo.h"
#include "sim/BuiltInController.h"
#include "trends/TrendCsv.h"
#include "trends/TrendSampler.h"

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

// Parsed log arguments, with all times in milliseconds. samples and forMs are never both set,
// because parseLog refuses the pair.
struct LogOptions {
    qint64 everyMs = 1000;
    qint64 samples = 0;  // 0: no limit
    qint64 forMs = 0;    // 0: no limit
    trends::csv::Log::Rotate rotate = trends::csv::Log::Rotate::None;
    QString file;
};

// Accepts --name VALUE and --name=VALUE for the four options, in any order around the single file
// operand. If an option is repeated, the last one given wins.
std::optional<LogOptions> parseLog(const QStringList& rest, QString* error) {
    LogOptions o;
    bool haveSamples = false, haveFor = false;
    // Seconds as a decimal from 0.1 up to 366 days, rounded to whole milliseconds: 2.5 gives 2500
    // and 0.1004 gives 100. NaN, infinities and text that is not a number are refused.
    auto seconds = [&](const QString& name, const QString& text, qint64* ms) {
        bool ok = false;
        const double s = text.toDouble(&ok);
        if (!ok || !std::isfinite(s) || s < 0.1 || s > 366.0 * 24 * 3600) {
            *error = QStringLiteral("%1 needs a number of seconds from 0.1 up, not \"%2\"").arg(name, text);
            return false;
        }
        *ms = std::llround(s * 1000.0);
        return true;
    };
    for (int i = 0; i < rest.size(); ++i) {
        QString a = rest.at(i);
        QString v;
        // An argument starting with -- is split at its first '='. A bare known option takes the
        // next argument as its value. A bare unknown option keeps v empty and falls through to the
        // unknown-option error below.
        const bool option = a.startsWith(QLatin1String("--"));
        if (option) {
            const qsizetype eq = a.indexOf(u'=');
            if (eq > 0) {
                v = a.mid(eq + 1);
                a = a.left(eq);
            } else if (a == QLatin1String("--every") || a == QLatin1String("--samples") ||
                       a == QLatin1String("--for") || a == QLatin1String("--rotate")) {
                if (i + 1 >= rest.size()) {
                    *error = QStringLiteral("option %1 needs a value").arg(a);
                    return std::nullopt;
                }
                v = rest.at(++i);
            }
        }
        if (a == QLatin1String("--every")) {
            if (!seconds(a, v, &o.everyMs)) return std::nullopt;
        } else if (a == QLatin1String("--for")) {
            if (!seconds(a, v, &o.forMs)) return std::nullopt;
            haveFor = true;
        } else if (a == QLatin1String("--samples")) {
            bool ok = false;
            o.samples = v.toLongLong(&ok);
            if (!ok || o.samples < 1) {
                *error = QStringLiteral("--samples needs a whole number from 1 up, not \"%1\"").arg(v);
                return std::nullopt;
            }
            haveSamples = true;
        } else if (a == QLatin1String("--rotate")) {
            if (v == QLatin1String("hourly"))
                o.rotate = trends::csv::Log::Rotate::Hourly;
            else if (v == QLatin1String("daily"))
                o.rotate = trends::csv::Log::Rotate::Daily;
            else {
                *error = QStringLiteral("--rotate takes hourly or daily, not \"%1\"").arg(v);
                return std::nullopt;
            }
        } else if (option || (a.startsWith(u'-') && a != QLatin1String("-"))) {
            *error = QStringLiteral("unknown option %1 for log").arg(a);
            return std::nullopt;
        } else if (!o.file.isEmpty()) {
            *error = QStringLiteral("log takes one file, not also %1").arg(a);
            return std::nullopt;
        } else {
            o.file = a;
        }
    }
    if (haveSamples && haveFor) {
        *error = QStringLiteral("--samples and --for cannot be used together");
        return std::nullopt;
    }
    if (o.file.trimmed().isEmpty()) {
        *error = QStringLiteral("log needs a file name (FILE.csv, or - for standard output)");
        return std::nullopt;
    }
    // Rotation builds new file names from FILE, so it cannot apply to standard output.
    if (o.file == QLatin1String("-") && o.rotate != trends::csv::Log::Rotate::None) {
        *error = QStringLiteral("--rotate needs a file, not standard output");
        return std::nullopt;
    }
    return o;
}

#ifdef Q_OS_UNIX
// The two ends of the socket pair: onSignal writes to [1] and LogRun's notifier reads from [0].
// Both stay -1 until watchSignals creates them.
int g_signalPipe[2] = {-1, -1};
// Runs in signal context, so it only writes one byte with write(2), a call allowed in a handler.
// The write end is non-blocking, so a full buffer drops the byte instead of blocking the handler.
void onSignal(int sig) {
    const char c = char(sig);
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &c, 1);
}
#endif

// One run: the program's engine and scan loop. Every --every the measured block is queued once (a
// one-shot read with the source information group's WinID, decoded by that group's own data class);
// the tick after the one that sent it either brought its reply (a row of values) or not (a row with
// empty cells). A request still out when the next period starts is not queued twice: the next one
// goes out as soon as it has its answer, so rows come at most once per scan interval.
class LogRun : public QObject {
public:
    // m_file is built from the name and the rotate mode but is only opened in start.
    LogRun(const CliOptions& options, LogOptions log, QTextStream& err)
        : m_log(std::move(log)), m_err(err), m_file(m_log.file, m_log.rotate) {
        CliEngine::setUp(m_manager, m_loop, options);
        m_simulated = options.usesSimulator();
        // One shared packet is queued again each period: a function-3 read of kChannelCount
        // registers from kMeasuredStart at device address 0, tagged with the source group's WinID.
        m_packet = std::make_shared<CMsgPacketNode>();
        m_packet->setWinID(static_cast<qint16>(C_M852_SourceInfo::kWinID));
        m_packet->setDeviceAddr(0);
        m_packet->setMsgType(3);
        m_packet->setPersistent(false);
        m_packet->setStartingReg(trends::TrendSampler::kMeasuredStart);
        m_packet->setNumReg(trends::kChannelCount);

        // This only marks that the current tick sent a frame. onTick reads and clears the mark.
        connect(&m_loop, &CScanLoop::frameSent, this, [this] { m_sentThisTick = true; });
        connect(&m_loop, &CScanLoop::ticked, this, [this] { onTick(); });
        connect(&m_loop.serial(), &CSerialService::portLost, this, [this](const QString& reason) {
            const CliConnect::Loss loss = CliConnect::lossOf(m_loop, reason);
            finish(loss.exitCode, loss.message);
        });
        m_period.setTimerType(Qt::PreciseTimer);
        connect(&m_period, &QTimer::timeout, this, [this] { onPeriod(); });
        // The --for limit is single-shot and ends the run with status 0.
        m_limit.setSingleShot(true);
        connect(&m_limit, &QTimer::timeout, this, [this] { finish(0); });
    }

    std::function<void(int)> finished;

    void start() {
        // The file first: a file that cannot be written ends the run before the port is touched.
        if (!m_file.open(Clock::now())) {
            finishSoon(4, m_file.error());
            return;
        }
        if (m_simulated)
            m_err << "field-console-cli: port 0: using the built-in simulated controller, not a real device\n"
                  << Qt::flush;
        // The group is set never to poll. It only decodes replies to the packet that onPeriod
        // queues.
        m_source = std::make_unique<C_M852_SourceInfo>(&m_manager);
        m_source->setPollMode(CDataGroup::PollMode::Never);
        connect(m_source.get(), &CDataGroup::DataRefreshed, this, [this] { onReply(); });
        m_loop.SetScanInterval(true);
        if (!m_manager.Connect()) {
            finishSoon(
                3, QStringLiteral("cannot open the port: %1").arg(m_loop.serial().lastOpenFailure().message));
            return;
        }
        // Signals are watched only once the port is open, so an interrupt before then gets the
        // default handling.
        watchSignals();
        // QTimer takes an int of milliseconds, hence the clamps on both the period and the limit.
        m_period.start(int(std::min<qint64>(m_log.everyMs, std::numeric_limits<int>::max())));
        if (m_log.forMs > 0)
            m_limit.start(int(std::min<qint64>(m_log.forMs, std::numeric_limits<int>::max())));
        // The first request is queued at once rather than after one period. The first tick is
        // driven by hand on the next event-loop turn, once app.exec is running.
        QTimer::singleShot(0, this, [this] {
            onPeriod();
            if (!m_done) m_loop.tick();
        });
    }

private:
    void watchSignals() {
#ifdef Q_OS_UNIX
        // If the socket pair cannot be created, the run goes on without signal handling and keeps
        // the default behaviour.
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0) return;
        ::fcntl(g_signalPipe[1], F_SETFL, O_NONBLOCK);
        struct sigaction sa {};
        sa.sa_handler = onSignal;
        sigemptyset(&sa.sa_mask);
        // SA_RESTART makes system calls interrupted by these signals resume instead of failing
        // with EINTR.
        sa.sa_flags = SA_RESTART;
        for (int sig : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(sig, &sa, nullptr);
        // A closed pipe on standard output is a write error (status 4), not a silent death.
        std::signal(SIGPIPE, SIG_IGN);
        m_signals = std::make_unique<QSocketNotifier>(g_signalPipe[0], QSocketNotifier::Read);
        connect(m_signals.get(), &QSocketNotifier::activated, this, [this] {
            char sig = 0;
            if (::read(g_signalPipe[0], &sig, 1) != 1) return;
            finish(0);
        });
#endif
    }

    void onPeriod() {
        if (m_done) return;
        // Example: with --every 1 and a reply that takes 1.5 s, the 1 s period finds the request
        // awaiting and sets m_due. The reply at 1.5 s then queues the next request at once through
        // onReply, and the 2 s period finds that request queued and sets m_due again.
        if (m_queued || m_awaiting) {
            m_due = true;  // queued as soon as the request out now has its answer
            return;
        }
        m_due = false;
        m_manager.AddMsgPacket(m_packet);
        m_queued = true;
    }

    void onTick() {
        if (m_done) return;
        // A tick that sent the request moves it from queued to awaiting and writes nothing. The
        // next tick counts the request as lost unless onReply has already cleared m_awaiting.
        if (m_sentThisTick) {
            m_sentThisTick = false;
            if (m_queued) {
                m_queued = false;
                m_awaiting = true;
            }
            return;
        }
        if (m_awaiting) {
            // The tick after the send took no reply to it: lost.
            m_awaiting = false;
            trends::Sample lost;
            lost.lost = true;
            writeRow(lost);
            // A period that went by while waiting is queued now, so a loss does not also cost the
            // next poll.
            if (m_due) onPeriod();
        }
    }

    void onReply() {
        // Refreshes that come while nothing is awaited, or whose waiting request starts somewhere
        // other than kMeasuredStart, are ignored, so each request yields at most one row.
        if (m_done || !m_awaiting ||
            m_manager.GetWaitingData().StartingReg() != trends::TrendSampler::kMeasuredStart)
            return;
        m_awaiting = false;
        trends::Sample s;
        s.raw = trends::rawValues(*m_source);
        writeRow(s);
        // Still inside the tick, before its send: a period that went by while waiting goes out now.
        if (m_due) onPeriod();
    }

    void writeRow(const trends::Sample& sample) {
        // A failed write ends the run with status 4 and the file's own message.
        if (!m_file.write(sample)) {
            finish(4, m_file.error());
            return;
        }
        // Lost rows count too. With --samples 3, the third row written ends the run with status 0.
        if (m_log.samples > 0 && ++m_rows >= m_log.samples) finish(0);
    }

    // For failures inside start, before any timer runs or the port is open. There is nothing to
    // stop yet, and it is only called from start.
    void finishSoon(int code, const QString& error) {
        m_done = true;
        m_err << "field-console-cli: " << error << '\n' << Qt::flush;
        QTimer::singleShot(0, this, [this, code] { finished(code); });
    }

    // Stops both timers and disconnects. After a normal end the error is empty, so nothing is
    // printed.
    void finish(int code, const QString& error = {}) {
        if (m_done) return;
        m_done = true;
        m_period.stop();
        m_limit.stop();
        m_manager.Disconnect();
        if (!error.isEmpty()) m_err << "field-console-cli: " << error << '\n' << Qt::flush;
        QTimer::singleShot(0, this, [this, code] { finished(code); });
    }

    LogOptions m_log;
    QTextStream& m_err;
    bool m_simulated = false;  // port 0: the built-in simulated controller
    trends::csv::Log m_file;
    CScanLoop m_loop;
    CMsgManager m_manager;
    std::unique_ptr<C_M852_SourceInfo> m_source;
    PacketPtr m_packet;
    QTimer m_period;
    QTimer m_limit;
    std::unique_ptr<QSocketNotifier> m_signals;
    // Rows written so far, lost ones included, compared against --samples.
    qint64 m_rows = 0;
    bool m_queued = false;    // the request waits in the queue
    bool m_awaiting = false;  // it was sent; the next tick collects its reply
    bool m_sentThisTick = false;
    bool m_due = false;  // a period went by while the last request was out
    bool m_done = false;
};

}  // namespace

namespace CliLog {

bool Handles(const QStringList& args) { return CliEngine::isCommand(args, QLatin1String("log")); }

QString Usage() {
    return QStringLiteral(
        "\nSource values to CSV:\n"
        "  field-console-cli [--port N | --device PATH] [--scan-rate MS|auto] log [--every SECONDS]\n"
        "                    [--samples N | --for SECONDS] [--rotate hourly|daily] FILE.csv\n"
        "                      poll registers 2-15 every SECONDS (default 1) and write one row per poll:\n"
        "                      time,n_volt_an,...,n_freq,e_volt_an,...,e_freq (a lost reply: empty cells).\n"
        "                      FILE - writes to standard output. --rotate starts FILE-YYYYMMDD-HH.csv or\n"
        "                      FILE-YYYYMMDD.csv each hour or day. Ctrl+C ends it (status 0).\n"
        "                      Exit status 4: the file could not be opened or written.\n");
}

// out is not used: rows go through m_file, which also handles "-" for standard output.
int Run(QCoreApplication& app, const QStringList& args, QTextStream&, QTextStream& err) {
    const int at = CliOptions::commandIndex(args);
    QString error;
    const auto options = CliEngine::portOptions(args, at, &error);
    std::optional<LogOptions> log;
    // parseLog runs only when the port options parsed, so error holds the first failure.
    if (options) log = parseLog(args.mid(at + 1), &error);
    if (!options || !log) return CliEngine::usageError(err, error);
    LogRun run(*options, *log, err);
    run.finished = [](int code) { QCoreApplication::exit(code); };
    run.start();
    return app.exec();
}

}  // namespace CliLog
