/*
 * Drives a simulator child process through its standard input and output. start() launches it with
 * --stdin-control plus the caller's arguments and waits for a first line naming where it listens.
 * Each later command writes one line and takes the next output line as its answer, so replies are
 * matched to commands only by order. stop() ends the process, first with SIGTERM and then by
 * force, and the destructor calls it.
 */
#include "sim/SimProcess.h"

#include <QElapsedTimer>
#include <QJsonDocument>

namespace sim {

SimProcess::SimProcess(QString program) : m_program(std::move(program)) {
    // Keeps stderr apart so it never mixes into the line protocol on stdout; standardError()
    // collects it for error messages.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
}

SimProcess::~SimProcess() { stop(); }

bool SimProcess::start(const QStringList& arguments, int timeoutMs) {
    if (isRunning()) {
        m_error = QStringLiteral("already running");
        return false;
    }
    m_devicePath.clear();
    m_error.clear();
    m_process.start(m_program, QStringList{QStringLiteral("--stdin-control")} + arguments);
    if (!m_process.waitForStarted(timeoutMs)) {
        m_error = m_process.errorString();
        return false;
    }
    // The wait for the first line gets its own full timeoutMs, so start() can take up to twice
    // timeoutMs.
    const std::optional<QByteArray> line = readLine(timeoutMs);
    // A pseudo-terminal's path, or with --tcp the ADDRESS:PORT the simulator listens on.
    const bool onTcp = arguments.contains(QStringLiteral("--tcp"));
    // With --tcp the line needs a colon after its first character (HOST:PORT); otherwise it must
    // be an absolute path starting with '/'. A bad or missing line stops the process, and the
    // error carries the line and stderr.
    if (!line || (onTcp ? line->lastIndexOf(':') <= 0 : !line->startsWith('/'))) {
        m_error = QStringLiteral("no device path from %1: %2")
                      .arg(m_program, QString::fromLocal8Bit(line.value_or(QByteArray()) + standardError()));
        stop();
        return false;
    }
    m_devicePath = QString::fromLocal8Bit(*line);
    return true;
}

quint16 SimProcess::tcpPort() const {
    const qsizetype colon = m_devicePath.lastIndexOf(QLatin1Char(':'));
    // Gives 0 for a pseudo-terminal path or when no colon follows the first character; for example
    // "host:5020" gives 5020.
    if (colon <= 0 || m_devicePath.startsWith(QLatin1Char('/'))) return 0;
    return quint16(m_devicePath.mid(colon + 1).toUInt());
}

bool SimProcess::dropClients(int timeoutMs) {
    const auto answer = command("drop-clients", timeoutMs);
    return answer && *answer == "ok";
}

bool SimProcess::isRunning() const { return m_process.state() == QProcess::Running; }

qint64 SimProcess::processId() const { return m_process.processId(); }

std::optional<QByteArray> SimProcess::readLine(int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    // Loops because one ready-read may bring only part of a line. It gives nullopt once the total
    // time is spent or the process has stopped running.
    while (!m_process.canReadLine()) {
        const qint64 left = timeoutMs - timer.elapsed();
        if (left <= 0 || m_process.state() != QProcess::Running) return std::nullopt;
        m_process.waitForReadyRead(int(left));
    }
    return m_process.readLine().trimmed();
}

std::optional<QByteArray> SimProcess::command(const QByteArray& line, int timeoutMs) {
    if (!isRunning()) return std::nullopt;
    m_process.write(line + '\n');
    if (!m_process.waitForBytesWritten(timeoutMs)) return std::nullopt;
    return readLine(timeoutMs);
}

bool SimProcess::setRegister(int reg, quint16 value, int timeoutMs) {
    const auto answer =
        command("set " + QByteArray::number(reg) + '=' + QByteArray::number(value), timeoutMs);
    return answer && *answer == "ok";
}

std::optional<QList<quint16>> SimProcess::registers(int reg, int count, int timeoutMs) {
    const auto answer =
        command("get " + QByteArray::number(reg) + ' ' + QByteArray::number(count), timeoutMs);
    // A good reply reads "values v1 v2 ...". Any other reply, or a number of values other than
    // `count`, gives nullopt.
    if (!answer || !answer->startsWith("values")) return std::nullopt;
    const QList<QByteArray> parts = answer->split(' ');
    if (parts.size() != count + 1) return std::nullopt;
    QList<quint16> values;
    for (qsizetype i = 1; i < parts.size(); ++i) values.append(static_cast<quint16>(parts.at(i).toUInt()));
    return values;
}

std::optional<QJsonObject> SimProcess::state(int timeoutMs) {
    const auto answer = command("dump", timeoutMs);
    if (!answer || !answer->startsWith("state ")) return std::nullopt;
    // Drops the six-character "state " prefix and parses the rest as a single JSON object.
    const QJsonDocument doc = QJsonDocument::fromJson(answer->mid(6));
    if (!doc.isObject()) return std::nullopt;
    return doc.object();
}

int SimProcess::stop(int timeoutMs) {
    if (m_process.state() == QProcess::NotRunning) return -1;
    // Gives the process timeoutMs to exit on SIGTERM before killing it. A forced kill, a crash or
    // a process that was not running returns -1.
    m_process.terminate();  // SIGTERM to this process id
    if (!m_process.waitForFinished(timeoutMs)) {
        m_process.kill();  // SIGKILL to this process id
        m_process.waitForFinished(timeoutMs);
        return -1;
    }
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}

QByteArray SimProcess::standardError() {
    // Appends rather than replaces, so earlier stderr output stays in the returned text.
    m_stderr += m_process.readAllStandardError();
    return m_stderr;
}

}  // namespace sim
