#pragma once

// End-to-end harness, process side: the simulated controller program (m852-sim) as a child process,
// its request log read back as records, and the command-line companion (field-console-cli) run as a
// process. The program side (the real main window on a real serial port) is AppSession.h.
//
//     E2E_REQUIRE_SIMULATOR();                       // skips where m852-sim cannot run
//     e2e::Simulator sim;
//     QVERIFY2(sim.start({"--set", "743=9"}), qPrintable(sim.errorString()));
//     const qsizetype mark = sim.log().mark();
//     ... let the program write ...
//     const QList<e2e::Request> writes = sim.log().writesSince(mark);
//     QCOMPARE(writes[0].start, 900);
//     QCOMPARE(sim.held(900, 2), writes[0].values);
//     const e2e::ProcessResult r = e2e::runCli(sim.connection() + QStringList{"read", "55", "4"});
//     QCOMPARE(r.exitCode, 0);
//     QCOMPARE(sim.stop(), 0);
//
// Simulator
//   start(extra)       starts `m852-sim --log FILE [--link PATH] extra...` on a pseudo-terminal and
//                      waits (on its output, no sleeping) for the device; the log lives in a
//                      temporary folder of its own unless logPath is set first.
//   startTcp(mbap, extra)  the same serving TCP on 127.0.0.1 and a free port (`--tcp 0`): RTU over
//                      TCP, or Modbus TCP with mbap; devicePath() is then ADDRESS:PORT.
//   connection()       the field-console-cli arguments that reach it ({"--device", PATH}, or
//                      {"--tcp", ADDRESS:PORT[, "--mbap"]}); the program reaches a pseudo-terminal
//                      through devicePath() (a port-number override).
//   process()          the sim::SimProcess underneath: setRegister, registers, state, control,
//                      dropClients, processId.
//   held(reg, count)   the registers it holds now (empty on failure); heldIn(blocks) those of a
//                      table of blocks, one after the other.
//   log(k)             with --count: controller k's request log (FILE.k).
//   stop()             SIGTERM to its process id (SIGKILL if it lingers); its exit code.
// RequestLog: all(), writes() (functions 5, 6, 15, 16), mark() and allSince / writesSince(mark);
// texts(requests) gives them as "16@740:16,2" lines. A request also carries what befell its reply
// (fault: "dropped", "crc", ...) and, over Modbus TCP, its transaction id.
// runProgram / runCli: a program run to its end (stdout, its lines, stderr, exit code).

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <optional>

#include "sim/SimProcess.h"

namespace e2e {

// A program built beside the test executable (build/bin).
inline QString builtProgram(const QString& name) {
    return QDir(QCoreApplication::applicationDirPath()).filePath(name);
}

// Why the simulated controller program cannot run here; empty when it can.
inline QString simulatorUnavailable() {
#ifndef Q_OS_UNIX
    return QStringLiteral("the simulated controller program needs pseudo-terminals");
#else
    return QFile::exists(builtProgram(QStringLiteral("m852-sim"))) ? QString()
                                                                   : QStringLiteral("m852-sim is not built");
#endif
}

// One request the simulator received, as its log records it.
struct Request {
    Request() = default;
    Request(int function, int start, QList<quint16> values, int count = 0, QString answer = {})
        : function(function),
          start(start),
          values(std::move(values)),
          count(count),
          answer(std::move(answer)) {}

    int function = 0;
    int start = 0;          // 1-based register
    QList<quint16> values;  // what a write carried
    int count = 0;
    QString answer;                  // "ok", or the exception or fault the simulator answered with
    QJsonObject fault;               // what befell the reply: {"dropped": true}, {"crc": true}, ...
    std::optional<int> transaction;  // Modbus TCP: the request's transaction id
    [[nodiscard]] bool isWrite() const {
        return function == 5 || function == 6 || function == 15 || function == 16;
    }
    // "16@740:16,2": function, start and values, for readable comparisons.
    [[nodiscard]] QString text() const {
        QStringList v;
        for (quint16 x : values) v << QString::number(x);
        return QStringLiteral("%1@%2:%3").arg(function).arg(start).arg(v.join(u','));
    }
};

// The same request: function, start and values (so a test can write {16, 900, {1, 45}}).
inline bool operator==(const Request& a, const Request& b) {
    return a.function == b.function && a.start == b.start && a.values == b.values;
}
inline char* toString(const Request& r) { return qstrdup(r.text().toUtf8().constData()); }

inline QStringList texts(const QList<Request>& requests) {
    QStringList out;
    for (const Request& r : requests) out << r.text();
    return out;
}

// The simulator's request log (--log FILE: one JSON object a line), read afresh on every call.
class RequestLog {
public:
    explicit RequestLog(QString path = {}) : m_path(std::move(path)) {}
    [[nodiscard]] const QString& path() const { return m_path; }

    [[nodiscard]] QList<Request> all() const {
        QList<Request> out;
        QFile f(m_path);
        if (!f.open(QIODevice::ReadOnly)) return out;
        while (!f.atEnd()) {
            const QJsonObject o = QJsonDocument::fromJson(f.readLine()).object();
            if (o.isEmpty()) continue;  // a line still being written
            Request r{o.value("function").toInt(),
                      o.value("start").toInt(),
                      {},
                      o.value("count").toInt(),
                      o.value("answer").toString()};
            for (const QJsonValue& v : o.value("values").toArray()) r.values << quint16(v.toInt());
            r.fault = o.value("fault").toObject();
            if (o.contains("transaction")) r.transaction = o.value("transaction").toInt();
            out << r;
        }
        return out;
    }
    [[nodiscard]] QList<Request> writes() const { return writesSince(0); }
    // How many requests are logged now: a mark for allSince / writesSince.
    [[nodiscard]] qsizetype mark() const { return all().size(); }
    [[nodiscard]] QList<Request> allSince(qsizetype mark) const { return all().mid(mark); }
    [[nodiscard]] QList<Request> writesSince(qsizetype mark) const {
        QList<Request> out;
        for (const Request& r : allSince(mark))
            if (r.isWrite()) out << r;
        return out;
    }

private:
    QString m_path;
};

// m852-sim as a child process of the test.
class Simulator {
public:
    Simulator() : m_process(builtProgram(QStringLiteral("m852-sim"))) {}

    // Where the request log goes (before start); by default a temporary folder of its own.
    void setLogPath(const QString& path) { m_log = RequestLog(path); }
    // A symbolic link to the device (before start), for a fixed name in command lines.
    void setLink(const QString& path) { m_link = path; }

    // Starts it with `extra` options besides the log and link. False on failure (errorString()).
    bool start(const QStringList& extra = {}) {
        if (m_log.path().isEmpty()) m_log = RequestLog(m_dir.filePath(QStringLiteral("requests.jsonl")));
        QStringList args{QStringLiteral("--log"), m_log.path()};
        if (!m_link.isEmpty()) args << QStringLiteral("--link") << m_link;
        return m_process.start(args + extra);
    }
    // Starts it serving TCP on 127.0.0.1 and a port the system picks free; Modbus TCP with `mbap`,
    // else RTU over TCP.
    bool startTcp(bool mbap = false, const QStringList& extra = {}) {
        m_mbap = mbap;
        QStringList args{QStringLiteral("--tcp"), QStringLiteral("0")};
        if (mbap) args << QStringLiteral("--mbap");
        return start(args + extra);
    }
    [[nodiscard]] QString errorString() const { return m_process.errorString(); }

    // How to reach it: the device for a port-number override, the arguments for field-console-cli.
    [[nodiscard]] QString devicePath() const { return m_link.isEmpty() ? m_process.devicePath() : m_link; }
    [[nodiscard]] QStringList connection() const {
        if (m_process.tcpPort() == 0) return {QStringLiteral("--device"), devicePath()};
        QStringList args{QStringLiteral("--tcp"), devicePath()};
        if (m_mbap) args << QStringLiteral("--mbap");
        return args;
    }
    [[nodiscard]] quint16 tcpPort() const { return m_process.tcpPort(); }

    [[nodiscard]] RequestLog& log() { return m_log; }
    // With --count: the request log of controller `k` (0-based).
    [[nodiscard]] RequestLog log(int k) const {
        return RequestLog(QStringLiteral("%1.%2").arg(m_log.path()).arg(k));
    }
    [[nodiscard]] sim::SimProcess& process() { return m_process; }
    [[nodiscard]] QList<quint16> held(int reg, int count = 1) {
        return m_process.registers(reg, count).value_or(QList<quint16>{});
    }
    // The registers of every block of `blocks` (each with start and count), one block after the other;
    // std::nullopt when one cannot be read.
    template <typename Blocks>
    [[nodiscard]] std::optional<QList<quint16>> heldIn(const Blocks& blocks) {
        QList<quint16> all;
        for (const auto& b : blocks) {
            const auto values = m_process.registers(b.start, b.count);
            if (!values) return std::nullopt;
            all += *values;
        }
        return all;
    }
    int stop() { return m_process.stop(); }

private:
    QTemporaryDir m_dir;
    sim::SimProcess m_process;
    RequestLog m_log;
    QString m_link;
    bool m_mbap = false;
};

// How a program run ended.
struct ProcessResult {
    int exitCode = -1;  // -1: it crashed, or did not end in time
    QStringList out;    // standard output as lines, empty ones left out
    QString err;
    QByteArray stdOut;  // standard output as it came
};

// Runs `program` with `args` to its end (killed after `timeoutMs`); `env` is added to the
// environment.
inline ProcessResult runProgram(const QString& program, const QStringList& args, int timeoutMs = 120000,
                                const QProcessEnvironment& env = {}) {
    QProcess p;
    QProcessEnvironment all = QProcessEnvironment::systemEnvironment();
    all.insert(env);
    p.setProcessEnvironment(all);
    p.start(program, args);
    ProcessResult r;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        r.err = QStringLiteral("timed out");
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.stdOut = p.readAllStandardOutput();
    r.out = QString::fromLocal8Bit(r.stdOut).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

// field-console-cli, built beside the test.
inline QString cliProgram() { return builtProgram(QStringLiteral("field-console-cli")); }

inline ProcessResult runCli(const QStringList& args, int timeoutMs = 120000,
                            const QProcessEnvironment& env = {}) {
    return runProgram(cliProgram(), args, timeoutMs, env);
}

}  // namespace e2e

// Skips the running test where the simulated controller program cannot run.
#define E2E_REQUIRE_SIMULATOR()                                 \
    do {                                                        \
        const QString e2eWhyNot = e2e::simulatorUnavailable();  \
        if (!e2eWhyNot.isEmpty()) QSKIP(qPrintable(e2eWhyNot)); \
    } while (0)
