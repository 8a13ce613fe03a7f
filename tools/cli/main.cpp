// field-console-cli: reads and writes controller registers from scripts, on the program's own
// polling engine and scan loop.

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTextStream>
#include <cstdio>
#include <memory>

#include "CliEvents.h"
#include "CliLog.h"
#include "CliOptions.h"
#include "CliReport.h"
#include "CliSession.h"
#include "CliSetup.h"
#include "CliTrace.h"

namespace {

// The report is laid out with Qt GUI, which needs a platform; a terminal session has no display, so
// it runs offscreen unless told otherwise.
bool wantsGui(int argc, char* argv[]) {
    QStringList args;
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    return CliReport::Handles(args);
}

}  // namespace

int main(int argc, char* argv[]) {
    const bool gui = wantsGui(argc, argv);
    if (gui && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's own event loop instead of GLib's: a headless tool has no GLib sources to serve, and GLib's
    // wakes itself through an eventfd each time the scan timer is re-armed (twice per poll), which
    // doubled the system calls per poll. The user's setting wins when there is one.
    if (!gui && !qEnvironmentVariableIsSet("QT_NO_GLIB")) qputenv("QT_NO_GLIB", "1");
    std::unique_ptr<QCoreApplication> application =
        gui ? std::make_unique<QGuiApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication& app = *application;
    QCoreApplication::setApplicationName(QStringLiteral("field-console-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(FC_VERSION));

    QTextStream out(stdout);
    QTextStream err(stderr);

    const QStringList args = CliTrace::take(app.arguments().mid(1));
    if (const auto code = CliSetup::run(args, out, err)) return *code;
    if (CliReport::Handles(args)) return CliReport::Run(args, out, err);
    if (CliEvents::Handles(args)) return CliEvents::Run(app, args, out, err);
    if (CliLog::Handles(args)) return CliLog::Run(app, args, out, err);

    QString error;
    const auto options = CliOptions::parse(args, &error);
    if (!options) {
        err << "field-console-cli: " << error << "\n(field-console-cli --help shows the usage)\n"
            << Qt::flush;
        return 2;
    }
    switch (options->command) {
        case CliOptions::Command::Help:
            out << CliOptions::usage() << CliSetup::usage() << CliReport::Usage() << CliEvents::Usage()
                << CliLog::Usage() << Qt::flush;
            return 0;
        case CliOptions::Command::Version:
            out << "field-console-cli " << QCoreApplication::applicationVersion() << '\n' << Qt::flush;
            return 0;
        default:
            break;
    }

    CliSession session(*options, out, err);
    QObject::connect(&session, &CliSession::finished, &app, [](int code) { QCoreApplication::exit(code); });
    session.start();
    return app.exec();
}
