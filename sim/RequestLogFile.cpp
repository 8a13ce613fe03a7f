/*
 * Turns each handled request and what happened to its reply into one compact JSON line appended to
 * a file. write() does nothing until open() has succeeded. A failed open() leaves any file that is
 * already open in place, so logging carries on to it.
 */
#include "sim/RequestLogFile.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace sim {

namespace {

// An unanswered request is logged as "ignored" whatever its exception field holds. Only an
// answered one with a nonzero code N gives "exception N".
QString answerText(const SlaveEngine::Request& r) {
    if (!r.answered) return QStringLiteral("ignored");
    if (r.exception) return QStringLiteral("exception %1").arg(r.exception);
    return QStringLiteral("ok");
}

}  // namespace

bool RequestLogFile::open(const QString& path, QString* error) {
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        if (error) *error = file->errorString();
        return false;
    }
    m_file = std::move(file);
    return true;
}

void RequestLogFile::write(const SlaveEngine::Request& r, const FaultInjector::Outcome& out, qint64 nowNs,
                           const QJsonObject& extra, const QString& damagedAs) {
    if (!m_file) return;
    QJsonArray values;
    for (quint16 v : r.values) values.append(int(v));
    // Starts from the caller's fields, so a key in `extra` that matches a standard key is replaced
    // by the standard value.
    QJsonObject o = extra;
    o.insert(QStringLiteral("t_ms"), double(nowNs) / 1e6);
    o.insert(QStringLiteral("slave"), r.slave);
    o.insert(QStringLiteral("function"), r.function);
    o.insert(QStringLiteral("start"), r.startRegister);
    o.insert(QStringLiteral("count"), r.count);
    o.insert(QStringLiteral("values"), values);
    o.insert(QStringLiteral("answer"), answerText(r));
    QJsonObject fault;
    if (out.dropped) fault.insert(QStringLiteral("dropped"), true);
    // The damage goes under `damagedAs`, "crc" by default, so a front end can give it its own
    // name.
    if (out.crcCorrupted) fault.insert(damagedAs, true);
    if (out.truncated) fault.insert(QStringLiteral("truncated"), true);
    if (out.strayBytes) fault.insert(QStringLiteral("stray"), out.strayBytes);
    if (!fault.isEmpty()) o.insert(QStringLiteral("fault"), fault);
    // Flushing after every line keeps the file current for anyone reading it while the simulator
    // still runs.
    m_file->write(QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n');
    m_file->flush();
}

}  // namespace sim
