#pragma once

#include <QFile>
#include <QJsonObject>
#include <QString>
#include <memory>

#include "sim/FaultInjector.h"
#include "sim/SlaveEngine.h"

namespace sim {

// The request log of m852-sim (--log FILE): one JSON object a line for every request a front end
// handled, with what befell its reply. Fields: t_ms, slave, function, start, count, values, answer
// ("ok", "exception N", "ignored"), and "fault" when the reply was dropped, damaged ("crc"; over
// Modbus TCP a wrong "transaction" id), cut short ("truncated") or had stray bytes ("stray": N).
class RequestLogFile {
public:
    // Opens `path` for appending. False on failure (with the reason in `error`).
    bool open(const QString& path, QString* error = nullptr);
    [[nodiscard]] bool isOpen() const { return m_file != nullptr; }

    // Writes one request and flushes; `extra` adds the front end's own fields (client, transaction).
    // `damagedAs`: the fault name of a damaged reply.
    void write(const SlaveEngine::Request& request, const FaultInjector::Outcome& out, qint64 nowNs,
               const QJsonObject& extra = {}, const QString& damagedAs = QStringLiteral("crc"));

private:
    std::unique_ptr<QFile> m_file;
};

}  // namespace sim
