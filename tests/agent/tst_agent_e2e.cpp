// field-console-agent end to end: simulated controllers (m852-sim on pseudo-terminals), the agent
// process, and the real engines it feeds: a Prometheus server scraping it and a mosquitto broker.

#include <QTcpSocket>
#include <QtTest>

#include "AgentTestProcesses.h"
#include "EndToEnd.h"
#include "ModbusTestFrames.h"

using namespace agenttest;

namespace {

// Source Info registers 2..15: line-to-neutral N, E; line-to-line N, E; frequency N, E (tenths).
constexpr int kFirstMeasured = 2;
constexpr int kMeasuredCount = 14;
const char* const kPhases[6] = {"an", "bn", "cn", "ab", "bc", "ca"};
constexpr quint16 kCmdTestStart = 8;  // bit of command register 1350

// Distinct values per controller so that one mixed up with another shows.
QStringList measuredValues(int controller) {
    QStringList args;
    for (int i = 0; i < 12; ++i)
        args << QStringLiteral("--set")
             << QStringLiteral("%1=%2").arg(kFirstMeasured + i).arg(2700 + 100 * controller + 7 * i + 1);
    args << QStringLiteral("--set") << QStringLiteral("14=%1").arg(600 - controller)
         << QStringLiteral("--set") << QStringLiteral("15=%1").arg(500 + controller);
    return args;
}

// The register (2..13) holding the voltage of `source` (0 N, 1 E) and `phase` (index into kPhases).
int voltageRegister(int source, int phase) {
    return phase < 3 ? kFirstMeasured + 3 * source + phase : kFirstMeasured + 6 + 3 * source + (phase - 3);
}

// Requests with functions other than 3 in a request log (a log that is not there says so).
QStringList writesIn(const e2e::RequestLog& log) {
    if (!QFile::exists(log.path())) return {QStringLiteral("cannot read %1").arg(log.path())};
    QStringList writes;
    for (const e2e::Request& r : log.all())
        if (r.function != 3) writes << r.text();
    return writes;
}

qsizetype logLines(const e2e::RequestLog& log) { return log.all().size(); }

QString agentProgram() { return e2e::builtProgram(QStringLiteral("field-console-agent")); }

}  // namespace

class TestAgentE2E : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void prometheusScrapesThreeControllers();
    void mqttEventsRetainedStatusAndLastWill();
    void badConfigurationDoesNotStart();
    void simulatorServesManyControllers();
    void networkControllers();

private:
    QTemporaryDir m_dir;
};

void TestAgentE2E::initTestCase() { QVERIFY(m_dir.isValid()); }

void TestAgentE2E::prometheusScrapesThreeControllers() {
    if (findProgram(QStringLiteral("prometheus")).isEmpty()) QSKIP("prometheus is not installed");
    const QString dir = m_dir.path() + QStringLiteral("/prom");
    QVERIFY(QDir().mkpath(dir));

    std::vector<std::unique_ptr<e2e::Simulator>> sims;
    QByteArray config = "[agent]\nlisten=127.0.0.1:0\nretry=1\n\n";
    for (int i = 0; i < 3; ++i) {
        auto s = std::make_unique<e2e::Simulator>();
        QStringList args = measuredValues(i);
        if (i == 2) args << QStringLiteral("--set") << QStringLiteral("29=1");  // Source E single-phase
        QVERIFY2(s->start(args), qPrintable(s->errorString()));
        config += "[controller/plant-" + QByteArray::number(i) + "]\ndevice=" + s->devicePath().toUtf8() +
                  "\nsite=site-" + QByteArray::number(i % 2) + "\n\n";
        sims.push_back(std::move(s));
    }
    // A controller that is not there: reported, retried, and no trouble for the others.
    config += "[controller/gone]\ndevice=" + dir.toUtf8() + "/no-such-device\nsite=site-0\n";

    AgentProcess agent;
    QVERIFY2(agent.start(agentProgram(), dir, config), agent.output().constData());
    QVERIFY2(agent.waitForLine("gone: cannot open the port"), agent.output().constData());

    Prometheus prometheus;
    QVERIFY2(prometheus.start(dir, agent.port()), prometheus.output().constData());

    // Every voltage of the three, as Prometheus stored them: 6 + 6, 6 + 6, and 6 + 1 (single-phase E).
    QJsonArray result;
    QTRY_VERIFY_WITH_TIMEOUT(
        (result = prometheus.query(QStringLiteral("m852_source_voltage_volts"))).size() == 31, 30000);
    for (int i = 0; i < 3; ++i) {
        const auto regs = sims[std::size_t(i)]->process().registers(kFirstMeasured, kMeasuredCount);
        QVERIFY(regs);
        int seen = 0;
        for (const QJsonValue& v : std::as_const(result)) {
            const QJsonObject metric = v.toObject().value(QStringLiteral("metric")).toObject();
            if (metric.value(QStringLiteral("controller")).toString() != QStringLiteral("plant-%1").arg(i))
                continue;
            QCOMPARE(metric.value(QStringLiteral("site")).toString(), QStringLiteral("site-%1").arg(i % 2));
            QCOMPARE(metric.value(QStringLiteral("job")).toString(), QStringLiteral("field-console-agent"));
            const int source =
                metric.value(QStringLiteral("source")).toString() == QStringLiteral("N") ? 0 : 1;
            const QString phase = metric.value(QStringLiteral("phase")).toString();
            const int p = int(std::find(std::begin(kPhases), std::end(kPhases), phase.toStdString()) -
                              std::begin(kPhases));
            QVERIFY2(p < 6, qPrintable(phase));
            const double expected = qint16(regs->at(voltageRegister(source, p) - kFirstMeasured)) / 10.0;
            const double got =
                v.toObject().value(QStringLiteral("value")).toArray().at(1).toString().toDouble();
            QCOMPARE(got, expected);
            ++seen;
        }
        QCOMPARE(seen, i == 2 ? 7 : 12);
    }
    const QJsonArray freq =
        prometheus.query(QStringLiteral("m852_source_frequency_hertz{controller=\"plant-1\",source=\"N\"}"));
    QCOMPARE(freq.size(), 1);
    QCOMPARE(freq.at(0).toObject().value(QStringLiteral("value")).toArray().at(1).toString(),
             QStringLiteral("59.9"));

    const QJsonArray up = prometheus.query(QStringLiteral("m852_up"));
    QCOMPARE(up.size(), 4);
    for (const QJsonValue& v : up) {
        const QString name = v.toObject()
                                 .value(QStringLiteral("metric"))
                                 .toObject()
                                 .value(QStringLiteral("controller"))
                                 .toString();
        QCOMPARE(v.toObject().value(QStringLiteral("value")).toArray().at(1).toString(),
                 name == QStringLiteral("gone") ? QStringLiteral("0") : QStringLiteral("1"));
    }
    const QJsonArray valid =
        prometheus.query(QStringLiteral("m852_link_exchanges_total{outcome=\"valid\"} > 10"));
    QCOMPARE(valid.size(), 3);

    // A controller that goes away is marked down; the others go on.
    sims[0]->stop();
    QTRY_VERIFY_WITH_TIMEOUT(
        agent.metrics().value_or(QByteArray()).contains("m852_up{controller=\"plant-0\",site=\"site-0\"} 0"),
        15000);
    const auto metrics = agent.metrics();
    QVERIFY(metrics);
    QVERIFY(metrics->contains("m852_up{controller=\"plant-1\",site=\"site-1\"} 1"));
    QVERIFY(!metrics->contains("m852_source_voltage_volts{controller=\"plant-0\""));

    QCOMPARE(agent.stop(), 0);
    prometheus.stop();
    for (const auto& s : sims) {
        QVERIFY(logLines(s->log()) > 10);
        QCOMPARE(writesIn(s->log()), QStringList());
    }
}

void TestAgentE2E::mqttEventsRetainedStatusAndLastWill() {
    if (findProgram(QStringLiteral("mosquitto")).isEmpty() ||
        findProgram(QStringLiteral("mosquitto_sub")).isEmpty())
        QSKIP("mosquitto and mosquitto-clients are not installed");
    const QString dir = m_dir.path() + QStringLiteral("/mqtt");
    QVERIFY(QDir().mkpath(dir));
    Broker broker;
    QVERIFY2(broker.start(dir), broker.output().constData());

    e2e::Simulator sim;
    QVERIFY2(sim.start(measuredValues(1)), qPrintable(sim.errorString()));

    const QByteArray config =
        "[agent]\nlisten=127.0.0.1:0\nmqtt=127.0.0.1:" + QByteArray::number(broker.port()) +
        "\nmqtt_prefix=fc\nmqtt_client_id=agent-under-test\n\n[controller/plant-a]\ndevice=" +
        sim.devicePath().toUtf8() + "\n";
    AgentProcess agent;
    QVERIFY2(agent.start(agentProgram(), dir, config), agent.output().constData());

    // The agent has read the history's head once (its baseline) when the newest event's time is out.
    QTRY_VERIFY_WITH_TIMEOUT(agent.metrics()
                                 .value_or(QByteArray())
                                 .contains("m852_event_last_timestamp_seconds{controller=\"plant-a\"}"),
                             20000);
    Subscriber events;
    QVERIFY(events.start(broker.port(), QStringLiteral("fc/#")));
    // The retained "online" arrives once the subscription stands.
    QCOMPARE(events.next("fc/status"), std::optional<QByteArray>("online"));

    // A test started by a command: the controller logs "Modbus System Test" (code 225, set).
    QVERIFY(sim.process().setRegister(1350, kCmdTestStart));
    const auto event = events.next("fc/plant-a/event");
    QVERIFY2(event, events.output().constData());
    const QJsonObject e = QJsonDocument::fromJson(*event).object();
    QCOMPARE(e.value(QStringLiteral("text")).toString(), QStringLiteral("Modbus System Test"));
    QCOMPARE(e.value(QStringLiteral("code")).toInt(), 225);
    QCOMPARE(e.value(QStringLiteral("state")).toString(), QStringLiteral("set"));
    const QDateTime when = QDateTime::fromString(e.value(QStringLiteral("time")).toString(), Qt::ISODate);
    QVERIFY(when.isValid());
    QVERIFY(qAbs(when.secsTo(QDateTime::currentDateTime())) < 120);  // the simulator's clock is now
    QTRY_VERIFY_WITH_TIMEOUT(
        agent.metrics().value_or(QByteArray()).contains("m852_events_seen_total{controller=\"plant-a\"} 1"),
        10000);

    // A subscriber that comes later finds the retained status with the controller's values.
    Subscriber late;
    QVERIFY(late.start(broker.port(), QStringLiteral("fc/plant-a/status")));
    const auto status = late.next("fc/plant-a/status");
    QVERIFY2(status, late.output().constData());
    const QJsonObject s = QJsonDocument::fromJson(*status).object();
    QCOMPARE(s.value(QStringLiteral("up")).toBool(), true);
    const auto regs = sim.process().registers(kFirstMeasured, kMeasuredCount);
    QVERIFY(regs);
    for (int source = 0; source < 2; ++source) {
        const QJsonObject src =
            s.value(QStringLiteral("sources")).toObject().value(source ? "E" : "N").toObject();
        for (int p = 0; p < 6; ++p)
            QCOMPARE(
                src.value(QStringLiteral("voltage")).toObject().value(QLatin1String(kPhases[p])).toDouble(),
                qint16(regs->at(voltageRegister(source, p) - kFirstMeasured)) / 10.0);
        QCOMPARE(src.value(QStringLiteral("frequency")).toDouble(), qint16(regs->at(12 + source)) / 10.0);
    }

    // The agent vanishes: the broker publishes its last will.
    agent.kill();
    QCOMPARE(events.next("fc/status"), std::optional<QByteArray>("offline"));
    QCOMPARE(writesIn(sim.log()).size(), 0);
}

void TestAgentE2E::badConfigurationDoesNotStart() {
    const QString dir = m_dir.path() + QStringLiteral("/bad");
    QVERIFY(QDir().mkpath(dir));
    QFile f(dir + QStringLiteral("/agent.conf"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[agent]\nlisten=127.0.0.1:0\n\n[controller/a]\nport=7\nscan_rate=fast\n");
    f.close();
    Helper agent;
    QVERIFY(agent.start(agentProgram(), {QStringLiteral("--config"), f.fileName()}));
    QVERIFY(agent.process().waitForFinished(10000));
    QCOMPARE(agent.process().exitCode(), 2);
    const QByteArray out = agent.output() + agent.process().readAll();
    QVERIFY2(out.contains(f.fileName().toUtf8() + ":6: scan_rate wants milliseconds"), out.constData());
    QVERIFY2(out.contains("not started"), out.constData());
    QVERIFY(!out.contains("metrics on"));
}

// m852-sim --tcp 0 --count 3: three controllers on consecutive ports, each with its own registers,
// history and request log, addressed by "@K" on the control channel.
void TestAgentE2E::simulatorServesManyControllers() {
    e2e::Simulator sim;
    QVERIFY2(
        sim.startTcp(false, {QStringLiteral("--count"), QStringLiteral("3"), QStringLiteral("--no-pacing")}),
        qPrintable(sim.errorString()));
    const quint16 first = sim.tcpPort();
    QVERIFY(first > 0);
    auto command = [&sim](const QByteArray& line) {
        return sim.process().control(line).value_or(QByteArray());
    };
    QCOMPARE(command("@1 set 2=1234"), QByteArray("ok"));
    QCOMPARE(command("@2 set 1350=8"), QByteArray("ok"));  // a test started on controller 2 only
    QCOMPARE(command("@3 get 2"), QByteArray("error no such controller"));

    // Register 2 and the newest event's code (register 152) from each port, over RTU.
    QList<int> voltage;
    QList<int> newestCode;
    for (int k = 0; k < 3; ++k) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(first + k));
        QVERIFY2(socket.waitForConnected(5000), qPrintable(socket.errorString()));
        for (int reg : {2, 152}) {
            QByteArray request;
            request.append('\x01')
                .append('\x03')
                .append(char(0))
                .append(char(reg - 1))
                .append(char(0))
                .append('\x01');
            socket.write(testframes::withCrc(request));
            QByteArray reply;
            while (reply.size() < 7 && socket.waitForReadyRead(5000)) reply += socket.readAll();
            QCOMPARE(reply.size(), 7);
            const int value = (quint8(reply.at(3)) << 8) | quint8(reply.at(4));
            (reg == 2 ? voltage : newestCode) << value;
        }
    }
    QCOMPARE(voltage, (QList<int>{2771, 1234, 2771}));
    QCOMPARE(newestCode.at(2), 225);  // "Modbus System Test"
    QVERIFY(newestCode.at(0) != 225 && newestCode.at(0) == newestCode.at(1));
    QCOMPARE(sim.stop(), 0);
    for (int k = 0; k < 3; ++k) QCOMPARE(logLines(sim.log(k)), 2);
}

// Controllers on the network: two behind one m852-sim serving RTU over TCP on consecutive ports, one
// behind a Modbus TCP gateway. All three answer with their values; none gets a write.
void TestAgentE2E::networkControllers() {
    const QString dir = m_dir.path() + QStringLiteral("/net");
    QVERIFY(QDir().mkpath(dir));
    e2e::Simulator rtu;
    QVERIFY2(rtu.startTcp(false, {QStringLiteral("--count"), QStringLiteral("2")}),
             qPrintable(rtu.errorString()));
    const int first = rtu.tcpPort();
    QCOMPARE(rtu.process().control("@1 set 2=2345"), std::optional<QByteArray>("ok"));
    e2e::Simulator gateway;
    QVERIFY2(gateway.startTcp(true), qPrintable(gateway.errorString()));

    const QByteArray config =
        "[agent]\nlisten=127.0.0.1:0\nretry=1\n[controller/ds-0]\ntcp=127.0.0.1:" +
        QByteArray::number(first) + "\n[controller/ds-1]\ntcp=127.0.0.1:" + QByteArray::number(first + 1) +
        "\nmbap=false\n[controller/gw]\ntcp=127.0.0.1:" + QByteArray::number(gateway.tcpPort()) +
        "\nmbap=true\nunit=1\n";
    AgentProcess agent;
    QVERIFY2(agent.start(agentProgram(), dir, config), agent.output().constData());
    const QByteArray an = "m852_source_voltage_volts{controller=\"%1\",source=\"N\",phase=\"an\"} ";
    auto has = [&agent](const QByteArray& text) {
        return agent.metrics().value_or(QByteArray()).contains(text);
    };
    QTRY_VERIFY_WITH_TIMEOUT(has(QByteArray(an).replace("%1", "ds-0") + "277.1") &&
                                 has(QByteArray(an).replace("%1", "ds-1") + "234.5") &&
                                 has(QByteArray(an).replace("%1", "gw") + "277.1"),
                             20000);
    QVERIFY(has("m852_up{controller=\"gw\"} 1"));

    // The gateway goes away: reported, marked down, the others go on.
    gateway.stop();
    QTRY_VERIFY_WITH_TIMEOUT(has("m852_up{controller=\"gw\"} 0"), 20000);
    QVERIFY(has("m852_up{controller=\"ds-0\"} 1"));
    QCOMPARE(agent.stop(), 0);
    QCOMPARE(rtu.stop(), 0);
    for (const e2e::RequestLog& log : {rtu.log(0), rtu.log(1), gateway.log()}) {
        QVERIFY2(logLines(log) >= 2, qPrintable(log.path()));  // at least the two source blocks
        QCOMPARE(writesIn(log), QStringList());
    }
}

QTEST_GUILESS_MAIN(TestAgentE2E)
#include "tst_agent_e2e.moc"
