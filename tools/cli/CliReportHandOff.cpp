// The part of the report command that field-console-cli itself holds: recognising it, its usage, and
// handing the run to field-console-cli-report. The report is laid out with Qt GUI, and loading Qt
// GUI with the libraries it pulls in (fonts, X11, OpenGL, D-Bus) was most of the companion's start-up
// time; kept in its own program, the other commands start without it.

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include "CliOptions.h"
#include "CliReport.h"

#ifdef Q_OS_UNIX
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace CliReport {

bool Handles(const QStringList& args) {
    const int i = CliOptions::commandIndex(args);
    return i >= 0 && args.at(i) == QLatin1String("report");
}

QString helperPath() {
    const QDir here(QCoreApplication::applicationDirPath());
    const QString name = QStringLiteral("field-console-cli-report");
    // Beside the program in the build tree (and on Windows), else where the installation keeps it.
    for (const QString& candidate :
         {here.filePath(name),
          QDir::cleanPath(here.filePath(QStringLiteral(FC_CLI_REPORT_DIR "/") + name))}) {
#ifdef Q_OS_WIN
        const QString exe = candidate + QStringLiteral(".exe");
#else
        const QString& exe = candidate;
#endif
        if (QFileInfo(exe).isExecutable()) return exe;
    }
    return {};
}

int HandOff(int argc, char* argv[], QTextStream& err) {
    const QString helper = helperPath();
    if (helper.isEmpty()) {
        err << "field-console-cli: report: field-console-cli-report is not installed beside this program\n"
            << Qt::flush;
        return 2;
    }
#ifdef Q_OS_UNIX
    // The helper takes this process's place: same process id, terminal, signals and exit status.
    Q_UNUSED(argc);
    const QByteArray path = QFile::encodeName(helper);
    argv[0] = const_cast<char*>(path.constData());
    ::execv(path.constData(), argv);
    err << "field-console-cli: report: cannot start " << helper << ": " << std::strerror(errno) << '\n'
        << Qt::flush;
    return 2;
#else
    QStringList args;
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.setInputChannelMode(QProcess::ForwardedInputChannel);
    p.start(helper, args);
    if (!p.waitForStarted(-1)) {
        err << "field-console-cli: report: cannot start " << helper << ": " << p.errorString() << '\n'
            << Qt::flush;
        return 2;
    }
    p.waitForFinished(-1);
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : 1;
#endif
}

QString Usage() {
    return QStringLiteral(
        "\n"
        "Service report:\n"
        "  field-console-cli [port options] report [--compare FILE.sdf] [--technician NAME]\n"
        "                    [--page-size A4|Letter] FILE.pdf|FILE.html\n"
        "    Reads the controller's settings, identity, maintenance counters and event history and\n"
        "    writes the service report (PDF or HTML, by FILE's extension). --compare adds the settings\n"
        "    that differ from a setup file; --technician names who made the visit (default: the\n"
        "    login name); the page size defaults to Letter in the US and Canada, A4 elsewhere.\n"
        "    Exit status: 0 written; 1 no valid reply or port lost; 2 usage error, a FILE.sdf that\n"
        "    cannot be read or a report that cannot be written; 3 the port could not be opened.\n");
}

}  // namespace CliReport
