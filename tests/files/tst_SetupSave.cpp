// The setup data file: a save through the engine against the simulated controller (file contents,
// arrival order, lost blocks and the rounds that ask for them again), the restore's writes and the
// files it refuses, the record comparison behind compare-setup, and the main window's Save Setup /
// Restore Setup commands with their messages.

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QProgressBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <functional>
#include <random>
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

#include "GroupTestRig.h"
#include "ModbusTestFrames.h"
#include "ScriptedUiServices.h"
#include "app/mdiMain.h"
#include "comm/CScanLoop.h"
#include "files/CSetupRestore.h"
#include "files/C_M852_SetupSave.h"
#include "files/SetupFieldRules.h"
#include "files/SetupFile.h"
#include "files/SetupRecord.h"
#include "groups/CDataGroup.h"
#include "groups/CDisplayWindow.h"
#include "users/clsUser.h"

namespace {

int frameFunction(const QByteArray& frame) { return static_cast<quint8>(frame.at(1)); }
int frameStart(const QByteArray& frame) {
    return ((static_cast<quint8>(frame.at(2)) << 8) | static_cast<quint8>(frame.at(3))) + 1;
}
int frameCount(const QByteArray& frame) {
    return (static_cast<quint8>(frame.at(4)) << 8) | static_cast<quint8>(frame.at(5));
}
// Values of a function-16 request, high byte first on the wire.
QList<qint16> frameValues(const QByteArray& frame) {
    QList<qint16> values;
    for (int i = 0; i < frameCount(frame); ++i)
        values.append(static_cast<qint16>((static_cast<quint8>(frame.at(7 + 2 * i)) << 8) |
                                          static_cast<quint8>(frame.at(8 + 2 * i))));
    return values;
}

// The setup record the simulated controller holds.
SetupRecord::Words imageRecord(const sim::M852Image& image) {
    SetupRecord::Words words{};
    for (int k = 0; k < SetupRecord::kWords; ++k)
        words[size_t(k)] = static_cast<qint16>(image.valueOr(SetupRecord::registerOfWord(k)));
    return words;
}

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

PacketPtr packet(qint16 winId, qint32 function, const SetupRecord::Block& b, qint16 fill = 0) {
    auto p = std::make_shared<CMsgPacketNode>();
    p->setWinID(winId);
    p->setDeviceAddr(0);
    p->setMsgType(function);
    p->setPersistent(false);
    p->setStartingReg(b.start);
    p->setNumReg(b.count);
    for (int k = 0; k < b.count; ++k) p->setData(k, fill);
    return p;
}

// One scan tick as the scan loop runs it, ticked() included. The frame sent is answered by the
// simulated controller unless `lose` says the reply is lost on the line.
struct SaveRig {
    GroupTestRig rig;
    C_M852_SetupSave setup{&rig.manager()};
    QList<QByteArray> sent;
    std::function<bool(const QByteArray&)> lose;
    // When set and true for a frame, the controller answers it with exception 2 instead.
    std::function<bool(const QByteArray&)> refuse;

    void tick() {
        const qsizetype before = rig.host.sent.size();
        runTick(rig.manager());
        if (rig.host.sent.size() > before) {
            const QByteArray frame = rig.host.sent.last();
            sent.append(frame);
            if (refuse && refuse(frame)) {
                QByteArray body;
                body.append(frame.at(0));
                body.append(static_cast<char>(frame.at(1) | 0x80));
                body.append('\x02');
                rig.host.inject(testframes::withCrc(body));
            } else if (!lose || !lose(frame)) {
                rig.host.inject(rig.engine.handleFrame(frame));
            }
        }
        setup.OnScanTick();
    }
    // Ticks until the restore ended (or `limit` ticks went by).
    void runRestore(int limit = 200) {
        for (int i = 0; i < limit && setup.IsRestoring(); ++i) tick();
    }
    int writesOf(int start) const {
        return int(std::count_if(sent.cbegin(), sent.cend(), [start](const QByteArray& f) {
            return frameFunction(f) == 16 && frameStart(f) == start;
        }));
    }
    // Ticks until the save ended (or `limit` ticks went by).
    void runSave(int limit = 200) {
        for (int i = 0; i < limit && setup.IsSaving(); ++i) tick();
    }
    int readsOf(int start) const {
        return int(std::count_if(sent.cbegin(), sent.cend(), [start](const QByteArray& f) {
            return frameFunction(f) == 3 && frameStart(f) == start;
        }));
    }
};

}  // namespace

class TestSetupSave : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

private slots:
    // A finished save: exactly the 614 bytes of the controller's settings, register 910 first and low
    // byte first, whatever file was there before (a longer old file leaves no tail behind).
    void completedSaveWritesWholeFile_data() {
        QTest::addColumn<int>("oldSize");
        QTest::newRow("new file") << -1;
        QTest::newRow("over a longer file") << 1000;
        QTest::newRow("over a shorter file") << 10;
    }
    void completedSaveWritesWholeFile() {
        QFETCH(int, oldSize);
        SaveRig r;
        const QString file = path("whole.sdf");
        QFile::remove(file);
        if (oldSize >= 0) writeFile(file, QByteArray(oldSize, '\x5A'));
        r.rig.image.set(910, 0x1234);
        r.rig.image.set(1254, 0xFFFE);  // -2
        QSignalSpy saved(&r.setup, &C_M852_SetupSave::DataSaved);
        QSignalSpy progress(&r.setup, &C_M852_SetupSave::SaveProgress);

        r.setup.SaveSetup(file);
        QVERIFY(r.setup.IsSaving());
        QCOMPARE(r.rig.manager().queueSize(), qint16(12));
        r.runSave();

        QCOMPARE(saved.size(), 1);
        QCOMPARE(r.setup.ReceivedMask(), SetupRecord::kCompleteMask);
        const QByteArray bytes = fileBytes(file);
        QCOMPARE(bytes.size(), 614);
        QCOMPARE(static_cast<quint8>(bytes.at(0)), quint8(0x34));
        QCOMPARE(static_cast<quint8>(bytes.at(1)), quint8(0x12));
        QCOMPARE(static_cast<quint8>(bytes.at(612)), quint8(0xFE));
        QCOMPARE(static_cast<quint8>(bytes.at(613)), quint8(0xFF));
        QCOMPARE(bytes, SetupRecord::toBytes(imageRecord(r.rig.image)));
        // 0 at the start, then one report per block.
        QCOMPARE(progress.size(), 13);
        QCOMPARE(progress.first().at(0).toInt(), 0);
        QCOMPARE(progress.last().at(0).toInt(), 12);
        QCOMPARE(progress.last().at(1).toInt(), 12);
    }

    // The blocks complete the save in whatever order their replies come.
    void arrivalOrderDoesNotMatter_data() {
        QTest::addColumn<QList<int>>("order");
        QTest::newRow("reverse") << QList<int>{11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
        QTest::newRow("block 12 first") << QList<int>{11, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
        QTest::newRow("shuffled") << QList<int>{5, 0, 11, 3, 8, 1, 10, 2, 7, 4, 9, 6};
    }
    void arrivalOrderDoesNotMatter() {
        QFETCH(QList<int>, order);
        SaveRig r;
        const QString file = path("order.sdf");
        QSignalSpy saved(&r.setup, &C_M852_SetupSave::DataSaved);
        // Reads of WinID 22 queued ahead of the save's own, in the row's order: their replies reach
        // the save first.
        for (int i : order) r.rig.manager().AddMsgPacket(packet(22, 3, SetupRecord::kBlocks[size_t(i)]));
        r.setup.SaveSetup(file);
        for (int t = 0; t < 12; ++t) r.tick();
        QCOMPARE(saved.size(), 0);
        r.tick();  // collects the twelfth reply
        QCOMPARE(saved.size(), 1);
        QCOMPARE(fileBytes(file), SetupRecord::toBytes(imageRecord(r.rig.image)));
    }

    // The echo of a write (function 16) for WinID 22 is not a block: record and mask stay.
    void writeReplyChangesNothing() {
        SaveRig r;
        // Writes 0x1111 into 910..993; the echo's packet then holds those values.
        r.rig.manager().AddMsgPacket(packet(22, 16, SetupRecord::kBlocks[0], 0x1111));
        r.setup.SaveSetup(path("echo.sdf"));
        const SetupRecord::Words before = r.setup.Record();
        QSignalSpy ready(&r.rig.manager(), &CMsgManager::MessageReady);
        r.tick();  // sends the write
        r.tick();  // its echo
        QCOMPARE(ready.size(), 1);
        QCOMPARE(r.rig.manager().GetWaitingData().MsgType(), 16);
        QCOMPARE(r.rig.manager().GetWaitingData().StartingReg(), qint16(910));
        QCOMPARE(r.setup.ReceivedMask(), 0);
        QVERIFY(r.setup.Record() == before);
    }

    // Restore: exactly 12 writes, function 16, in table order, each with the file's words; every echo
    // confirms its block and the outcome says so.
    void restoreQueuesTwelveWritesInTableOrder() {
        SetupRecord::Words words{};
        for (int k = 0; k < SetupRecord::kWords; ++k) words[size_t(k)] = static_cast<qint16>(k * 7 - 1000);
        const QString file = path("restore.sdf");
        writeFile(file, SetupRecord::toBytes(words));

        SaveRig r;
        QSignalSpy finished(&r.setup.Restore(), &CSetupRestore::Finished);
        r.setup.RetrieveSetup(file);
        QVERIFY(r.setup.IsRestoring());
        QCOMPARE(r.rig.manager().queueSize(), qint16(12));
        for (int t = 0; t < 13; ++t) r.tick();
        QCOMPARE(finished.size(), 1);
        QCOMPARE(r.setup.Restore().SummaryLines(),
                 QStringList{QStringLiteral("Setup restored: 12 of 12 blocks confirmed.")});
        QCOMPARE(r.sent.size(), 12);
        for (int i = 0; i < 12; ++i) {
            const auto& b = SetupRecord::kBlocks[size_t(i)];
            const QByteArray& f = r.sent.at(i);
            QCOMPARE(frameFunction(f), 16);
            QCOMPARE(frameStart(f), int(b.start));
            QCOMPARE(frameCount(f), int(b.count));
            const QList<qint16> values = frameValues(f);
            for (int k = 0; k < b.count; ++k) QCOMPARE(values.at(k), words[size_t(b.firstWord + k)]);
        }
        QCOMPARE(frameCount(r.sent.first()), 84);
        QCOMPARE(frameCount(r.sent.last()), 3);
        // The controller took them all.
        QVERIFY(imageRecord(r.rig.image) == words);
    }

    // Anything but a regular file of exactly 614 bytes is refused before anything is queued: a short
    // file's missing words would go into the controller as made-up values, a longer one is some
    // other file, and a FIFO would block the reader for good.
    void restoreRefusesBadFiles_data() {
        QTest::addColumn<int>("size");  // -1: no file, -2: a folder, -3: a FIFO
        QTest::addColumn<quint32>("error");
        QTest::addColumn<QString>("text");
        QTest::newRow("missing") << -1 << SetupFile::kUnreadable << QStringLiteral("No such file");
        QTest::newRow("empty") << 0 << SetupFile::kNotASetupFile << QStringLiteral("holds 0 bytes");
        QTest::newRow("613 bytes") << 613 << SetupFile::kNotASetupFile << QStringLiteral("holds 613 bytes");
        QTest::newRow("615 bytes") << 615 << SetupFile::kNotASetupFile << QStringLiteral("holds 615 bytes");
        QTest::newRow("800 bytes (a screen file)")
            << 800 << SetupFile::kNotASetupFile << QStringLiteral("exactly 614");
        QTest::newRow("folder") << -2 << SetupFile::kNotASetupFile << QStringLiteral("is a folder");
#ifdef Q_OS_UNIX
        QTest::newRow("fifo") << -3 << SetupFile::kNotASetupFile << QStringLiteral("not a regular file");
#endif
    }
    void restoreRefusesBadFiles() {
        QFETCH(int, size);
        QFETCH(quint32, error);
        QFETCH(QString, text);
        const QString file = path("bad.sdf");
        QFile::remove(file);
        QDir(m_dir.path()).rmdir(QStringLiteral("bad.sdf"));
        if (size >= 0) writeFile(file, QByteArray(size, '\x11'));
        if (size == -2) QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("bad.sdf")));
#ifdef Q_OS_UNIX
        if (size == -3) QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
#endif
        SaveRig r;
        try {
            r.setup.RetrieveSetup(file);
            QFAIL("a bad file was accepted");
        } catch (const ComponentError& e) {
            QCOMPARE(e.number(), error);
            QVERIFY2(e.description().contains(text), qPrintable(e.description()));
            if (error == SetupFile::kNotASetupFile)
                QVERIFY(e.description().startsWith(QLatin1String("This is not a setup data file: ")));
        }
        QCOMPARE(r.rig.manager().queueSize(), qint16(0));
        QVERIFY(!r.setup.IsRestoring());
        QFile::remove(file);
        QDir(m_dir.path()).rmdir(QStringLiteral("bad.sdf"));
    }

    // A block whose echo does not come is sent again, up to three times; a refused block (exception
    // reply) is not; the outcome names every block not confirmed with its group and registers.
    void restoreResendsBlocksWithoutEcho_data() {
        QTest::addColumn<int>("start");      // the block the line or the controller spoils
        QTest::addColumn<int>("lostTimes");  // echoes lost; -1: refused with exception 2
        QTest::addColumn<int>("writes");     // writes of that block
        QTest::addColumn<QString>("line");   // the outcome's line for it; empty: all confirmed
        QTest::newRow("echo lost once") << 65 << 1 << 2 << QString();
        QTest::newRow("echo lost twice") << 1252 << 2 << 3 << QString();
        QTest::newRow("echo never comes")
            << 65 << 1000 << 3
            << QStringLiteral(
                   "Programmable Input/Output (registers 65-99): not confirmed after 3 tries; it may "
                   "or may not have been applied.");
        QTest::newRow("refused") << 45 << -1 << 1
                                 << QStringLiteral(
                                        "Setpoints - Voltage and Setpoints - Frequency (registers 45-64): "
                                        "refused by the controller: illegal data address (exception 2); "
                                        "not applied.");
    }
    void restoreResendsBlocksWithoutEcho() {
        QFETCH(int, start);
        QFETCH(int, lostTimes);
        QFETCH(int, writes);
        QFETCH(QString, line);
        SaveRig r;
        int lost = 0;
        r.lose = [&](const QByteArray& f) { return frameStart(f) == start && lost++ < lostTimes; };
        r.refuse = [&](const QByteArray& f) { return lostTimes < 0 && frameStart(f) == start; };
        r.setup.WriteSetup(imageRecord(r.rig.image));
        r.runRestore();
        QVERIFY(!r.setup.IsRestoring());
        QCOMPARE(r.writesOf(start), writes);
        for (const auto& b : SetupRecord::kBlocks)
            if (b.start != start) QCOMPARE(r.writesOf(b.start), 1);
        const QStringList summary = r.setup.Restore().SummaryLines();
        if (line.isEmpty()) {
            QCOMPARE(summary, QStringList{QStringLiteral("Setup restored: 12 of 12 blocks confirmed.")});
        } else {
            QCOMPARE(
                summary,
                (QStringList{QStringLiteral("Setup restore incomplete: 11 of 12 blocks confirmed."), line}));
        }
    }

    // Disconnect in the middle of a restore: the blocks still queued are dropped and reported as not
    // sent, the one on the line as unconfirmed; after the next Connect no write of it goes out.
    void restoreCutByDisconnect() {
        SaveRig r;
        QSignalSpy finished(&r.setup.Restore(), &CSetupRestore::Finished);
        r.setup.WriteSetup(imageRecord(r.rig.image));
        for (int t = 0; t < 8; ++t) r.tick();  // 8 blocks out, 7 echoes collected
        QCOMPARE(r.setup.Restore().Confirmed(), 7);
        QVERIFY(r.rig.manager().Disconnect());
        QCOMPARE(finished.size(), 1);
        QVERIFY(!r.setup.IsRestoring());
        const QStringList summary = r.setup.Restore().SummaryLines();
        QCOMPARE(summary.size(), 1 + 5);
        QCOMPARE(summary.first(), QStringLiteral("Setup restore incomplete: 7 of 12 blocks confirmed."));
        QVERIFY2(summary.at(1).contains(
                     QLatin1String("Common Alarms (registers 800-844): not confirmed after 1 try")),
                 qPrintable(summary.at(1)));
        QVERIFY2(
            summary.at(2).endsWith(QLatin1String("not sent (the connection was closed first); not applied.")),
            qPrintable(summary.at(2)));

        QVERIFY(r.rig.manager().Connect());
        const qsizetype before = r.sent.size();
        for (int t = 0; t < 10; ++t) r.tick();
        QCOMPARE(r.sent.size(), before);  // nothing queued any more (the rig has no polls)
        QCOMPARE(r.rig.manager().queueSize(), qint16(0));
    }

    // The field rules: the simulated controller's own setup passes; each rule's edges; a zero-filled
    // record and 1,000 random ones are refused.
    void fieldRulesAcceptControllerSetup() {
        SaveRig r;
        const auto violations = SetupFieldRules::check(imageRecord(r.rig.image));
        QStringList lines;
        for (const auto& v : violations) lines << SetupFieldRules::describe(v);
        QVERIFY2(violations.isEmpty(), qPrintable(lines.join(QLatin1Char('\n'))));
    }
    void fieldRuleEdges_data() {
        QTest::addColumn<int>("reg");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("violation");  // empty: accepted
        const QString none;
        QTest::newRow("over volt dropout 135") << 45 << 135 << none;
        QTest::newRow("over volt dropout 136") << 45 << 136
                                               << QStringLiteral(
                                                      "Setpoints - Voltage, Over Volt Dropout (Source N), "
                                                      "register 45: 136 % (allowed: 105 to 135 %)");
        QTest::newRow("under volt dropout E 74")
            << 53 << 74 << QStringLiteral("Under Volt Dropout (Source E), register 53: 74 %");
        QTest::newRow("debounce 9.9 s") << 49 << 99 << none;
        QTest::newRow("debounce 10.0 s")
            << 49 << 100 << QStringLiteral("register 49: 10.0 s (allowed: 0.1 to 9.9 s)");
        QTest::newRow("freq dropout time 15 s") << 64 << 150 << none;
        QTest::newRow("system frequency 55.0")
            << 26 << 550 << QStringLiteral("register 26: 55.0 Hz (allowed: 50.0 or 60.0 Hz)");
        QTest::newRow("phases 2") << 29 << 2
                                  << QStringLiteral("Phases (Source E), register 29: 2 (allowed: 1 or 3)");
        QTest::newRow("rated current -1") << 30 << -1 << QStringLiteral("Rated Current, register 30: -1 A");
        QTest::newRow("mode of operation 3") << 31 << 0x000C << QStringLiteral("Mode of Operation");
        // Time delays: what the register holds, as the Time Delay Setup accepts (546:07).
        QTest::newRow("engine start 546:07") << 32 << 32767 << none;
        QTest::newRow("engine start negative")
            << 32 << -1
            << QStringLiteral(
                   "Time Delays, Source N Eng. Start, register 32: -1 s (allowed: 00:00 to 546:07)");
        QTest::newRow("in phase angle 21") << 740 << (21 << 9) << QStringLiteral("In Phase Monitor angle");
        QTest::newRow("load control 60:01")
            << 760 << 3601
            << QStringLiteral(
                   "Load Control Time Delays, Source E --> Source N, Reconnect After Transfer, I/O Module "
                   "Load Control #1, register 760: 60:01");
        QTest::newRow("load control 60:00") << 760 << 3600 << none;
        QTest::newRow("common alarm event 233")
            << 801 << (0x8000 | 233) << QStringLiteral("Common Alarms, alarm slot 1 event");
        QTest::newRow("output code 108")
            << 70 << 108 << QStringLiteral("I/O Module #1 Output 5, register 70: 108 (allowed: 55 to 107)");
        QTest::newRow("input code 114") << 90 << 114 << QStringLiteral("Terminal Strip Input #1");
        QTest::newRow("exerciser run time 99:59") << 901 << 5999 << none;
        QTest::newRow("exerciser run time 100:00")
            << 901 << 6000 << QStringLiteral("Exerciser, Manual Exercise Run Time");
        QTest::newRow("calendar repeat 0")
            << 914 << (3 << 2) << QStringLiteral("Exerciser Calendar, Event 2 repeat rate");
        QTest::newRow("calendar start 24:00") << 911 << 1440 << QStringLiteral("Event 1 Start Time");
        QTest::newRow("calendar 31 February 2030")
            << 912 << ((30 << 9) | (2 << 5) | 31) << QStringLiteral("2030-02-31");
        QTest::newRow("network address 248")
            << 1000 << 248 << QStringLiteral("Network Interface Port, Address, register 1000: 248");
        QTest::newRow("baud code 8") << 1001 << 8 << QStringLiteral("Baud Rate");
        QTest::newRow("text with a control character")
            << 1112 << 0x0741 << QStringLiteral("Designation, register 1110: character 6 is 0x07");
        QTest::newRow("text ends at a 0 byte") << 1150 << 0x0700 << none;
        QTest::newRow("daylight saving 2") << 1252 << 2 << QStringLiteral("Date / Time");
    }
    void fieldRuleEdges() {
        QFETCH(int, reg);
        QFETCH(int, value);
        QFETCH(QString, violation);
        SaveRig r;
        SetupRecord::Words words = imageRecord(r.rig.image);
        for (int k = 0; k < SetupRecord::kWords; ++k)
            if (SetupRecord::registerOfWord(k) == reg) words[size_t(k)] = static_cast<qint16>(value);
        const auto violations = SetupFieldRules::check(words);
        if (violation.isEmpty()) {
            QVERIFY2(violations.isEmpty(), qPrintable(SetupFieldRules::describe(violations.value(0))));
            return;
        }
        QCOMPARE(violations.size(), 1);
        const QString text = SetupFieldRules::describe(violations.first());
        QVERIFY2(text.contains(violation), qPrintable(text));
    }
    void fieldRulesRefuseNonsense() {
        const auto zeros = SetupFieldRules::check(SetupRecord::Words{});
        QVERIFY(zeros.size() > 30);
        QStringList lines;
        for (const auto& v : zeros) lines << SetupFieldRules::describe(v);
        QVERIFY(lines.contains(QStringLiteral(
            "Setpoints - Voltage, Over Volt Dropout (Source N), register 45: 0 % (allowed: 105 to 135 %)")));
        std::mt19937 random(20);
        for (int n = 0; n < 1000; ++n) {
            QByteArray bytes(SetupRecord::kFileSize, Qt::Uninitialized);
            for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
            const auto violations = SetupFieldRules::check(SetupFile::parse(bytes, QStringLiteral("random")));
            QVERIFY2(violations.size() >= 10, qPrintable(QString::number(violations.size())));
        }
    }

    // A cancelled file dialog hands over the empty name: neither direction starts anything.
    void emptyNameStartsNothing() {
        SaveRig r;
        QSignalSpy progress(&r.setup, &C_M852_SetupSave::SaveProgress);
        r.setup.SaveSetup(QString());
        QVERIFY(!r.setup.IsSaving());
        r.setup.RetrieveSetup(QString());
        QCOMPARE(r.rig.manager().queueSize(), qint16(0));
        QCOMPARE(progress.size(), 0);
    }

    // Lost replies: a missing block is asked for again in the next round; after three rounds
    // without it the save stops and names what is missing; nothing is written.
    void lostBlocksEndTheSave_data() {
        QTest::addColumn<int>("lostStart");  // block whose replies are lost; 0: every reply
        QTest::addColumn<int>("lostTimes");  // how many of its replies are lost
        QTest::addColumn<bool>("completes");
        QTest::addColumn<QString>("missing");
        QTest::newRow("dead link") << 0 << 1000 << false
                                   << QStringLiteral(
                                          "910 x 84, 23 x 9, 32 x 12, 45 x 20, 65 x 35, 740 x 2, 750 x 36, "
                                          "800 x 45, 900 x 2, 1000 x 4, 1110 x 55, 1252 x 3");
        QTest::newRow("one block never answers") << 1252 << 1000 << false << QStringLiteral("1252 x 3");
        QTest::newRow("lost once, then answered") << 65 << 1 << true << QString();
        QTest::newRow("lost twice, then answered") << 800 << 2 << true << QString();
    }
    void lostBlocksEndTheSave() {
        QFETCH(int, lostStart);
        QFETCH(int, lostTimes);
        QFETCH(bool, completes);
        QFETCH(QString, missing);
        const QString file = path("lost.sdf");
        writeFile(file, QByteArray("old contents"));
        SaveRig r;
        int lost = 0;
        r.lose = [&](const QByteArray& f) {
            if (lostStart != 0 && frameStart(f) != lostStart) return false;
            return lost++ < lostTimes;
        };
        QSignalSpy saved(&r.setup, &C_M852_SetupSave::DataSaved);
        QSignalSpy failed(&r.setup, &C_M852_SetupSave::SaveFailed);
        r.setup.SaveSetup(file);
        r.runSave();

        QVERIFY(!r.setup.IsSaving());
        QCOMPARE(saved.size(), completes ? 1 : 0);
        QCOMPARE(failed.size(), completes ? 0 : 1);
        if (completes) {
            QCOMPARE(fileBytes(file), SetupRecord::toBytes(imageRecord(r.rig.image)));
            QCOMPARE(r.readsOf(lostStart), lostTimes + 1);
        } else {
            const QString reason = failed.first().at(0).toString();
            QVERIFY2(reason.contains(missing), qPrintable(reason));
            QVERIFY2(reason.contains(QLatin1String("3 tries")), qPrintable(reason));
            QCOMPARE(r.readsOf(lostStart == 0 ? 910 : lostStart), C_M852_SetupSave::kRounds);
            QCOMPARE(fileBytes(file), QByteArray("old contents"));
        }
        // Blocks that came are not asked for again.
        if (lostStart != 0) QCOMPARE(r.readsOf(lostStart == 910 ? 23 : 910), 1);
    }

    // A second save while one runs is refused and leaves the first one to finish.
    void secondSaveIsRefused() {
        SaveRig r;
        QSignalSpy saved(&r.setup, &C_M852_SetupSave::DataSaved);
        r.setup.SaveSetup(path("first.sdf"));
        r.tick();
        r.tick();
        QVERIFY(r.setup.BlocksReceived() == 1);
        for (auto call : {std::function<void()>([&] { r.setup.SaveSetup(path("second.sdf")); }),
                          std::function<void()>([&] { r.setup.ReadSetup(); }),
                          std::function<void()>([&] { r.setup.RetrieveSetup(path("first.sdf")); })}) {
            try {
                call();
                QFAIL("refused call was accepted");
            } catch (const ComponentError& e) {
                QCOMPARE(e.number(), kSetupSaveBusy);
            }
        }
        QCOMPARE(r.rig.manager().queueSize(), qint16(10));
        r.runSave();
        QCOMPARE(saved.size(), 1);
        QCOMPARE(fileBytes(path("first.sdf")).size(), 614);
        QVERIFY(!QFile::exists(path("second.sdf")));
    }

    // A file that cannot be written is reported (not dropped silently) and leaves nothing behind.
    void unwritableFileIsReported() {
        SaveRig r;
        const QString file = path("no/such/folder/x.sdf");
        QSignalSpy saved(&r.setup, &C_M852_SetupSave::DataSaved);
        QSignalSpy failed(&r.setup, &C_M852_SetupSave::SaveFailed);
        r.setup.SaveSetup(file);
        r.runSave();
        QCOMPARE(saved.size(), 0);
        QCOMPARE(failed.size(), 1);
        QVERIFY(failed.first().at(0).toString().contains(file));
        QVERIFY(!QFile::exists(file));
    }

    // ReadSetup fills the record from the controller without a file.
    void liveReadFillsRecord() {
        SaveRig r;
        QSignalSpy read(&r.setup, &C_M852_SetupSave::SetupRead);
        QSignalSpy saved(&r.setup, &C_M852_SetupSave::DataSaved);
        r.setup.ReadSetup();
        r.runSave();
        QCOMPARE(read.size(), 1);
        QCOMPARE(saved.size(), 0);
        QVERIFY(r.setup.Record() == imageRecord(r.rig.image));
    }

    // The file layout and the comparison behind compare-setup.
    void recordLayoutAndCompare() {
        // The table covers words 0..306 once each, in order.
        int next = 0;
        for (const auto& b : SetupRecord::kBlocks) {
            QCOMPARE(b.firstWord, next);
            next += b.count;
        }
        QCOMPARE(next, 307);
        QCOMPARE(SetupRecord::registerOfWord(0), 910);
        QCOMPARE(SetupRecord::registerOfWord(84), 23);
        QCOMPARE(SetupRecord::registerOfWord(306), 1254);

        SetupRecord::Words a{};
        for (int k = 0; k < 307; ++k) a[size_t(k)] = static_cast<qint16>(k - 150);
        QVERIFY(*SetupRecord::fromBytes(SetupRecord::toBytes(a)) == a);
        QVERIFY(SetupRecord::compare(a, a).isEmpty());
        SetupRecord::Words b = a;
        b[size_t(SetupRecord::kBlocks[5].firstWord + 1)] = -32768;  // register 741
        b[0] = 7;                                                   // register 910
        const auto d = SetupRecord::compare(a, b);
        QCOMPARE(d.size(), 2);
        QCOMPARE(d.at(0).reg, 741);  // by register number
        QCOMPARE(d.at(0).a, qint16(a[161]));
        QCOMPARE(d.at(0).b, qint16(-32768));
        QCOMPARE(d.at(1).reg, 910);
        QVERIFY(!SetupRecord::fromBytes(QByteArray(613, 0)));
    }

    // The window named for a register: the lowest type code whose polled reads cover it.
    void windowOfRegister_data() {
        QTest::addColumn<int>("reg");
        QTest::addColumn<QString>("window");
        QTest::newRow("910 calendar") << 910 << QStringLiteral("Exerciser Calendar");
        QTest::newRow("993 calendar end") << 993 << QStringLiteral("Exerciser Calendar");
        QTest::newRow("24 source info before voltage") << 24 << QStringLiteral("Source Info");
        QTest::newRow("23 source info") << 23 << QStringLiteral("Source Info");
        QTest::newRow("31 manual before summary") << 31 << QStringLiteral("Manual Operations");
        QTest::newRow("30 summary") << 30 << QStringLiteral("System Summary");
        QTest::newRow("740 time delays before summary") << 740 << QStringLiteral("Time Delays");
        QTest::newRow("741 summary") << 741 << QStringLiteral("System Summary");
        QTest::newRow("45 voltage") << 45 << QStringLiteral("Setpoints - Voltage");
        QTest::newRow("64 frequency") << 64 << QStringLiteral("Setpoints - Frequency");
        QTest::newRow("99 programmable io") << 99 << QStringLiteral("Programmable Input/Output");
        QTest::newRow("785 load control") << 785 << QStringLiteral("Load Control Time Delays");
        QTest::newRow("844 common alarms") << 844 << QStringLiteral("Common Alarms");
        QTest::newRow("901 exerciser") << 901 << QStringLiteral("Exerciser");
        QTest::newRow("1003 network port") << 1003 << QStringLiteral("Network Interface Port");
        QTest::newRow("1164 system information") << 1164 << QStringLiteral("System Information");
        QTest::newRow("1254 date time") << 1254 << QStringLiteral("Date / Time");
        QTest::newRow("no window") << 8000 << QStringLiteral("-");
    }
    void windowOfRegister() {
        QFETCH(int, reg);
        QFETCH(QString, window);
        QCOMPARE(SetupRecord::windowNameOfRegister(reg), window);
    }

    // --- The main window's commands, against the built-in simulated controller -------------------

    // Save Setup: progress in the status bar, then "Setup information saved successfully."; a second
    // save while one runs is refused with "Unable to save setup."; a cancelled dialog starts nothing.
    void mainWindowSaveSetup() {
        Session s;
        mdiMain& w = *s.main;
        // 100 ms leave the longest reply (84 registers, 173 bytes at 57600 baud: 30 ms) time to come.
        w.setReadScanRate(100);
        QVERIFY(w.ConnectLink());
        s.openFileMenu();
        QProgressBar* bar = w.setupProgress();
        QVERIFY(bar);

        s.ui.queueFile(std::nullopt);
        w.findChild<QAction*>(QStringLiteral("mnuFileSaveSetup"))->trigger();
        QVERIFY(!w.SetupSave()->IsSaving());
        QVERIFY(s.ui.callsOf(ScriptedUiServices::Kind::Message).isEmpty());

        const QString file = path("gui.sdf");
        QFile::remove(file);
        s.ui.queueFile(file);
        w.findChild<QAction*>(QStringLiteral("mnuFileSaveSetup"))->trigger();
        QVERIFY(w.SetupSave()->IsSaving());
        QVERIFY(!bar->isHidden());
        QCOMPARE(bar->maximum(), 12);
        const auto fileRequest = s.ui.callsOf(ScriptedUiServices::Kind::FileDialog).last().fileRequest;
        QCOMPARE(fileRequest.title, QStringLiteral("Controller Settings"));
        QCOMPARE(fileRequest.defaultSuffix, QStringLiteral("sdf"));
        QCOMPARE(fileRequest.filters.first(), QStringLiteral("Setup Data Files (*.sdf)"));

        // A second save now: refused at once, without a file dialog.
        s.ui.queueMessage(ui::Answer::Ok, QStringLiteral("Unable to save setup."));
        w.findChild<QAction*>(QStringLiteral("mnuFileSaveSetup"))->trigger();
        QCOMPARE(s.ui.callsOf(ScriptedUiServices::Kind::FileDialog).size(), 2);

        s.ui.queueMessage(ui::Answer::Ok, QStringLiteral("Setup information saved successfully."));
        QTRY_COMPARE_WITH_TIMEOUT(s.ui.callsOf(ScriptedUiServices::Kind::Message).size(), 2, 20000);
        const auto done = s.ui.callsOf(ScriptedUiServices::Kind::Message).last();
        QCOMPARE(done.text, QStringLiteral("Setup information saved successfully."));
        QCOMPARE(done.icon, ui::Icon::Information);
        QCOMPARE(done.title, QStringLiteral("Field Console"));
        QVERIFY(bar->isHidden());
        QCOMPARE(fileBytes(file).size(), 614);
        QVERIFY(s.ui.allConsumed());
    }

    // Restore Setup of a short file: "Unable to restore setup." and nothing written; Disconnect
    // during a save ends it with "Unable to save setup." instead of leaving it waiting.
    void mainWindowRestoreAndDisconnect() {
        Session s;
        mdiMain& w = *s.main;
        QVERIFY(w.ConnectLink());
        s.openFileMenu();
        const QString file = path("short.sdf");
        writeFile(file, QByteArray(100, '\x01'));
        const qint16 queued = s.app.MsgManager()->queueSize();
        s.ui.queueFile(file);
        s.ui.queueMessage(ui::Answer::Ok, QStringLiteral("Unable to restore setup."));
        w.findChild<QAction*>(QStringLiteral("mnuFileRestoreSetup"))->trigger();
        QCOMPARE(s.app.MsgManager()->queueSize(), queued);
        QCOMPARE(s.ui.callsOf(ScriptedUiServices::Kind::Message).last().icon, ui::Icon::Exclamation);

        s.ui.queueFile(path("never.sdf"));
        w.findChild<QAction*>(QStringLiteral("mnuFileSaveSetup"))->trigger();
        QVERIFY(w.SetupSave()->IsSaving());
        s.ui.queueMessage(ui::Answer::Ok, QStringLiteral("Unable to save setup."));
        QVERIFY(w.DisconnectLink());
        QVERIFY(!w.SetupSave()->IsSaving());
        s.openFileMenu();
        QVERIFY(!w.findChild<QAction*>(QStringLiteral("mnuFileSaveSetup"))->isEnabled());
        QTRY_COMPARE(s.ui.callsOf(ScriptedUiServices::Kind::Message).size(), 2);
        QVERIFY(!QFile::exists(path("never.sdf")));
        QVERIFY(s.ui.allConsumed());
    }

    // Restore Setup from the main window: a file whose fields break the rules is listed and "Write
    // anyway?" (No) writes nothing; the confirmation names the file and the controller and No writes
    // nothing; Yes writes with progress in the status bar and ends with the outcome message. A guest
    // is not offered the command.
    void mainWindowRestoreFlow() {
        Session s;
        mdiMain& w = *s.main;
        w.setReadScanRate(50);
        w.setWriteScanRate(50);
        QVERIFY(w.ConnectLink());
        s.openFileMenu();
        QAction* restore = w.findChild<QAction*>(QStringLiteral("mnuFileRestoreSetup"));
        QVERIFY(restore->isEnabled());
        const qint16 queued = s.app.MsgManager()->queueSize();

        const QString zeros = path("zeros.sdf");
        writeFile(zeros, QByteArray(614, '\0'));
        s.ui.queueFile(zeros);
        s.ui.queueMessage(ui::Answer::No, QStringLiteral("Write anyway?"));
        restore->trigger();
        const auto asked = s.ui.callsOf(ScriptedUiServices::Kind::Message).last();
        QVERIFY2(asked.text.contains(QLatin1String("of zeros.sdf are outside what the setup dialogs accept")),
                 qPrintable(asked.text));
        QVERIFY2(asked.text.contains(QLatin1String("Setpoints - Voltage, Over Volt Dropout (Source N), "
                                                   "register 45: 0 % (allowed: 105 to 135 %)")),
                 qPrintable(asked.text));
        QCOMPARE(asked.buttons, ui::Buttons::YesNoDefaultNo);
        QCOMPARE(s.app.MsgManager()->queueSize(), queued);

        const QString good = path("good.sdf");
        writeFile(good, SetupRecord::toBytes(imageRecord(sim::M852Image())));
        s.ui.queueFile(good);
        s.ui.queueMessage(ui::Answer::No,
                          QStringLiteral("Write the setup in good.sdf into the controller on port 0"));
        restore->trigger();
        QCOMPARE(s.ui.callsOf(ScriptedUiServices::Kind::Message).last().buttons, ui::Buttons::YesNoDefaultNo);
        QCOMPARE(s.app.MsgManager()->queueSize(), queued);
        QVERIFY(!w.SetupSave()->IsRestoring());

        s.ui.queueFile(good);
        s.ui.queueMessage(ui::Answer::Yes, QStringLiteral("Write the setup in good.sdf"));
        restore->trigger();
        QVERIFY(w.SetupSave()->IsRestoring());
        QTRY_VERIFY(!w.setupProgress()->isHidden());
        QVERIFY(w.setupProgress()->format().startsWith(QLatin1String("Restoring setup: ")));
        s.ui.queueMessage(ui::Answer::Ok, QStringLiteral("Setup restored: 12 of 12 blocks confirmed."));
        QTRY_COMPARE_WITH_TIMEOUT(s.ui.callsOf(ScriptedUiServices::Kind::Message).size(), 4, 20000);
        QCOMPARE(s.ui.callsOf(ScriptedUiServices::Kind::Message).last().icon, ui::Icon::Information);
        QVERIFY(w.setupProgress()->isHidden());
        QVERIFY(s.ui.allConsumed());

        // The view-only role gets neither the command nor the menu item: the item still enabled from
        // the last time the menu opened, the command itself refuses before asking for a file; the
        // menu opened again offers it disabled (a disabled item is not triggered at all).
        s.app.CurrentUser()->setRole(4);
        QVERIFY(restore->isEnabled());
        s.ui.queueMessage(ui::Answer::Ok, QStringLiteral("may not change the controller's settings"));
        restore->trigger();
        QVERIFY(s.ui.callsOf(ScriptedUiServices::Kind::FileDialog).size() == 3);
        QVERIFY(s.ui.allConsumed());
        s.openFileMenu();
        QVERIFY(!restore->isEnabled());
    }

    // A data group's write is reported: confirmed in the status bar; refused by the controller, and
    // not sent because the link was closed, in the status bar and a notice naming the window.
    void mainWindowReportsWriteOutcomes() {
        Session s;
        mdiMain& w = *s.main;
        w.setReadScanRate(50);
        w.setWriteScanRate(50);
        QVERIFY(w.ConnectLink());
        QVERIFY(w.WindowMgr()->CreateWnd(1, 0, 0, 0));  // Time Delays
        CDisplayWindow* window = w.activeDisplayWindow();
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(window->Data().IsFresh(), 10000);

        window->Data().SendSetup();
        QTRY_COMPARE_WITH_TIMEOUT(w.statusBar()->currentMessage(),
                                  QStringLiteral("The controller confirmed the write from Time Delay Setup."),
                                  10000);
        QVERIFY(s.ui.callsOf(ScriptedUiServices::Kind::Notice).isEmpty());

        window->Data().WriteRegisters(16, 32000, {1});
        QTRY_COMPARE_WITH_TIMEOUT(s.ui.callsOf(ScriptedUiServices::Kind::Notice).size(), 1, 10000);
        const auto refused = s.ui.callsOf(ScriptedUiServices::Kind::Notice).last();
        QCOMPARE(refused.text,
                 QStringLiteral("The write from Time Delays was refused by the controller: illegal data "
                                "address (exception 2); it was not applied."));
        QCOMPARE(w.statusBar()->currentMessage(), refused.text);

        window->Data().SendSetup();
        QVERIFY(w.DisconnectLink());
        QTRY_COMPARE(s.ui.callsOf(ScriptedUiServices::Kind::Notice).size(), 2);
        QCOMPARE(
            s.ui.callsOf(ScriptedUiServices::Kind::Notice).last().text,
            QStringLiteral("The write from Time Delay Setup was not sent: the connection was closed first."));
        QVERIFY(s.ui.allConsumed());
    }

private:
    // The application object with a logged-in user and its main window on the built-in controller.
    struct Home {
        Home() { qputenv("FC_HOME", dir.path().toLocal8Bit()); }
        QTemporaryDir dir;
    };
    struct Session {
        Session() : app(clsApplication::RunOptions{true}) {
            app.LoginAs(QStringLiteral("ADMIN"), 3);
            main = std::make_unique<mdiMain>();
        }
        ~Session() { main.reset(); }
        // The File menu's enabling rules, as when the user opens it.
        void openFileMenu() { emit main->findChild<QMenu*>(QStringLiteral("mnuFile"))->aboutToShow(); }
        Home home;
        ScriptedUiServices ui;
        clsApplication app;
        std::unique_ptr<mdiMain> main;
    };
};

QTEST_MAIN(TestSetupSave)

#include "tst_SetupSave.moc"
