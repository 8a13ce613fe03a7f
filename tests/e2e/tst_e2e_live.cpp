// Live values end to end, against m852-sim on a pseudo-terminal through a real QSerialPort, driven by
// the program's scan loop and message manager: a controller that stops answering turns every window
// stale at once and the link silent; the automatic scan rate takes its pace from the first reply and
// collects a complete reply (or an exception reply) at once instead of at the end of its wait; and a
// reply is delivered only to the request it answers, however late it comes.

#include <signal.h>

#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

#include "EndToEnd.h"
#include "comm/CAutoScanRate.h"
#include "comm/CMsgManager.h"
#include "comm/CScanLoop.h"
#include "comm/LinkWatch.h"
#include "sim/M852Image.h"

namespace {

constexpr int kPtyPort = 200;  // reaches the pseudo-terminal through the override map

// Every exchange, with its times (the observer asks for detail).
struct Exchanges : IExchangeObserver {
    struct Row {
        qint32 winId;
        ExchangeOutcome outcome;
        double replyMs;
        qint32 intervalMs;
    };
    QList<Row> rows;
    void exchangeClosed(const LinkExchange& x) override {
        rows.append({x.winId, x.outcome, x.replyMs(), x.intervalMs});
    }
};

// The scan loop, the manager, and what each MessageReady delivered (the values of the reply packet
// read inside the handler, as the data groups do).
struct Engine {
    CScanLoop loop;
    CMsgManager manager;
    QMap<qint32, int> counts;
    QList<QPair<qint32, QList<qint16>>> delivered;

    explicit Engine(const QString& device) {
        manager.setScanHost(&loop);
        loop.setManager(&manager);
        loop.serial().setPortOverrides({{kPtyPort, device}});
        loop.serial().setCOM_Number(kPtyPort);
        QObject::connect(&manager, &CMsgManager::MessageReady, [this](qint32 winId) {
            const CMsgPacketNode& p = manager.GetWaitingData();
            QList<qint16> values;
            for (int i = 0; i < counts.value(winId); ++i) values.append(p.Data(i));
            delivered.append({winId, values});
        });
    }
    ~Engine() {
        manager.Disconnect();
        manager.setScanHost(nullptr);
    }
    void poll(qint16 winId, int start, int count) {
        auto p = std::make_shared<CMsgPacketNode>();
        p->setWinID(winId);
        p->setDeviceAddr(0);
        p->setMsgType(3);
        p->setStartingReg(static_cast<qint16>(start));
        p->setNumReg(static_cast<qint16>(count));
        p->setPersistent(true);
        counts.insert(winId, count);
        manager.AddMsgPacket(p);
    }
};

}  // namespace

class TestE2eLive : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void silentControllerStalesEveryWindowAtOnce();
    void firstReplySetsThePace();
    void completeReplyEndsTheWait_data();
    void completeReplyEndsTheWait();
    void lateRepliesNeverReachAnotherBlock();

private:
    // Starts `simulator` with `options`.
    static bool startSimulator(e2e::Simulator& simulator, const QStringList& options = {}) {
        return simulator.start(QStringList{QStringLiteral("--set"), QStringLiteral("650=0")} + options);
    }
};

void TestE2eLive::initTestCase() { E2E_REQUIRE_SIMULATOR(); }

void TestE2eLive::silentControllerStalesEveryWindowAtOnce() {
    // Three windows, one of them with twenty blocks: by its own polling rounds it would turn stale
    // only after 60 unanswered polls of its blocks. Frozen, the controller answers nothing; the link
    // turns silent and every window stale together, long before that window's own count.
    e2e::Simulator simulator;
    QVERIFY2(startSimulator(simulator), qPrintable(simulator.errorString()));
    Engine e(simulator.devicePath());
    e.loop.setAutomaticScanRate(true);
    LinkWatch watch;
    watch.attach(&e.manager);
    e.poll(3, 2, 14);
    e.poll(4, 22, 8);
    for (int b = 0; b < 20; ++b) e.poll(16, 1500 + (b % 9), 1);
    watch.watchWindow(3, 1);
    watch.watchWindow(4, 1);
    watch.watchWindow(16, 20);
    Exchanges seen;
    e.manager.addExchangeObserver(&seen);

    QVERIFY(e.manager.Connect());
    QTRY_VERIFY_WITH_TIMEOUT(e.delivered.size() >= 2 * e.manager.queueSize(), 60000);
    QVERIFY(!watch.isStale(3) && !watch.isStale(4) && !watch.isStale(16));
    QSignalSpy silence(&watch, &LinkWatch::silenceChanged);

    const qsizetype before = seen.rows.size();
    QCOMPARE(::kill(pid_t(simulator.process().processId()), SIGSTOP), 0);
    QVERIFY(silence.wait(30000));
    QVERIFY(watch.silent());
    QVERIFY(watch.isStale(3) && watch.isStale(4) && watch.isStale(16));
    // Polls of the big window's blocks since the freeze: fewer than its own rounds would need.
    const int pollsOf16 = int(std::count_if(seen.rows.cbegin() + before, seen.rows.cend(),
                                            [](const Exchanges::Row& r) { return r.winId == 16; }));
    QVERIFY2(pollsOf16 < LinkWatch::kStaleRounds * 20, qPrintable(QString::number(pollsOf16)));
    const qsizetype unanswered = seen.rows.size() - before;
    QVERIFY(unanswered >= LinkWatch::kSilentAfterExchanges);

    // Thawed: the first valid reply ends the silence, and every window comes back with its own.
    QCOMPARE(::kill(pid_t(simulator.process().processId()), SIGCONT), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!watch.silent(), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!watch.isStale(3) && !watch.isStale(4) && !watch.isStale(16), 30000);
    e.manager.removeExchangeObserver(&seen);
    watch.attach(nullptr);
    simulator.stop();
}

void TestE2eLive::firstReplySetsThePace() {
    // field-console-cli --scan-rate auto --trace: the first exchange is given the assumed start
    // latency; the second one its wire time, the latency measured from the first reply and the
    // margin, not a step down from the assumption.
    e2e::Simulator simulator;
    QVERIFY2(startSimulator(simulator), qPrintable(simulator.errorString()));
    const e2e::ProcessResult cli =
        e2e::runCli(simulator.connection() +
                        QStringList{QStringLiteral("--scan-rate"), QStringLiteral("auto"),
                                    QStringLiteral("--trace"), QStringLiteral("read"), QStringLiteral("150"),
                                    QStringLiteral("100"), QStringLiteral("--repeat"), QStringLiteral("10")},
                    60000);
    QCOMPARE(cli.exitCode, 0);
    const QStringList trace = cli.err.split(QLatin1Char('\n'));
    static const QRegularExpression timing(
        QStringLiteral(" valid [0-9.]+ ms interval (\\d+) ms latency ([0-9.]+) ms"));
    QList<int> intervals;
    QList<double> latencies;
    for (const QString& line : trace) {
        const auto m = timing.match(line);
        if (!m.hasMatch()) continue;
        intervals.append(m.captured(1).toInt());
        latencies.append(m.captured(2).toDouble());
    }
    QCOMPARE(intervals.size(), 10);
    const double wireMs = double(CAutoScanRate::wireTimeNs(*CAutoScanRate::exchange(3, 100))) / 1e6;
    const double marginMs = double(CAutoScanRate::kMarginUs) / 1000;
    // The first wait: the assumed start latency.
    QVERIFY(intervals.at(0) >= wireMs + double(CAutoScanRate::kStartLatencyUs) / 1000);
    // The second: exactly what the first reply showed (the trace rounds the latency to 0.1 ms, the
    // interval is rounded up to whole milliseconds).
    const double expected = wireMs + latencies.at(0) + marginMs;
    QVERIFY2(intervals.at(1) >= expected - 0.1 && intervals.at(1) <= expected + 1.1,
             qPrintable(QStringLiteral("interval %1 ms after a reply of latency %2 ms")
                            .arg(intervals.at(1))
                            .arg(latencies.at(0))));
    simulator.stop();
}

void TestE2eLive::completeReplyEndsTheWait_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("outcome");  // ExchangeOutcome
    QTest::newRow("whole reply (100 registers)") << 150 << 100 << int(ExchangeOutcome::Valid);
    QTest::newRow("exception reply (unmapped block)") << 5000 << 4 << int(ExchangeOutcome::Exception);
}

void TestE2eLive::completeReplyEndsTheWait() {
    // The first exchange after Connect is given the assumed start latency (100 ms on top of its wire
    // time); the controller answers after 2 ms. The reply, once whole with a good CRC, is collected
    // then (after the inter-frame gap), not at the end of that wait.
    QFETCH(int, start);
    QFETCH(int, count);
    QFETCH(int, outcome);
    QVERIFY(!sim::M852Image().isMapped(5000));
    e2e::Simulator simulator;
    QVERIFY2(startSimulator(simulator), qPrintable(simulator.errorString()));
    Engine e(simulator.devicePath());
    e.loop.setAutomaticScanRate(true);
    e.poll(7, start, count);
    Exchanges seen;
    e.manager.addExchangeObserver(&seen);
    QVERIFY(e.manager.Connect());
    QTRY_VERIFY_WITH_TIMEOUT(seen.rows.size() >= 3, 30000);
    e.manager.removeExchangeObserver(&seen);

    const Exchanges::Row& first = seen.rows.first();
    QCOMPARE(int(first.outcome), outcome);
    QVERIFY(first.intervalMs >= CAutoScanRate::kStartLatencyUs / 1000);
    QVERIFY2(first.replyMs < first.intervalMs / 2.0,
             qPrintable(QStringLiteral("collected after %1 ms of a %2 ms wait")
                            .arg(first.replyMs)
                            .arg(first.intervalMs)));
    for (const Exchanges::Row& r : std::as_const(seen.rows)) QCOMPARE(int(r.outcome), outcome);
    simulator.stop();
}

void TestE2eLive::lateRepliesNeverReachAnotherBlock() {
    // The controller answers 14 ms after each request (bytes not paced), the fixed read scan rate is
    // 10 ms: each reply lands in the next request's interval (or, when the computer is slow, in
    // its own). Three blocks of different lengths take turns; a late reply is another block's and
    // must never be delivered as the answer to the request of its interval.
    e2e::Simulator simulator;
    QVERIFY2(startSimulator(simulator, {QStringLiteral("--latency"), QStringLiteral("14"),
                                        QStringLiteral("--no-pacing")}),
             qPrintable(simulator.errorString()));
    const QMap<qint16, QPair<int, int>> blocks = {{3, {2, 14}}, {4, {22, 8}}, {9, {150, 100}}};
    QMap<qint16, QList<qint16>> expected;
    for (auto it = blocks.cbegin(); it != blocks.cend(); ++it) {
        const auto values = simulator.process().registers(it.value().first, it.value().second);
        QVERIFY(values);
        for (quint16 v : *values) expected[it.key()].append(static_cast<qint16>(v));
    }
    Engine e(simulator.devicePath());
    e.loop.setReadScanRate(10);
    for (auto it = blocks.cbegin(); it != blocks.cend(); ++it)
        e.poll(it.key(), it.value().first, it.value().second);
    Exchanges seen;
    e.manager.addExchangeObserver(&seen);
    QVERIFY(e.manager.Connect());
    QTRY_VERIFY_WITH_TIMEOUT(seen.rows.size() >= 300, 60000);
    e.manager.removeExchangeObserver(&seen);
    QVERIFY(e.manager.Disconnect());

    for (const auto& [winId, values] : std::as_const(e.delivered)) QCOMPARE(values, expected.value(winId));
    // The late replies were there, and were refused as answering another request.
    const auto rejected = std::count_if(seen.rows.cbegin(), seen.rows.cend(), [](const Exchanges::Row& r) {
        return r.outcome == ExchangeOutcome::Rejected;
    });
    QVERIFY2(rejected > 0,
             qPrintable(QStringLiteral("%1 delivered of %2").arg(e.delivered.size()).arg(seen.rows.size())));
    simulator.stop();
}

QTEST_GUILESS_MAIN(TestE2eLive)
#include "tst_e2e_live.moc"
