#pragma once

// The real engines around the agent for its end-to-end tests: the agent itself, a mosquitto broker and
// a Prometheus server, each a process on 127.0.0.1 and a free port, started and stopped by its process
// id, with its files in a temporary folder.

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <optional>

namespace agenttest {

// A port nobody listens on right now (the kernel's pick, released again).
inline quint16 freePort() {
    QTcpServer s;
    if (!s.listen(QHostAddress::LocalHost, 0)) return 0;
    return s.serverPort();
}

inline QString findProgram(const QString& name) {
    QString p = QStandardPaths::findExecutable(name);
    if (p.isEmpty())
        p = QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    return p;
}

// GET `url` and wait for the answer (on the reply's finished signal). Nothing on a failure.
inline std::optional<QByteArray> httpGet(const QUrl& url, int timeoutMs = 5000) {
    QNetworkAccessManager nam;
    QNetworkRequest request(url);
    request.setTransferTimeout(timeoutMs);
    std::unique_ptr<QNetworkReply> reply(nam.get(request));
    QSignalSpy done(reply.get(), &QNetworkReply::finished);
    if (!reply->isFinished() && !done.wait(timeoutMs + 1000)) return std::nullopt;
    if (reply->error() != QNetworkReply::NoError) return std::nullopt;
    return reply->readAll();
}

// A process whose standard output and error are read as lines.
class Helper {
public:
    Helper() { m_process.setProcessChannelMode(QProcess::MergedChannels); }
    ~Helper() { stop(); }
    Helper(const Helper&) = delete;
    Helper& operator=(const Helper&) = delete;

    bool start(const QString& program, const QStringList& args) {
        m_process.start(program, args);
        return m_process.waitForStarted(10000);
    }
    // Waits for a line containing `text` (and returns it); lines before it are kept in output().
    std::optional<QByteArray> waitForLine(const QByteArray& text, int timeoutMs = 20000) {
        QElapsedTimer t;
        t.start();
        for (;;) {
            while (m_process.canReadLine()) {
                const QByteArray line = m_process.readLine();
                m_output += line;
                if (line.contains(text)) return line.trimmed();
            }
            const qint64 left = timeoutMs - t.elapsed();
            if (left <= 0 || m_process.state() != QProcess::Running) {
                m_output += m_process.readAll();
                return std::nullopt;
            }
            m_process.waitForReadyRead(int(left));
        }
    }
    [[nodiscard]] QByteArray output() {
        while (m_process.canReadLine()) m_output += m_process.readLine();
        return m_output;
    }
    [[nodiscard]] qint64 pid() const { return m_process.processId(); }
    [[nodiscard]] bool isRunning() const { return m_process.state() == QProcess::Running; }
    // SIGTERM to the process id, SIGKILL after 5 s; the exit code, or -1 when it crashed or was killed.
    int stop() {
        if (m_process.state() == QProcess::NotRunning) return -1;
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
            return -1;
        }
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    void kill() {
        m_process.kill();  // SIGKILL to this process id
        m_process.waitForFinished(5000);
    }
    QProcess& process() { return m_process; }

private:
    QProcess m_process;
    QByteArray m_output;
};

// mosquitto on 127.0.0.1 and a free port, anonymous, without persistence.
class Broker : public Helper {
public:
    bool start(const QString& dir) {
        const QString program = findProgram(QStringLiteral("mosquitto"));
        if (program.isEmpty()) return false;
        m_port = freePort();
        QFile conf(dir + QStringLiteral("/mosquitto.conf"));
        if (!conf.open(QIODevice::WriteOnly)) return false;
        conf.write("listener " + QByteArray::number(m_port) +
                   " 127.0.0.1\nallow_anonymous true\n"
                   "persistence false\n");
        conf.close();
        if (!Helper::start(program, {QStringLiteral("-c"), conf.fileName(), QStringLiteral("-v")}))
            return false;
        return waitForLine("running").has_value();
    }
    [[nodiscard]] quint16 port() const { return m_port; }

private:
    quint16 m_port = 0;
};

// A subscriber (mosquitto_sub -v): one line "TOPIC PAYLOAD" per message.
class Subscriber : public Helper {
public:
    bool start(quint16 port, const QString& topic) {
        const QString program = findProgram(QStringLiteral("mosquitto_sub"));
        if (program.isEmpty()) return false;
        return Helper::start(
            program,
            {QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(port),
             QStringLiteral("-q"), QStringLiteral("1"), QStringLiteral("-v"), QStringLiteral("-t"), topic});
    }
    // The payload of the next message on `topic`.
    std::optional<QByteArray> next(const QByteArray& topic, int timeoutMs = 20000) {
        const auto line = waitForLine(topic + ' ', timeoutMs);
        if (!line) return std::nullopt;
        return line->mid(line->indexOf(' ') + 1);
    }
};

// Prometheus scraping one target every second, with its storage in `dir`.
class Prometheus : public Helper {
public:
    bool start(const QString& dir, quint16 target) {
        const QString program = findProgram(QStringLiteral("prometheus"));
        if (program.isEmpty()) return false;
        m_port = freePort();
        QFile conf(dir + QStringLiteral("/prometheus.yml"));
        if (!conf.open(QIODevice::WriteOnly)) return false;
        conf.write(
            "global:\n  scrape_interval: 1s\n  evaluation_interval: 1s\nscrape_configs:\n"
            "  - job_name: field-console-agent\n    static_configs:\n      - targets: ['127.0.0.1:" +
            QByteArray::number(target) + "']\n");
        conf.close();
        const QStringList args = {QStringLiteral("--config.file=") + conf.fileName(),
                                  QStringLiteral("--storage.tsdb.path=") + dir + QStringLiteral("/data"),
                                  QStringLiteral("--web.listen-address=127.0.0.1:%1").arg(m_port)};
        if (!Helper::start(program, args)) return false;
        return waitForLine("Server is ready to receive web requests").has_value();
    }
    // The result vector of an instant query (empty on any failure).
    QJsonArray query(const QString& promql) {
        QUrl url(QStringLiteral("http://127.0.0.1:%1/api/v1/query").arg(m_port));
        QUrlQuery q;
        q.addQueryItem(QStringLiteral("query"), promql);
        url.setQuery(q);
        const auto body = httpGet(url);
        if (!body) return {};
        return QJsonDocument::fromJson(*body)
            .object()
            .value(QStringLiteral("data"))
            .toObject()
            .value(QStringLiteral("result"))
            .toArray();
    }

private:
    quint16 m_port = 0;
};

// field-console-agent with a configuration written to `dir`; the metrics port is learnt from its log.
class AgentProcess : public Helper {
public:
    bool start(const QString& program, const QString& dir, const QByteArray& config) {
        QFile f(dir + QStringLiteral("/agent.conf"));
        if (!f.open(QIODevice::WriteOnly)) return false;
        f.write(config);
        f.close();
        if (!Helper::start(program, {QStringLiteral("--config"), f.fileName()})) return false;
        const auto line = waitForLine("metrics on http://");
        if (!line) return false;
        const QByteArray url = line->mid(line->indexOf("http://"));
        m_port = quint16(url.mid(url.lastIndexOf(':') + 1).split('/').first().toUInt());
        return m_port != 0;
    }
    [[nodiscard]] quint16 port() const { return m_port; }
    std::optional<QByteArray> metrics() {
        return httpGet(QUrl(QStringLiteral("http://127.0.0.1:%1/metrics").arg(m_port)));
    }

private:
    quint16 m_port = 0;
};

}  // namespace agenttest
