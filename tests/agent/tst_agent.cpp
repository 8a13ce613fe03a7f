// The agent's pure parts: the configuration file and finding new events in the history's head.

#include <QtTest>

#include "AgentConfig.h"
#include "EventTracker.h"
#include "ReadOnlyScanLoop.h"
#include "comm/CMsgManager.h"
#include "sim/BuiltInController.h"
#include "sim/M852Image.h"

// Registers Head with the meta-type system so that events_data can use it as a column type and
// events can QFETCH it.
Q_DECLARE_METATYPE(EventTracker::Head)

class TestAgent : public QObject {
    Q_OBJECT
private slots:
    void config_good();
    void config_errors_data();
    void config_errors();
    void events_data();
    void events();
    void eventTextAndTime();
    void scanLoopRefusesWrites();
};

void TestAgent::config_good() {
    // The text mixes ';' and '#' comments, spaces around '=', CRLF endings in one section and a
    // quoted value, so every one of these must parse like a plain line.
    const QByteArray text =
        "; the example of the manual\n"
        "[agent]\n"
        "listen = 0.0.0.0:9900\n"
        "mqtt=broker.local:1884\n"
        "mqtt_prefix=site/ats\n"
        "retry=2\n"
        "\n"
        "[controller/plant-a]\r\n"
        "device=/dev/ttyUSB0\r\n"
        "site=north\r\n"
        "building=\"B 2\"\r\n"
        "[controller/plant-b]\n"
        "# comment\n"
        "port=33\n"
        "scan_rate=250\n"
        "site=south\n"
        "building=B 3\n";
    QStringList errors;
    // The second argument is the name that messages start with, as in "f:1: ..." in config_errors;
    // on failure the result tests false and the reasons are in errors.
    const auto c = AgentConfig::parse(text, QStringLiteral("agent.conf"), &errors);
    // On a failed parse, the message shows every collected error.
    QVERIFY2(c, qPrintable(errors.join(QLatin1Char('\n'))));
    QCOMPARE(c->listenHost, QStringLiteral("0.0.0.0"));
    QCOMPARE(c->listenPort, quint16(9900));
    QCOMPARE(c->mqttHost, QStringLiteral("broker.local"));
    QCOMPARE(c->mqttPort, quint16(1884));
    QCOMPARE(c->mqttPrefix, QStringLiteral("site/ats"));
    QCOMPARE(c->retrySeconds, 2);
    QCOMPARE(c->controllers.size(), 2);
    const auto& a = c->controllers.at(0);
    QCOMPARE(a.name, QStringLiteral("plant-a"));
    QCOMPARE(a.device, QStringLiteral("/dev/ttyUSB0"));
    // A controller given by device has no port, which reads as -1; without scan_rate its rate is
    // the default of 500 ms.
    QCOMPARE(a.port, -1);
    QCOMPARE(a.scanRateMs, 500);
    // Keys that are not settings become labels, in file order; the quotes around "B 2" are
    // removed.
    QCOMPARE(a.labels, (QList<QPair<QString, QString>>{{"site", "north"}, {"building", "B 2"}}));
    const auto& b = c->controllers.at(1);
    QCOMPARE(b.port, 33);
    QCOMPARE(b.scanRateMs, 250);
    // value(1) is the second label, building, and keeps its inner space without quotes; an absent
    // label would give an empty pair, not a crash.
    QCOMPARE(b.labels.value(1).second, QStringLiteral("B 3"));

    // Network controllers: RTU over TCP by default, Modbus TCP with a unit id.
    const auto n = AgentConfig::parse(
        "[controller/gw]\ntcp=[fd00::5]:502\nmbap=true\nunit=7\n"
        "[controller/ds]\ntcp=10.0.0.9:4001\nmbap=false\n",
        QStringLiteral("f"), &errors);
    QVERIFY2(n, qPrintable(errors.join(QLatin1Char('\n'))));
    QVERIFY(n->controllers.at(0).network);
    // The brackets around an IPv6 host are stripped, leaving the bare address.
    QCOMPARE(n->controllers.at(0).network->host, QStringLiteral("fd00::5"));
    QCOMPARE(n->controllers.at(0).network->port, quint16(502));
    QCOMPARE(n->controllers.at(0).network->framing, NetworkTarget::Framing::ModbusTcp);
    QCOMPARE(n->controllers.at(0).network->unitId, 7);
    QCOMPARE(n->controllers.at(1).network->framing, NetworkTarget::Framing::RtuOverTcp);
    // With no unit key, unitId stays -1.
    QCOMPARE(n->controllers.at(1).network->unitId, -1);

    // Defaults: metrics on the loopback address only, no MQTT.
    const auto d = AgentConfig::parse("[controller/x]\nport=1\n", QStringLiteral("f"), &errors);
    QVERIFY(d);
    QCOMPARE(d->listenHost, QStringLiteral("127.0.0.1"));
    QCOMPARE(d->listenPort, quint16(9852));
    QVERIFY(d->mqttHost.isEmpty());
}

void TestAgent::config_errors_data() {
    QTest::addColumn<QByteArray>("text");
    // Each expected text is only a prefix of the first error: config_errors checks it with
    // startsWith, so rows may leave off the end of a message.
    QTest::addColumn<QString>("error");  // the first error, with its line
    QTest::newRow("empty") << QByteArray("") << "f:1: no [controller/NAME] section";
    QTest::newRow("key outside") << QByteArray("listen=1:2\n") << "f:1: 'listen' outside a section";
    QTest::newRow("unknown section") << QByteArray("[agent]\n[ctrl/a]\nport=1\n")
                                     << "f:2: unknown section [ctrl/a]";
    QTest::newRow("unclosed header") << QByteArray("[controller/a\nport=1\n")
                                     << "f:1: a section header must end";
    QTest::newRow("no equals") << QByteArray("[controller/a]\nport 1\n") << "f:2: expected KEY=VALUE";
    QTest::newRow("bad listen") << QByteArray("[agent]\nlisten=localhost\n[controller/a]\nport=1\n")
                                << "f:2: listen wants HOST:PORT";
    QTest::newRow("listen port") << QByteArray("[agent]\nlisten=1.2.3.4:65536\n[controller/a]\nport=1\n")
                                 << "f:2: listen wants HOST:PORT";
    QTest::newRow("bad mqtt") << QByteArray("[agent]\n\nmqtt=host:0\n[controller/a]\nport=1\n")
                              << "f:3: mqtt wants HOST:PORT";
    QTest::newRow("wildcard prefix") << QByteArray("[agent]\nmqtt_prefix=a/#\n[controller/a]\nport=1\n")
                                     << "f:2: mqtt_prefix 'a/#' is not a topic prefix";
    QTest::newRow("unknown agent key") << QByteArray("[agent]\nlisten_on=1\n[controller/a]\nport=1\n")
                                       << "f:2: unknown key 'listen_on' in [agent]";
    QTest::newRow("twice") << QByteArray("[controller/a]\nport=1\nport=2\n") << "f:3: 'port' is given twice";
    QTest::newRow("no transport") << QByteArray("[agent]\n[controller/a]\nsite=x\n")
                                  << "f:2: controller 'a' needs device=PATH, port=N or tcp=HOST:PORT";
    QTest::newRow("two transports") << QByteArray("[controller/a]\nport=1\ndevice=/dev/x\n")
                                    << "f:1: controller 'a' has more than one";
    QTest::newRow("tcp without port")
        << QByteArray("[controller/a]\ntcp=10.0.0.5\n") << "f:2: tcp wants HOST:PORT";
    QTest::newRow("tcp and device") << QByteArray("[controller/a]\ntcp=h:502\ndevice=/dev/x\n")
                                    << "f:1: controller 'a' has more than one";
    QTest::newRow("mbap without tcp")
        << QByteArray("[controller/a]\nport=1\nmbap=true\n") << "f:3: mbap goes with tcp=HOST:PORT";
    QTest::newRow("mbap value") << QByteArray("[controller/a]\ntcp=h:502\nmbap=maybe\n")
                                << "f:3: mbap wants true or false";
    QTest::newRow("unit without mbap")
        << QByteArray("[controller/a]\ntcp=h:4001\nunit=3\n") << "f:3: unit goes with mbap=true";
    QTest::newRow("port range") << QByteArray("[controller/a]\nport=0\n") << "f:2: port wants a number 1..";
    QTest::newRow("relative device") << QByteArray("[controller/a]\ndevice=ttyS0\n")
                                     << "f:2: device wants an absolute path";
    QTest::newRow("scan rate") << QByteArray("[controller/a]\nport=1\nscan_rate=5\n")
                               << "f:3: scan_rate wants milliseconds 10..32767";
    QTest::newRow("reserved label") << QByteArray("[controller/a]\nport=1\nphase=x\n")
                                    << "f:3: 'phase' cannot be a label";
    QTest::newRow("bad label") << QByteArray("[controller/a]\nport=1\nmy-site=x\n")
                               << "f:3: 'my-site' is neither a setting nor a label name";
    QTest::newRow("bad name") << QByteArray("[controller/a/b]\nport=1\n") << "f:1: controller name 'a/b'";
    QTest::newRow("same name") << QByteArray("[controller/a]\nport=1\n[controller/a]\nport=2\n")
                               << "f:3: controller 'a' is named twice";
    // The bytes 0xff 0xfe are not valid UTF-8, and the error names their line, 3.
    QTest::newRow("not utf-8") << QByteArray("[controller/a]\nport=1\nsite=\xff\xfe\n")
                               << "f:3: not UTF-8 text";
}

void TestAgent::config_errors() {
    QFETCH(QByteArray, text);
    QFETCH(QString, error);
    QStringList errors;
    // The parse must fail and report at least one error, and the first error must begin with the
    // expected text.
    QVERIFY(!AgentConfig::parse(text, QStringLiteral("f"), &errors));
    QVERIFY(!errors.isEmpty());
    QVERIFY2(errors.first().startsWith(error), qPrintable(errors.join(QLatin1Char('\n'))));
}

namespace {

// A history head from a list of codes, newest first; the rest are empty records. Every event gets its
// own minute so that two events of one code are still told apart where the test wants that.
EventTracker::Head head(const QList<int>& codes, int firstMinute = 600) {
    // Value-initialised, so every record past the given codes has code 0, an empty record.
    EventTracker::Head h{};
    // Codes beyond kHead are ignored.
    for (int i = 0; i < codes.size() && i < EventTracker::kHead; ++i) {
        auto& r = h[std::size_t(i)];
        r.code = qint16(codes.at(i));
        r.state = 1;
        // Minutes fall with the index, so index 0 is the newest: with 600, the records carry 600,
        // 599, 598 and so on.
        r.time = qint16(firstMinute - i);
        // The date packs year 26 in bits 9 and up, month 12 in bits 5..8 and day 13 in bits 0..4;
        // eventTextAndTime reads it back as 13 December 2026.
        r.date = qint16((26 << 9) | (12 << 5) | 13);
    }
    return h;
}

// range(100, 20) gives 100..119.
QList<int> range(int from, int count) {
    QList<int> l;
    for (int i = 0; i < count; ++i) l << from + i;
    return l;
}

// Takes the list by value, so the caller's list is left as it was.
QList<int> reversed(QList<int> l) {
    std::reverse(l.begin(), l.end());
    return l;
}

// Lists just the codes, so a tracker's result can be compared with a QList<int>.
QList<int> codes(const std::vector<EventTracker::Record>& records) {
    QList<int> l;
    for (const auto& r : records) l << r.code;
    return l;
}

}  // namespace

void TestAgent::events_data() {
    QTest::addColumn<EventTracker::Head>("before");
    QTest::addColumn<EventTracker::Head>("after");
    // Rows without new events expect an empty list.
    QTest::addColumn<QList<int>>("expected");  // new codes, oldest first
    QTest::addColumn<bool>("gap");

    // The old head holds codes 100..119 at minutes 600 down to 581.
    const QList<int> old = range(100, 20);
    QTest::newRow("nothing new") << head(old) << head(old) << QList<int>{} << false;
    // Code 2 sits at minute 601, and the old records shift down by one, keeping their minutes (100
    // is still at 600); the oldest, 119, drops off.
    QTest::newRow("one new") << head(old) << head(QList<int>{2} + old.mid(0, 19), 601) << QList<int>{2}
                             << false;
    // With 603 as the first minute, old record 100 lands at index 3, still at minute 600; the new
    // codes come back oldest first as 3, 4, 5.
    QTest::newRow("three new") << head(old) << head(QList<int>{5, 4, 3} + old.mid(0, 17), 603)
                               << QList<int>{3, 4, 5} << false;
    // Only record 100 is left, at index 19 with minute 619 - 19 = 600; that single match is enough
    // to rule out a gap.
    QTest::newRow("nineteen new") << head(old) << head(range(1, 19) + old.mid(0, 1), 619)
                                  << reversed(range(1, 19)) << false;
    // Twenty new: no record of the old head is left, so older ones may have been missed.
    QTest::newRow("twenty new: gap") << head(old) << head(range(1, 20), 620) << reversed(range(1, 20))
                                     << true;
    // An all-empty head reports neither events nor a gap.
    QTest::newRow("history cleared") << head(old) << head({}) << QList<int>{} << false;
    // From an empty baseline, the one record is new.
    QTest::newRow("cleared, then one") << head({}) << head({7}) << QList<int>{7} << false;
    // No old record is left, yet unlike the twenty-new row the head is not full of new records,
    // and no gap is expected.
    QTest::newRow("cleared and one in between") << head(old) << head({7}) << QList<int>{7} << false;
    // An empty record code 0 and codes beyond 231 are no events.
    QTest::newRow("no event codes") << head(old) << head(QList<int>{232, 0} + old.mid(0, 18), 602)
                                    << QList<int>{} << false;
}

void TestAgent::events() {
    QFETCH(EventTracker::Head, before);
    QFETCH(EventTracker::Head, after);
    QFETCH(QList<int>, expected);
    QFETCH(bool, gap);
    // A fresh tracker for each row, so no earlier row leaves a baseline.
    EventTracker t;
    // The first update only sets the baseline: even a full head reports nothing.
    QVERIFY(t.update(before).newEvents.empty());  // the baseline: nothing new
    const auto u = t.update(after);
    QCOMPARE(codes(u.newEvents), expected);
    QCOMPARE(u.gap, gap);
    // What was seen is known now.
    QVERIFY(t.update(after).newEvents.empty());
}

void TestAgent::eventTextAndTime() {
    // The same event repeated in one minute (a button pressed twice): the shift that keeps the most
    // of the old head wins, so exactly the two new records are reported.
    EventTracker t;
    // Codes 2, 2, 50, 51 at minutes 600, 599, 598, 597.
    EventTracker::Head before = head({2, 2, 50, 51}, 600);
    before[0].state = 0;  // "Test Button Released", then "Test Button"
    // Both code-2 records now share minute 600, so a shift of zero also matches them.
    before[1].time = before[0].time;
    (void)t.update(before);
    EventTracker::Head after{};
    // The two new records are copies of the old two newest, so they cannot be told from old
    // records by content.
    after[0] = before[0];
    after[1] = before[1];
    // The old head moves down by two, and its last two records drop. Shift 0 matches only the top
    // two, while shift 2 matches all 18 remaining, so shift 2 must win.
    for (int i = 0; i + 2 < EventTracker::kHead; ++i) after[std::size_t(i + 2)] = before[std::size_t(i)];
    const auto u = t.update(after);
    // Oldest first: before[1], state 1 ("Test Button"), then before[0], state 0 ("Released").
    QCOMPARE(codes(u.newEvents), (QList<int>{2, 2}));
    QCOMPARE(u.newEvents.at(0).text(), QStringLiteral("Test Button"));
    QCOMPARE(u.newEvents.at(1).text(), QStringLiteral("Test Button Released"));
    // Minute 600 is 10:00, and the packed date from head() is 2026-12-13.
    QCOMPARE(u.newEvents.at(1).when(), QDateTime(QDate(2026, 12, 13), QTime(10, 0)));
    // After an update, newest() is the head's top record.
    QVERIFY(t.newest());
    QCOMPARE(t.newest()->code, qint16(2));
}

// Whatever gets queued, the agent's scan loop hands only reads to the port: a write packet (as a data
// group's setup or command would queue) is dropped before the line, and the reads around it go on.
void TestAgent::scanLoopRefusesWrites() {
    sim::BuiltInController controller;
    // Register 24's value before any packet is queued, to show below that nothing wrote to it.
    const quint16 before = controller.image()->valueOr(24);
    ReadOnlyScanLoop loop;
    CMsgManager manager;
    // The manager and the loop each need the other, so both links are set.
    manager.setScanHost(&loop);
    loop.setManager(&manager);
    loop.setReadScanRate(50);
    loop.setWriteScanRate(50);
    // The serial side opens the in-process simulated controller instead of a real port.
    loop.serial().setBuiltInPortFactory(controller.portFactory());
    loop.serial().COM_Initialize();
    loop.serial().setCOM_Number(0);

    // Each packet covers one register and carries 1234, so a write that got through would change
    // register 24 to 1234.
    auto packet = [](qint32 function, qint16 start, bool persistent) {
        auto p = std::make_shared<CMsgPacketNode>();
        p->setWinID(1);
        p->setMsgType(function);
        p->setStartingReg(start);
        p->setNumReg(1);
        p->setPersistent(persistent);
        p->setData(0, 1234);
        return p;
    };
    QSignalSpy replies(&manager, &CMsgManager::MessageReady);
    // Connect comes before the packets, since per the note a Connect drops one-shot packets queued
    // before it.
    QVERIFY(manager.Connect());  // (a Connect drops one-shot packets queued before it)
    // Functions 6 and 16 are one-shot writes; the function-3 read is persistent, so it keeps being
    // queued and goes on producing replies.
    manager.AddMsgPacket(packet(6, 24, false));
    manager.AddMsgPacket(packet(16, 24, false));
    manager.AddMsgPacket(packet(3, 24, true));
    QTRY_VERIFY_WITH_TIMEOUT(replies.size() >= 2, 5000);
    manager.Disconnect();
    // Both writes were counted as refused, one each.
    QCOMPARE(loop.refusedFrames(), quint64(2));
    // The last reply came from the read, not from either write.
    QCOMPARE(manager.GetWaitingData().MsgType(), 3);
    // The read returned the unchanged register, not 1234.
    QCOMPARE(quint16(manager.GetWaitingData().Data(0)), before);
    QCOMPARE(controller.image()->valueOr(24), before);
}

// Runs under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestAgent)
#include "tst_agent.moc"
