#pragma once

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

// `field-console-cli [port options] log [--every SECONDS] [--samples N | --for SECONDS]
// [--rotate hourly|daily] FILE.csv`: polls the source information group's measured block (registers
// 2-15) every SECONDS and writes one CSV row per poll, as the Trends window exports them (time as
// local ISO 8601 with milliseconds and offset, volts and hertz with one decimal, empty cells for a
// lost reply). Each row is flushed as it is taken; "-" writes to standard output. Runs until
// --samples rows were written, --for seconds have passed, or SIGINT / SIGTERM (Ctrl+C), which end it
// with status 0. Exit status 1: the port was lost; 2: usage; 3: the port cannot be opened or the
// network connection cannot be made; 4: the file cannot be opened or written (disk full, no
// permission).
namespace CliLog {

[[nodiscard]] bool Handles(const QStringList& args);
int Run(QCoreApplication& app, const QStringList& args, QTextStream& out, QTextStream& err);
[[nodiscard]] QString Usage();

}  // namespace CliLog
