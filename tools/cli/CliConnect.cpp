/*
 * Defers a command's first step until the scan loop's port is connected, and maps a lost port to
 * an exit status and message depending on whether a connection ever stood.
 */
#include "CliConnect.h"

#include "comm/CScanLoop.h"

namespace CliConnect {

void whenConnected(CScanLoop& loop, QObject* context, std::function<void()> go) {
    CSerialService& serial = loop.serial();
    if (!serial.isConnecting()) {
        go();
        return;
    }
    // The scan loop starts its ticks at the same signal.
    QObject::connect(&serial, &CSerialService::portConnected, context, std::move(go),
                     Qt::SingleShotConnection);
}

Loss lossOf(const CScanLoop& loop, const QString& reason) {
    if (loop.serial().lostBeforeConnected()) return {3, QStringLiteral("cannot connect: %1").arg(reason)};
    return {1, QStringLiteral("the port was lost: %1").arg(reason)};
}

}  // namespace CliConnect
