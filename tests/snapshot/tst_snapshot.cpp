/*
 * Tests the fc-snapshot program end to end by running it as a child process, with FC_HOME in a
 * temporary folder and the offscreen platform, then checking its exit code, its standard output
 * and error, and the PNG and JSON captures it writes. Tests that pass --port 0 need no external
 * simulator. The tests that start an e2e::Simulator compare its request log and registers with
 * what the run should have done: function 3 requests are reads, and the others are writes. The
 * data-driven tests pair command lines with the writes, printed lines, messages and exit codes
 * they must produce.
 */
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

#include "EndToEnd.h"

namespace {

// One finished run of the program; exitCode stays -1 unless runProgram reports one.
struct Run {
    int exitCode = -1;
    QString err;
    QString out;
};

// The environment starts empty, so the child gets only these two variables here. The JSON and PNG
// captures go to the --out folder given in args, not to home.
Run runSnapshot(const QStringList& args, const QString& home) {
    QProcessEnvironment env;
    env.insert(QStringLiteral("FC_HOME"), home);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const e2e::ProcessResult p =
        e2e::runProgram(e2e::builtProgram(QStringLiteral("fc-snapshot")), args, 20000, env);
    // Standard output comes back as bytes and is decoded with the local 8-bit codec; standard
    // error is already text.
    return {p.exitCode, p.err, QString::fromLocal8Bit(p.stdOut)};
}

// Gives an empty object when the file cannot be opened or its content is not a JSON object, so
// callers can catch both cases with isEmpty().
QJsonObject readJson(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

// The writes (function 6 or 16) of a request log, one "FN@START:V V ..." text each.
QStringList writesIn(const e2e::RequestLog& log) {
    QStringList out;
    // Commas become spaces, so a logged "16@740:16,1" compares equal to the data row text
    // "16@740:16 1".
    for (const e2e::Request& r : log.writes()) out << r.text().replace(u',', u' ');
    return out;
}

}  // namespace

class tst_Snapshot : public QObject {
    Q_OBJECT
private slots:
    void sourceInfoAgainstSimulatedController() {
        QTemporaryDir home, out;
        QVERIFY(home.isValid() && out.isValid());
        // The last argument is the window type code; code 3 yields the DW_M852_SourceInfo window
        // and its SU_M852_SourceInfo setup dialog.
        const Run r = runSnapshot({"--role", "3", "--port", "0", "--out", out.path(), "3"}, home.path());
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));

        const QDir dir(out.path());
        // Each capture, including the main window, must load as an image with a non-zero size.
        for (const char* png : {"DW_M852_SourceInfo.png", "SU_M852_SourceInfo.png", "mdiMain.png"}) {
            const QImage image(dir.filePath(QLatin1String(png)));
            QVERIFY2(!image.isNull() && image.width() > 0 && image.height() > 0, png);
        }

        const QJsonObject window = readJson(dir.filePath("DW_M852_SourceInfo.json"));
        const QJsonObject dialog = readJson(dir.filePath("SU_M852_SourceInfo.json"));
        QVERIFY(!window.isEmpty());
        QVERIFY(!dialog.isEmpty());

        // Values the simulated controller holds (nominal 480 V / 60 Hz, line A-B of N 480.0 V).
        QCOMPARE(window["lblVoltAB_1"]["text"].toString(), QStringLiteral("480.0"));
        QCOMPARE(window["lblSysVolt_1"]["text"].toString(), QStringLiteral("480"));
        QCOMPARE(window["lblFreq_1"]["text"].toString(), QStringLiteral("60.0"));
        QCOMPARE(window["lblExpRotation_1"]["text"].toString(), QStringLiteral("ABC"));
        QCOMPARE(window["lblVoltAB_1"]["visible"].toBool(), true);

        // The dialog is filled from the same data: 60 Hz and ABC chosen, 50 Hz and CBA not.
        QCOMPARE(dialog["optFreq60_0"]["checked"], QJsonValue(true));
        QCOMPARE(dialog["optFreq50_0"]["checked"], QJsonValue(false));
        QCOMPARE(dialog["optRotateABC"]["checked"], QJsonValue(true));
        QCOMPARE(dialog["optRotateCBA"]["checked"], QJsonValue(false));
        QVERIFY(!window["lblVoltAB_1"].toObject().contains("checked"));  // only checkable controls have it

        // Background colours must be lowercase, six-digit hex such as "#f0f0f0"; an uppercase or
        // three-digit form fails the match.
        static const QRegularExpression colour(QStringLiteral("^#[0-9a-f]{6}$"));
        // Every control in both captures must carry a text string, visible and enabled booleans,
        // and a background colour, whatever its kind.
        for (const QJsonObject* file : {&window, &dialog}) {
            for (auto it = file->begin(); it != file->end(); ++it) {
                const QJsonObject e = it.value().toObject();
                const QString name = it.key();
                QVERIFY2(e["text"].isString(), qPrintable(name));
                QVERIFY2(e["visible"].isBool(), qPrintable(name));
                QVERIFY2(e["enabled"].isBool(), qPrintable(name));
                QVERIFY2(colour.match(e["background"].toString()).hasMatch(), qPrintable(name));
            }
        }
    }

    // Before every block has been read the dialog would show fields never read: it is not captured.
    void noDialogBeforeTheFirstRead() {
        QTemporaryDir home, out;
        QVERIFY(home.isValid() && out.isValid());
        // With --cycles 0 no block is read, so only the window is captured; the run still exits 0
        // and explains the skipped dialog on standard error.
        const Run r = runSnapshot({"--role", "3", "--port", "0", "--out", out.path(), "--cycles", "0", "3"},
                                  home.path());
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        const QDir dir(out.path());
        QVERIFY(QFile::exists(dir.filePath("DW_M852_SourceInfo.png")));
        QVERIFY(!QFile::exists(dir.filePath("SU_M852_SourceInfo.png")));
        QVERIFY2(r.err.contains(QStringLiteral("SourceInfo: setup not available now")), qPrintable(r.err));
    }

    // --accept presses OK in the captured dialog without an edit: the simulator's request log shows
    // the one write that makes, and it writes back exactly what the controller holds.
    void acceptWritesWhatWasRead() {
        E2E_REQUIRE_SIMULATOR();
        QTemporaryDir home, out;
        QVERIFY(home.isValid() && out.isValid());
        e2e::Simulator sim;
        QVERIFY2(sim.start({"--no-pacing"}), qPrintable(sim.errorString()));
        // Seven registers from 23 (23..29) are read before the run; an empty optional means the
        // read failed.
        const std::optional<QList<quint16>> before = sim.process().registers(23, 7);
        QVERIFY(before);
        const Run r = runSnapshot({"--role", "3", "--device", sim.devicePath(), "--out", out.path(),
                                   "--cycles", "2", "--accept", "3"},
                                  home.path());
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QVERIFY2(r.out.contains(QStringLiteral("accepted SU_M852_SourceInfo")), qPrintable(r.out));
        // After OK the controller must hold the same seven registers as before.
        QCOMPARE(sim.process().registers(23, 7), before);
        QCOMPARE(sim.stop(), 0);

        QList<e2e::Request> writes;
        int reads = 0;
        // Any request that is not function 3 counts as a write, so an unexpected write of any kind
        // makes the size check below fail.
        for (const e2e::Request& request : sim.log().all()) {
            if (request.function == 3)
                ++reads;
            else
                writes << request;
        }
        QVERIFY(reads >= 4);  // both blocks, before and after the OK
        QCOMPARE(writes.size(), 1);
        const e2e::Request w = writes.constFirst();
        QCOMPARE(w.function, 16);
        QCOMPARE(w.start, 23);
        QCOMPARE(w.count, 7);
        // The single write covers exactly the block read before and carries its values unchanged.
        QCOMPARE(w.values, *before);
    }

    // Edit steps with real keys and clicks in one window's setup dialog, then OK; every box on the
    // way answered as --answer says and printed. The simulator's request log shows what reached it.
    void editSteps_data() {
        // simArgs go to the simulator, args to fc-snapshot after the connection and role options,
        // and writes lists the expected log texts in order.
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("writes");
        QTest::addColumn<QStringList>("printed");  // lines standard output must contain
        // Window code 13 opens the SU_M852_NIP dialog; the typed address and chosen rate leave one
        // write of four registers from 1000, the first being 12.
        QTest::newRow("network port address and baud rate")
            << QStringList{} << QStringList{"--type", "txtAddr=12", "--choose", "cboBaudRate=9600", "13"} << 0
            << QStringList{"16@1000:12 5 1 1"} << QStringList{"accepted SU_M852_NIP"};
        // One step down on the module count writes two blocks in this order: two registers at 740,
        // then two at 30.
        QTest::newRow("module count stepped down")
            << QStringList{} << QStringList{"--step", "updNumROBs=-1", "10"} << 0
            << QStringList{"16@740:16 1", "16@30:400 5"} << QStringList{"accepted SU_M852_SysSummary"};
        // --set 92=116 presets register 92 in the simulator before the run, which makes OK raise
        // the warning box.
        QTest::newRow("forced transfer to off, answered yes")
            << QStringList{"--set", "92=116"} << QStringList{"--accept", "12"} << 0
            << QStringList{"16@65:74 56 57 58 59 64 71 94 95 96 97 98 99 55 55 55 55 55 55 55 55 55 55 55 55 "
                           "118 120 116 119 121 115 115 115 115 115"}
            << QStringList{"box \"WARNING\": You have selected 'Forced Transfer to Off' as an input.", "-> Yes",
                           "accepted SU_M852_ProgIO"};
        // Answering no to the same warning ends the run with exit code 7 and leaves the log with
        // no writes.
        QTest::newRow("forced transfer to off, answered no")
            << QStringList{"--set", "92=116"} << QStringList{"--answer", "no", "--accept", "12"} << 7
            << QStringList{} << QStringList{"-> No"};
        // The trailing x is refused with a beep, and the edit is refused as a whole, so OK writes
        // nothing and the run exits 7.
        QTest::newRow("a refused key beeps; the refused edit keeps OK from writing")
            << QStringList{} << QStringList{"--type", "txtRatedCurrent=4001x", "10"} << 7 << QStringList{}
            << QStringList{"beep"};
        // Answering no to this box cancels only the warning: both blocks are still written and the
        // run exits 0.
        QTest::newRow("extended start warning answered no")
            << QStringList{"--set", "740=0"}
            << QStringList{"--answer", "no", "--click", "chkExtStartTD", "10"} << 0
            << QStringList{"16@740:0 2", "16@30:400 5"}
            << QStringList{
                   "box \"WARNING\": A Battery Option Board must be installed to use extended time "
                   "delays. -> Cancel"};
    }
    void editSteps() {
        E2E_REQUIRE_SIMULATOR();
        QFETCH(QStringList, simArgs);
        QFETCH(QStringList, args);
        QTemporaryDir home, out;
        QVERIFY(home.isValid() && out.isValid());
        e2e::Simulator sim;
        QVERIFY2(sim.start(QStringList{"--no-pacing"} + simArgs), qPrintable(sim.errorString()));
        // The simulator supplies its own connection arguments, which come first on the command
        // line.
        const Run r = runSnapshot(sim.connection() + QStringList{"--role", "3", "--out", out.path()} + args,
                                  home.path());
        // The simulator is stopped, and must exit 0, before its log is compared.
        QCOMPARE(sim.stop(), 0);
        QFETCH(int, exitCode);
        QVERIFY2(r.exitCode == exitCode, qPrintable(r.err + r.out));
        // QTEST compares the collected writes with the row's writes column, order included.
        QTEST(writesIn(sim.log()), "writes");
        QFETCH(QStringList, printed);
        for (const QString& p : printed) QVERIFY2(r.out.contains(p), qPrintable(r.out));
    }

    // A step that names no control of the dialog fails the run and writes nothing.
    void unknownControl() {
        QTemporaryDir home, out;
        QVERIFY(home.isValid() && out.isValid());
        const Run r = runSnapshot(
            {"--role", "3", "--port", "0", "--out", out.path(), "--click", "cmdNoSuch", "13"}, home.path());
        // An unknown control name is its own failure, exit code 8, and the dialog is never
        // accepted.
        QCOMPARE(r.exitCode, 8);
        QVERIFY2(r.err.contains(QStringLiteral("fc-snapshot: SU_M852_NIP has no control named cmdNoSuch")),
                 qPrintable(r.err));
        QVERIFY(!r.out.contains(QStringLiteral("accepted")));
    }

    void failures_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("exitCode");  // 1 = bad command line, 3 = no connection
        QTest::newRow("unknown window code")
            << QStringList{"--role", "3", "--port", "0", "--out", "OUT", "99"}
            << "window type codes are 0..20, not 99" << 1;
        QTest::newRow("missing device")
            << QStringList{"--role", "3", "--device", "/nonexistent/tty", "--out", "OUT", "3"}
            << "cannot connect:" << 3;
        QTest::newRow("no role") << QStringList{"--port", "0", "--out", "OUT", "3"} << "--role is required"
                                 << 1;
        QTest::newRow("edit steps without one window")
            << QStringList{"--role", "3", "--port", "0", "--out", "OUT", "--click", "optOpen"}
            << "edit steps (--type, --click, --step, --choose) need exactly one window type" << 1;
        QTest::newRow("step without a sign")
            << QStringList{"--role", "3", "--port", "0", "--out", "OUT", "--step", "updNumROBs=1", "10"}
            << "--step takes NAME=+N or NAME=-N" << 1;
    }
    void failures() {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        QFETCH(int, exitCode);
        QTemporaryDir home, out;
        QVERIFY(home.isValid() && out.isValid());
        // Any argument that is exactly OUT becomes the temporary output folder, so the emptiness
        // check below looks at the folder the program was given.
        args.replaceInStrings(QRegularExpression(QStringLiteral("^OUT$")), out.path());
        const Run r = runSnapshot(args, home.path());
        QVERIFY2(r.exitCode == exitCode, qPrintable(r.err));
        // Every failure message is prefixed with the program name, so the check matches that
        // prefix together with the row's text.
        QVERIFY2(r.err.contains(QStringLiteral("fc-snapshot: ") + message), qPrintable(r.err));
        QVERIFY2(QDir(out.path()).isEmpty(), "nothing is written on failure");
    }
};

QTEST_MAIN(tst_Snapshot)
#include "tst_snapshot.moc"
