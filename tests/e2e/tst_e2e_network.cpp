// The controller over the network, end to end: m852-sim serving RTU over TCP and Modbus TCP, reached
// by field-console-cli (read, write, save-setup, restore-setup), by the user interface (fc-snapshot
// pressing OK in a setup dialog), and by the engine in this process (a connection dropped while
// polling, then Connect again). Every write is checked in the simulator's request log.

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "EndToEnd.h"
#include "comm/CMsgManager.h"
#include "comm/CMsgPacketNode.h"
#include "comm/CScanLoop.h"
#include "files/SetupRecord.h"
#include "net/NetworkTarget.h"
#include "net/TcpLinkDevice.h"

using e2e::runCli;
using e2e::runProgram;

class TestE2eNetwork : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // A simulator on a free TCP port of 127.0.0.1.
    static std::unique_ptr<e2e::Simulator> startSim(bool mbap, const QStringList& extra = {}) {
        auto s = std::make_unique<e2e::Simulator>();
        if (!s->startTcp(mbap, extra)) {
            qWarning() << s->errorString();
            return nullptr;
        }
        return s;
    }

    static QStringList on(const e2e::Simulator& sim) {
        return sim.connection() << QStringLiteral("--scan-rate") << QStringLiteral("100");
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        E2E_REQUIRE_SIMULATOR();
    }

    void framings_data() {
        QTest::addColumn<bool>("mbap");
        QTest::newRow("RTU over TCP") << false;
        QTest::newRow("Modbus TCP") << true;
    }

    // field-console-cli over the network: a read, a write, a save from one controller and a restore
    // into another with other settings.
    void cliReadWriteSaveRestore_data() { framings_data(); }
    void cliReadWriteSaveRestore() {
        QFETCH(bool, mbap);
        const QString tag = mbap ? QStringLiteral("mbap") : QStringLiteral("rtu");
        auto first = startSim(mbap, {QStringLiteral("--set"), QStringLiteral("30=600")});
        auto second = startSim(mbap, {QStringLiteral("--set"), QStringLiteral("23=999"),
                                      QStringLiteral("--set"), QStringLiteral("910=1234")});
        QVERIFY(first && second);

        e2e::ProcessResult r =
            runCli(on(*first) << QStringLiteral("read") << QStringLiteral("30") << QStringLiteral("1"));
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(r.stdOut, QByteArray("30 600\n"));

        r = runCli(on(*first) << QStringLiteral("write") << QStringLiteral("24") << QStringLiteral("2080"));
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(first->process().registers(24), (QList<quint16>{2080}));
        const QList<e2e::Request> written = first->log().writes();
        QCOMPARE(written.size(), 1);
        QCOMPARE(written.at(0).start, 24);
        QCOMPARE(int(written.at(0).values.value(0)), 2080);
        QCOMPARE(written.at(0).transaction.has_value(), mbap);

        const QString file = path(tag + QStringLiteral(".sdf"));
        r = runCli(on(*first) << QStringLiteral("save-setup") << file);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        r = runCli(on(*second) << QStringLiteral("restore-setup") << file);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        const auto wanted = first->heldIn(SetupRecord::kBlocks);
        const auto got = second->heldIn(SetupRecord::kBlocks);
        QVERIFY(wanted && got);
        QCOMPARE(*got, *wanted);
        QVERIFY(!second->log().writes().isEmpty());
    }

    // The user interface over the network: OK in the Source Info setup dialog writes what it shows,
    // and the status bar names the connection.
    void setupOkThroughUserInterface_data() { framings_data(); }
    void setupOkThroughUserInterface() {
        QFETCH(bool, mbap);
        auto sim = startSim(mbap, {QStringLiteral("--no-pacing")});
        QVERIFY(sim);
        const QString folder = path(mbap ? QStringLiteral("snap-mbap") : QStringLiteral("snap-rtu"));
        const QStringList args =
            sim->connection() + QStringList{QStringLiteral("--role"),   QStringLiteral("3"),
                                            QStringLiteral("--out"),    folder,
                                            QStringLiteral("--accept"), QStringLiteral("3")};
        const e2e::ProcessResult r = runProgram(e2e::builtProgram(QStringLiteral("fc-snapshot")), args);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        const QString out = QString::fromLocal8Bit(r.stdOut);
        QVERIFY2(out.contains(QLatin1String("accepted SU_")), qPrintable(out));
        const QList<e2e::Request> written = sim->log().writes();
        QVERIFY(!written.isEmpty());
        for (const e2e::Request& w : written) {
            QCOMPARE(w.answer, QStringLiteral("ok"));
            QVERIFY(w.fault.isEmpty());
        }
        // What the dialog wrote is what the controller held: the registers are unchanged.
        const e2e::Request& first = written.first();
        const auto now = sim->process().registers(first.start, int(first.values.size()));
        QVERIFY(now);
        for (int i = 0; i < first.values.size(); ++i) QCOMPARE(int(now->at(i)), int(first.values.at(i)));
    }

    // The engine polls over the network; the simulator drops the connection: the port is lost as a
    // pulled USB adapter is (closed, scan stopped, a reason that says what happened), and Connect
    // brings polling back.
    void droppedWhilePolling_data() { framings_data(); }
    void droppedWhilePolling() {
        QFETCH(bool, mbap);
        auto sim = startSim(mbap);
        QVERIFY(sim);
        CScanLoop loop;
        CMsgManager manager;
        manager.setScanHost(&loop);
        loop.setManager(&manager);
        loop.setReadScanRate(50);
        NetworkTarget target = *NetworkTarget::parse(sim->devicePath());
        target.framing = mbap ? NetworkTarget::Framing::ModbusTcp : NetworkTarget::Framing::RtuOverTcp;
        TcpLinkDevice::apply(loop.serial(), target);

        auto packet = std::make_shared<CMsgPacketNode>();
        packet->setWinID(9);
        packet->setDeviceAddr(0);
        packet->setStartingReg(1);
        packet->setNumReg(4);
        packet->setMsgType(3);
        packet->setPersistent(true);
        manager.AddMsgPacket(packet);
        int valid = 0;
        connect(&manager, &CMsgManager::MessageReady, this, [&valid] { ++valid; });
        QSignalSpy lost(&loop.serial(), &CSerialService::portLost);

        QVERIFY(manager.Connect());
        QVERIFY(QTest::qWaitFor([&] { return valid >= 3; }, 10000));
        QVERIFY(sim->process().dropClients());
        QVERIFY(lost.wait(10000));
        const QString reason = lost.at(0).at(0).toString();
        QVERIFY2(
            reason.startsWith(sim->devicePath()) && reason.contains(QLatin1String("closed the connection")),
            qPrintable(reason));
        QVERIFY(!loop.serial().lostBeforeConnected());
        QVERIFY(!manager.IsConnected());
        QVERIFY(!loop.isScanning());

        // Reconnect by Connect.
        const int before = valid;
        QVERIFY(manager.Connect());
        QVERIFY(QTest::qWaitFor([&] { return valid >= before + 3; }, 10000));
        manager.Disconnect();
    }

    // A Modbus TCP gateway answering every request with another transaction id: nothing is taken,
    // and the command says it got no valid reply.
    void mbapReplyWithOtherTransactionIsDropped() {
        auto sim = startSim(true, {QStringLiteral("--crc"), QStringLiteral("1")});
        QVERIFY(sim);
        const e2e::ProcessResult r = runCli(on(*sim) << QStringLiteral("--trace") << QStringLiteral("read")
                                                     << QStringLiteral("30") << QStringLiteral("1"));
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QLatin1String("no valid reply")), qPrintable(r.err));
        QCOMPARE(r.stdOut, QByteArray());
        const QList<e2e::Request> sent = sim->log().all();
        QVERIFY(!sent.isEmpty());
        for (const e2e::Request& o : sent) QVERIFY(o.fault.value(QStringLiteral("transaction")).toBool());
        // The trace shows the frames as sent: the first request is transaction 1 with its MBAP header.
        QVERIFY2(r.err.contains(QLatin1String("00 01 00 00 00 06 00 03 00 1d 00 01"), Qt::CaseInsensitive),
                 qPrintable(r.err));
    }
};

QTEST_GUILESS_MAIN(TestE2eNetwork)
#include "tst_e2e_network.moc"
