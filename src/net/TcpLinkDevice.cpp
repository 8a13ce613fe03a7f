#include "net/TcpLinkDevice.h"

#include <QLoggingCategory>
#include <cstring>

namespace {
Q_LOGGING_CATEGORY(lcNet, "fc.comm", QtWarningMsg)
Q_LOGGING_CATEGORY(lcNetFrames, "fc.comm.frames", QtWarningMsg)

// MBAP: transaction id, protocol id, length (2 bytes each, big-endian), unit id; the length counts
// the unit id and the PDU, and a PDU is at most 253 bytes.
constexpr qsizetype kMbapHeader = 7;
constexpr int kMaxMbapLength = 1 + 253;
// The monitor's copy of what came back for one request: more than any reply is noise.
constexpr qsizetype kWireReplyCap = 512;
// The engine's RTU side takes at most this many bytes between two requests (its buffer is 257).
constexpr qsizetype kInputCap = 1024;

quint16 be16(const QByteArray& b, qsizetype at) {
    return quint16((quint16(quint8(b.at(at))) << 8) | quint8(b.at(at + 1)));
}
}  // namespace

TcpLinkDevice::TcpLinkDevice(NetworkTarget target, QObject* parent)
    : CLinkDevice(parent), m_target(std::move(target)) {
    m_connectTimer.setSingleShot(true);
    connect(&m_connectTimer, &QTimer::timeout, this, [this] {
        m_socket.abort();
        failWith(FailureKind::TimedOut,
                 QStringLiteral("%1: no connection within %2 s (host down, unreachable or filtered)")
                     .arg(m_target.address())
                     .arg(double(m_connectTimeoutMs) / 1000.0));
    });
    connect(&m_socket, &QTcpSocket::connected, this, &TcpLinkDevice::onConnected);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, &TcpLinkDevice::onSocketError);
    connect(&m_socket, &QTcpSocket::readyRead, this, &TcpLinkDevice::onReadyRead);
    connect(&m_socket, &QTcpSocket::disconnected, this, [this] {
        if (isOpen() && !m_failed)
            failWith(FailureKind::Closed,
                     QStringLiteral("%1: the device closed the connection").arg(m_target.address()));
    });
}

TcpLinkDevice::~TcpLinkDevice() {
    m_socket.disconnect(this);
    m_socket.abort();
}

CSerialService::LinkPortFactory TcpLinkDevice::factory(const NetworkTarget& target, int connectTimeoutMs) {
    return [target, connectTimeoutMs](QObject* parent) -> CLinkDevice* {
        auto* device = new TcpLinkDevice(target, parent);
        device->setConnectTimeoutMs(connectTimeoutMs);
        return device;
    };
}

void TcpLinkDevice::apply(CSerialService& serial, const std::optional<NetworkTarget>& target,
                          int connectTimeoutMs) {
    if (target)
        serial.setLinkPortFactory(factory(*target, connectTimeoutMs), target->label());
    else
        serial.setLinkPortFactory({});
}

bool TcpLinkDevice::open(OpenMode mode) {
    if (isOpen()) return false;
    // Unbuffered: the bytes sit in m_in only, so emptying it empties the device.
    if (!QIODevice::open(mode | QIODevice::Unbuffered)) return false;
    m_ready = false;
    m_failed = false;
    discardInput();
    // Name lookup and connect run in the background; the result comes as connected or an error.
    m_socket.connectToHost(m_target.host, m_target.port);
    m_connectTimer.start(m_connectTimeoutMs);
    qCInfo(lcNet) << "connecting to" << m_target.label();
    return true;
}

void TcpLinkDevice::close() {
    m_connectTimer.stop();
    m_failed = true;  // what the abort reports is no failure
    m_socket.abort();
    m_ready = false;
    discardInput();
    QIODevice::close();
}

qint64 TcpLinkDevice::bytesAvailable() const { return m_in.size() + QIODevice::bytesAvailable(); }

void TcpLinkDevice::discardInput() {
    m_in.clear();
    m_pending.clear();
    // What the socket holds is older still.
    if (m_socket.bytesAvailable() > 0) m_socket.readAll();
}

qint64 TcpLinkDevice::readData(char* data, qint64 maxSize) {
    const qint64 n = std::min<qint64>(maxSize, m_in.size());
    if (n <= 0) return 0;
    std::memcpy(data, m_in.constData(), size_t(n));
    m_in.remove(0, qsizetype(n));
    return n;
}

qint64 TcpLinkDevice::writeData(const char* data, qint64 size) {
    if (m_failed) return -1;
    // The frames are built in place, in the buffers of the last request (kept unless a monitor still
    // holds a copy): no allocation per request.
    m_wireReply.truncate(0);
    if (m_target.framing == NetworkTarget::Framing::RtuOverTcp) {
        m_wireRequest.resize(qsizetype(size));
        std::memcpy(m_wireRequest.data(), data, size_t(size));
    } else {
        // Address, PDU, two CRC bytes: anything shorter is not a request.
        if (size < 4) return size;
        const qsizetype pduSize = qsizetype(size) - 3;
        m_requestAddress = data[0];
        ++m_transaction;
        m_awaited = m_transaction;
        const quint8 unit = m_target.unitId >= 0 ? quint8(m_target.unitId) : quint8(m_requestAddress);
        const quint16 length = quint16(1 + pduSize);
        m_wireRequest.resize(kMbapHeader + pduSize);
        char* wire = m_wireRequest.data();
        wire[0] = char(m_transaction >> 8);
        wire[1] = char(m_transaction & 0xFF);
        wire[2] = '\0';
        wire[3] = '\0';
        wire[4] = char(length >> 8);
        wire[5] = char(length & 0xFF);
        wire[6] = char(unit);
        std::memcpy(wire + kMbapHeader, data + 1, size_t(pduSize));
        m_pending.truncate(0);
    }
    qCDebug(lcNetFrames) << "send" << m_wireRequest.toHex(' ');
    // While connecting, QTcpSocket keeps the bytes and sends them once connected. Connected, they
    // go to the system now rather than at the next turn of the event loop: the reply's time starts
    // with this call, and no extra wake-up is spent per request.
    if (m_socket.write(m_wireRequest) < 0) return -1;
    if (m_ready) m_socket.flush();
    return size;
}

void TcpLinkDevice::onConnected() {
    m_connectTimer.stop();
    // Requests are small and each waits for its reply: send them at once, not after Nagle's delay.
    m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // A peer that vanishes without a word (power cut, cable pulled far away) is found by keepalive.
    m_socket.setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    m_ready = true;
    qCInfo(lcNet) << "connected to" << m_target.label();
    emit linkReady();
}

// Every socket error is translated here, once.
void TcpLinkDevice::onSocketError(QAbstractSocket::SocketError error) {
    const QString where = m_target.address();
    switch (error) {
        case QAbstractSocket::HostNotFoundError:
            failWith(FailureKind::HostNotFound, QStringLiteral("%1: host not found").arg(m_target.host));
            break;
        case QAbstractSocket::ConnectionRefusedError:
            failWith(FailureKind::Refused,
                     QStringLiteral("%1: connection refused (nothing listens on that port)").arg(where));
            break;
        case QAbstractSocket::SocketTimeoutError:
            failWith(FailureKind::TimedOut, QStringLiteral("%1: the connection timed out").arg(where));
            break;
        case QAbstractSocket::RemoteHostClosedError:
            failWith(FailureKind::Closed, QStringLiteral("%1: the device closed the connection").arg(where));
            break;
        case QAbstractSocket::NetworkError:
            failWith(m_ready ? FailureKind::Reset : FailureKind::Other,
                     QStringLiteral("%1: %2").arg(where, m_ready ? QStringLiteral("the connection was reset")
                                                                 : m_socket.errorString()));
            break;
        default:
            failWith(FailureKind::Other, QStringLiteral("%1: %2").arg(where, m_socket.errorString()));
            break;
    }
}

void TcpLinkDevice::failWith(FailureKind kind, const QString& message) {
    if (m_failed) return;
    m_failed = true;
    m_connectTimer.stop();
    m_ready = false;
    qCInfo(lcNet) << message;
    emit linkFailed(kind, message);
}

void TcpLinkDevice::onReadyRead() {
    const qint64 available = m_socket.bytesAvailable();
    if (available <= 0) return;
    // Read straight behind the bytes already waiting: the engine's for RTU over TCP, the start of an
    // MBAP frame for Modbus TCP.
    const bool rtu = m_target.framing == NetworkTarget::Framing::RtuOverTcp;
    QByteArray& into = rtu ? m_in : m_pending;
    const qsizetype before = m_in.size();
    const qsizetype from = into.size();
    into.resize(from + qsizetype(available));
    const qint64 got = m_socket.read(into.data() + from, available);
    into.truncate(from + qsizetype(std::max<qint64>(0, got)));
    const qsizetype n = into.size() - from;
    if (n <= 0) return;
    const QByteArrayView bytes(into.constData() + from, n);
    qCDebug(lcNetFrames) << "received" << bytes.toByteArray().toHex(' ');
    if (m_wireReply.size() < kWireReplyCap)
        m_wireReply.append(bytes.first(std::min(n, kWireReplyCap - m_wireReply.size())));
    if (rtu) {
        if (from >= kInputCap) into.truncate(from);  // more than the engine takes between two requests
    } else {
        takeMbapFrames();
    }
    if (m_in.size() > before) emit readyRead();
}

void TcpLinkDevice::takeMbapFrames() {
    while (m_pending.size() >= kMbapHeader) {
        const quint16 transaction = be16(m_pending, 0);
        const quint16 protocol = be16(m_pending, 2);
        const int length = be16(m_pending, 4);
        if (protocol != 0 || length < 2 || length > kMaxMbapLength) {
            qCDebug(lcNet) << "dropped bytes that are no MBAP header";
            m_pending.clear();
            return;
        }
        if (m_pending.size() < 6 + length) return;  // the rest is still on its way
        if (!m_awaited || transaction != *m_awaited) {
            qCDebug(lcNet) << "dropped a reply with transaction id" << transaction;
            m_pending.remove(0, 6 + length);
            continue;
        }
        m_awaited.reset();  // one reply per request
        if (m_in.size() < kInputCap) {
            // The RTU frame, written behind what the engine has not taken yet.
            const qsizetype at = m_in.size();
            m_in.append(m_requestAddress).append(m_pending.constData() + kMbapHeader, length - 1);
            const quint16 crc = m_crc.Crc16(QByteArrayView(m_in).sliced(at));
            m_in.append(char(crc & 0xFF)).append(char(crc >> 8));  // low byte first, as on the line
        }
        m_pending.remove(0, 6 + length);
    }
}
