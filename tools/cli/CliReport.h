#pragma once

#include <QStringList>
#include <QTextStream>
#include <optional>

// `field-console-cli [port options] report [--compare FILE.sdf] [--technician NAME]
// [--page-size A4|Letter] FILE.pdf|FILE.html`: reads the settings, identity, maintenance counters and
// event history of the connected controller and writes the service report. Exit status: 0 written;
// 1 no valid reply (or port lost); 2 usage error, a reference file that cannot be read or a report
// that cannot be written; 3 port cannot be opened.
namespace CliReport {

// True when the command of `args` (after the program name) is "report".
[[nodiscard]] bool Handles(const QStringList& args);
// field-console-cli: runs the command in field-console-cli-report with the same arguments (on Unix in
// this process's place); returns an exit status only when that program cannot be started.
int HandOff(int argc, char* argv[], QTextStream& err);
// field-console-cli-report: runs the command; returns the exit status. Needs a QGuiApplication (the
// PDF is laid out with Qt GUI).
int Run(const QStringList& args, QTextStream& out, QTextStream& err);
[[nodiscard]] QString Usage();

}  // namespace CliReport
