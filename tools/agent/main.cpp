// field-console-agent: watches many M852 controllers and feeds Prometheus and MQTT.
//
//   field-console-agent --config FILE [--check]
//
// Runs until SIGTERM, SIGINT or SIGHUP. Exit status: 0 after a signal (or a good --check), 2 usage or
// configuration error (each fault on standard error with its line), 3 the metrics address cannot be
// bound or the MQTT client cannot be made.

#include <QCoreApplication>
#include <QTextStream>
#include <csignal>
#include <cstdio>

#include "Agent.h"
#include "AgentConfig.h"
#include "base/UnixSignals.h"

namespace {

// Printed for --help and after each usage error.
const char* const kUsage =
    "Usage: field-console-agent --config FILE [--check]\n"
    "Watches the M852 controllers named in FILE (an INI file; see man field-console-agent) and serves\n"
    "their state as Prometheus metrics, and publishes their events and status over MQTT.\n"
    "  --config FILE  the configuration (installed: /etc/field-console/agent.conf)\n"
    "  --check        check the configuration and exit (status 0 when it is good)\n"
    "  --version      print the version\n";

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("field-console-agent"));
    QCoreApplication::setApplicationVersion(QStringLiteral(FC_VERSION));
    QTextStream out(stdout);
    QTextStream err(stderr);

    QString configFile;
    bool checkOnly = false;
    // mid(1) drops the program path.
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        // --help and --version end parsing with status 0, but an unknown argument earlier in the
        // list has already returned 2.
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            out << kUsage << Qt::flush;
            return 0;
        }
        if (a == QLatin1String("--version")) {
            out << "field-console-agent " << QCoreApplication::applicationVersion() << '\n' << Qt::flush;
            return 0;
        }
        if (a == QLatin1String("--check")) {
            checkOnly = true;
        } else if (a == QLatin1String("--config") && i + 1 < args.size()) {
            configFile = args.at(++i);
        } else if (a.startsWith(QLatin1String("--config="))) {
            // Drops the 9 characters of "--config=". An empty value leaves configFile empty, which
            // the check below rejects.
            configFile = a.mid(9);
        } else {
            err << "field-console-agent: unknown argument " << a << "\n" << kUsage << Qt::flush;
            return 2;
        }
    }
    if (configFile.isEmpty()) {
        err << "field-console-agent: --config FILE is needed\n" << kUsage << Qt::flush;
        return 2;
    }

    QStringList errors;
    // An empty result means the file failed; each entry of `errors` is one fault with its line.
    const auto config = AgentConfig::load(configFile, &errors);
    if (!config) {
        for (const QString& e : std::as_const(errors)) err << "field-console-agent: " << e << '\n';
        err << "field-console-agent: not started: the configuration has "
            << (errors.size() == 1 ? QStringLiteral("an error")
                                   : QStringLiteral("%1 errors").arg(errors.size()))
            << '\n'
            << Qt::flush;
        return 2;
    }
    // --check stops here, before any signal handling, binding or network connection.
    if (checkOnly) {
        out << configFile << ": " << config->controllers.size() << " controller(s), configuration good\n"
            << Qt::flush;
        return 0;
    }

    UnixSignals unixSignals;
    // Each of the three signals ends the event loop, so exec returns and stop runs below.
    if (!unixSignals.watch({SIGTERM, SIGINT, SIGHUP}, [](int) { QCoreApplication::quit(); })) {
        std::perror("field-console-agent: socketpair");
        return 1;
    }

    Agent agent(*config, err);
    // Start failures are reported by the agent itself on `err`.
    if (!agent.start()) return 3;
    const int rc = QCoreApplication::exec();
    // Runs after the event loop has ended, while the agent and the application still exist.
    agent.stop();
    return rc;
}
