/*
 * Implements the events command. Run checks the command's own arguments, builds an EventsRun and
 * runs the Qt event loop until that run reports an exit status. EventsRun sets up the engine and
 * scan loop, creates the history group and connects, then drives the first tick by hand once the
 * link is up. The group's DataRefreshed signal ends the run with status 0 once every block has
 * been decoded, and onTick ends it with status 1 when the tries are spent. Apart from a failed
 * open, every end goes through finish, which m_done lets run only once.
 */
#include "CliEvents.h"

#include <QTimer>
#include <functional>
#include <memory>

#include "CliConnect.h"
#include "CliEngine.h"
#include "CliOptions.h"
#include "base/ComponentError.h"
#include "comm/CMsgManager.h"
#include "comm/CScanLoop.h"
#include "comm/SerialDeviceNames.h"
#include "groups/history/C_M852_History.h"
#include "groups/history/EventList.h"
#include "sim/BuiltInController.h"

namespace {

// One run: the program's engine and scan loop with the history group's own data object, whose
// seven polls run until every block has been decoded once.
class EventsRun : public QObject {
public:
    // All wiring is done before start. Each tick goes to onTick, and a lost port ends the run
    // through finish with the exit code and message that CliConnect derives from the loop's state.
    EventsRun(const CliOptions& options, QString logFile, QTextStream& out, QTextStream& err)
        : m_options(options), m_logFile(std::move(logFile)), m_out(out), m_err(err) {
        CliEngine::setUp(m_manager, m_loop, options);
        connect(&m_loop, &CScanLoop::ticked, this, [this] { onTick(); });
        connect(&m_loop.serial(), &CSerialService::portLost, this, [this](const QString& reason) {
            const CliConnect::Loss loss = CliConnect::lossOf(m_loop, reason);
            finish(loss.exitCode, loss.message);
        });
    }

    // Called exactly once with the exit status, and always from a zero-delay timer, so it runs
    // after the current handler has returned. Run points it at QCoreApplication::exit.
    std::function<void(int)> finished;

    void start() {
        if (m_options.usesSimulator())
            m_err << "field-console-cli: port 0: using the built-in simulated controller, not a real device\n"
                  << Qt::flush;
        // The history group is created only here. onTick and finish dereference m_history, so
        // start must run before any tick or port loss can reach them.
        m_history = std::make_unique<C_M852_History>(&m_manager);
        connect(m_history.get(), &CDataGroup::DataRefreshed, this, [this] {
            // DataRefreshed fires after each decoded reply. The run goes on until the last of the
            // blocks has been decoded at least once.
            if (m_history->AllBlocksDecoded()) finish(0);
        });
        m_loop.SetScanInterval(true);
        // A failed open bypasses finish. m_done is set by hand so that later signals do nothing,
        // and status 3 is posted to the next event-loop turn, because start runs before app.exec
        // and an exit call made then would be lost.
        if (!m_manager.Connect()) {
            m_err << "field-console-cli: cannot open the port: " << m_loop.serial().lastOpenFailure().message
                  << '\n'
                  << Qt::flush;
            m_done = true;
            QTimer::singleShot(0, this, [this] { finished(3); });
            return;
        }
        // The first tick is started by hand once connected. The zero-delay timer lets the current
        // call return first, and m_done skips the tick if the run ended in between.
        CliConnect::whenConnected(m_loop, this, [this] {
            QTimer::singleShot(0, this, [this] {
                if (!m_done) m_loop.tick();
            });
        });
    }

private:
    void onTick() {
        if (m_done) return;
        // Seven polls per round; --tries rounds (and the tick that collects the last reply).
        const int blocks = int(m_history->ReadBlocks().size());
        // Budget: tries rounds of one poll per block, plus one tick to collect the last reply. For
        // example, 7 blocks and --tries 3 allow 22 ticks, so the 23rd ends the run, naming the
        // start register of each block still undecoded.
        if (++m_ticks > m_options.tries * blocks + 1) {
            QStringList missing;
            for (int b = 0; b < blocks; ++b)
                if (!m_history->BlockDecoded(b)) missing << QString::number(m_history->ReadBlocks()[b].start);
            finish(1, QStringLiteral("no valid reply for register block(s) %1 after %2 tries")
                          .arg(missing.join(QStringLiteral(", ")))
                          .arg(m_options.tries));
        }
    }

    void finish(int code, const QString& error = {}) {
        if (m_done) return;
        m_done = true;
        // The messages queued under the history window's id are cleared before the port is
        // disconnected.
        m_manager.RemoveMsgs(C_M852_History::kWinID);
        m_manager.Disconnect();
        if (code == 0) {
            const QString list = EventList::Build(*m_history);
            // The list is built with CR LF line ends for the log file. Standard output gets plain
            // LF, while WriteLogFile receives the unaltered text.
            m_out << QString(list).replace(QStringLiteral("\r\n"), QStringLiteral("\n")) << Qt::flush;
            m_err << "last loss of the preferred source: "
                  << EventList::LastLossTimeText(m_history->LastLossTime()) << ' '
                  << EventList::LastLossDateText(m_history->LastLossDate()) << ", duration "
                  << EventList::LastLossDurationText(m_history->LastLossDuration()) << " (hh:mm)\n"
                  << Qt::flush;
            if (!m_logFile.isEmpty()) {
                try {
                    EventList::WriteLogFile(m_logFile, list);
                } catch (const ComponentError& e) {
                    m_err << "field-console-cli: cannot write " << m_logFile << ": " << e.description()
                          << '\n'
                          << Qt::flush;
                    // A log file that cannot be written turns a successful poll into status 4,
                    // after the list has already been printed.
                    code = 4;
                }
            }
        } else {
            m_err << "field-console-cli: " << error << '\n' << Qt::flush;
        }
        QTimer::singleShot(0, this, [this, code] { finished(code); });
    }

    CliOptions m_options;
    QString m_logFile;
    QTextStream& m_out;
    QTextStream& m_err;
    CScanLoop m_loop;
    CMsgManager m_manager;
    std::unique_ptr<C_M852_History> m_history;
    int m_ticks = 0;
    bool m_done = false;
};

}  // namespace

namespace CliEvents {

bool Handles(const QStringList& args) { return CliEngine::isCommand(args, QLatin1String("events")); }

QString Usage() {
    return QStringLiteral(
        "\nEvent history:\n"
        "  field-console-cli [--port N | --device PATH] [--scan-rate MS|auto] [--tries N] events [--log "
        "FILE]\n"
        "                      poll the event history once and print it as the Event History window\n"
        "                      shows it; --log FILE also writes it as an event log file (CR LF).\n"
        "                      Exit status 4: the log file could not be written.\n");
}

int Run(QCoreApplication& app, const QStringList& args, QTextStream& out, QTextStream& err) {
    // Port options come before the command word at index at. Everything after it may only be --log
    // FILE or --log=FILE, and a later --log replaces an earlier one.
    const int at = CliOptions::commandIndex(args);
    QString error;
    const auto options = CliEngine::portOptions(args, at, &error);
    QString logFile;
    const QStringList rest = args.mid(at + 1);
    // The loop stops at the first error, and it does not run at all if the port options failed.
    for (int i = 0; options && error.isEmpty() && i < rest.size(); ++i) {
        const QString& a = rest.at(i);
        if (a == QLatin1String("--log")) {
            if (i + 1 >= rest.size()) {
                error = QStringLiteral("option --log needs a value");
                break;
            }
            logFile = rest.at(++i);
        } else if (a.startsWith(QLatin1String("--log="))) {
            logFile = a.mid(6);
        } else {
            error = QStringLiteral("unknown argument %1 for events").arg(a);
        }
        // This is checked after each argument, so a bare "--log=" or a blank name such as "--log '
        // '" is refused.
        if (error.isEmpty() && logFile.trimmed().isEmpty()) error = QStringLiteral("--log needs a file name");
    }
    if (!options || !error.isEmpty()) return CliEngine::usageError(err, error);
    EventsRun run(*options, logFile, out, err);
    run.finished = [](int code) { QCoreApplication::exit(code); };
    run.start();
    // app.exec returns the code that finished passes to QCoreApplication::exit. run lives on this
    // stack frame, so it outlasts the event loop.
    return app.exec();
}

}  // namespace CliEvents
