#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <memory>
#include <vector>

#include "sim/FaultConfig.h"
#include "sim/FaultInjector.h"
#include "sim/RequestLogFile.h"
#include "sim/SlaveEngine.h"

class QTcpServer;
class QTcpSocket;

namespace sim {

// The simulated controller on a TCP port, as run by `m852-sim --tcp`.
//
// Two framings, as the two kinds of box a controller is reached through on a network:
// - RtuOverTcp: a transparent serial device server. The stream carries the RTU frames with their
//   CRC; the simulated line behind it paces requests and replies at 57600 baud when pacing is on.
// - ModbusTcp: a Modbus TCP gateway. Each request is an MBAP header (transaction id, protocol 0,
//   length, unit id) and the PDU, no CRC; the reply carries the request's transaction id, and the
//   unit id is the slave address on the simulated line behind the gateway.
//
// Every client gets its own stream state on the one register image, so several masters may poll at
// once; the fault generator and the request log are shared, as the line behind the box is.
//
// A reply is written in one piece once its last byte would have arrived from the line (a gateway
// forwards whole frames): after the request's wire time, the latency and the reply's wire time when
// paced, after the latency alone when not.
//
// Faults on ModbusTcp: there is no CRC on the network, so a "CRC" fault sends the reply with another
// transaction id (a reply the master must not take for its request); drops, truncation and stray
// bytes are as on the line.
class TcpFrontEnd : public QObject {
    Q_OBJECT
public:
    enum class Framing { RtuOverTcp, ModbusTcp };

    TcpFrontEnd(SlaveEngine& engine, const FaultConfig& faults, Framing framing, QObject* parent = nullptr);
    ~TcpFrontEnd() override;

    // Listens on `address`:`port` (0 = any free port). On failure returns false and sets `error`.
    bool listen(const QHostAddress& address, quint16 port, QString* error = nullptr);
    [[nodiscard]] QHostAddress address() const;
    [[nodiscard]] quint16 port() const;
    // "ADDRESS:PORT" ("[v6]:PORT" for IPv6).
    [[nodiscard]] QString endpoint() const;
    [[nodiscard]] Framing framing() const { return m_framing; }

    // The same JSON-lines request log as the pseudo-terminal front end, with "transaction" (ModbusTcp)
    // and "client" (the connection's number, from 1) added.
    bool setLogFile(const QString& path, QString* error = nullptr);

    void syncTime();
    [[nodiscard]] const FaultInjector::Stats& faultStats() const { return m_faults.stats(); }
    [[nodiscard]] qint64 requestsHandled() const { return m_requests; }
    [[nodiscard]] int clientCount() const { return int(m_clients.size()); }
    // Closes every client connection at once (a test's "network cable pulled"); the port stays open.
    void dropClients();

private:
    struct Client;
    void onNewConnection();
    void onReadable(Client* client);
    void handleRtu(Client& client, const QByteArray& bytes, qint64 nowNs);
    void handleMbap(Client& client, qint64 nowNs);
    void answer(Client& client, const SlaveEngine::Request& r, qint64 nowNs, qint64 requestEndNs,
                int transaction);
    void removeClient(Client* client);

    SlaveEngine& m_engine;
    FaultInjector m_faults;
    Framing m_framing;
    std::unique_ptr<QTcpServer> m_server;
    std::vector<std::unique_ptr<Client>> m_clients;
    QElapsedTimer m_clock;
    RequestLogFile m_log;
    qint64 m_requests = 0;
    int m_nextClientId = 1;
};

}  // namespace sim
