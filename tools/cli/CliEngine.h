#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <optional>

#include "CliOptions.h"

class CMsgManager;
class CScanLoop;

// What the commands that run on the program's own engine and data groups (events, log) share: the
// command word, the port options before it, the engine set up from them, a usage error.
namespace CliEngine {

// True when the command word of `args` is `word`.
[[nodiscard]] bool isCommand(const QStringList& args, QLatin1String word);

// The port options before the command word at `at`: those of read and write, checked by the same
// parser.
[[nodiscard]] std::optional<CliOptions> portOptions(const QStringList& args, int at, QString* error);

// The manager on the scan loop as in the program, --trace attached, the scan rates and the port of
// `options`.
void setUp(CMsgManager& manager, CScanLoop& loop, const CliOptions& options);

// Prints `error` with the pointer to --help; the exit status of a usage error (2).
int usageError(QTextStream& err, const QString& error);

}  // namespace CliEngine
