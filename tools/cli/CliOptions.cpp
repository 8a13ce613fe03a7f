/*
 * Parses the command line of the read and write commands into a CliOptions and applies the chosen
 * port to a CSerialService. parse moves one Parser cursor through the arguments. First come global
 * options up to the first word that is not an option, which is the command. Then come the
 * command's own options mixed with its operands, followed by checks across options and on operand
 * ranges. commandIndex and takesValue find the command word without parsing, for commands that
 * reuse the port options. configure applies the simulator, network link or device path, and
 * portName names the result for messages.
 */
#include "CliOptions.h"

#include "comm/CSerialService.h"
#include "comm/SerialDeviceNames.h"
#include "net/TcpLinkDevice.h"
#include "sim/BuiltInController.h"

namespace {

// A whole decimal integer in [min, max]; "+5", " 5", "5x" and "0x10" are refused.
// Checked by hand rather than with a regular expression, whose compilation was a visible part of the
// program's start-up.
std::optional<int> parseInt(const QString& text, int min, int max) {
    // Only a leading minus is allowed. A limit of nine digits keeps every accepted text inside
    // int, so toInt cannot overflow. "-" alone has no digits and is refused, while "007" is
    // accepted as 7.
    const qsizetype digitsFrom = text.startsWith(QLatin1Char('-')) ? 1 : 0;
    const qsizetype digits = text.size() - digitsFrom;
    if (digits < 1 || digits > 9) return std::nullopt;
    for (qsizetype i = digitsFrom; i < text.size(); ++i)
        if (text.at(i) < QLatin1Char('0') || text.at(i) > QLatin1Char('9')) return std::nullopt;
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok || v < min || v > max) return std::nullopt;
    return v;
}

// "-5" is a value, "--repeat" and "-h" are options.
bool looksLikeOption(const QString& arg) {
    // A lone "-" counts as an option here, while "-5" is treated as a value.
    return arg.startsWith(QLatin1Char('-')) && !(arg.size() > 1 && arg.at(1).isDigit());
}

// A cursor over args, where i is the next argument to read. fail writes its message into error
// when one is given and returns false, so callers can return its result directly.
struct Parser {
    QStringList args;
    int i = 0;
    QString* error;

    bool fail(const QString& text) {
        if (error) *error = text;
        return false;
    }

    // The value of `--name VALUE` or `--name=VALUE`; `arg` is the option as given.
    std::optional<QString> optionValue(const QString& arg) {
        // Any '=' means the value is inline, even when empty: "--port=" yields "", which parseInt
        // refuses. Otherwise the next argument is taken whatever it looks like, so in "--device
        // --port" the path is "--port".
        const int eq = arg.indexOf(QLatin1Char('='));
        if (eq >= 0) return arg.mid(eq + 1);
        if (i >= args.size()) {
            fail(QStringLiteral("option %1 needs a value").arg(arg));
            return std::nullopt;
        }
        return args.at(i++);
    }

    // The error message uses optionName, so "--port=x" is reported as "--port must be ...".
    bool intOption(const QString& arg, int min, int max, int& out) {
        const auto text = optionValue(arg);
        if (!text) return false;
        const auto v = parseInt(*text, min, max);
        if (!v)
            return fail(QStringLiteral("%1 must be a whole number from %2 to %3, not \"%4\"")
                            .arg(optionName(arg))
                            .arg(min)
                            .arg(max)
                            .arg(*text));
        out = *v;
        return true;
    }

    static QString optionName(const QString& arg) {
        const int eq = arg.indexOf(QLatin1Char('='));
        return eq >= 0 ? arg.left(eq) : arg;
    }
};

}  // namespace

std::optional<CliOptions> CliOptions::parse(const QStringList& args, QString* error) {
    CliOptions o;
    Parser p{args, 0, error};
    bool portGiven = false;
    bool deviceGiven = false;
    bool mbap = false;
    // -1 means no --unit was given. When one is, intOption keeps it within 0-255.
    int unit = -1;

    // Global options, then the command.
    QString command;
    // --help, -h and --version win as soon as they are seen, before any later argument is checked.
    while (p.i < args.size()) {
        const QString arg = args.at(p.i++);
        const QString name = Parser::optionName(arg);
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            o.command = Command::Help;
            return o;
        }
        if (arg == QLatin1String("--version")) {
            o.command = Command::Version;
            return o;
        }
        if (name == QLatin1String("--port")) {
            if (!p.intOption(arg, CSerialService::minPortNumber(), CSerialService::maxPortNumber(), o.port))
                return std::nullopt;
            portGiven = true;
        } else if (name == QLatin1String("--device")) {
            const auto path = p.optionValue(arg);
            if (!path) return std::nullopt;
            if (path->trimmed().isEmpty()) {
                p.fail(QStringLiteral("--device needs a device path"));
                return std::nullopt;
            }
            o.device = path->trimmed();
            deviceGiven = true;
        } else if (name == QLatin1String("--tcp")) {
            const auto text = p.optionValue(arg);
            if (!text) return std::nullopt;
            QString why;
            o.network = NetworkTarget::parse(*text, &why);
            if (!o.network) {
                p.fail(QStringLiteral("--tcp wants HOST:PORT, not \"%1\": %2").arg(*text, why));
                return std::nullopt;
            }
        } else if (arg == QLatin1String("--mbap")) {
            mbap = true;
        } else if (name == QLatin1String("--unit")) {
            if (!p.intOption(arg, 0, 255, unit)) return std::nullopt;
        } else if (name == QLatin1String("--scan-rate")) {
            // "auto": the automatic scan rate, with the default rate as its longest wait.
            const auto text = p.optionValue(arg);
            if (!text) return std::nullopt;
            if (*text == QLatin1String("auto")) {
                o.automaticScanRate = true;
                // With auto, 500 ms remains the longest wait, as the usage text describes.
                o.scanRateMs = 500;
            } else if (const auto v = parseInt(*text, 1, 32767)) {
                o.automaticScanRate = false;
                o.scanRateMs = *v;
            } else {
                p.fail(
                    QStringLiteral("--scan-rate must be auto or a whole number from 1 to 32767, not \"%1\"")
                        .arg(*text));
                return std::nullopt;
            }
        } else if (name == QLatin1String("--tries")) {
            if (!p.intOption(arg, 1, 1000000, o.tries)) return std::nullopt;
        } else if (looksLikeOption(arg)) {
            p.fail(QStringLiteral("unknown option %1").arg(arg));
            return std::nullopt;
        } else {
            // The first word that does not look like an option is the command. "-5" lands here and
            // is then refused as an unknown command.
            command = arg;
            break;
        }
    }
    // --port, --device and --tcp are exclusive. If none is given, the port keeps the value it has
    // in CliOptions.
    if (int(portGiven) + int(deviceGiven) + int(o.network.has_value()) > 1) {
        p.fail(QStringLiteral("give one of --port, --device and --tcp"));
        return std::nullopt;
    }
    if ((mbap || unit >= 0) && !o.network) {
        p.fail(QStringLiteral("--mbap and --unit go with --tcp HOST:PORT"));
        return std::nullopt;
    }
    // Without --mbap the frames are RTU and carry the device address, so a unit id has no place to
    // go.
    if (unit >= 0 && !mbap) {
        p.fail(QStringLiteral("--unit goes with --mbap (RTU over TCP carries the device address itself)"));
        return std::nullopt;
    }
    if (o.network) {
        o.network->framing = mbap ? NetworkTarget::Framing::ModbusTcp : NetworkTarget::Framing::RtuOverTcp;
        o.network->unitId = unit;
    }
    if (command.isEmpty()) {
        p.fail(QStringLiteral("missing command (read or write)"));
        return std::nullopt;
    }

    // The command's own options may stand anywhere after it; the rest are its operands.
    QStringList operands;
    const bool isRead = command == QLatin1String("read");
    const bool isWrite = command == QLatin1String("write");
    if (!isRead && !isWrite) {
        p.fail(QStringLiteral("unknown command \"%1\" (read or write)").arg(command));
        return std::nullopt;
    }
    // The command's options may come before, between or after its operands. Repeated options
    // overwrite earlier ones.
    while (p.i < args.size()) {
        const QString arg = args.at(p.i++);
        const QString name = Parser::optionName(arg);
        if (isRead && name == QLatin1String("--repeat")) {
            if (!p.intOption(arg, 1, 1000000, o.repeat)) return std::nullopt;
        } else if (isRead && arg == QLatin1String("--each")) {
            o.each = true;
        } else if (isWrite && arg == QLatin1String("--single")) {
            o.single = true;
        } else if (isWrite && arg == QLatin1String("--resend")) {
            o.resend = true;
        } else if (looksLikeOption(arg)) {
            p.fail(QStringLiteral("unknown option %1 for %2").arg(arg, command));
            return std::nullopt;
        } else {
            operands.append(arg);
        }
    }

    if (operands.isEmpty()) {
        p.fail(QStringLiteral("%1 needs START").arg(command));
        return std::nullopt;
    }
    const auto start = parseInt(operands.at(0), 1, kMaxRegister);
    if (!start) {
        p.fail(QStringLiteral("START must be a register number from 1 to %1, not \"%2\"")
                   .arg(kMaxRegister)
                   .arg(operands.at(0)));
        return std::nullopt;
    }
    o.start = *start;

    if (isRead) {
        o.command = Command::Read;
        if (operands.size() != 2) {
            p.fail(QStringLiteral("read takes START and COUNT"));
            return std::nullopt;
        }
        const auto count = parseInt(operands.at(1), 1, kMaxReadCount);
        if (!count) {
            p.fail(QStringLiteral("COUNT must be from 1 to %1, not \"%2\"")
                       .arg(kMaxReadCount)
                       .arg(operands.at(1)));
            return std::nullopt;
        }
        o.count = *count;
    } else {
        o.command = Command::Write;
        const QStringList values = operands.mid(1);
        if (values.isEmpty()) {
            p.fail(QStringLiteral("write needs at least one VALUE"));
            return std::nullopt;
        }
        if (o.single && values.size() != 1) {
            p.fail(QStringLiteral("write --single takes exactly one VALUE"));
            return std::nullopt;
        }
        if (values.size() > kMaxWriteCount) {
            p.fail(QStringLiteral("write takes at most %1 values").arg(kMaxWriteCount));
            return std::nullopt;
        }
        for (const QString& text : values) {
            // Both signed and unsigned 16-bit forms are accepted: -1 and 65535 both pass.
            const auto v = parseInt(text, -32768, 65535);
            if (!v) {
                p.fail(QStringLiteral("VALUE must be from -32768 to 65535, not \"%1\"").arg(text));
                return std::nullopt;
            }
            o.values.append(*v);
        }
        o.count = int(o.values.size());
        // The write covers the half-open range [start, start + count). For example, START 10 with
        // three values covers registers 10, 11 and 12, so the check asks whether kCommandRegister
        // falls inside it.
        if (o.resend && o.start <= kCommandRegister && kCommandRegister < o.start + o.count) {
            p.fail(QStringLiteral("--resend is refused for register %1: each write of it runs a command, "
                                  "so a second copy would run it twice")
                       .arg(kCommandRegister));
            return std::nullopt;
        }
    }
    return o;
}

// Mirrors parse's first loop without validating anything. It skips each argument starting with
// '-', and also the one after it when that argument is a value-taking option written without '='.
// It returns -1 for help or version, or when no command word is found.
int CliOptions::commandIndex(const QStringList& args) {
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (a == QLatin1String("--help") || a == QLatin1String("-h") || a == QLatin1String("--version"))
            return -1;
        if (a.startsWith(QLatin1Char('-'))) {
            if (takesValue(a)) ++i;
            continue;
        }
        return i;
    }
    return -1;
}

// Exact matches only. "--port=3" is not listed because its value is already inside it.
bool CliOptions::takesValue(const QString& arg) {
    static const QStringList names{QStringLiteral("--port"),      QStringLiteral("--device"),
                                   QStringLiteral("--scan-rate"), QStringLiteral("--tries"),
                                   QStringLiteral("--tcp"),       QStringLiteral("--unit")};
    return names.contains(arg);
}

void CliOptions::configure(CSerialService& serial) const {
    // The simulated controller's register image is built only when port 0 is used.
    if (usesSimulator()) serial.setBuiltInPortFactory(sim::BuiltInController().portFactory());
    serial.COM_Initialize();
    TcpLinkDevice::apply(serial, network);
    // With --tcp the serial number and path are left alone.
    if (network) return;
    if (!device.isEmpty()) {
        // --device PATH needs a number to live under. A path that is some number's conventional device
        // keeps that number (so messages say COM33 for /dev/ttyUSB0); any other path is mapped to the
        // last number.
        const int conventional = SerialDeviceNames::conventionalNumber(device);
        // A recognised path keeps its number, as in the usage text's COM33 for /dev/ttyUSB0. An
        // unrecognised path, such as a by-id link, is placed under maxPortNumber.
        const int number = conventional >= 1 ? conventional : CSerialService::maxPortNumber();
        // A bare conventional name ("ttyUSB0", as QSerialPort names ports) means that device's path.
        const QString path = conventional == number ? SerialDeviceNames::conventionalDevice(number) : device;
        serial.setPortOverrides({{number, path}});
        serial.setCOM_Number(static_cast<qint16>(number));
        // The number is only where the path lives; messages name the path.
        serial.setPortName(path);
    } else {
        serial.setCOM_Number(static_cast<qint16>(port));
    }
}

QString CliOptions::portName(const CSerialService& serial) const {
    // Order of preference: the network label, then a port name set for --device, then port 0 as
    // the simulator, and otherwise COMn together with its device path.
    if (network) return network->label();
    if (!serial.portName().isEmpty()) return serial.portName();
    if (serial.COM_Number() == 0) return QStringLiteral("the simulated controller (port 0)");
    return QStringLiteral("COM%1 (%2)")
        .arg(serial.COM_Number())
        .arg(serial.deviceForPort(serial.COM_Number()));
}

// Help text for read and write only. The events and log commands supply theirs through their own
// Usage functions.
QString CliOptions::usage() {
    return QStringLiteral(
        "Usage:\n"
        "  field-console-cli [port options] [--scan-rate MS|auto] [--tries N] read START COUNT [--repeat N] "
        "[--each]\n"
        "  field-console-cli [port options] [--scan-rate MS|auto] [--tries N] write [--single] [--resend] "
        "START VALUE...\n"
        "  port options: --port N | --device PATH | --tcp HOST:PORT [--mbap [--unit N]]\n"
        "\n"
        "Reads or writes holding registers of an M852 controller over Modbus RTU (57600,N,8,1), with\n"
        "the same polling engine as Field Console.\n"
        "\n"
        "Options:\n"
        "  --port N        port number. 0 (the default) is the built-in simulated controller, not a\n"
        "                  real device; a note on stderr says so. Windows: COMn. Elsewhere COM1-32 =\n"
        "                  /dev/ttyS0-31, COM33-64 = /dev/ttyUSB0-31, COM65-96 = /dev/ttyACM0-31.\n"
        "  --device PATH   open this device instead (e.g. /dev/serial/by-id/...).\n"
        "  --tcp HOST:PORT  reach the controller over the network instead: a serial device server\n"
        "                  that passes the RTU frames on (RTU over TCP). IPv6: [ADDRESS]:PORT.\n"
        "  --mbap          with --tcp: a Modbus TCP gateway (MBAP header, no CRC).\n"
        "  --unit N        with --mbap: the unit id every request carries (0-255; default: the\n"
        "                  controller's device address). Connecting gives up after 5 s.\n"
        "  --scan-rate MS  time the controller gets to answer each request (default 500, 1-32767).\n"
        "  --scan-rate auto  as fast as the controller answers: each request waits its wire time at\n"
        "                  57600 baud plus the controller's measured latency and a small margin,\n"
        "                  at most 500 ms.\n"
        "  --tries N       read: polls without a valid reply before giving up (default 3); with\n"
        "                  --repeat, the run gives up when the first N polls all fail.\n"
        "                  write: scan intervals to wait for the echo of the one write sent\n"
        "                  (with --resend: how often the write is sent until its echo arrives).\n"
        "  --trace         write every exchange to stderr, one line each: time, window, function,\n"
        "                  start, count, outcome, reply ms, request > reply bytes in hex. Works with\n"
        "                  every command and may stand anywhere on the line.\n"
        "\n"
        "Commands:\n"
        "  read START COUNT    read COUNT (1-125) registers from START (1-32767), 1-based numbers;\n"
        "                      prints one \"REGISTER VALUE\" line per register, signed decimal.\n"
        "    --repeat N        poll the block N times, one poll per scan tick; print the registers of\n"
        "                      the last valid reply and then \"sent N, valid N, lost N\".\n"
        "    --each            print one line per poll instead of the registers: the poll number,\n"
        "                      then \"ok\" and the COUNT values, or \"lost\".\n"
        "  write START VALUE...  write the values (-32768..65535; at most 123) from START with\n"
        "                      function 16; prints the registers the controller confirmed.\n"
        "                      The write is sent once; a late echo is still taken within --tries\n"
        "                      intervals. No echo: exit 1, and the write may or may not have been applied.\n"
        "    --single          use function 6 (write single register); exactly one VALUE.\n"
        "    --resend          send the write again after every interval without its echo, up to\n"
        "                      --tries times. Refused when the write includes register 1350 (a\n"
        "                      command would run twice).\n"
        "\n"
        "Exit status: 0 success; 1 no valid reply (or the port was lost); 2 usage error;\n"
        "3 the port could not be opened (with --tcp: host not found, refused, no connection in 5 s).\n");
}
