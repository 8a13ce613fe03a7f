// The network transports on their own and under the engine, against a scripted gateway in this
// process (a QTcpServer whose replies the test writes byte by byte): addresses, the MBAP framing with
// its transaction and unit ids, which replies are taken, the frames the monitors see, and the
// connection faults with their messages.

#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "comm/CLinkDevice.h"
#include "comm/CModbusMaster.h"
#include "comm/CMsgManager.h"
#include "comm/CMsgPacketNode.h"
#include "comm/CScanLoop.h"
#include "comm/LinkExchange.h"
#include "net/NetworkTarget.h"
#include "net/TcpLinkDevice.h"

namespace {

QByteArray hex(const char* text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }

QByteArray withCrc(const QByteArray& body) {
    const quint16 crc = CModbusMaster().Crc16(body);
    return body + char(crc & 0xFF) + char(crc >> 8);
}

QByteArray mbap(quint16 tid, quint8 unit, const QByteArray& pdu) {
    QByteArray out;
    out.append(char(tid >> 8)).append(char(tid & 0xFF)).append('\0').append('\0');
    out.append(char((pdu.size() + 1) >> 8)).append(char((pdu.size() + 1) & 0xFF));
    out.append(char(unit)).append(pdu);
    return out;
}

// A gateway whose one client the test answers by hand.
struct Gateway {
    QTcpServer server;
    QPointer<QTcpSocket> client;
    QByteArray received;

    std::vector<std::unique_ptr<QTcpSocket>> fillers;

    bool listen() {
        if (!server.listen(QHostAddress::LocalHost, 0)) return false;
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
            client = server.nextPendingConnection();
            QObject::connect(client, &QTcpSocket::readyRead, &server,
                             [this] { received += client->readAll(); });
        });
        return true;
    }
    [[nodiscard]] NetworkTarget target(NetworkTarget::Framing framing, int unit = -1) const {
        NetworkTarget t;
        t.host = QStringLiteral("127.0.0.1");
        t.port = server.serverPort();
        t.framing = framing;
        t.unitId = unit;
        return t;
    }
    // Makes the next connect to this gateway hang, as to a host that is down or a filtered port: a
    // listener with no backlog that accepts nothing, whose queue is filled with connections until one
    // of them stays unanswered (the system then drops the handshake's first packet and the
    // connecting side retries until it gives up). False when the queue could not be filled.
    bool listenWithoutAnswering() {
        server.setListenBacklogSize(0);
        if (!server.listen(QHostAddress::LocalHost, 0)) return false;
        server.pauseAccepting();
        for (int i = 0; i < 8; ++i) {
            auto socket = std::make_unique<QTcpSocket>();
            QSignalSpy connected(socket.get(), &QTcpSocket::connected);
            socket->connectToHost(QHostAddress::LocalHost, server.serverPort());
            const bool answered = connected.wait(500);
            fillers.push_back(std::move(socket));
            if (!answered) return true;
        }
        return false;
    }
    // Waits until `n` bytes have arrived and takes them.
    QByteArray take(qsizetype n) {
        if (!QTest::qWaitFor([&] { return received.size() >= n; }, 5000)) return {};
        const QByteArray out = received.left(n);
        received.remove(0, n);
        return out;
    }
};

// Reads the device's bytes once `n` are there.
QByteArray readWhen(QIODevice& d, qsizetype n) {
    if (!QTest::qWaitFor([&] { return d.bytesAvailable() >= n; }, 5000)) return d.readAll();
    return d.read(n);
}

// The engine (scan loop and message manager, 100 ms read rate) on a network transport to `gw`,
// polling register 30 of controller 0 with every value it delivers kept in `values` and every
// exchange's outcome (and, with `keepWire`, the frame as sent) recorded.
struct GatewayPoll : IExchangeObserver {
    // Declared before the engine, so they outlive it.
    QList<qint16> values;
    QList<ExchangeOutcome> outcomes;
    QList<QByteArray> wireRequests;
    CScanLoop loop;
    CMsgManager manager;

    GatewayPoll(const Gateway& gw, NetworkTarget::Framing framing) {
        manager.setScanHost(&loop);
        loop.setManager(&manager);
        loop.setReadScanRate(100);
        TcpLinkDevice::apply(loop.serial(), gw.target(framing));
        manager.addExchangeObserver(this);
        auto packet = std::make_shared<CMsgPacketNode>();
        packet->setWinID(5);
        packet->setDeviceAddr(0);
        packet->setStartingReg(30);
        packet->setNumReg(1);
        packet->setMsgType(3);
        packet->setPersistent(true);
        manager.AddMsgPacket(packet);
        QObject::connect(&manager, &CMsgManager::MessageReady, &manager,
                         [this](qint32) { values << manager.GetWaitingData().Data(0); });
    }
    ~GatewayPoll() override { manager.removeExchangeObserver(this); }
    void exchangeClosed(const LinkExchange& x) override {
        outcomes << x.outcome;
        if (const CLinkDevice* link = loop.serial().linkPort()) wireRequests << link->wireRequest();
    }
    // Connects and waits until the transport stands.
    bool connect() {
        QSignalSpy connected(&loop.serial(), &CSerialService::portConnected);
        return manager.Connect() && connected.wait(5000);
    }
};

}  // namespace

class TestNet : public QObject {
    Q_OBJECT

private slots:
    void parseAddress_data();
    void parseAddress();
    void rtuOverTcpPassesFramesUnchanged();
    void mbapFraming_data();
    void mbapFraming();
    void mbapTakesOnlyTheAwaitedTransaction();
    void connectFaults_data();
    void connectFaults();
    void engineThroughGateway();
    void engineTakesRepliesWhole();
    void cliRefusedConnect_data();
    void cliRefusedConnect();
};

void TestNet::parseAddress_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("address");
    QTest::newRow("IPv4") << "192.0.2.10:4001" << true << "192.0.2.10" << 4001 << "192.0.2.10:4001";
    QTest::newRow("name, spaces around")
        << "  gw.site.example:502 " << true << "gw.site.example" << 502 << "gw.site.example:502";
    QTest::newRow("IPv6") << "[fd00::5]:502" << true << "fd00::5" << 502 << "[fd00::5]:502";
    QTest::newRow("IPv6 without brackets") << "fd00::5:502" << false << "" << 0 << "";
    QTest::newRow("no port") << "192.0.2.10" << false << "" << 0 << "";
    QTest::newRow("port 0") << "192.0.2.10:0" << false << "" << 0 << "";
    QTest::newRow("port too big") << "192.0.2.10:65536" << false << "" << 0 << "";
    QTest::newRow("port not a number") << "192.0.2.10:50x" << false << "" << 0 << "";
    QTest::newRow("no host") << ":502" << false << "" << 0 << "";
    QTest::newRow("space in host") << "gw site:502" << false << "" << 0 << "";
    QTest::newRow("empty") << "" << false << "" << 0 << "";
}

void TestNet::parseAddress() {
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QString error;
    const auto t = NetworkTarget::parse(text, &error);
    QCOMPARE(t.has_value(), ok);
    if (!ok) {
        QVERIFY(!error.isEmpty());
        return;
    }
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, address);
    QCOMPARE(t->host, host);
    QCOMPARE(int(t->port), port);
    QCOMPARE(t->address(), address);
}

void TestNet::rtuOverTcpPassesFramesUnchanged() {
    Gateway gw;
    QVERIFY(gw.listen());
    TcpLinkDevice link(gw.target(NetworkTarget::Framing::RtuOverTcp));
    QSignalSpy ready(&link, &CLinkDevice::linkReady);
    QVERIFY(link.open(QIODevice::ReadWrite));
    // Written while still connecting: it goes out once connected.
    const QByteArray request = withCrc(hex("01 03 00 00 00 02"));
    link.write(request);
    QVERIFY(ready.wait(5000) || ready.size() == 1);
    QCOMPARE(gw.take(request.size()), request);
    const QByteArray reply = withCrc(hex("01 03 04 00 0A 00 0B"));
    gw.client->write(reply.left(3));  // in two pieces, as a device server forwards a slow line
    gw.client->write(reply.mid(3));
    QCOMPARE(readWhen(link, reply.size()), reply);
    QCOMPARE(link.wireRequest(), request);
    QCOMPARE(link.wireReply(), reply);
}

void TestNet::mbapFraming_data() {
    QTest::addColumn<int>("unit");
    QTest::addColumn<QByteArray>("rtu");
    QTest::addColumn<QByteArray>("pdu");
    QTest::addColumn<quint8>("wantUnit");
    QTest::newRow("read, unit = device address")
        << -1 << withCrc(hex("01 03 00 1D 00 01")) << hex("03 00 1D 00 01") << quint8(1);
    QTest::newRow("broadcast address 0")
        << -1 << withCrc(hex("00 03 00 1D 00 01")) << hex("03 00 1D 00 01") << quint8(0);
    QTest::newRow("unit set") << 255 << withCrc(hex("00 06 00 17 08 20")) << hex("06 00 17 08 20")
                              << quint8(255);
    QTest::newRow("write multiple") << 7 << withCrc(hex("00 10 00 17 00 01 02 08 20"))
                                    << hex("10 00 17 00 01 02 08 20") << quint8(7);
}

// Requests go out with an MBAP header and no CRC; transaction ids count up; the reply is handed to
// the engine as the RTU frame of the request's own address with a correct CRC.
void TestNet::mbapFraming() {
    QFETCH(int, unit);
    QFETCH(QByteArray, rtu);
    QFETCH(QByteArray, pdu);
    QFETCH(quint8, wantUnit);
    Gateway gw;
    QVERIFY(gw.listen());
    TcpLinkDevice link(gw.target(NetworkTarget::Framing::ModbusTcp, unit));
    QSignalSpy ready(&link, &CLinkDevice::linkReady);
    QVERIFY(link.open(QIODevice::ReadWrite));
    QVERIFY(ready.wait(5000) || ready.size() == 1);
    for (quint16 tid = 1; tid <= 2; ++tid) {
        link.write(rtu);
        QCOMPARE(gw.take(7 + pdu.size()), mbap(tid, wantUnit, pdu));
        QCOMPARE(link.wireRequest(), mbap(tid, wantUnit, pdu));
        // The gateway echoes the PDU (a write's reply is its echo; for a read any PDU will do here).
        gw.client->write(mbap(tid, wantUnit, pdu));
        const QByteArray expected = withCrc(rtu.left(1) + pdu);
        QCOMPARE(readWhen(link, expected.size()), expected);
        QCOMPARE(link.wireReply(), mbap(tid, wantUnit, pdu));
    }
}

void TestNet::mbapTakesOnlyTheAwaitedTransaction() {
    Gateway gw;
    QVERIFY(gw.listen());
    TcpLinkDevice link(gw.target(NetworkTarget::Framing::ModbusTcp));
    QSignalSpy ready(&link, &CLinkDevice::linkReady);
    QVERIFY(link.open(QIODevice::ReadWrite));
    QVERIFY(ready.wait(5000) || ready.size() == 1);
    link.write(withCrc(hex("01 03 00 1D 00 01")));
    QCOMPARE(gw.take(12), mbap(1, 1, hex("03 00 1D 00 01")));
    // Another transaction (a late reply), a non-Modbus protocol id, then ours, then ours again, in one
    // segment: only the first reply of transaction 1 reaches the engine.
    QByteArray otherProtocol = mbap(1, 1, hex("03 02 00 02"));
    otherProtocol[3] = 1;
    gw.client->write(mbap(7, 1, hex("03 02 00 07")) + mbap(1, 1, hex("03 02 00 01")) +
                     mbap(1, 1, hex("03 02 00 09")));
    const QByteArray expected = withCrc(hex("01 03 02 00 01"));
    QCOMPARE(readWhen(link, expected.size()), expected);
    QTest::qWait(50);
    QCOMPARE(link.bytesAvailable(), 0);
    // Bytes that cannot be an MBAP header are dropped with whatever follows them in the stream.
    link.write(withCrc(hex("01 03 00 1D 00 01")));
    QCOMPARE(gw.take(12), mbap(2, 1, hex("03 00 1D 00 01")));
    gw.client->write(otherProtocol + mbap(2, 1, hex("03 02 00 03")));
    QTest::qWait(100);
    QCOMPARE(link.bytesAvailable(), 0);
    // The next request's reply is taken again.
    link.write(withCrc(hex("01 03 00 1D 00 01")));
    QCOMPARE(gw.take(12), mbap(3, 1, hex("03 00 1D 00 01")));
    gw.client->write(mbap(3, 1, hex("03 02 00 04")));
    QCOMPARE(readWhen(link, 7), withCrc(hex("01 03 02 00 04")));
}

void TestNet::connectFaults_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<CLinkDevice::FailureKind>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("refused") << "refused" << CLinkDevice::FailureKind::Refused << "connection refused";
    QTest::newRow("host not found") << "nohost" << CLinkDevice::FailureKind::HostNotFound << "host not found";
    QTest::newRow("closed by the device")
        << "closed" << CLinkDevice::FailureKind::Closed << "the device closed the connection";
    QTest::newRow("no answer while connecting")
        << "timeout" << CLinkDevice::FailureKind::TimedOut
        << "no connection within 0.5 s (host down, unreachable or filtered)";
}

// Each fault reaches the serial service as a lost port with its own message, and the service is
// closed afterwards, as after a pulled USB adapter.
void TestNet::connectFaults() {
    QFETCH(QString, fault);
    QFETCH(CLinkDevice::FailureKind, kind);
    QFETCH(QString, message);
    const bool hang = fault == QLatin1String("timeout");
    Gateway gw;
    if (hang)
        QVERIFY2(gw.listenWithoutAnswering(), "a connect to a full listen queue was answered");
    else
        QVERIFY(gw.listen());
    NetworkTarget target = gw.target(NetworkTarget::Framing::RtuOverTcp);
    if (fault == QLatin1String("refused")) {
        gw.server.close();  // nothing listens on that port any more
    } else if (fault == QLatin1String("nohost")) {
        target.host = QStringLiteral("no-such-host.invalid");  // .invalid never resolves
    }
    // A hanging connect is given up after half a second here rather than the 5 s of the program.
    constexpr int kShortTimeoutMs = 500;
    CSerialService serial;
    TcpLinkDevice::apply(serial, target, hang ? kShortTimeoutMs : TcpLinkDevice::kDefaultConnectTimeoutMs);
    QSignalSpy connected(&serial, &CSerialService::portConnected);
    QSignalSpy lost(&serial, &CSerialService::portLost);
    // The event loop keeps turning while the connection is being made: a timer of the user
    // interface's keeps ticking.
    QTimer beat;
    int beats = 0;
    connect(&beat, &QTimer::timeout, this, [&beats] { ++beats; });
    beat.start(20);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(serial.COM_OpenPort());  // returns at once: connecting runs in the background
    QVERIFY(serial.isConnecting());
    QCOMPARE(serial.connectionLabel(), target.label());
    QSignalSpy failed(serial.linkPort(), &CLinkDevice::linkFailed);
    if (fault == QLatin1String("closed")) {
        QVERIFY(connected.wait(5000));
        QVERIFY(!serial.isConnecting());
        QVERIFY(QTest::qWaitFor([&] { return bool(gw.client); }, 5000));
        gw.client->close();
    }
    QVERIFY(lost.wait(10000));
    if (hang) {
        // Given up by the transport's own timer, not at once (a coarse timer may fire a little
        // early, hence the margin), and never connected; the timer ticked meanwhile.
        QVERIFY2(clock.elapsed() >= kShortTimeoutMs * 8 / 10, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(connected.isEmpty());
        QVERIFY2(beats >= 5, qPrintable(QString::number(beats)));
    }
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.at(0).at(0).value<CLinkDevice::FailureKind>(), kind);
    const QString reason = lost.at(0).at(0).toString();
    QVERIFY2(reason.contains(message), qPrintable(reason));
    QCOMPARE(serial.lostBeforeConnected(), fault != QLatin1String("closed"));
    QVERIFY(!serial.COM_IsOpen());
    QVERIFY(!serial.linkPort());
    QVERIFY_THROWS_EXCEPTION(ComponentError, serial.COM_Send(hex("01 03 00 00 00 01 84 0A")));
}

// The engine polls through a Modbus TCP gateway that first answers with another transaction id:
// that reply is not taken (no MessageReady for it), the right one is; the Link Monitor's exchange
// carries the frames as they went over the network.
void TestNet::engineThroughGateway() {
    Gateway gw;
    QVERIFY(gw.listen());
    GatewayPoll poll(gw, NetworkTarget::Framing::ModbusTcp);
    QList<qint16>& values = poll.values;
    QVERIFY(poll.connect());
    // First request (transaction 1): a late reply of an older transaction, then the right one.
    QCOMPARE(gw.take(12), mbap(1, 0, hex("03 00 1D 00 01")));
    gw.client->write(mbap(0, 0, hex("03 02 01 11")) + mbap(1, 0, hex("03 02 02 22")));
    QVERIFY(QTest::qWaitFor([&] { return !values.isEmpty(); }, 5000));
    QCOMPARE(values, QList<qint16>{0x0222});
    // Second request: only another transaction answers, so it is lost.
    QCOMPARE(gw.take(12), mbap(2, 0, hex("03 00 1D 00 01")));
    gw.client->write(mbap(1, 0, hex("03 02 03 33")));
    QCOMPARE(gw.take(12), mbap(3, 0, hex("03 00 1D 00 01")));
    QCOMPARE(values, QList<qint16>{0x0222});
    poll.manager.Disconnect();
    QVERIFY(poll.outcomes.size() >= 2);
    QCOMPARE(poll.outcomes.at(0), ExchangeOutcome::Valid);
    QCOMPARE(poll.outcomes.at(1), ExchangeOutcome::NoReply);
    QCOMPARE(poll.wireRequests.at(0), mbap(1, 0, hex("03 00 1D 00 01")));
}

// Over RTU over TCP the engine takes what arrived for a request in one go from the transport: a reply
// in one piece or in two, and a flood longer than any reply, which is dropped whole as a CRC error
// and does not leave its tail for the next request.
void TestNet::engineTakesRepliesWhole() {
    Gateway gw;
    QVERIFY(gw.listen());
    GatewayPoll poll(gw, NetworkTarget::Framing::RtuOverTcp);
    QVERIFY(poll.connect());
    const QByteArray request = withCrc(hex("00 03 00 1D 00 01"));
    QCOMPARE(gw.take(request.size()), request);
    gw.client->write(withCrc(hex("00 03 02 01 11")));
    QCOMPARE(gw.take(request.size()), request);
    gw.client->write(QByteArray(300, '\x55'));
    QCOMPARE(gw.take(request.size()), request);
    const QByteArray reply = withCrc(hex("00 03 02 03 33"));
    gw.client->write(reply.left(2));
    gw.client->flush();
    gw.client->write(reply.mid(2));
    QCOMPARE(gw.take(request.size()), request);
    poll.manager.Disconnect();
    QCOMPARE(poll.values, (QList<qint16>{0x0111, 0x0333}));
    QVERIFY(poll.outcomes.size() >= 3);
    QCOMPARE(
        poll.outcomes.mid(0, 3),
        (QList<ExchangeOutcome>{ExchangeOutcome::Valid, ExchangeOutcome::CrcError, ExchangeOutcome::Valid}));
}

void TestNet::cliRefusedConnect_data() {
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<QString>("prefix");  // what the message starts with after the program's name
    QTest::newRow("read") << QStringList{"read", "1", "4"} << "";
    QTest::newRow("write") << QStringList{"write", "23", "600"} << "";
    QTest::newRow("events") << QStringList{"events"} << "";
    QTest::newRow("save-setup") << QStringList{"save-setup", "DIR/saved.sdf"} << "";
    QTest::newRow("restore-setup") << QStringList{"restore-setup", "DIR/valid.sdf"} << "";
    QTest::newRow("compare-setup") << QStringList{"compare-setup", "live", "DIR/valid.sdf"} << "";
    QTest::newRow("report") << QStringList{"report", "DIR/report.html"} << "report: ";
    QTest::newRow("log to a file") << QStringList{"log", "--samples", "3", "DIR/values.csv"} << "";
    QTest::newRow("log to standard output") << QStringList{"log", "--every", "0.2", "-"} << "";
}

// A network connection that cannot be made ends every command alike: exit status 3 and "cannot
// connect: " with the transport's reason, whatever the command does with a port lost later.
void TestNet::cliRefusedConnect() {
    QFETCH(QStringList, command);
    QFETCH(QString, prefix);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    auto cli = [](const QStringList& args) {
        QProcess p;
        p.start(QStringLiteral(FIELD_CONSOLE_CLI), args);
        if (!p.waitForFinished(60000)) p.kill();
        p.waitForFinished();
        return std::make_pair(p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                              QString::fromLocal8Bit(p.readAllStandardError()));
    };
    command.replaceInStrings(QStringLiteral("DIR"), dir.path());
    if (command.contains(dir.filePath(QStringLiteral("valid.sdf")))) {
        // A setup file to restore or compare, saved from the built-in simulated controller.
        const auto [code, err] =
            cli({"--port", "0", "--scan-rate", "100", "save-setup", dir.filePath("valid.sdf")});
        QVERIFY2(code == 0, qPrintable(err));
    }
    Gateway gw;
    QVERIFY(gw.listen());
    const QString address = gw.target(NetworkTarget::Framing::ModbusTcp).address();
    gw.server.close();  // nothing listens on that port any more

    const auto [code, err] = cli(QStringList{"--tcp", address, "--mbap"} + command);
    QVERIFY2(code == 3, qPrintable(QStringLiteral("exit status %1: %2").arg(code).arg(err)));
    const QString message =
        QStringLiteral("field-console-cli: %1cannot connect: %2: connection refused").arg(prefix, address);
    QVERIFY2(err.contains(message), qPrintable(err));
    QVERIFY2(!err.contains(QLatin1String("the port was lost")), qPrintable(err));
}

QTEST_GUILESS_MAIN(TestNet)
#include "tst_net.moc"
