// The controller over the network, end to end: m852-sim serving RTU over TCP and Modbus TCP, reached
// by field-console-cli (read, write, save-setup, restore-setup), by the user interface (fc-snapshot
// pressing OK in a setup dialog), and by the engine in this process (a connection dropped while
// polling, then Connect again). Every write is checked in the simulator's request log.

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "comm/CMsgManager.h"
#include "comm/CMsgPacketNode.h"
#include "comm/CScanLoop.h"
#include "files/SetupRecord.h"
#include "net/NetworkTarget.h"
#include "net/TcpLinkDevice.h"
#include "sim/SimProcess.h"

namespace {

struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

Run run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    Run r;
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        r.err = QStringLiteral("timed out");
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

// The request log, one object per request.
QList<QJsonObject> requests(const QString& path) {
    QList<QJsonObject> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return out;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (!line.trimmed().isEmpty()) out << QJsonDocument::fromJson(line).object();
    return out;
}

QList<QJsonObject> writesIn(const QString& log) {
    QList<QJsonObject> out;
    for (const QJsonObject& o : requests(log))
        if (o.value(QStringLiteral("function")).toInt() != 3) out << o;
    return out;
}

std::optional<QList<quint16>> setupRegisters(sim::SimProcess& sim) {
    QList<quint16> all;
    for (const auto& b : SetupRecord::kBlocks) {
        const auto values = sim.registers(b.start, b.count);
        if (!values) return std::nullopt;
        all += *values;
    }
    return all;
}

}  // namespace

class TestE2eNetwork : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // A simulator on a free TCP port of 127.0.0.1, logging to `log`.
    std::unique_ptr<sim::SimProcess> startSim(bool mbap, const QString& log, const QStringList& extra = {}) {
#ifdef M852_SIM_PROGRAM
        auto s = std::make_unique<sim::SimProcess>(QStringLiteral(M852_SIM_PROGRAM));
        QStringList args{QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--log"), path(log)};
        if (mbap) args << QStringLiteral("--mbap");
        if (!s->start(args + extra)) {
            qWarning() << s->errorString();
            return nullptr;
        }
        return s;
#else
        Q_UNUSED(mbap);
        Q_UNUSED(log);
        Q_UNUSED(extra);
        return nullptr;
#endif
    }

    static QStringList on(const sim::SimProcess& sim, bool mbap) {
        QStringList a{QStringLiteral("--tcp"), sim.devicePath(), QStringLiteral("--scan-rate"),
                      QStringLiteral("100")};
        if (mbap) a << QStringLiteral("--mbap");
        return a;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
#ifndef M852_SIM_PROGRAM
        QSKIP("m852-sim is not available here");
#endif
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
        auto first = startSim(mbap, tag + QStringLiteral("-first.jsonl"),
                              {QStringLiteral("--set"), QStringLiteral("30=600")});
        auto second = startSim(mbap, tag + QStringLiteral("-second.jsonl"),
                               {QStringLiteral("--set"), QStringLiteral("23=999"), QStringLiteral("--set"),
                                QStringLiteral("910=1234")});
        QVERIFY(first && second);

        Run r =
            run(QStringLiteral(FIELD_CONSOLE_CLI),
                on(*first, mbap) << QStringLiteral("read") << QStringLiteral("30") << QStringLiteral("1"));
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(r.out, QStringLiteral("30 600\n"));

        r = run(QStringLiteral(FIELD_CONSOLE_CLI), on(*first, mbap)
                                                       << QStringLiteral("write") << QStringLiteral("24")
                                                       << QStringLiteral("2080"));
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(first->registers(24), (QList<quint16>{2080}));
        const QList<QJsonObject> written = writesIn(path(tag + QStringLiteral("-first.jsonl")));
        QCOMPARE(written.size(), 1);
        QCOMPARE(written.at(0).value(QStringLiteral("start")).toInt(), 24);
        QCOMPARE(written.at(0).value(QStringLiteral("values")).toVariant().toList().value(0).toInt(), 2080);
        QCOMPARE(written.at(0).contains(QStringLiteral("transaction")), mbap);

        const QString file = path(tag + QStringLiteral(".sdf"));
        r = run(QStringLiteral(FIELD_CONSOLE_CLI), on(*first, mbap) << QStringLiteral("save-setup") << file);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        r = run(QStringLiteral(FIELD_CONSOLE_CLI), on(*second, mbap)
                                                       << QStringLiteral("restore-setup") << file);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        const auto wanted = setupRegisters(*first);
        const auto got = setupRegisters(*second);
        QVERIFY(wanted && got);
        QCOMPARE(*got, *wanted);
        QVERIFY(!writesIn(path(tag + QStringLiteral("-second.jsonl"))).isEmpty());
    }

    // The user interface over the network: OK in the Source Info setup dialog writes what it shows,
    // and the status bar names the connection.
    void setupOkThroughUserInterface_data() { framings_data(); }
    void setupOkThroughUserInterface() {
        QFETCH(bool, mbap);
        const QString log = mbap ? QStringLiteral("ui-mbap.jsonl") : QStringLiteral("ui-rtu.jsonl");
        auto sim = startSim(mbap, log, {QStringLiteral("--no-pacing")});
        QVERIFY(sim);
        const QString out = path(mbap ? QStringLiteral("snap-mbap") : QStringLiteral("snap-rtu"));
        QStringList args{QStringLiteral("--role"),   QStringLiteral("3"),     QStringLiteral("--tcp"),
                         sim->devicePath(),          QStringLiteral("--out"), out,
                         QStringLiteral("--accept"), QStringLiteral("3")};
        if (mbap) args << QStringLiteral("--mbap");
        const Run r = run(QStringLiteral(FC_SNAPSHOT_PROGRAM), args);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QVERIFY2(r.out.contains(QLatin1String("accepted SU_")), qPrintable(r.out));
        const QList<QJsonObject> written = writesIn(path(log));
        QVERIFY(!written.isEmpty());
        for (const QJsonObject& w : written) {
            QCOMPARE(w.value(QStringLiteral("answer")).toString(), QStringLiteral("ok"));
            QVERIFY(!w.contains(QStringLiteral("fault")));
        }
        // What the dialog wrote is what the controller held: the registers are unchanged.
        const QJsonObject first = written.first();
        const int start = first.value(QStringLiteral("start")).toInt();
        const QVariantList values = first.value(QStringLiteral("values")).toVariant().toList();
        const auto now = sim->registers(start, int(values.size()));
        QVERIFY(now);
        for (int i = 0; i < values.size(); ++i) QCOMPARE(int(now->at(i)), values.at(i).toInt());
    }

    // The engine polls over the network; the simulator drops the connection: the port is lost as a
    // pulled USB adapter is (closed, scan stopped, a reason that says what happened), and Connect
    // brings polling back.
    void droppedWhilePolling_data() { framings_data(); }
    void droppedWhilePolling() {
        QFETCH(bool, mbap);
        auto sim =
            startSim(mbap, mbap ? QStringLiteral("drop-mbap.jsonl") : QStringLiteral("drop-rtu.jsonl"));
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
        QVERIFY(sim->dropClients());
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
        const QString log = QStringLiteral("tid.jsonl");
        auto sim = startSim(true, log, {QStringLiteral("--crc"), QStringLiteral("1")});
        QVERIFY(sim);
        const Run r = run(QStringLiteral(FIELD_CONSOLE_CLI),
                          on(*sim, true) << QStringLiteral("--trace") << QStringLiteral("read")
                                         << QStringLiteral("30") << QStringLiteral("1"));
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QLatin1String("no valid reply")), qPrintable(r.err));
        QCOMPARE(r.out, QString());
        const QList<QJsonObject> sent = requests(path(log));
        QVERIFY(!sent.isEmpty());
        for (const QJsonObject& o : sent)
            QVERIFY(
                o.value(QStringLiteral("fault")).toObject().value(QStringLiteral("transaction")).toBool());
        // The trace shows the frames as sent: the first request is transaction 1 with its MBAP header.
        QVERIFY2(r.err.contains(QLatin1String("00 01 00 00 00 06 00 03 00 1d 00 01"), Qt::CaseInsensitive),
                 qPrintable(r.err));
    }
};

QTEST_GUILESS_MAIN(TestE2eNetwork)
#include "tst_e2e_network.moc"
