#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

// Where a network transport connects to and how it frames the Modbus requests.
struct NetworkTarget {
    enum class Framing {
        RtuOverTcp,  // a transparent serial device server: RTU frames with their CRC
        ModbusTcp,   // a Modbus TCP gateway: MBAP header, no CRC
    };

    QString host;  // a name or an address (IPv6 without brackets)
    quint16 port = 0;
    Framing framing = Framing::RtuOverTcp;
    // Modbus TCP: the unit id every request carries; -1 = the request's own device address.
    int unitId = -1;

    // "host:port" (an IPv6 address in brackets: "[fd00::5]:502"). std::nullopt and `error` set when
    // the text is not one (no port, port 0 or above 65535, empty host, spaces).
    [[nodiscard]] static std::optional<NetworkTarget> parse(const QString& text, QString* error = nullptr);

    // "192.0.2.10:4001", "[fd00::5]:502".
    [[nodiscard]] QString address() const;
    // "RTU over TCP" / "Modbus TCP", with the unit id when set: "Modbus TCP, unit 3".
    [[nodiscard]] QString framingText() const;
    // "192.0.2.10:4001 (RTU over TCP)".
    [[nodiscard]] QString label() const { return QStringLiteral("%1 (%2)").arg(address(), framingText()); }
    // The framing as a settings and command-line word: "rtu" / "mbap"; fromWord accepts these.
    [[nodiscard]] static QString framingWord(Framing framing);
    [[nodiscard]] static std::optional<Framing> framingFromWord(const QString& word);

    friend bool operator==(const NetworkTarget&, const NetworkTarget&) = default;
};
