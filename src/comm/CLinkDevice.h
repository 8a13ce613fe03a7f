#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

// A port the serial service opens that is reached over a connection made after open(): a network
// transport (RTU over TCP, Modbus TCP). The service sees RTU bytes, as from a serial port: COM_Send
// writes a request frame with its CRC, the device puts it on the connection in its own framing, and
// what it reads from the device is the reply as an RTU frame.
//
// open() starts connecting and returns at once; the user-interface thread never waits on it. The
// device counts as open from then on: what is written before the connection stands waits in the
// device and goes out when it does. Exactly one of linkReady() or linkFailed() follows; after
// linkReady(), linkFailed() reports a connection that broke.
class CLinkDevice : public QIODevice {
    Q_OBJECT
public:
    enum class FailureKind { HostNotFound, Refused, TimedOut, Reset, Closed, Other };
    Q_ENUM(FailureKind)

    using QIODevice::QIODevice;

    [[nodiscard]] virtual bool isLinkReady() const = 0;
    // What the status bar names the connection: "192.0.2.10:4001 (RTU over TCP)".
    [[nodiscard]] virtual QString label() const = 0;
    // The last request as it went on the connection and every byte that came back since (framing
    // included), for monitors. Empty before the first request.
    [[nodiscard]] virtual QByteArray wireRequest() const = 0;
    [[nodiscard]] virtual QByteArray wireReply() const = 0;
    // Drops every received byte not yet read, including a partial frame.
    virtual void discardInput() = 0;

signals:
    void linkReady();
    // `message` is one line, ready for the status bar ("192.0.2.10:4001: connection refused").
    void linkFailed(CLinkDevice::FailureKind kind, const QString& message);
};
