// Maintenance group: counters and dates as shown, the four confirmed commands and the role rules.
#include <QLocale>
#include <QPushButton>
#include <QTest>

#include "GroupTestHelpers.h"
#include "GroupTestRig.h"
#include "ScriptedUiServices.h"
#include "base/Clock.h"
#include "groups/CDisplayWindow.h"
#include "groups/maint/C_M852_Maint.h"

using namespace grouptest;

namespace {

// Creates a display window of the given type and returns the newest one, which relies on CreateWnd
// appending it to DisplayWindows. A null return means creation failed.
CDisplayWindow* openWindow(GroupTestRig& rig, qint32 type) {
    if (!rig.windows().CreateWnd(type, 0, 0, 0)) return nullptr;
    return rig.windows().DisplayWindows().constLast();
}

// One decoded write frame: function code, first register and values. operator== lets QCOMPARE
// compare whole lists of them.
struct SentWrite {
    int function;
    int start;
    QList<quint16> values;
    bool operator==(const SentWrite& o) const {
        return function == o.function && start == o.start && values == o.values;
    }
};

// Decodes every write frame in rig.host.sent in the order it was sent, so each test can check both
// the order and the content of what went out.
QList<SentWrite> sentWrites(const GroupTestRig& rig) {
    QList<SentWrite> out;
    for (const QByteArray& f : writesOf(rig.host.sent)) out << SentWrite{frameFunction(f), frameStart(f), frameValues(f)};
    return out;
}

}  // namespace

class tst_Maint : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    // Runs after each test function, so the fixed date set by startDate does not reach later
    // tests.
    void cleanup() { Clock::setNowFunction({}); }

    void counters_data() {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QString>("shown");
        // Worked example: 0 × 65535 + 90 = 90 minutes, shown as 1:30. For 2, 5 the value is 131070
        // + 5 = 131075, which is 2184 × 60 + 35, shown as 2184:35.
        QTest::newRow("0, 90") << 0 << 90 << 90 << "1:30";
        QTest::newRow("1, 0: times 65535, not 65536") << 1 << 0 << 65535 << "1092:15";
        // The second word 0xFFFF is signed, so it is -1. The test expects the label to show 0:01
        // for this value.
        QTest::newRow("0, 0xFFFF: signed second word") << 0 << 0xFFFF << -1 << "0:01";
        QTest::newRow("2, 5") << 2 << 5 << 131075 << "2184:35";
        // 32767 × 65535 + 32767 = 2147418112, which is 35790301 × 60 + 52. This is the largest
        // positive result two signed words can give.
        QTest::newRow("largest") << 0x7FFF << 0x7FFF << 2147418112 << "35790301:52";
    }
    // Every counter block decodes with first × 65535 + second (signed words) into its own label.
    void counters() {
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(int, minutes);
        QFETCH(QString, shown);
        // The quint16 then qint16 casts turn the row's unsigned values into the signed words that
        // Counter takes, so 0xFFFF becomes -1.
        QCOMPARE(C_M852_Maint::Counter(qint16(quint16(first)), qint16(quint16(second))), minutes);
        GroupTestRig rig;
        CDisplayWindow* w = openWindow(rig, 15);
        QVERIFY(w);
        // Before the first poll the label holds this placeholder.
        QCOMPARE(labelText(w, "lblOperTimeMaint"), QStringLiteral("HHHHH:MM"));
        const char* labels[] = {"lblNotInPrefTotal", "lblNotInPrefMaint", "lblInStandbyTotal",
                                "lblInStandbyMaint", "lblOperTimeTotal",  "lblOperTimeMaint"};
        // Counter c takes registers 1300 + 2c and 1301 + 2c. Counter 0 gets the row's words. Each
        // other counter gets 0 and c, so it must show 0:0c. For example, c = 3 sets 1306 = 0 and
        // 1307 = 3, giving "0:03"; this proves each block lands in its own label.
        for (int c = 0; c < 6; ++c) {
            rig.image.set(1300 + 2 * c, quint16(c == 0 ? first : 0));
            rig.image.set(1301 + 2 * c, quint16(c == 0 ? second : c));
        }
        rig.cycle();
        QCOMPARE(labelText(w, labels[0]), shown);
        for (int c = 1; c < 6; ++c) QCOMPARE(labelText(w, labels[c]), QStringLiteral("0:0%1").arg(c));
    }

    void countsTimesAndDates() {
        GroupTestRig rig;
        CDisplayWindow* w = openWindow(rig, 15);
        // These ten words go to 1312 to 1321. 0xFFFF at 1317 is expected as -1. Dates are packed
        // as year after 2000 in bits 9 and up, month in bits 5 to 8 and day in bits 0 to 4. The
        // English US locale turns them into MM/DD/YYYY.
        const QList<quint16> singles{412, 37, 2, 0, 23, 0xFFFF, 96, 88,
                                     quint16((19 << 9) | (3 << 5) | 14),    // 14 March 2019
                                     quint16((100 << 9) | (11 << 5) | 2)};  // 2 November 2100 (bit 15 set)
        for (int i = 0; i < singles.size(); ++i) rig.image.set(1312 + i, singles[i]);
        rig.cycle();
        const char* names[] = {"lblTransfersTotal", "lblTransfersSinceReset", "lblFailTransTotal",
                               "lblFailTransSinceReset", "lblLostPrefTransTotal", "lblLostPrefTransSinceReset",
                               "lblTransferTimeNE", "lblTransferTimeEN", "lblSysStartDate", "lblMaintDate"};
        const QStringList shown{"412", "37", "2", "0", "23", "-1", "96", "88", "03/14/2019", "11/02/2100"};
        for (int i = 0; i < shown.size(); ++i) QCOMPARE(labelText(w, names[i]), shown[i]);
    }

    // A reply for a register the group does not poll decodes nothing.
    void unknownBlockIgnored() {
        GroupTestRig rig;
        C_M852_Maint data(&rig.manager());
        CMsgPacketNode reply;
        reply.setWinID(15);
        reply.setMsgType(3);
        // 1314 is where the failed-transfer total sits in the image, but it is not the start of a
        // polled block. The reply must be refused and the value must stay 0.
        reply.setStartingReg(1314);
        reply.setNumReg(2);
        reply.setData(0, 1);
        reply.setData(1, 2);
        QVERIFY(!data.DecodeReply(reply));
        QCOMPARE(data.FailTransTotal(), qint16(0));
    }

    void commands_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("firstLine");
        QTest::addColumn<int>("a");
        QTest::addColumn<int>("b");
        // a and b are the values expected at 1350 and 1353. firstLine must match the start of the
        // program's warning text exactly.
        QTest::newRow("reload defaults") << "cmdReloadDefaults"
                                         << "Reloading defaults will reset all system parameters and" << 0 << 1;
        QTest::newRow("reset history") << "cmdResetHistory"
                                       << "Resetting historical records will clear all information displayed" << 0 << 2;
        QTest::newRow("reset maintenance") << "cmdResetMaint"
                                           << "Resetting maintainence records will clear all maintainence" << 1 << 0;
    }
    // Yes sends exactly the two function-6 packets, 1350 first; No sends nothing; the dialog stays.
    void commands() {
        QFETCH(QString, button);
        QFETCH(QString, firstLine);
        QFETCH(int, a);
        QFETCH(int, b);
        // Role 3, for which roles() expects every command to be enabled.
        GroupTestRig rig(3);
        CDisplayWindow* w = openWindow(rig, 15);
        rig.cycle();
        ScriptedUiServices ui;
        // The queued answers are used in click order: the first click is answered No and writes
        // nothing, the second is answered Yes.
        ui.queueMessage(ui::Answer::No, firstLine);
        ui.queueMessage(ui::Answer::Yes, firstLine);
        bool stayedOpen = false;
        ui.queueDialog("SU_M852_Maint", [&](QDialog& d) {
            auto* cmd = d.findChild<QPushButton*>(button);
            cmd->click();  // No
            cmd->click();  // Yes
            stayedOpen = d.isVisible();
            return ScriptedUiServices::click(d, "cmdClose");
        });
        // Cleared after the setup polls, so only the dialog's writes are counted. The rig.cycle()
        // after RunSetup sends what was queued.
        rig.host.sent.clear();
        w->RunSetup();
        QVERIFY(ui.allConsumed());
        QVERIFY(stayedOpen);
        const auto box = ui.messages().constFirst();
        QCOMPARE(box.title, QStringLiteral("WARNING"));
        QCOMPARE(box.icon, ui::Icon::Exclamation);
        QCOMPARE(box.buttons, ui::Buttons::YesNoDefaultNo);  // Enter answers No
        QVERIFY(box.text.endsWith(QStringLiteral("\n\nDo you want to continue?")));
        // Three line breaks: two come before the closing question and one falls inside the warning
        // itself.
        QCOMPARE(box.text.count(QLatin1Char('\n')), 3);
        rig.cycle();
        // Two function-6 writes, with 1350 before 1353; the No answer adds nothing.
        const QList<SentWrite> expected{{6, 1350, {quint16(a)}}, {6, 1353, {quint16(b)}}};
        QCOMPARE(sentWrites(rig), expected);
    }

    void startDate_data() {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<int>("word");  // -1: nothing written
        // Worked example: (26 << 9) | (12 << 5) | 10 = 13312 + 384 + 10 = 13706. Year 127 is the
        // largest that fits, so 2128 and 1999 are refused.
        QTest::newRow("2026-12-10, yes") << QDate(2026, 12, 10) << true << ((26 << 9) | (12 << 5) | 10);
        QTest::newRow("2026-12-10, no") << QDate(2026, 12, 10) << false << -1;
        QTest::newRow("2127-12-31, yes") << QDate(2127, 12, 31) << true << ((127 << 9) | (12 << 5) | 31);
        QTest::newRow("2128-01-01 refused") << QDate(2128, 1, 1) << true << -1;
        QTest::newRow("1999-12-31 refused") << QDate(1999, 12, 31) << true << -1;
    }
    // The computer's date as a PackedDate to 1320; a date the word cannot hold is refused with a
    // message before any question.
    void startDate() {
        QFETCH(QDate, today);
        QFETCH(bool, answer);
        QFETCH(int, word);
        // Fixes the clock at noon on the row's date. cleanup() restores the real clock.
        Clock::setNowFunction([today] { return QDateTime(today, QTime(12, 0)); });
        GroupTestRig rig(3);
        CDisplayWindow* w = openWindow(rig, 15);
        rig.cycle();
        ScriptedUiServices ui;
        // A refused year gets only an Ok message naming the range; no question is asked.
        const bool refused = today.year() >= 2128 || today.year() < 2000;
        if (refused)
            ui.queueMessage(ui::Answer::Ok, QStringLiteral("2000 to 2127"));
        else
            ui.queueMessage(answer ? ui::Answer::Yes : ui::Answer::No,
                            QStringLiteral("Resetting the system start date will change the controller's"));
        ui.queueDialog("SU_M852_Maint", [](QDialog& d) {
            d.findChild<QPushButton*>("cmdSetStartDate")->click();
            return ScriptedUiServices::click(d, "cmdClose");
        });
        rig.host.sent.clear();
        w->RunSetup();
        QVERIFY(ui.allConsumed());
        rig.cycle();
        QList<SentWrite> expected;
        // At most one function-6 write to 1320, the same register countsTimesAndDates reads as the
        // system start date.
        if (word >= 0) expected << SentWrite{6, 1320, {quint16(word)}};
        QCOMPARE(sentWrites(rig), expected);
    }

    void roles_data() {
        QTest::addColumn<int>("role");
        QTest::addColumn<bool>("enabled");
        // Role 1 disables only Set Start Date and Reset History; Reload Defaults and Reset
        // Maintenance stay enabled in every role.
        QTest::newRow("role 1") << 1 << false;
        QTest::newRow("role 2") << 2 << true;
        QTest::newRow("role 3") << 3 << true;
    }
    void roles() {
        QFETCH(int, role);
        QFETCH(bool, enabled);
        GroupTestRig rig(role);
        CDisplayWindow* w = openWindow(rig, 15);
        rig.cycle();
        ScriptedUiServices ui;
        ui.queueDialog("SU_M852_Maint", [&](QDialog& d) {
            // QCOMPARE and QVERIFY return from the function they sit in. The inner void lambda
            // takes those returns, so the handler still reaches cmdClose and returns a value even
            // after a failed check.
            [&] {
                QCOMPARE(d.windowTitle(), QStringLiteral("Maintenance Setup"));
                QCOMPARE(d.findChild<QPushButton*>("cmdSetStartDate")->isEnabled(), enabled);
                QCOMPARE(d.findChild<QPushButton*>("cmdResetHistory")->isEnabled(), enabled);
                QVERIFY(d.findChild<QPushButton*>("cmdReloadDefaults")->isEnabled());
                QVERIFY(d.findChild<QPushButton*>("cmdResetMaint")->isEnabled());
                QVERIFY(!d.findChild<QPushButton*>("cmdOK")->isVisible());
            }();
            return ScriptedUiServices::click(d, "cmdClose");
        });
        w->RunSetup();
        QVERIFY(ui.allConsumed());
        // Cleared after RunSetup so that only the next cycle is checked: opening the dialog and
        // closing it with Close must write nothing.
        rig.host.sent.clear();
        rig.cycle();
        QVERIFY(writesOf(rig.host.sent).isEmpty());
    }
};

QObject* makeMaintTest() { return new tst_Maint; }

#include "tst_Maint.moc"
