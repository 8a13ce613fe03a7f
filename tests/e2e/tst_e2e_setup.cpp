// Setup files end to end: field-console-cli saves the settings of one simulated controller (m852-sim
// on a pseudo-terminal), restores them into a second one with other contents, and compare-setup
// then finds the second equal to the file; compare-setup on files alone; a link that answers nothing.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <memory>
#include <random>

#include "EndToEnd.h"
#include "comm/CMsgManager.h"
#include "comm/CScanLoop.h"
#include "files/CSetupRestore.h"
#include "files/SetupRecord.h"

namespace {

using e2e::runCli;
using CliResult = e2e::ProcessResult;

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The 307 setup registers a simulator holds, in block order.
std::optional<QList<quint16>> setupRegisters(e2e::Simulator& sim) { return sim.heldIn(SetupRecord::kBlocks); }

// The multiple-register writes (function 16) in a request log.
qsizetype writesIn(const QList<e2e::Request>& log) {
    return std::count_if(log.cbegin(), log.cend(), [](const e2e::Request& r) { return r.function == 16; });
}

SetupRecord::Words wordsOf(const QList<quint16>& registers) {
    SetupRecord::Words w{};
    for (int k = 0; k < SetupRecord::kWords; ++k) w[size_t(k)] = static_cast<qint16>(registers.at(k));
    return w;
}

}  // namespace

class TestE2eSetup : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // A simulator on its own link.
    std::unique_ptr<e2e::Simulator> startSim(const QString& link, const QStringList& extra = {}) {
        auto s = std::make_unique<e2e::Simulator>();
        s->setLink(path(link));
        if (!s->start(extra)) {
            qWarning() << s->errorString();
            return nullptr;
        }
        return s;
    }

    QStringList on(const QString& link) const {
        return {QStringLiteral("--device"), path(link), QStringLiteral("--scan-rate"), QStringLiteral("100")};
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // Files that are not setup files are refused before the port is opened: random and zero-filled
    // 614-byte files (their fields break the setup dialogs' rules), a 4096-byte file, an 800-byte
    // screen file, a folder. The simulator's request log shows no request at all. --force then writes
    // a zero-filled file all the same.
    void restoreRefusesFilesThatAreNotSetups() {
        E2E_REQUIRE_SIMULATOR();
        auto target = startSim(QStringLiteral("refuse"));
        QVERIFY(target);
        std::mt19937 random(852);
        auto randomBytes = [&random](int n) {
            QByteArray b(n, Qt::Uninitialized);
            for (char& c : b) c = static_cast<char>(random() & 0xFF);
            return b;
        };
        QList<QPair<QString, QString>> cases;  // file, what stderr must say
        const QString outside = QStringLiteral("outside what the setup dialogs accept");
        QVERIFY(writeFile(path(QStringLiteral("zeros.sdf")), QByteArray(614, '\0')));
        cases.append({path(QStringLiteral("zeros.sdf")), outside});
        QVERIFY(writeFile(path(QStringLiteral("big.sdf")), randomBytes(4096)));
        cases.append({path(QStringLiteral("big.sdf")), QStringLiteral("holds 4096 bytes")});
        QVERIFY(writeFile(path(QStringLiteral("screen.sdf")), QByteArray("3,1200,1440,0\r\n").repeated(50)));
        cases.append({path(QStringLiteral("screen.sdf")), QStringLiteral("This is not a setup data file")});
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("folder.sdf")));
        cases.append({path(QStringLiteral("folder.sdf")), QStringLiteral("is a folder")});
        for (int n = 0; n < 40; ++n) {
            const QString file = path(QStringLiteral("random-%1.sdf").arg(n));
            QVERIFY(writeFile(file, randomBytes(614)));
            cases.append({file, outside});
        }
        for (const auto& [file, says] : cases) {
            const CliResult r =
                runCli(on(QStringLiteral("refuse")) << QStringLiteral("restore-setup") << file);
            QVERIFY2(r.exitCode == 2, qPrintable(file + u'\n' + r.err));
            QVERIFY2(r.err.contains(says), qPrintable(r.err));
            QVERIFY2(r.err.contains(QLatin1String("Unable to restore setup.")), qPrintable(r.err));
        }
        QVERIFY(target->log().all().isEmpty());

        const CliResult forced = runCli(on(QStringLiteral("refuse"))
                                        << QStringLiteral("restore-setup") << QStringLiteral("--force")
                                        << path(QStringLiteral("zeros.sdf")));
        QVERIFY2(forced.exitCode == 0, qPrintable(forced.err));
        QVERIFY(forced.err.contains(QLatin1String("--force: writing it anyway")));
        QCOMPARE(writesIn(target->log().all()), 12);
    }

    // 30 % of the replies dropped on the line: a block is written again until its echo comes, at
    // most three times, and the outcome agrees with the request log block by block (confirmed exactly
    // when one of its writes was answered; never more than three writes; nothing after the echo).
    void restoreOverDroppingLine_data() {
        QTest::addColumn<int>("seed");
        QTest::newRow("seed 3") << 3;
        QTest::newRow("seed 11") << 11;
        QTest::newRow("seed 29") << 29;
    }
    void restoreOverDroppingLine() {
        E2E_REQUIRE_SIMULATOR();
        QFETCH(int, seed);
        auto source = startSim(QStringLiteral("clean"));
        QVERIFY(source);
        const QString file = path(QStringLiteral("clean.sdf"));
        CliResult r = runCli(on(QStringLiteral("clean")) << QStringLiteral("save-setup") << file);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        auto lossy = startSim(QStringLiteral("lossy"),
                              {QStringLiteral("--drop"), QStringLiteral("0.3"), QStringLiteral("--seed"),
                               QString::number(seed), QStringLiteral("--no-pacing")});
        QVERIFY(lossy);
        r = runCli(on(QStringLiteral("lossy")) << QStringLiteral("restore-setup") << file);
        const QStringList lines = r.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const qsizetype summaryAt = lines.indexOf(QRegularExpression(QStringLiteral("Setup restore.*")));
        QVERIFY2(summaryAt >= 0, qPrintable(r.err));
        const QStringList notConfirmed = lines.mid(summaryAt + 1);
        QCOMPARE(r.exitCode, notConfirmed.isEmpty() ? 0 : 1);
        const QList<e2e::Request> requests = lossy->log().all();
        for (int i = 0; i < SetupRecord::kBlockCount; ++i) {
            const auto& b = SetupRecord::kBlocks[size_t(i)];
            int writes = 0;
            int answered = 0;
            for (const e2e::Request& o : requests) {
                if (o.function != 16 || o.start != b.start) continue;
                ++writes;
                // The simulator logs what befell its reply under "fault": a dropped (or damaged)
                // reply never reached the program, so that write was not confirmed.
                if (o.answer == QLatin1String("ok") && !o.fault.value(QLatin1String("dropped")).toBool() &&
                    !o.fault.value(QLatin1String("crc")).toBool() &&
                    !o.fault.value(QLatin1String("truncated")).toBool())
                    ++answered;
            }
            const QString range = QStringLiteral("(registers %1-%2)").arg(b.start).arg(b.start + b.count - 1);
            const bool listed = std::any_of(notConfirmed.cbegin(), notConfirmed.cend(),
                                            [&](const QString& l) { return l.contains(range); });
            QVERIFY2(writes >= 1 && writes <= 3, qPrintable(range));
            QCOMPARE(listed, answered == 0);
            if (answered > 0)
                QCOMPARE(answered, 1);  // nothing sent again after the echo
            else
                QCOMPARE(writes, 3);
        }
        for (const QString& l : notConfirmed)
            QVERIFY2(l.endsWith(QLatin1String("it may or may not have been applied.")), qPrintable(l));
    }

    // The port lost in the middle of a restore (the simulator ends): the command line names every
    // block that was not confirmed, and what became of it, and exits 1.
    void restoreCutByLostPort() {
        E2E_REQUIRE_SIMULATOR();
        auto source = startSim(QStringLiteral("src"));
        QVERIFY(source);
        const QString file = path(QStringLiteral("src.sdf"));
        const CliResult saved = runCli(on(QStringLiteral("src")) << QStringLiteral("save-setup") << file);
        QVERIFY2(saved.exitCode == 0, qPrintable(saved.err));
        auto target = startSim(QStringLiteral("vanishing"));
        QVERIFY(target);
        QProcess cli;
        cli.start(e2e::cliProgram(),
                  QStringList{QStringLiteral("--device"), path(QStringLiteral("vanishing")),
                              QStringLiteral("--scan-rate"), QStringLiteral("250"),
                              QStringLiteral("restore-setup"), file});
        cli.setReadChannel(QProcess::StandardError);
        QVERIFY(cli.waitForStarted());
        QByteArray err;
        while (!err.contains("4 of 12 blocks confirmed") && cli.state() == QProcess::Running) {
            cli.waitForReadyRead(5000);
            err += cli.readAllStandardError();
        }
        QVERIFY2(err.contains("4 of 12 blocks confirmed"), err.constData());
        target->stop();
        const bool ended = cli.waitForFinished(20000);
        err += cli.readAllStandardError();
        QVERIFY2(ended, err.constData());
        const QString text = QString::fromLocal8Bit(err);
        QCOMPARE(cli.exitCode(), 1);
        QVERIFY2(text.contains(QLatin1String("the port was lost")), qPrintable(text));
        QVERIFY2(text.contains(QRegularExpression(
                     QStringLiteral("Setup restore incomplete: [4-6] of 12 blocks confirmed."))),
                 qPrintable(text));
        QVERIFY2(text.contains(QLatin1String("Date / Time (registers 1252-1254): not sent (the connection "
                                             "was closed first); not applied.")),
                 qPrintable(text));
    }

    // The engine as the program runs it: a restore cut by Disconnect after some blocks, then Connect
    // to a second controller. The second controller's request log holds the polls and not one write.
    void disconnectThenSecondController() {
        E2E_REQUIRE_SIMULATOR();
        auto first = startSim(QStringLiteral("ctl-a"));
        auto second = startSim(QStringLiteral("ctl-b"));
        QVERIFY(first && second);
        const auto registers = setupRegisters(*first);
        QVERIFY(registers);

        CScanLoop loop;
        CMsgManager manager;
        manager.setScanHost(&loop);
        loop.setManager(&manager);
        loop.setReadScanRate(60);
        loop.setWriteScanRate(60);
        CSetupRestore restore(manager);
        connect(&loop, &CScanLoop::ticked, &restore, &CSetupRestore::OnScanTick);
        CSerialService& serial = loop.serial();
        serial.COM_Initialize();
        const int number = CSerialService::maxPortNumber();
        serial.setPortOverrides({{number, path(QStringLiteral("ctl-a"))}});
        serial.setCOM_Number(static_cast<qint16>(number));
        // A display window's poll keeps the scan going, as in the program.
        auto poll = std::make_shared<CMsgPacketNode>();
        poll->setWinID(3);
        poll->setStartingReg(2);
        poll->setNumReg(14);
        manager.AddMsgPacket(poll);

        QVERIFY(manager.Connect());
        QSignalSpy progress(&restore, &CSetupRestore::Progress);
        QSignalSpy finished(&restore, &CSetupRestore::Finished);
        restore.Start(wordsOf(*registers));
        QTRY_VERIFY_WITH_TIMEOUT(restore.Confirmed() >= 5, 20000);
        QVERIFY(manager.Disconnect());
        QCOMPARE(finished.size(), 1);
        QVERIFY(restore.Confirmed() < 12);
        const QStringList summary = restore.SummaryLines();
        QVERIFY2(summary.last().endsWith(
                     QLatin1String("not sent (the connection was closed first); not applied.")),
                 qPrintable(summary.join(u'\n')));

        serial.setPortOverrides({{number, path(QStringLiteral("ctl-b"))}});
        QVERIFY(manager.Connect());
        QSignalSpy ticked(&loop, &CScanLoop::ticked);
        while (ticked.size() < 12) QVERIFY(ticked.wait(5000));
        QVERIFY(manager.Disconnect());
        const QList<e2e::Request> log = second->log().all();
        QVERIFY(log.size() >= 8);
        QCOMPARE(writesIn(log), 0);
    }

    // Save from one controller, restore into another with other contents: afterwards the second's
    // 307 setup registers equal the first's, and compare-setup of it against the file says equal.
    void saveRestoreAcrossControllers() {
        E2E_REQUIRE_SIMULATOR();
        auto first = startSim(QStringLiteral("first"));
        QVERIFY(first);
        // Other settings in the second: calendar, source settings, common alarms, texts, daylight saving.
        auto second = startSim(QStringLiteral("second"),
                               {QStringLiteral("--set"), QStringLiteral("910=1234"), QStringLiteral("--set"),
                                QStringLiteral("23=999"), QStringLiteral("--set"), QStringLiteral("800=7"),
                                QStringLiteral("--set"), QStringLiteral("1164=65535"),
                                QStringLiteral("--set"), QStringLiteral("1254=3")});
        QVERIFY(second);
        const auto before = setupRegisters(*second);
        const auto wanted = setupRegisters(*first);
        QVERIFY(before && wanted);
        QVERIFY(*before != *wanted);

        const QString file = path(QStringLiteral("first.sdf"));
        CliResult r = runCli(on(QStringLiteral("first")) << QStringLiteral("save-setup") << file);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QVERIFY2(r.err.contains(QLatin1String("12 of 12 blocks received")), qPrintable(r.err));
        const QByteArray bytes = fileBytes(file);
        QCOMPARE(bytes.size(), 614);
        QCOMPARE(quint16(quint8(bytes.at(0)) | (quint8(bytes.at(1)) << 8)), wanted->first());  // register 910

        // Before the restore the live controller differs from the file, register by register.
        r = runCli(on(QStringLiteral("second"))
                   << QStringLiteral("compare-setup") << file << QStringLiteral("live"));
        QVERIFY2(r.exitCode == 1, qPrintable(r.err));
        // Each differing setting by its window and field: 910 is the flag word of calendar event 1,
        // 1164 the last word of the contactor serial number, 23 = 999 sets bits beside the rotation.
        const QString shown = r.out.join(QLatin1Char('\n'));
        auto hasLine = [&r](const QString& start) {
            return std::any_of(r.out.begin(), r.out.end(),
                               [&](const QString& l) { return l.startsWith(start); });
        };
        QVERIFY2(hasLine(QStringLiteral("Calendar Mode | Event 1 ")), qPrintable(shown));
        QVERIFY2(hasLine(QStringLiteral("System Info | Contactor Serial No. | ")), qPrintable(shown));
        QVERIFY2(hasLine(QStringLiteral("Source Info | Expected Rotation, other bits | ")),
                 qPrintable(shown));
        QVERIFY2(r.out.last().endsWith(QLatin1String("fields differ")), qPrintable(shown));

        r = runCli(on(QStringLiteral("second")) << QStringLiteral("restore-setup") << file);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QVERIFY2(r.err.contains(QLatin1String("Setup restored: 12 of 12 blocks confirmed.")),
                 qPrintable(r.err));

        const auto after = setupRegisters(*second);
        QVERIFY(after);
        QCOMPARE(*after, *wanted);
        r = runCli(on(QStringLiteral("second"))
                   << QStringLiteral("compare-setup") << QStringLiteral("live") << file);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(r.out, QStringList{QStringLiteral("No fields differ")});
    }

    // A controller that answers nothing: the save stops after three rounds, names the blocks and
    // writes no file; a port that does not exist ends with status 3.
    void saveWithoutReplies() {
        E2E_REQUIRE_SIMULATOR();
        auto mute = startSim(QStringLiteral("mute"), {QStringLiteral("--drop"), QStringLiteral("1")});
        QVERIFY(mute);
        const QString file = path(QStringLiteral("mute.sdf"));
        CliResult r = runCli(QStringList{QStringLiteral("--device"), path(QStringLiteral("mute")),
                                         QStringLiteral("--scan-rate"), QStringLiteral("30"),
                                         QStringLiteral("save-setup"), file});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QLatin1String("Unable to save setup.")), qPrintable(r.err));
        QVERIFY2(r.err.contains(QLatin1String("1252 x 3")), qPrintable(r.err));
        QVERIFY(!QFile::exists(file));

        // compare-setup against it says what failed: the controller's setup could not be read.
        const QString other = path(QStringLiteral("other.sdf"));
        QVERIFY(writeFile(other, QByteArray(614, '\0')));
        r = runCli(QStringList{QStringLiteral("--device"), path(QStringLiteral("mute")),
                               QStringLiteral("--scan-rate"), QStringLiteral("30"),
                               QStringLiteral("compare-setup"), QStringLiteral("live"), other});
        QCOMPARE(r.exitCode, 4);
        QVERIFY2(r.err.contains(QLatin1String("Unable to read the controller's setup.")), qPrintable(r.err));
        QVERIFY2(!r.err.contains(QLatin1String("Unable to save setup.")), qPrintable(r.err));

        r = runCli({QStringLiteral("--device"), path(QStringLiteral("nothing-here")),
                    QStringLiteral("save-setup"), file});
        QCOMPARE(r.exitCode, 3);
    }

    // compare-setup on files alone: equal; one changed setting, named by its window and field with
    // both values as shown; one register holding several settings (only those that changed); a short
    // file; and a short file refused by restore-setup before the port is opened.
    void compareFiles_data() {
        QTest::addColumn<int>("changedWord");  // -1: none
        QTest::addColumn<int>("newValue");
        QTest::addColumn<int>("secondSize");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("out");
        const QStringList equal{QStringLiteral("No fields differ")};
        QTest::newRow("equal") << -1 << 0 << 614 << 0 << equal;
        QTest::newRow("equal, second longer") << -1 << 0 << 700 << 0 << equal;
        QTest::newRow("one changed field")  // word 94 = register 33
            << 94 << 63 << 614 << 1
            << QStringList{QStringLiteral("Time Delays | Source E Eng. Start | 01:34 | 01:03"),
                           QStringLiteral("1 field differs")};
        QTest::newRow("flags of one register")  // word 160 = register 740: 0x00A0 -> 0xFFFB
            << 160 << -5 << 614 << 1
            << QStringList{QStringLiteral("System Summary | Commit to Transfer | Disabled | Enabled"),
                           QStringLiteral("System Summary | Ext. Eng. Time Delay | Disabled | Enabled"),
                           QStringLiteral("System Summary | In Phase Monitor | Disabled ( 0 deg.  ) | "
                                          "Disabled ( -1 deg. LEAD )"),
                           QStringLiteral("System Summary | Register 740, other bits | 0x0080 | 0x00CA"),
                           QStringLiteral("4 fields differ")};
        QTest::newRow("short file") << -1 << 0 << 613 << 2 << QStringList{};
    }
    void compareFiles() {
        QFETCH(int, changedWord);
        QFETCH(int, newValue);
        QFETCH(int, secondSize);
        QFETCH(int, exitCode);
        QFETCH(QStringList, out);
        SetupRecord::Words a{};
        for (int k = 0; k < SetupRecord::kWords; ++k) a[size_t(k)] = static_cast<qint16>(k);
        SetupRecord::Words b = a;
        if (changedWord >= 0) b[size_t(changedWord)] = qint16(newValue);
        QByteArray second = SetupRecord::toBytes(b);
        second = second.leftJustified(secondSize, '\0', true);
        const QString fa = path(QStringLiteral("a.sdf"));
        const QString fb = path(QStringLiteral("b.sdf"));
        QVERIFY(writeFile(fa, SetupRecord::toBytes(a)));
        QVERIFY(writeFile(fb, second));

        const CliResult r = runCli({QStringLiteral("compare-setup"), fa, fb});
        QCOMPARE(r.exitCode, exitCode);
        QCOMPARE(r.out, out);
        if (exitCode == 2) {
            QVERIFY2(r.err.contains(QLatin1String("613 bytes")), qPrintable(r.err));
            const CliResult restore =
                runCli({QStringLiteral("--device"), path(QStringLiteral("nothing-here")),
                        QStringLiteral("restore-setup"), fb});
            QCOMPARE(restore.exitCode, 2);
            QVERIFY2(restore.err.contains(QLatin1String("Unable to restore setup.")),
                     qPrintable(restore.err));
        }
    }
};

QTEST_GUILESS_MAIN(TestE2eSetup)

#include "tst_e2e_setup.moc"
