#include "sim/TcpFrontEnd.h"

#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <deque>

#include "sim/M852Image.h"

namespace sim {

namespace {

// A partial RTU request older than this is forgotten, as on the pseudo-terminal.
constexpr qint64 kFrameGapNs = 20'000'000;
// MBAP: transaction id, protocol id, length (2 bytes each, big-endian), unit id.
constexpr qsizetype kMbapHeader = 7;
// The length field counts the unit id and the PDU; a PDU is at most 253 bytes.
constexpr int kMaxMbapLength = 1 + 253;
// A client that sends more than this without completing a frame is not speaking Modbus.
constexpr qsizetype kMaxPending = 4096;

quint16 be16(const QByteArray& b, qsizetype at) {
    return quint16((quint16(quint8(b.at(at))) << 8) | quint8(b.at(at + 1)));
}

void putBe16(QByteArray& b, quint16 v) {
    b.append(char(v >> 8));
    b.append(char(v & 0xFF));
}

// The MBAP form of an RTU frame (address, PDU, CRC): the CRC goes, the address becomes the unit id.
QByteArray mbapFromRtu(const QByteArray& rtu, quint16 transaction) {
    const QByteArray pdu = rtu.mid(1, rtu.size() - 3);
    QByteArray out;
    out.reserve(kMbapHeader + pdu.size());
    putBe16(out, transaction);
    putBe16(out, 0);
    putBe16(out, quint16(1 + pdu.size()));
    out.append(rtu.at(0));
    out.append(pdu);
    return out;
}

}  // namespace

struct TcpFrontEnd::Client {
    int id = 0;
    QPointer<QTcpSocket> socket;
    std::unique_ptr<SlaveEngine> engine;  // this connection's stream state on the shared image
    std::vector<SlaveEngine::Request> handled;
    QByteArray pending;  // ModbusTcp: bytes of an incomplete MBAP frame
    qint64 lastByteNs = -1;
    qint64 lineFreeNs = 0;
    struct Out {
        qint64 dueNs;
        QByteArray bytes;
    };
    std::deque<Out> output;
    QTimer outputTimer;
};

TcpFrontEnd::TcpFrontEnd(SlaveEngine& engine, const FaultConfig& faults, Framing framing, QObject* parent)
    : QObject(parent), m_engine(engine), m_faults(faults), m_framing(framing) {
    m_clock.start();
    syncTime();
}

TcpFrontEnd::~TcpFrontEnd() {
    for (auto& c : m_clients) {
        if (c->socket) {
            c->socket->disconnect(this);
            c->socket->abort();
        }
    }
    m_clients.clear();
}

bool TcpFrontEnd::listen(const QHostAddress& address, quint16 port, QString* error) {
    m_server = std::make_unique<QTcpServer>();
    connect(m_server.get(), &QTcpServer::newConnection, this, &TcpFrontEnd::onNewConnection);
    if (!m_server->listen(address, port)) {
        if (error) *error = m_server->errorString();
        m_server.reset();
        return false;
    }
    return true;
}

QHostAddress TcpFrontEnd::address() const { return m_server ? m_server->serverAddress() : QHostAddress(); }

quint16 TcpFrontEnd::port() const { return m_server ? m_server->serverPort() : 0; }

QString TcpFrontEnd::endpoint() const {
    const QHostAddress a = address();
    const QString host = a.protocol() == QAbstractSocket::IPv6Protocol
                             ? QStringLiteral("[%1]").arg(a.toString())
                             : a.toString();
    return QStringLiteral("%1:%2").arg(host).arg(port());
}

bool TcpFrontEnd::setLogFile(const QString& path, QString* error) { return m_log.open(path, error); }

void TcpFrontEnd::syncTime() { m_engine.image().advanceTo(m_clock.nsecsElapsed()); }

void TcpFrontEnd::dropClients() {
    while (!m_clients.empty()) {
        Client* c = m_clients.back().get();
        if (c->socket) {
            c->socket->disconnect(this);
            c->socket->abort();
        }
        removeClient(c);
    }
}

void TcpFrontEnd::onNewConnection() {
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        auto client = std::make_unique<Client>();
        Client* c = client.get();
        c->id = m_nextClientId++;
        c->socket = socket;
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        c->engine = std::make_unique<SlaveEngine>(m_engine.image(), m_engine.address());
        c->engine->setRequestObserver([c](const SlaveEngine::Request& r) { c->handled.push_back(r); });
        c->outputTimer.setSingleShot(true);
        c->outputTimer.setTimerType(Qt::PreciseTimer);
        connect(&c->outputTimer, &QTimer::timeout, this, [this, c] {
            if (!c->socket) return;
            const qint64 now = m_clock.nsecsElapsed();
            while (!c->output.empty() && c->output.front().dueNs <= now) {
                c->socket->write(c->output.front().bytes);
                c->output.pop_front();
            }
            if (!c->output.empty()) {
                const qint64 waitNs = c->output.front().dueNs - now;
                c->outputTimer.start(int(std::max<qint64>(0, (waitNs + 999'999) / 1'000'000)));
            }
        });
        connect(socket, &QTcpSocket::readyRead, this, [this, c] { onReadable(c); });
        connect(socket, &QTcpSocket::disconnected, this, [this, c] { removeClient(c); });
        m_clients.push_back(std::move(client));
    }
}

void TcpFrontEnd::removeClient(Client* client) {
    const auto it = std::find_if(m_clients.begin(), m_clients.end(),
                                 [client](const auto& c) { return c.get() == client; });
    if (it == m_clients.end()) return;
    std::unique_ptr<Client> owned = std::move(*it);
    m_clients.erase(it);
    owned->outputTimer.stop();
    if (owned->socket) {
        owned->socket->disconnect(this);
        owned->socket->deleteLater();  // may be inside one of its own signals
    }
}

void TcpFrontEnd::onReadable(Client* client) {
    if (!client->socket) return;
    const QByteArray bytes = client->socket->readAll();
    if (bytes.isEmpty()) return;
    const qint64 now = m_clock.nsecsElapsed();
    syncTime();
    if (m_framing == Framing::RtuOverTcp) {
        handleRtu(*client, bytes, now);
    } else {
        client->pending.append(bytes);
        handleMbap(*client, now);
    }
}

void TcpFrontEnd::handleRtu(Client& client, const QByteArray& bytes, qint64 nowNs) {
    if (client.lastByteNs >= 0 && nowNs - client.lastByteNs > kFrameGapNs) client.engine->resetStream();
    client.lastByteNs = nowNs;
    // The device server passes the request to the line; it takes its wire time there.
    const qint64 requestEnd = nowNs + m_faults.config().wireTimeNs(bytes.size());
    client.handled.clear();
    (void)client.engine->feed(bytes);
    std::vector<SlaveEngine::Request> handled;
    handled.swap(client.handled);
    for (const SlaveEngine::Request& r : handled) answer(client, r, nowNs, requestEnd, -1);
}

void TcpFrontEnd::handleMbap(Client& client, qint64 nowNs) {
    while (client.pending.size() >= kMbapHeader) {
        const quint16 transaction = be16(client.pending, 0);
        const quint16 protocol = be16(client.pending, 2);
        const int length = be16(client.pending, 4);
        if (protocol != 0 || length < 2 || length > kMaxMbapLength) {
            // Not Modbus: a gateway cannot find the next frame in such a stream and closes it.
            client.pending.clear();
            if (client.socket) client.socket->disconnectFromHost();
            return;
        }
        if (client.pending.size() < 6 + length) break;
        const QByteArray unitAndPdu = client.pending.mid(6, length);
        client.pending.remove(0, 6 + length);
        // Behind the gateway the request travels as an RTU frame to slave `unit`.
        const QByteArray rtu = SlaveEngine::withCrc(unitAndPdu);
        const qint64 requestEnd = nowNs + m_faults.config().wireTimeNs(rtu.size());
        client.handled.clear();
        (void)client.engine->handleFrame(rtu);
        std::vector<SlaveEngine::Request> handled;
        handled.swap(client.handled);
        for (const SlaveEngine::Request& r : handled) answer(client, r, nowNs, requestEnd, transaction);
    }
    if (client.pending.size() > kMaxPending) client.pending.clear();
}

void TcpFrontEnd::answer(Client& client, const SlaveEngine::Request& r, qint64 nowNs, qint64 requestEndNs,
                         int transaction) {
    FaultInjector::Outcome out;
    QByteArray wire;
    if (r.answered) {
        out = m_faults.apply(r.reply);
        if (transaction < 0) {
            wire = out.bytes;
        } else if (!out.dropped) {
            // The same faults in MBAP form. Stray bytes sit on the side of the reply the generator
            // put them on; a CRC fault becomes a wrong transaction id.
            QByteArray stray;
            bool strayFirst = false;
            QByteArray core = out.bytes;
            if (out.strayBytes > 0) {
                strayFirst = !out.bytes.startsWith(r.reply.left(1));
                stray = strayFirst ? out.bytes.left(out.strayBytes) : out.bytes.right(out.strayBytes);
            }
            const quint16 tid = quint16(out.crcCorrupted ? transaction + 1 : transaction);
            wire = mbapFromRtu(r.reply, tid);
            if (out.truncated) {
                const qsizetype kept = out.bytes.size() - out.strayBytes;
                wire.truncate(std::clamp<qsizetype>(kept, 1, wire.size() - 1));
            }
            wire = strayFirst ? stray + wire : wire + stray;
        }
    }
    ++m_requests;
    if (m_log.isOpen()) {
        QJsonObject fields{{QStringLiteral("client"), client.id}};
        if (transaction >= 0) fields.insert(QStringLiteral("transaction"), transaction);
        m_log.write(r, out, nowNs, fields,
                    transaction >= 0 ? QStringLiteral("transaction") : QStringLiteral("crc"));
    }
    if (wire.isEmpty()) return;

    const FaultConfig& cfg = m_faults.config();
    // On the line the reply starts after the latency, once the line is free, and has fully arrived
    // at the box after its wire time; the box then forwards it in one piece.
    const qsizetype lineBytes = transaction < 0 ? wire.size() : r.reply.size();
    const qint64 start = std::max(requestEndNs + cfg.latencyNs(), client.lineFreeNs);
    const qint64 due = start + cfg.wireTimeNs(lineBytes);
    client.lineFreeNs = due;
    client.output.push_back({due, wire});
    if (!client.outputTimer.isActive()) {
        client.outputTimer.start(int(std::max<qint64>(0, (due - nowNs + 999'999) / 1'000'000)));
    }
}

}  // namespace sim
