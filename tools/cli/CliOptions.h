#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "net/NetworkTarget.h"

class CSerialService;

// The command line of field-console-cli, parsed and checked. Nothing here touches a port.
struct CliOptions {
    enum class Command { Help, Version, Read, Write };

    Command command = Command::Help;
    int port = 0;    // the built-in simulated controller unless --port or --device says otherwise
    QString device;  // --device PATH (empty: none)
    // --tcp HOST:PORT [--mbap] [--unit N]: a serial device server or Modbus TCP gateway instead.
    std::optional<NetworkTarget> network;
    int scanRateMs = 500;
    bool automaticScanRate = false;  // --scan-rate auto (scanRateMs is then the longest wait)
    int tries = 3;
    int start = 0;        // first register, 1-based
    int count = 0;        // read: registers to read
    int repeat = 0;       // read --repeat N (0: read once, retrying up to `tries` polls)
    bool each = false;    // read --each: one line per poll
    bool single = false;  // write --single: function 6 instead of 16
    bool resend = false;  // write --resend: send again after every interval without an echo
    QList<int> values;    // write: values as given (-32768..65535)

    // The engine addresses registers 1..32767 (the 1-based number travels in a signed 16-bit field).
    static constexpr int kMaxRegister = 32767;
    // A read reply holds 2 bytes per register in a 257-byte frame buffer: 125 is Modbus's own limit.
    static constexpr int kMaxReadCount = 125;
    // Function 16 carries at most 123 registers (246 data bytes) in one request.
    static constexpr int kMaxWriteCount = 123;
    // The command register: every write of it runs a command, so a write of it is never repeated.
    static constexpr int kCommandRegister = 1350;

    // Parses the arguments after the program name. On a usage error returns std::nullopt and sets
    // `error` to a one-line explanation.
    [[nodiscard]] static std::optional<CliOptions> parse(const QStringList& args, QString* error);

    [[nodiscard]] static QString usage();

    // Global options that take their value in the next argument (unless written --name=VALUE), for
    // the commands that find their command word before handing the line to parse().
    [[nodiscard]] static bool takesValue(const QString& arg);
    // Index of the command word in `args` (the first argument that is no option or option value), or
    // -1 when there is none or the line asks for help or the version.
    [[nodiscard]] static int commandIndex(const QStringList& args);

    // Sets up `serial` for the port these options name: the built-in simulated controller, a device
    // or a port number, or the network connection.
    void configure(CSerialService& serial) const;
    // True when the port is the built-in simulated controller (a note on stderr says so).
    [[nodiscard]] bool usesSimulator() const { return !network && device.isEmpty() && port == 0; }
    // How messages name the port: "the simulated controller (port 0)", "COM33 (/dev/ttyUSB0)",
    // "192.0.2.10:4001 (RTU over TCP)".
    [[nodiscard]] QString portName(const CSerialService& serial) const;
};
