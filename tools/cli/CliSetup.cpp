#include "CliSetup.h"

#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <functional>
#include <memory>

#include "CliConnect.h"
#include "CliOptions.h"
#include "CliTrace.h"
#include "comm/CMsgManager.h"
#include "comm/CScanLoop.h"
#include "comm/SerialDeviceNames.h"
#include "files/CSetupRestore.h"
#include "files/C_M852_SetupSave.h"
#include "files/SetupFields.h"
#include "files/SetupFieldRules.h"
#include "files/SetupFile.h"
#include "files/SetupRecord.h"
#include "sim/BuiltInController.h"

namespace {

const QString kSave = QStringLiteral("save-setup");
const QString kRestore = QStringLiteral("restore-setup");
const QString kCompare = QStringLiteral("compare-setup");
const QString kLive = QStringLiteral("live");

// Exit statuses. compare-setup needs 1 for "the setups differ", so a live read that fails there
// ends with kNoReplyCompare instead of kNoReply.
constexpr int kOk = 0;
constexpr int kNoReply = 1;
constexpr int kDiffer = 1;
constexpr int kUsageOrFile = 2;
constexpr int kPortFailure = 3;
constexpr int kNoReplyCompare = 4;

struct Command {
    CliOptions options;  // the port options
    QString name;
    QStringList operands;
};

// Finds the command word behind the global options. Nothing when it is not a setup command (or when
// --help / --version come first): CliOptions then handles the line.
std::optional<int> commandIndex(const QStringList& args) {
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h") || arg == QLatin1String("--version"))
            return std::nullopt;
        if (CliOptions::takesValue(arg)) {
            ++i;
            continue;
        }
        if (arg.startsWith(QLatin1Char('-'))) continue;
        if (arg == kSave || arg == kRestore || arg == kCompare) return i;
        return std::nullopt;
    }
    return std::nullopt;
}

// The engine for one command: scan loop, message manager and setup-save object, on the port the
// options name.
class SetupLink : public QObject {
public:
    SetupLink(const CliOptions& options, QTextStream& err)
        : m_options(options), m_err(err), m_setup(&m_manager) {
        m_manager.setScanHost(&m_loop);
        CliTrace::attach(m_manager, m_loop.serial());
        m_loop.setManager(&m_manager);
        m_loop.setReadScanRate(static_cast<qint16>(options.scanRateMs));
        m_loop.setWriteScanRate(static_cast<qint16>(options.scanRateMs));
        m_loop.setAutomaticScanRate(options.automaticScanRate);
        m_setup.setRounds(options.tries);

        CSerialService& serial = m_loop.serial();
        options.configure(serial);
        if (options.usesSimulator())
            m_err << "field-console-cli: port 0: using the built-in simulated controller, not a real device\n"
                  << Qt::flush;
        m_setup.Restore().setTries(options.tries);
        connect(&m_loop, &CScanLoop::ticked, &m_setup, &C_M852_SetupSave::OnScanTick);
        connect(&serial, &CSerialService::portLost, this, [this](const QString& reason) {
            const CliConnect::Loss loss = CliConnect::lossOf(m_loop, reason);
            m_err << "field-console-cli: " << loss.message << '\n' << Qt::flush;
            m_setup.StopSave(loss.message);
            // A restore has ended with the link (its blocks are told) and reports itself.
            if (!m_restoring) m_events.exit(loss.exitCode == 3 ? kPortFailure : kNoReply);
        });
    }

    ~SetupLink() override { m_manager.Disconnect(); }

    // Reads the controller's settings into FILE (or, with an empty name, into setup().Record()).
    int save(const QString& fileName, const QString& command) {
        connect(&m_setup, &C_M852_SetupSave::SaveProgress, this, [this, command](int received, int total) {
            m_err << command << ": " << received << " of " << total << " blocks received\n" << Qt::flush;
        });
        connect(&m_setup, &C_M852_SetupSave::DataSaved, this, [this] { m_events.exit(kOk); });
        connect(&m_setup, &C_M852_SetupSave::SetupRead, this, [this] { m_events.exit(kOk); });
        connect(&m_setup, &C_M852_SetupSave::SaveFailed, this, [this, command](const QString& reason) {
            // compare-setup only reads the controller: it says so.
            m_err << "field-console-cli: "
                  << (command == kCompare ? QStringLiteral("Unable to read the controller's setup. ")
                                          : QStringLiteral("Unable to save setup. "))
                  << reason << '\n'
                  << Qt::flush;
            // Every block arrived: what failed is writing the file.
            m_events.exit(m_setup.ReceivedMask() == SetupRecord::kCompleteMask ? kUsageOrFile : kNoReply);
        });
        if (const auto failed = connectAndRun(true, [this, fileName] {
                if (fileName.isEmpty())
                    m_setup.ReadSetup();
                else
                    m_setup.SaveSetup(fileName);
            }))
            return *failed;
        return m_exitCode;
    }

    // Writes `words` into the controller block by block and reports which blocks it confirmed.
    int restore(const SetupRecord::Words& words) {
        m_restoring = true;
        CSetupRestore& restore = m_setup.Restore();
        connect(&restore, &CSetupRestore::Progress, this, [this](int confirmed, int total) {
            m_err << "restore-setup: " << confirmed << " of " << total << " blocks confirmed\n" << Qt::flush;
        });
        connect(&restore, &CSetupRestore::Finished, this, [this, &restore] {
            m_restoring = false;
            for (const QString& line : restore.SummaryLines()) m_err << line << '\n';
            m_err.flush();
            // From the event loop: the last block may be settled before the loop runs.
            const int code = restore.AllConfirmed() ? kOk : kNoReply;
            QMetaObject::invokeMethod(
                this, [this, code] { m_events.exit(code); }, Qt::QueuedConnection);
        });
        // Queued once the port is open: Connect drops whatever was queued before it.
        if (const auto failed = connectAndRun(false, [this, words] { m_setup.WriteSetup(words); })) {
            m_restoring = false;
            return *failed;
        }
        return m_exitCode;
    }

    [[nodiscard]] const C_M852_SetupSave& setup() const { return m_setup; }

private:
    // Opens the port and runs the scan until a handler ends the loop. Returns the exit status when
    // the port could not be opened.
    std::optional<int> connectAndRun(bool firstIsRead, const std::function<void()>& start) {
        m_loop.SetScanInterval(firstIsRead);
        if (!m_manager.Connect()) {
            m_err << "field-console-cli: cannot open the port: " << m_loop.serial().lastOpenFailure().message
                  << '\n'
                  << Qt::flush;
            return kPortFailure;
        }
        start();
        // The first request goes out now (over the network: once connected); the timer takes over.
        CliConnect::whenConnected(m_loop, this,
                                  [this] { QTimer::singleShot(0, this, [this] { m_loop.tick(); }); });
        m_exitCode = m_events.exec();
        m_manager.Disconnect();
        return std::nullopt;
    }

    CliOptions m_options;
    QTextStream& m_err;
    CScanLoop m_loop;
    CMsgManager m_manager;
    C_M852_SetupSave m_setup;
    QEventLoop m_events;
    int m_exitCode = kNoReply;
    bool m_restoring = false;
};

// A setup file's record; a message and nothing when it cannot be read or is short.
std::optional<SetupRecord::Words> readFile(const QString& fileName, QTextStream& err) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        err << "field-console-cli: " << fileName << ": " << file.errorString() << '\n' << Qt::flush;
        return std::nullopt;
    }
    const QByteArray bytes = file.read(SetupRecord::kFileSize);
    const auto words = SetupRecord::fromBytes(bytes);
    if (!words)
        err << "field-console-cli: " << fileName << " holds " << bytes.size() << " bytes; a setup file holds "
            << SetupRecord::kFileSize << '\n'
            << Qt::flush;
    return words;
}

int compare(const Command& c, QTextStream& out, QTextStream& err) {
    std::array<SetupRecord::Words, 2> records{};
    // Files first: a bad file ends the run before the controller is asked anything.
    for (int i = 0; i < 2; ++i) {
        if (c.operands.at(i) == kLive) continue;
        const auto words = readFile(c.operands.at(i), err);
        if (!words) return kUsageOrFile;
        records[size_t(i)] = *words;
    }
    for (int i = 0; i < 2; ++i) {
        if (c.operands.at(i) != kLive) continue;
        SetupLink link(c.options, err);
        const int code = link.save(QString(), kCompare);
        if (code != kOk) return code == kPortFailure ? kPortFailure : kNoReplyCompare;
        records[size_t(i)] = link.setup().Record();
    }
    const auto differences = SetupFields::Compare(records[0], records[1]);
    for (const auto& d : differences)
        out << d.field->group << " | " << d.field->label << " | " << d.a << " | " << d.b << '\n';
    out << SetupFields::CountText(differences.size()) << '\n' << Qt::flush;
    return differences.isEmpty() ? kOk : kDiffer;
}

// restore-setup: the file is read and every field checked before the port is opened; a file that is
// not a setup data file, or whose fields are outside what the setup dialogs accept (unless --force),
// writes nothing.
int restore(const Command& c, bool force, QTextStream& err) {
    const QString& fileName = c.operands.at(0);
    SetupRecord::Words words{};
    try {
        words = SetupFile::read(fileName);
    } catch (const ComponentError& e) {
        err << "field-console-cli: Unable to restore setup. " << e.description() << '\n' << Qt::flush;
        return kUsageOrFile;
    }
    const auto violations = SetupFieldRules::check(words);
    if (!violations.isEmpty()) {
        err << "field-console-cli: " << violations.size() << " field" << (violations.size() == 1 ? "" : "s")
            << " of " << fileName << " outside what the setup dialogs accept:\n";
        for (const auto& v : violations) err << "  " << SetupFieldRules::describe(v) << '\n';
        if (!force) {
            err << "field-console-cli: Unable to restore setup. Nothing was written; --force writes the file "
                   "anyway.\n"
                << Qt::flush;
            return kUsageOrFile;
        }
        err << "field-console-cli: --force: writing it anyway.\n" << Qt::flush;
    }
    SetupLink link(c.options, err);
    return link.restore(words);
}

}  // namespace

namespace CliSetup {

std::optional<int> run(const QStringList& args, QTextStream& out, QTextStream& err) {
    const auto index = commandIndex(args);
    if (!index) return std::nullopt;

    auto usageError = [&err](const QString& text) {
        err << "field-console-cli: " << text << "\n(field-console-cli --help shows the usage)\n" << Qt::flush;
        return kUsageOrFile;
    };

    Command c;
    c.name = args.at(*index);
    // The port options are checked exactly as for a read (the read itself is never run).
    QString error;
    const auto options = CliOptions::parse(
        args.mid(0, *index) << QStringLiteral("read") << QStringLiteral("1") << QStringLiteral("1"), &error);
    if (!options) return usageError(error);
    c.options = *options;
    c.operands = args.mid(*index + 1);
    bool force = false;
    if (c.name == kRestore && c.operands.removeAll(QStringLiteral("--force")) > 0) force = true;
    for (const QString& operand : c.operands)
        if (operand.startsWith(QLatin1String("--")))
            return usageError(QStringLiteral("unknown option %1 for %2").arg(operand, c.name));

    if (c.name == kCompare) {
        if (c.operands.size() != 2)
            return usageError(QStringLiteral("compare-setup takes A and B (files or live)"));
        if (c.operands.at(0) == kLive && c.operands.at(1) == kLive)
            return usageError(QStringLiteral("compare-setup: at most one of A and B can be live"));
        return compare(c, out, err);
    }
    if (c.operands.size() != 1 || c.operands.at(0).isEmpty())
        return usageError(QStringLiteral("%1 takes one FILE").arg(c.name));
    if (c.name == kRestore) return restore(c, force, err);
    SetupLink link(c.options, err);
    const int code = link.save(c.operands.at(0), kSave);
    if (code == kOk) err << "save-setup: setup saved to " << c.operands.at(0) << '\n' << Qt::flush;
    return code;
}

QString usage() {
    return QStringLiteral(
        "\n"
        "Setup files (the controller's 307 settings registers, 614 bytes, as File > Save Setup writes):\n"
        "  field-console-cli [port options] save-setup FILE\n"
        "  field-console-cli [port options] restore-setup [--force] FILE\n"
        "  field-console-cli [port options] compare-setup A B\n"
        "    save-setup reads the 12 settings blocks into FILE (--tries N: rounds in which missing\n"
        "    blocks are asked for again, default 3). restore-setup first checks FILE: a regular file\n"
        "    of exactly 614 bytes whose every field is within what the setup dialogs accept (the\n"
        "    fields outside are listed; --force writes such a file anyway); then it writes the 12\n"
        "    blocks, sends a block whose echo does not come again (--tries N sends at most, default\n"
        "    3) and ends with which blocks the controller confirmed. Progress goes to stderr.\n"
        "    compare-setup: A and B are setup files or \"live\" (the connected controller); prints\n"
        "    \"WINDOW | FIELD | A | B\" for each setting that differs, both values as the window shows\n"
        "    them, then the number of differing fields.\n"
        "    Exit status: 0 success / equal; 1 no valid reply or port lost (save, restore), or the\n"
        "    setups differ (compare), or a block not confirmed (restore); 2 usage error, or a FILE\n"
        "    that cannot be read or written, is not a setup data file or has fields out of range\n"
        "    (restore without --force); 3 the port could not be opened; 4 compare-setup got no valid\n"
        "    reply from the live controller.\n");
}

}  // namespace CliSetup
