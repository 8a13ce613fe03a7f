/*
 * Runs the report command in field-console-cli-report. The words before "report" are checked as
 * port options, the words after it as the report's own operands, and an optional reference setup
 * file is loaded before any port is opened. A ReportCollector then drives the message manager
 * through the scan loop inside a local event loop, which ends on Finished, Failed or a lost port,
 * each with its own exit status. Only after Finished are the collected data and the LinkTally
 * exchange counts written as PDF or HTML.
 */
#include "CliReport.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include "CliConnect.h"
#include "CliOptions.h"
#include "CliTrace.h"
#include "comm/CMsgManager.h"
#include "comm/CScanLoop.h"
#include "comm/SerialDeviceNames.h"
#include "report/LinkTally.h"
#include "report/ReportCollector.h"
#include "report/ServiceReport.h"
#include "sim/BuiltInController.h"

namespace {

constexpr int kOk = 0;
constexpr int kNoReply = 1;
constexpr int kUsageOrFile = 2;
constexpr int kPortFailure = 3;

// Index of the word "report" when it is the command word, or -1.
int commandIndex(const QStringList& args) {
    const int i = CliOptions::commandIndex(args);
    return i >= 0 && args.at(i) == QLatin1String("report") ? i : -1;
}

struct ReportArgs {
    QString file;
    QString compare;
    QString technician;
    QPageSize::PageSizeId page = ServiceReport::DefaultPageSize();
};

std::optional<ReportArgs> parseOperands(const QStringList& ops, QString* error) {
    ReportArgs r;
    // The default technician is $USER, then $USERNAME, and empty when neither is set.
    r.technician = qEnvironmentVariable("USER", qEnvironmentVariable("USERNAME"));
    for (int i = 0; i < ops.size(); ++i) {
        const QString& a = ops.at(i);
        // Accepts both --name=VALUE and --name VALUE; the second form advances i past the value,
        // so the loop resumes after it. Example: "--page-size=letter" gives mid(12) = "letter". A
        // name given as the last word yields nullopt.
        auto value = [&](const QString& name) -> std::optional<QString> {
            if (a.startsWith(name + u'=')) return a.mid(name.size() + 1);
            if (a == name && i + 1 < ops.size()) return ops.at(++i);
            return std::nullopt;
        };
        // Matching is by prefix, so a misspelt "--comparex" reaches value(), gets nullopt and is
        // reported as a missing setup file.
        if (a.startsWith(QLatin1String("--compare"))) {
            const auto v = value(QStringLiteral("--compare"));
            if (!v || v->isEmpty())
                return *error = QStringLiteral("--compare takes a setup file"), std::nullopt;
            r.compare = *v;
        } else if (a.startsWith(QLatin1String("--technician"))) {
            const auto v = value(QStringLiteral("--technician"));
            // An empty name ("--technician=") is accepted, unlike an empty --compare.
            if (!v) return *error = QStringLiteral("--technician takes a name"), std::nullopt;
            r.technician = *v;
        } else if (a.startsWith(QLatin1String("--page-size"))) {
            const auto v = value(QStringLiteral("--page-size"));
            if (v && v->compare(QLatin1String("A4"), Qt::CaseInsensitive) == 0)
                r.page = QPageSize::A4;
            else if (v && v->compare(QLatin1String("Letter"), Qt::CaseInsensitive) == 0)
                r.page = QPageSize::Letter;
            else
                return *error = QStringLiteral("--page-size takes A4 or Letter"), std::nullopt;
        } else if (a.startsWith(QLatin1String("--"))) {
            // Port options written after "report" end here, because only the words before the
            // command word go to CliOptions::parse.
            return *error = QStringLiteral("unknown option %1 for report").arg(a), std::nullopt;
        } else if (r.file.isEmpty()) {
            r.file = a;
        } else {
            return *error = QStringLiteral("report takes one FILE"), std::nullopt;
        }
    }
    if (r.file.isEmpty())
        return *error = QStringLiteral("report takes one FILE (.pdf or .html)"), std::nullopt;
    // This check lets Run dereference FormatOf(r.file) later without testing it again.
    if (!ServiceReport::FormatOf(r.file))
        return *error = QStringLiteral("report: %1 is neither .pdf nor .html").arg(r.file), std::nullopt;
    return r;
}

}  // namespace

namespace CliReport {

int Run(const QStringList& args, QTextStream& out, QTextStream& err) {
    Q_UNUSED(out);
    auto usageError = [&err](const QString& text) {
        err << "field-console-cli: " << text << "\n(field-console-cli --help shows the usage)\n" << Qt::flush;
        return kUsageOrFile;
    };
    const int index = commandIndex(args);
    QString error;
    // The words before "report" followed by "read 1 1" form a valid read line, so parse checks the
    // port and scan options; the read itself never runs.
    const auto options = CliOptions::parse(
        args.mid(0, index) << QStringLiteral("read") << QStringLiteral("1") << QStringLiteral("1"), &error);
    if (!options) return usageError(error);
    const auto r = parseOperands(args.mid(index + 1), &error);
    if (!r) return usageError(error);

    ServiceReportData data;
    data.created = QDateTime::currentDateTime();
    data.programVersion = QCoreApplication::applicationVersion();
    data.technician = r->technician;

    // The reference file is read first: a bad file ends the run before the controller is asked.
    if (!r->compare.isEmpty()) {
        QFile f(r->compare);
        if (!f.open(QIODevice::ReadOnly)) {
            err << "field-console-cli: " << r->compare << ": " << f.errorString() << '\n' << Qt::flush;
            return kUsageOrFile;
        }
        // At most kFileSize bytes are read, so the size in the error message never exceeds
        // kFileSize.
        const QByteArray bytes = f.read(SetupRecord::kFileSize);
        data.reference = SetupRecord::fromBytes(bytes);
        if (!data.reference) {
            err << "field-console-cli: " << r->compare << " holds " << bytes.size()
                << " bytes; a setup file holds " << SetupRecord::kFileSize << '\n'
                << Qt::flush;
            return kUsageOrFile;
        }
        data.referenceName = r->compare;
    }

    // Same wiring order as a CliSession run: the scan host and trace are attached before the loop
    // gets its manager and scan rates.
    CScanLoop loop;
    CMsgManager manager;
    manager.setScanHost(&loop);
    CliTrace::attach(manager, loop.serial());
    loop.setManager(&manager);
    loop.setReadScanRate(static_cast<qint16>(options->scanRateMs));
    loop.setWriteScanRate(static_cast<qint16>(options->scanRateMs));
    loop.setAutomaticScanRate(options->automaticScanRate);
    CSerialService& serial = loop.serial();
    options->configure(serial);
    // The simulator gets a fixed description here instead of portName's wording.
    data.connection = options->usesSimulator() ? QStringLiteral("built-in simulated controller (port 0)")
                                               : options->portName(serial);
    if (options->usesSimulator())
        err << "field-console-cli: port 0: using the built-in simulated controller, not a real device\n"
            << Qt::flush;

    // The tally is attached before any exchange, so it counts every request of the run.
    LinkTally tally(&manager);
    ReportCollector collector(&manager, &loop, options->tries);
    QEventLoop events;
    QObject::connect(&collector, &ReportCollector::Progress, &events, [&err](const QString& what) {
        err << "report: " << what << '\n' << Qt::flush;
    });
    QObject::connect(&collector, &ReportCollector::Finished, &events, [&events] { events.exit(kOk); });
    QObject::connect(&collector, &ReportCollector::Failed, &events, [&events, &err](const QString& reason) {
        err << "field-console-cli: report: " << reason << '\n' << Qt::flush;
        events.exit(kNoReply);
    });
    QObject::connect(&serial, &CSerialService::portLost, &events,
                     [&events, &err, &loop](const QString& reason) {
                         const CliConnect::Loss loss = CliConnect::lossOf(loop, reason);
                         err << "field-console-cli: report: " << loss.message << '\n' << Qt::flush;
                         // Only a loss that CliConnect rates as exit 3 becomes a port failure;
                         // every other loss counts as no reply.
                         events.exit(loss.exitCode == 3 ? kPortFailure : kNoReply);
                     });

    // The collector starts before Connect, and its requests are first sent by the tick queued
    // below.
    collector.start();
    // true: the first wait is the read interval, since a report only reads.
    loop.SetScanInterval(true);
    if (!manager.Connect()) {
        err << "field-console-cli: cannot open the port: " << serial.lastOpenFailure().message << '\n'
            << Qt::flush;
        return kPortFailure;
    }
    // The zero timer fires once events.exec() is running, so the first request goes out
    // immediately instead of one scan interval later.
    QTimer::singleShot(0, &loop, [&loop] { loop.tick(); });
    const int code = events.exec();
    // The port is closed on every outcome, before the status is returned.
    manager.Disconnect();
    if (code != kOk) return code;

    // Reached only after Finished, so the collector holds a complete set of replies.
    collector.fill(data);
    data.exchanges = tally.counts();
    if (!ServiceReport::Write(data, r->file, *ServiceReport::FormatOf(r->file), r->page, &error)) {
        err << "field-console-cli: report: cannot write " << r->file << ": " << error << '\n' << Qt::flush;
        return kUsageOrFile;
    }
    err << "report: written to " << r->file << '\n' << Qt::flush;
    return kOk;
}

}  // namespace CliReport
