#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSerialPort>
#include <QString>
#include <functional>

#include "base/ComponentError.h"

class CLinkDevice;
class QIODevice;

// Error numbers raised by the serial service (the other COM_ operations do not catch failures; the
// options dialog turns them into a beep and the scan tick drops them).
inline constexpr quint32 kSerialErrorInvalidPort = kComponentErrorBase + 8002;  // port number refused
inline constexpr quint32 kSerialErrorPortNotOpen = kComponentErrorBase + 8018;  // needs an open port

// The program's one serial port: the COM_ operations over a QSerialPort at 57600,N,8,1, raw bytes.
//
// The line is polled. The service never reacts to incoming data; bytes pile up in QSerialPort's buffer
// (filled by the event loop between scan ticks, or on demand by COM_ReceiveBufferIsEmpty) and are taken
// one at a time by COM_Receive.
//
// Port numbers: 0 is the built-in simulated controller (a device the program hands in through
// setBuiltInPortFactory; the engine itself knows no simulator); on Windows n is COMn;
// elsewhere COM1-32 = /dev/ttyS0-31, COM33-64 = /dev/ttyUSB0-31, COM65-96 = /dev/ttyACM0-31, and any
// number 1..255 can be mapped to another device path by an override (a by-id link, a pseudo-terminal).
//
// Buffers: the receive side is capped at 1024 bytes (QSerialPort's read buffer limit; once it is full
// the driver keeps further bytes until the buffer is drained or discarded, so a flood between two ticks
// costs memory only up to that cap). QSerialPort has no transmit-buffer size; COM_Send discards what
// is still unsent before it writes, so the transmit side never holds more than the one frame just
// handed over (at most 263 bytes).
class CSerialService : public QObject {
    Q_OBJECT
public:
    enum class OpenFailureKind { None, NoSuchDevice, InUse, PermissionDenied, Other };
    // Why the last COM_OpenPort failed (kind None after a successful open).
    struct OpenFailure {
        OpenFailureKind kind = OpenFailureKind::None;
        int number = 0;
        QString device;
        QString group;    // PermissionDenied: the group that owns the device, when known
        QString message;  // one line, ready to be shown to the user
    };
    // One serial port found on this machine, for the options dialog.
    struct PortInfo {
        int number = -1;  // the port number that opens it (0 = simulated controller); -1 if none does
        QString device;   // system location, e.g. /dev/ttyUSB0 or COM3; empty for the simulator
        QString description;
        QString manufacturer;
        QString stablePath;  // e.g. /dev/serial/by-id/usb-FTDI_..-if00-port0; empty if none
    };

    static constexpr qint32 kBaudRate = 57600;
    static constexpr qint64 kReceiveBufferSize = 1024;
    static constexpr qint64 kTransmitBufferSize = 1024;

    explicit CSerialService(QObject* parent = nullptr);
    ~CSerialService() override;

    CSerialService(const CSerialService&) = delete;
    CSerialService& operator=(const CSerialService&) = delete;

    // --- The COM_ operations -------------------------------------------------------------------
    // Closes the port if open, resets the line settings, selects port 1 and empties the buffers.
    void COM_Initialize();
    // Port numbers 0..maxPortNumber(); anything else throws ComponentError(kSerialErrorInvalidPort).
    // A change while the port is open takes effect at the next open.
    void setCOM_Number(qint16 number);
    [[nodiscard]] qint16 COM_Number() const { return m_number; }
    [[nodiscard]] bool COM_IsOpen() const;
    [[nodiscard]] bool COM_ReceiveBufferIsEmpty();
    // Never throws and never blocks; on failure lastOpenFailure() tells why.
    bool COM_OpenPort();
    bool COM_ClosePort();
    void COM_EmptyReceiveBuffer();
    // Throws ComponentError(kSerialErrorPortNotOpen) when the port is closed.
    void COM_Send(const QByteArray& frame);
    // Takes exactly one received byte. Throws IndexOutOfRangeError when none is waiting and
    // ComponentError(kSerialErrorPortNotOpen) when the port is closed.
    [[nodiscard]] quint8 COM_Receive();
    // Takes up to `max` of the bytes the device holds (without a look at the driver) and returns how
    // many. Throws ComponentError(kSerialErrorPortNotOpen) when the port is closed.
    qsizetype COM_ReceiveInto(quint8* to, qsizetype max);

    // The count of received bytes waiting (0 when closed), with the same look at the driver as
    // COM_ReceiveBufferIsEmpty. For monitors and tests; the engine itself only asks whether it is empty.
    [[nodiscard]] qint64 bytesWaiting();

    // Up to `maxBytes` of the received bytes waiting, left waiting (the device's own buffer only: no
    // look at the driver). Empty when closed. For the scan loop's check that a reply is complete.
    [[nodiscard]] QByteArray peekReceived(qint64 maxBytes) const;
    // The count of received bytes in the device's own buffer, without a look at the driver.
    [[nodiscard]] qint64 bytesBuffered() const;

    // When received bytes were last handed to the program (the device's readyRead), on the steady
    // clock of Clock::monotonicNs(); -1 before any. The scan loop times replies with it; the line is still
    // only read by the tick.
    [[nodiscard]] qint64 lastArrivalNs() const { return m_lastArrivalNs; }

    // --- Port selection ------------------------------------------------------------------------
    [[nodiscard]] static QString lineSettings() { return QStringLiteral("57600,N,8,1"); }
    [[nodiscard]] static int minPortNumber() { return 0; }
    [[nodiscard]] static int maxPortNumber();

    // Number -> device path. Entries outside 1..maxPortNumber() or with an empty path are ignored.
    void setPortOverrides(const QMap<int, QString>& overrides);
    // The name messages give the port ("cannot open ...", "port lost: ..."); empty (the default): "COMn"
    // and its device. A port opened by its path alone (field-console-cli --device) is named by it.
    void setPortName(const QString& name) { m_portName = name; }
    [[nodiscard]] const QString& portName() const { return m_portName; }
    [[nodiscard]] QMap<int, QString> portOverrides() const { return m_overrides; }
    // The device `number` opens: the override, else the conventional device; empty for 0 (the
    // simulated controller) and for a number that has no device.
    [[nodiscard]] QString deviceForPort(int number) const;

    [[nodiscard]] const OpenFailure& lastOpenFailure() const { return m_failure; }

    // The serial ports of this machine, the simulated controller (number 0) first, then by number.
    [[nodiscard]] static QList<PortInfo> detectPorts(const QMap<int, QString>& overrides = {});

    // --- The built-in simulated controller (port 0) -----------------------------------------------
    // Makes the unopened device behind port 0, parented to `parent`. Without a factory, opening port 0
    // fails with a message.
    using BuiltInPortFactory = std::function<QIODevice*(QObject* parent)>;
    void setBuiltInPortFactory(BuiltInPortFactory factory) { m_builtInFactory = std::move(factory); }
    // The open port-0 device, else nullptr.
    [[nodiscard]] QIODevice* builtInPort() const;

    // --- A link port (network transport) ---------------------------------------------------------
    // Makes the unopened device of a connection (a network address), parented to `parent`; `label`
    // names it in the status bar ("192.0.2.10:4001 (RTU over TCP)"). While a factory is set, COM_OpenPort
    // opens its device instead of port COM_Number() (which stays, for when the factory is taken away again
    // with an empty one). A change while open takes effect at the next open.
    using LinkPortFactory = std::function<CLinkDevice*(QObject* parent)>;
    void setLinkPortFactory(LinkPortFactory factory, QString label = {}) {
        m_linkFactory = std::move(factory);
        m_linkLabel = m_linkFactory ? std::move(label) : QString();
    }
    [[nodiscard]] bool usesLinkPort() const { return bool(m_linkFactory); }
    // The open link device, else nullptr.
    [[nodiscard]] CLinkDevice* linkPort() const;
    // True from COM_OpenPort of a link port until its connection stands (portConnected) or fails.
    [[nodiscard]] bool isConnecting() const;
    // True when the last portLost came from a link port whose connection never stood (host not
    // found, refused, timed out): Connect failed, late, rather than a working link breaking.
    [[nodiscard]] bool lostBeforeConnected() const { return m_lostBeforeConnected; }
    // What the open port (else the one COM_OpenPort would open) is called in the status bar:
    // "COM3", or the link's label, e.g. "192.0.2.10:4001 (RTU over TCP)".
    [[nodiscard]] QString connectionLabel() const;

signals:
    // A link port's connection now stands (never emitted for serial ports, which are ready at open).
    void portConnected();
    // The open device failed underneath the program (USB adapter pulled, pseudo-terminal gone). The
    // port is already closed when this arrives (queued, from the event loop).
    void portLost(const QString& reason);
    // Received bytes were handed to the program (the device's readyRead). They stay waiting for the
    // tick; a listener may look at them (peekReceived) but not take them.
    void bytesArrived();

private:
    [[nodiscard]] QString label(const QString& device = QString()) const;
    void onPortError(QSerialPort::SerialPortError error);
    void noteArrival();
    void onPortLost(quint64 session);
    void reapBrokenPort();
    void releaseDevice();
    bool openBuiltIn();
    bool openLink();
    void onLinkFailed(const QString& message);
    bool openDevice(const QString& device);
    void fail(OpenFailureKind kind, const QString& device, const QString& message, const QString& group = {});

    qint16 m_number = 1;
    QMap<int, QString> m_overrides;
    OpenFailure m_failure;

    // The open device: either the QSerialPort or the built-in port; both are children of this object.
    QPointer<QIODevice> m_device;
    QPointer<QSerialPort> m_port;
    QPointer<CLinkDevice> m_link;
    bool m_isBuiltIn = false;
    bool m_broken = false;  // the device failed; closed at the next safe moment
    QString m_lostReason;
    bool m_linkReady = false;
    bool m_lostBeforeConnected = false;
    QString m_portName;
    quint64 m_session = 0;  // counts opens, so a late loss report never hits a newer connection
    qint64 m_lastArrivalNs = -1;

    BuiltInPortFactory m_builtInFactory;
    LinkPortFactory m_linkFactory;
    QString m_linkLabel;
};
