// m852-sim: a simulated M852 transfer-switch controller on a pseudo-terminal or a TCP port.
//
// Prints the pseudo-terminal's device path (or, with --tcp, the ADDRESS:PORT it listens on) as its
// first line of output, then answers Modbus requests until SIGTERM or SIGINT. See --help for the
// options.

#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <memory>
#include <vector>

#include "base/UnixSignals.h"
#include "sim/FaultConfig.h"
#include "sim/M852Image.h"
#include "sim/PtyFrontEnd.h"
#include "sim/SlaveEngine.h"
#include "sim/TcpFrontEnd.h"

namespace {

// Writes the line and a newline straight to file descriptor 1 with write(2), looping until every
// byte is out because a single call may take only part of the buffer.
void writeOut(const QByteArray& line) {
    // Unbuffered, so a reader sees each line at once.
    QByteArray data = line + '\n';
    const char* p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, p, size_t(left));
        // A signal that interrupts the call before anything is written is not an error; the same
        // write is simply tried again.
        if (n < 0 && errno == EINTR) continue;
        // Any other failure, or a zero-byte write, abandons the rest of the line without reporting
        // it, so an answer can be lost silently.
        if (n <= 0) return;
        p += n;
        left -= n;
    }
}

// Exit code 2 marks bad options; runtime failures in main, such as a port that cannot be opened,
// return 1 instead.
[[noreturn]] void usageError(const QString& message) {
    std::fprintf(stderr, "m852-sim: %s\n", qPrintable(message));
    std::exit(2);
}

// The option's text must parse as a number in 0..1: "0.25" is accepted, while "1.5" or "abc" ends
// the program with a message naming the option.
double probability(const QCommandLineParser& p, const QString& name) {
    bool ok = false;
    const double v = p.value(name).toDouble(&ok);
    if (!ok || v < 0.0 || v > 1.0) usageError(QStringLiteral("--%1 wants a probability 0..1").arg(name));
    return v;
}

// "REG=VALUE": VALUE decimal (negative allowed, stored as its 16-bit pattern) or 0x hexadecimal.
bool parseAssignment(const QString& text, int& reg, quint16& value) {
    // An index of -1 (no '=') or 0 (nothing before the '=', as in "=5") rejects the text.
    const qsizetype eq = text.indexOf(QLatin1Char('='));
    if (eq <= 0) return false;
    bool okReg = false;
    bool okValue = false;
    reg = text.left(eq).trimmed().toInt(&okReg);
    // Base 0 lets toInt accept a 0x prefix, so "7=0x10" gives 16.
    const int v = text.mid(eq + 1).trimmed().toInt(&okValue, 0);
    // The range admits both signed and unsigned 16-bit forms: "7=-1" is stored as 65535, while
    // "7=70000" is rejected. The register number is not range-checked here; the image's write
    // decides whether it is mapped.
    if (!okReg || !okValue || v < -32768 || v > 65535) return false;
    value = static_cast<quint16>(v);
    return true;
}

// The front end the simulator runs on: the pseudo-terminal or the TCP port.
struct FrontEnd {
    // After setup, exactly one of these two pointers is set: pty only in the single
    // pseudo-terminal run, tcp for each controller with --tcp.
    sim::PtyFrontEnd* pty = nullptr;
    sim::TcpFrontEnd* tcp = nullptr;

    // Each forwarder picks pty when it is set and otherwise dereferences tcp, so at least one of
    // the two must be non-null.
    void syncTime() { pty ? pty->syncTime() : tcp->syncTime(); }
    [[nodiscard]] const sim::FaultInjector::Stats& faultStats() const {
        return pty ? pty->faultStats() : tcp->faultStats();
    }
    [[nodiscard]] qint64 requestsHandled() const {
        return pty ? pty->requestsHandled() : tcp->requestsHandled();
    }
    // With TCP the "device path" is the ADDRESS:PORT endpoint, which is what the first output line
    // and the dump's "device" field carry.
    [[nodiscard]] QString devicePath() const { return pty ? pty->devicePath() : tcp->endpoint(); }
};

struct Simulator {
    sim::M852Image& image;
    sim::SlaveEngine& engine;
    FrontEnd front;

    // Brings the image up to the current time before reading, so elapsed_ms, clock and registers
    // describe this moment rather than the last request.
    QJsonObject state() {
        front.syncTime();
        const auto& s = front.faultStats();
        QJsonObject o{
            {QStringLiteral("device"), front.devicePath()},
            {QStringLiteral("address"), engine.address()},
            {QStringLiteral("requests"), double(front.requestsHandled())},
            {QStringLiteral("elapsed_ms"), double(image.elapsedMs())},
            {QStringLiteral("clock"), image.clock().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))},
            {QStringLiteral("faults"), QJsonObject{{QStringLiteral("replies"), double(s.replies)},
                                                   {QStringLiteral("dropped"), double(s.dropped)},
                                                   {QStringLiteral("crc"), double(s.crcCorrupted)},
                                                   {QStringLiteral("truncated"), double(s.truncated)},
                                                   {QStringLiteral("stray"), double(s.withStray)}}},
            {QStringLiteral("registers"), image.toJson()},
        };
        // The connection count exists only on TCP, so pseudo-terminal dumps lack the "clients"
        // key.
        if (front.tcp) o.insert(QStringLiteral("clients"), front.tcp->clientCount());
        return o;
    }

    bool dumpTo(const QString& path) {
        QSaveFile f(path);  // written beside and renamed: a reader never sees half a dump
        if (!f.open(QIODevice::WriteOnly)) return false;
        f.write(QJsonDocument(state()).toJson(QJsonDocument::Indented));
        // commit() returns false if opening or any write failed, and in that case the previous
        // file at `path` stays as it was.
        return f.commit();
    }

    // simplified() folds runs of whitespace into single blanks, so splitting on ' ' yields the
    // words even for "get   5  2".
    QByteArray command(const QByteArray& line) {
        const QList<QByteArray> words = line.simplified().split(' ');
        const QByteArray verb = words.value(0);
        // Assignments are applied left to right and stop at the first bad one; earlier ones stay
        // written, so "set 1=2 x" changes register 1 and still answers with an error.
        if (verb == "set" && words.size() >= 2) {
            for (qsizetype i = 1; i < words.size(); ++i) {
                int reg = 0;
                quint16 value = 0;
                if (!parseAssignment(QString::fromLatin1(words.at(i)), reg, value))
                    return "error bad assignment";
                // Advancing time before each write keeps a written value from being aged by time
                // that passed before it was set.
                front.syncTime();
                if (!image.write(reg, value)) return "error unmapped register " + QByteArray::number(reg);
            }
            return "ok";
        }
        // "get 100 3" reads registers 100, 101 and 102 and answers "values a b c"; COUNT defaults
        // to 1 and must be 1..10000.
        if (verb == "get" && (words.size() == 2 || words.size() == 3)) {
            bool ok1 = false;
            bool ok2 = true;
            const int reg = words.at(1).toInt(&ok1);
            const int count = words.size() == 3 ? words.at(2).toInt(&ok2) : 1;
            if (!ok1 || !ok2 || count < 1 || count > 10000) return "error bad arguments";
            front.syncTime();
            QByteArray out = "values";
            for (int r = reg; r < reg + count; ++r) {
                const auto v = image.value(r);
                // The first unmapped register in the range discards any values already gathered
                // and answers with that register's number.
                if (!v) return "error unmapped register " + QByteArray::number(r);
                out += ' ' + QByteArray::number(*v);
            }
            return out;
        }
        // On a pseudo-terminal there are no clients to drop, so the command is refused.
        if (verb == "drop-clients") {
            if (!front.tcp) return "error not on TCP";
            front.tcp->dropClients();
            return "ok";
        }
        // Compact JSON keeps the whole state on one line, as the one-line-per-answer protocol
        // needs.
        if (verb == "dump") return "state " + QJsonDocument(state()).toJson(QJsonDocument::Compact);
        return "error unknown command";
    }
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("m852-sim"));

    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Simulated M852 transfer-switch controller (Modbus RTU slave) on a pseudo-terminal, or on a TCP\n"
        "port with --tcp (RTU over TCP, or Modbus TCP with --mbap).\n"
        "Prints the device path (with --tcp: ADDRESS:PORT) as the first line of output. SIGUSR1 writes\n"
        "the --dump file."));
    p.addHelpOption();
    const QList<QCommandLineOption> options = {
        {QStringLiteral("link"), QStringLiteral("Create symbolic link PATH to the device."),
         QStringLiteral("PATH")},
        {QStringLiteral("address"), QStringLiteral("Own slave address (default 1; 0 is always answered)."),
         QStringLiteral("N"), QStringLiteral("1")},
        {QStringLiteral("latency"), QStringLiteral("Reply latency in ms (default 2)."), QStringLiteral("MS"),
         QStringLiteral("2")},
        {QStringLiteral("no-pacing"), QStringLiteral("Send replies at once instead of at 57600 baud.")},
        {QStringLiteral("drop"), QStringLiteral("Probability of dropping a reply."), QStringLiteral("P"),
         QStringLiteral("0")},
        {QStringLiteral("crc"), QStringLiteral("Probability of a reply with a bad CRC."), QStringLiteral("P"),
         QStringLiteral("0")},
        {QStringLiteral("truncate"), QStringLiteral("Probability of a truncated reply."), QStringLiteral("P"),
         QStringLiteral("0")},
        {QStringLiteral("stray"), QStringLiteral("Probability of stray bytes around a reply."),
         QStringLiteral("P"), QStringLiteral("0")},
        {QStringLiteral("seed"), QStringLiteral("Seed of the fault generator (default 1)."),
         QStringLiteral("N"), QStringLiteral("1")},
        {QStringLiteral("log"), QStringLiteral("Append every request to FILE as one JSON line."),
         QStringLiteral("FILE")},
        {QStringLiteral("set"),
         QStringLiteral("Write VALUE to register REG at start, as a master would (repeatable)."),
         QStringLiteral("REG=VALUE")},
        {QStringLiteral("dump"), QStringLiteral("Write the state as JSON to FILE on SIGUSR1 and on exit."),
         QStringLiteral("FILE")},
        {QStringLiteral("clock"),
         QStringLiteral("Controller clock at start: ISO date-time, or 'now' (default, local time)."),
         QStringLiteral("WHEN"), QStringLiteral("now")},
        {QStringLiteral("stdin-control"),
         QStringLiteral("Take commands on standard input (set REG=VALUE..., get REG [COUNT], dump, "
                        "drop-clients); exit when it closes.")},
        {QStringLiteral("tcp"),
         QStringLiteral("Serve on TCP port PORT instead of a pseudo-terminal (0 = any free port), RTU frames "
                        "with CRC as a serial device server passes them."),
         QStringLiteral("PORT")},
        {QStringLiteral("mbap"),
         QStringLiteral("With --tcp: Modbus TCP (MBAP header, no CRC) as a gateway.")},
        {QStringLiteral("listen"),
         QStringLiteral("With --tcp: the address to listen on (default 127.0.0.1)."),
         QStringLiteral("ADDRESS"), QStringLiteral("127.0.0.1")},
        {QStringLiteral("count"),
         QStringLiteral("With --tcp: N controllers on N consecutive ports from PORT, each with its own "
                        "registers and history (--log and --dump files get .K appended; commands "
                        "\"@K ...\" address controller K from 0)."),
         QStringLiteral("N"), QStringLiteral("1")},
    };
    p.addOptions(options);
    // process() handles --help and unknown options itself and ends the program in those cases.
    p.process(app);

    bool ok = false;
    sim::FaultConfig faults;
    faults.latencyMs = p.value(QStringLiteral("latency")).toInt(&ok);
    if (!ok || faults.latencyMs < 0 || faults.latencyMs > 60000)
        usageError(QStringLiteral("--latency wants 0..60000"));
    // Pacing is on unless --no-pacing is given.
    faults.paced = !p.isSet(QStringLiteral("no-pacing"));
    faults.dropProbability = probability(p, QStringLiteral("drop"));
    faults.crcCorruptProbability = probability(p, QStringLiteral("crc"));
    faults.truncateProbability = probability(p, QStringLiteral("truncate"));
    faults.strayProbability = probability(p, QStringLiteral("stray"));
    // toULongLong fails on a negative or non-numeric text, so "--seed -1" is a usage error.
    faults.seed = p.value(QStringLiteral("seed")).toULongLong(&ok);
    if (!ok) usageError(QStringLiteral("--seed wants a non-negative integer"));
    const int address = p.value(QStringLiteral("address")).toInt(&ok);
    // Address 0 is refused as the controller's own address.
    if (!ok || address < 1 || address > 247) usageError(QStringLiteral("--address wants 1..247"));

    // "now" is the default; any other text must be an ISO date-time with a year in 2000..2127.
    QDateTime clockStart = QDateTime::currentDateTime();
    if (p.value(QStringLiteral("clock")) != QStringLiteral("now")) {
        clockStart = QDateTime::fromString(p.value(QStringLiteral("clock")), Qt::ISODate);
        if (!clockStart.isValid() || clockStart.date().year() < 2000 || clockStart.date().year() > 2127) {
            usageError(QStringLiteral("--clock wants an ISO date-time in 2000..2127"));
        }
    }

    // Options that only make sense on one kind of front end are refused up front rather than
    // ignored.
    const bool onTcp = p.isSet(QStringLiteral("tcp"));
    if (!onTcp && (p.isSet(QStringLiteral("mbap")) || p.isSet(QStringLiteral("listen"))))
        usageError(QStringLiteral("--mbap and --listen need --tcp"));
    if (onTcp && p.isSet(QStringLiteral("link")))
        usageError(QStringLiteral("--link needs a pseudo-terminal"));
    quint16 tcpPort = 0;
    QHostAddress listenAddress;
    if (onTcp) {
        const int port = p.value(QStringLiteral("tcp")).toInt(&ok);
        if (!ok || port < 0 || port > 65535) usageError(QStringLiteral("--tcp wants a port 0..65535"));
        tcpPort = quint16(port);
        if (!listenAddress.setAddress(p.value(QStringLiteral("listen"))))
            usageError(QStringLiteral("--listen wants an IP address, got %1")
                           .arg(p.value(QStringLiteral("listen"))));
    }
    const int count = p.value(QStringLiteral("count")).toInt(&ok);
    if (!ok || count < 1 || count > 1024) usageError(QStringLiteral("--count wants 1..1024"));
    if (count > 1 && !onTcp) usageError(QStringLiteral("--count needs --tcp"));
    // With a fixed port, the whole run must fit below 65536: "--tcp 65530 --count 10" needs
    // 65530..65539 and is refused. With port 0 the run is checked only once the system has picked
    // the first port.
    if (count > 1 && tcpPort != 0 && int(tcpPort) + count - 1 > 65535)
        usageError(QStringLiteral("--tcp %1 --count %2 goes beyond port 65535").arg(tcpPort).arg(count));

    // One controller per port, each with its own registers, history and request log; all built alike.
    struct Controller {
        std::unique_ptr<sim::M852Image> image;
        std::unique_ptr<sim::SlaveEngine> engine;
        std::unique_ptr<sim::PtyFrontEnd> pty;
        std::unique_ptr<sim::TcpFrontEnd> tcp;
        std::unique_ptr<Simulator> simulator;
    };
    // The vector is sized once and never grows, and each controller holds its parts through
    // unique_ptr, so the references and pointers handed to engines and Simulators stay valid for
    // the whole of main.
    std::vector<Controller> controllers(static_cast<std::size_t>(count));
    for (Controller& c : controllers) {
        c.image = std::make_unique<sim::M852Image>(clockStart);
        // Every controller gets the same --set writes, applied to its image before its engine is
        // created.
        for (const QString& a : p.values(QStringLiteral("set"))) {
            int reg = 0;
            quint16 value = 0;
            if (!parseAssignment(a, reg, value))
                usageError(QStringLiteral("--set wants REG=VALUE, got %1").arg(a));
            if (!c.image->write(reg, value))
                usageError(QStringLiteral("--set: register %1 is not mapped").arg(reg));
        }
        c.engine = std::make_unique<sim::SlaveEngine>(*c.image, static_cast<quint8>(address));
    }
    // With several controllers, controller K's files get ".K" appended.
    auto fileOf = [count](const QString& file, int k) {
        // With --count 3, "--dump state.json" becomes state.json.0, state.json.1 and state.json.2;
        // a single controller keeps the name unchanged.
        return count == 1 ? file : QStringLiteral("%1.%2").arg(file).arg(k);
    };

    QString error;
    if (onTcp) {
        const auto framing = p.isSet(QStringLiteral("mbap")) ? sim::TcpFrontEnd::Framing::ModbusTcp
                                                             : sim::TcpFrontEnd::Framing::RtuOverTcp;
        // Consecutive ports from --tcp PORT; with PORT 0 the system picks the first, and a run of
        // ports that is not free all along is given up and another one tried.
        bool listening = false;
        // An attempt binds controller 0 first; it takes the asked port, or one the system picks
        // when the port is 0. Each controller K then gets base + K. With port 0, a failed run such
        // as 40000 then a busy 40001 is thrown away and the loop retries, up to 50 times.
        for (int attempt = 0; attempt < 50 && !listening; ++attempt) {
            listening = true;
            quint16 base = tcpPort;
            for (int k = 0; k < count && listening; ++k) {
                Controller& c = controllers[std::size_t(k)];
                // Each front end is built from the same FaultConfig, so each one holds its own
                // fault injector, seeded alike.
                c.tcp = std::make_unique<sim::TcpFrontEnd>(*c.engine, faults, framing);
                const int port = k == 0 ? base : base + k;
                // A port past 65535 can only come from a system-picked base near the top of the
                // range.
                if (port > 65535 || !c.tcp->listen(listenAddress, quint16(port), &error)) {
                    listening = false;
                    if (port > 65535) error = QStringLiteral("no free run of %1 ports").arg(count);
                    break;
                }
                // Replacing base with the port actually bound lets the following controllers count
                // on from it.
                if (k == 0) base = c.tcp->port();
            }
            if (!listening) {
                // Destroying every front end of the failed attempt closes the ports it had already
                // opened before the next try.
                for (Controller& c : controllers) c.tcp.reset();
                if (tcpPort != 0) break;  // the ports asked for are taken: nothing else to try
            }
        }
        if (!listening) {
            // The port shown is the one asked for, so 0 when the system was to pick.
            std::fprintf(stderr, "m852-sim: cannot listen on %s port %u: %s\n",
                         qPrintable(listenAddress.toString()), unsigned(tcpPort), qPrintable(error));
            return 1;
        }
        // Log files are opened only after every port is listening, one per controller, named by
        // fileOf.
        for (int k = 0; k < count; ++k) {
            if (p.isSet(QStringLiteral("log")) && !controllers[std::size_t(k)].tcp->setLogFile(
                                                      fileOf(p.value(QStringLiteral("log")), k), &error)) {
                std::fprintf(stderr, "m852-sim: cannot open the log: %s\n", qPrintable(error));
                return 1;
            }
        }
    } else {
        // Without --tcp the count is 1, so only the first controller exists and it gets the
        // pseudo-terminal.
        Controller& c = controllers.front();
        c.pty = std::make_unique<sim::PtyFrontEnd>(*c.engine, faults);
        if (!c.pty->open(&error)) {
            std::fprintf(stderr, "m852-sim: cannot open a pseudo-terminal: %s\n", qPrintable(error));
            return 1;
        }
        if (p.isSet(QStringLiteral("log")) && !c.pty->setLogFile(p.value(QStringLiteral("log")), &error)) {
            std::fprintf(stderr, "m852-sim: cannot open the log: %s\n", qPrintable(error));
            return 1;
        }
        if (p.isSet(QStringLiteral("link")) && !c.pty->createLink(p.value(QStringLiteral("link")), &error)) {
            std::fprintf(stderr, "m852-sim: cannot create the link: %s\n", qPrintable(error));
            return 1;
        }
    }
    // Simulators are made last because FrontEnd keeps raw pointers to the front ends, which exist
    // only from here on.
    for (Controller& c : controllers)
        c.simulator =
            std::make_unique<Simulator>(Simulator{*c.image, *c.engine, FrontEnd{c.pty.get(), c.tcp.get()}});
    // "@K COMMAND" addresses controller K (from 0); a command without it goes to controller 0.
    auto command = [&controllers](QByteArray line) -> QByteArray {
        line = line.trimmed();
        int k = 0;
        if (line.startsWith('@')) {
            const qsizetype blank = line.indexOf(' ');
            bool okK = false;
            // The digits between '@' and the first blank give K: "@2 get 5" sends "get 5" to
            // controller 2, while "@x get 5" or "@9" with fewer controllers gives an error.
            k = line.mid(1, blank < 0 ? -1 : blank - 1).toInt(&okK);
            if (!okK || k < 0 || k >= int(controllers.size())) return "error no such controller";
            // A bare "@2" leaves an empty command, which Simulator::command answers with "error
            // unknown command".
            line = blank < 0 ? QByteArray() : line.mid(blank + 1);
        }
        return controllers[std::size_t(k)].simulator->command(line);
    };
    // A failed dump is reported on standard error, and the remaining controllers are still
    // written.
    auto dumpAll = [&](const QString& file) {
        for (int k = 0; k < count; ++k) {
            if (!controllers[std::size_t(k)].simulator->dumpTo(fileOf(file, k)))
                std::fprintf(stderr, "m852-sim: cannot write %s\n", qPrintable(fileOf(file, k)));
        }
    };
    const QString dumpFile = p.value(QStringLiteral("dump"));

    UnixSignals unixSignals;
    // SIGUSR1 writes the dumps and keeps running; the other three signals end the event loop,
    // after which the final dump below is written.
    const bool watching = unixSignals.watch({SIGTERM, SIGINT, SIGHUP, SIGUSR1}, [&](int sig) {
        if (sig == SIGUSR1) {
            if (!dumpFile.isEmpty()) dumpAll(dumpFile);
        } else {
            QCoreApplication::quit();
        }
    });
    // If the signals cannot be watched, the program ends with code 1 before printing its device
    // path, so a waiting reader sees no first line.
    if (!watching) {
        std::perror("m852-sim: socketpair");
        return 1;
    }

    std::unique_ptr<QSocketNotifier> stdinNotifier;
    QByteArray stdinBuffer;
    if (p.isSet(QStringLiteral("stdin-control"))) {
        stdinNotifier = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(stdinNotifier.get(), &QSocketNotifier::activated, &app, [&] {
            char buf[4096];
            // A read may end mid-line or hold several lines, so bytes collect in stdinBuffer and
            // are answered only once a newline completes each one.
            const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
            if (n < 0 && errno == EINTR) return;
            // End of input or a read error ends the program; the notifier is disabled first so it
            // stops firing on the closed descriptor.
            if (n <= 0) {  // the controlling test went away
                stdinNotifier->setEnabled(false);
                QCoreApplication::quit();
                return;
            }
            stdinBuffer.append(buf, qsizetype(n));
            qsizetype nl;
            while ((nl = stdinBuffer.indexOf('\n')) >= 0) {
                const QByteArray line = stdinBuffer.left(nl);
                stdinBuffer.remove(0, nl + 1);
                // Blank lines get no answer, so each answer line matches one non-blank command
                // line, in order.
                if (!line.trimmed().isEmpty()) writeOut(command(line));
            }
            // Once more than 64 KiB has collected without a newline, the partial line is thrown
            // away.
            if (stdinBuffer.size() > 65536) stdinBuffer.clear();  // no line that long is a command
        });
    }

    // The first controller's; the others follow it port by port.
    writeOut(controllers.front().simulator->front.devicePath().toLocal8Bit());
    // Runs until a signal or the closing of standard input calls quit().
    const int rc = QCoreApplication::exec();

    // The dump is also written on a normal exit, so a test gets the final state even without
    // sending SIGUSR1.
    if (!dumpFile.isEmpty()) dumpAll(dumpFile);
    return rc;
}
