#pragma once

#include <QObject>
#include <QString>
#include <functional>

class CScanLoop;

// Connecting over the network takes a moment after Connect returns (the connection is made in the
// background). The commands hold their scan until it stands, so no try is spent on connecting.
namespace CliConnect {

// Calls `go` now when the loop's port is ready, else once its network connection stands (the scan
// loop holds its ticks until then too). A connection that fails arrives as the serial service's
// portLost.
void whenConnected(CScanLoop& loop, QObject* context, std::function<void()> go);

// The exit status and message for a lost port: 3 "cannot connect: ..." when a network connection
// never stood, else 1 "the port was lost: ...".
struct Loss {
    int exitCode;
    QString message;
};
[[nodiscard]] Loss lossOf(const CScanLoop& loop, const QString& reason);

}  // namespace CliConnect
