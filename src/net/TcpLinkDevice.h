#pragma once

#include <QByteArray>
#include <QTcpSocket>
#include <QTimer>
#include <optional>

#include "comm/CLinkDevice.h"
#include "comm/CModbusMaster.h"
#include "comm/CSerialService.h"
#include "net/NetworkTarget.h"

// A network transport on QTcpSocket, in either framing of NetworkTarget.
//
// RTU over TCP passes the bytes both ways unchanged: the device server puts them on its serial line.
//
// Modbus TCP: each request frame loses its CRC and gets an MBAP header: a transaction id (counted up
// per request), protocol 0, the length of what follows, and the unit id (the target's, else the
// frame's device address). A reply is taken only with the transaction id of the request sent last,
// protocol 0 and a sane length, and only once it is complete; the engine then reads it as the RTU
// frame the controller would have sent (device address of the request, PDU, CRC), so its checks are
// the same on every transport. Anything else on the connection is dropped: a reply with another
// transaction id (late, or for another master), a second reply, bytes that cannot be an MBAP header
// (the rest of what arrived is then dropped too, as a stream cannot be resynchronised inside it).
class TcpLinkDevice : public CLinkDevice {
    Q_OBJECT
public:
    static constexpr int kDefaultConnectTimeoutMs = 5000;

    explicit TcpLinkDevice(NetworkTarget target, QObject* parent = nullptr);
    ~TcpLinkDevice() override;

    // The serial service's factory for `target`.
    [[nodiscard]] static CSerialService::LinkPortFactory factory(
        const NetworkTarget& target, int connectTimeoutMs = kDefaultConnectTimeoutMs);
    // Sets (or, with std::nullopt, takes away) the network connection of `serial`.
    static void apply(CSerialService& serial, const std::optional<NetworkTarget>& target,
                      int connectTimeoutMs = kDefaultConnectTimeoutMs);

    void setConnectTimeoutMs(int ms) { m_connectTimeoutMs = ms; }
    [[nodiscard]] const NetworkTarget& target() const { return m_target; }
    [[nodiscard]] quint16 lastTransactionId() const { return m_transaction; }

    // --- CLinkDevice ---
    bool open(OpenMode mode) override;
    void close() override;
    [[nodiscard]] bool isSequential() const override { return true; }
    [[nodiscard]] qint64 bytesAvailable() const override;
    [[nodiscard]] bool isLinkReady() const override { return m_ready; }
    [[nodiscard]] QString label() const override { return m_target.label(); }
    [[nodiscard]] QByteArray wireRequest() const override { return m_wireRequest; }
    [[nodiscard]] QByteArray wireReply() const override { return m_wireReply; }
    void discardInput() override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    void onConnected();
    void onSocketError(QAbstractSocket::SocketError error);
    void onReadyRead();
    void takeMbapFrames();
    void failWith(FailureKind kind, const QString& message);

    NetworkTarget m_target;
    QTcpSocket m_socket;
    QTimer m_connectTimer;
    int m_connectTimeoutMs = kDefaultConnectTimeoutMs;
    bool m_ready = false;
    bool m_failed = false;

    QByteArray m_in;       // RTU bytes for the engine
    QByteArray m_pending;  // Modbus TCP: the start of an MBAP frame
    quint16 m_transaction = 0;
    std::optional<quint16> m_awaited;  // the transaction id a reply is taken with
    char m_requestAddress = 0;
    QByteArray m_wireRequest;
    QByteArray m_wireReply;
    CModbusMaster m_crc;  // only for its CRC
};
