// field-console-cli-report: the report command of field-console-cli, which hands it over to this
// program so that its other commands start without Qt GUI.

#include <QGuiApplication>
#include <QTextStream>

#include "CliReport.h"
#include "CliTrace.h"

int main(int argc, char* argv[]) {
    // The report is laid out with Qt GUI, which needs a platform; a terminal session has no display,
    // so it runs offscreen unless told otherwise.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("field-console-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(FC_VERSION));
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = CliTrace::take(app.arguments().mid(1));
    return CliReport::Run(args, out, err);
}
