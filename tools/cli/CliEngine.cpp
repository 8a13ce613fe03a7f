/*
 * Helpers shared by the CLI commands that run on the program's engine: finding the command word,
 * parsing the port options, wiring the manager to the scan loop, and printing a usage error.
 */
#include "CliEngine.h"

#include "CliTrace.h"
#include "comm/CMsgManager.h"
#include "comm/CScanLoop.h"

namespace CliEngine {

bool isCommand(const QStringList& args, QLatin1String word) {
    const int i = CliOptions::commandIndex(args);
    return i >= 0 && args.at(i) == word;
}

std::optional<CliOptions> portOptions(const QStringList& args, int at, QString* error) {
    // Parses the words before `at` followed by a fixed read 1 1 command, so the same parser used
    // by read and write checks the port options. The fixed command itself is never run.
    return CliOptions::parse(
        args.mid(0, at) + QStringList{QStringLiteral("read"), QStringLiteral("1"), QStringLiteral("1")},
        error);
}

void setUp(CMsgManager& manager, CScanLoop& loop, const CliOptions& options) {
    // The manager and the loop are pointed at each other, with tracing attached, before the rates
    // and port are applied.
    manager.setScanHost(&loop);
    CliTrace::attach(manager, loop.serial());
    loop.setManager(&manager);
    loop.setReadScanRate(static_cast<qint16>(options.scanRateMs));
    loop.setWriteScanRate(static_cast<qint16>(options.scanRateMs));
    loop.setAutomaticScanRate(options.automaticScanRate);
    // The port settings come last, after the scan rates.
    options.configure(loop.serial());
}

int usageError(QTextStream& err, const QString& error) {
    err << "field-console-cli: " << error << "\n(field-console-cli --help shows the usage)\n" << Qt::flush;
    return 2;
}

}  // namespace CliEngine
