/*
 * Qt Test cases for three groups' windows and setup dialogs: time delays, the active time delay
 * and load control. Each test builds a GroupTestRig, seeds registers in its image and opens the
 * window by group number. Labels are then read straight from the window. Dialog input goes through
 * a handler queued on ScriptedUiServices, which runs when RunSetup shows the named dialog;
 * writesSent afterwards reports what OK sent to the controller. Some cases call the data classes
 * directly to check decoding, range errors and overflow.
 */
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "ScriptedUiServices.h"
#include "SetpointTestUtil.h"
#include "base/ComponentError.h"
#include "groups/InputValidation.h"
#include "groups/SharedRoutines.h"
#include "groups/activetimedelay/C_M852_ActiveTimeDelay.h"
#include "groups/loadctrl/C_M852_LoadCtrl.h"
#include "groups/timedelay/C_M852_TimeDelay.h"

using namespace setpoints_test;

namespace {

// Group numbers that openWindow uses to pick which window to build.
constexpr qint32 kTimeDelay = 1;
constexpr qint32 kLoadCtrl = 6;
constexpr qint32 kActive = 19;

}  // namespace

class tst_TimeDelays : public QObject {
    Q_OBJECT
private slots:
    // --- time delays --------------------------------------------------------------------------

    void timeDelayWindow() {
        GroupTestRig rig;
        // 75 s in the seconds-based engine start label shows as 01:15.
        rig.image.set(32, 75);
        rig.image.set(40, 755);   // tenths: 01:15.5
        rig.image.set(43, 4500);  // 75:00, minutes not limited to 59
        CDisplayWindow* w = openWindow(rig, kTimeDelay);
        QCOMPARE(w->windowTitle(), QStringLiteral("Time Delays"));
        QCOMPARE(text(w, "lblEngStartA"), QStringLiteral("01:15"));
        QCOMPARE(text(w, "lblOffToPref"), QStringLiteral("01:15.5"));
        // Register 41 is not seeded here, so its value comes from the rig's image. The write test
        // expects 30 tenths at that slot, and 30 tenths shows as 00:03.0.
        QCOMPARE(text(w, "lblOffToStdby"), QStringLiteral("00:03.0"));
        QCOMPARE(text(w, "lblInPhaseSynch"), QStringLiteral("75:00"));
        QCOMPARE(text(w, "lblUnitEngCoolB"), QStringLiteral("(mm:ss)"));
    }

    // OK writes 32-43 in one packet with 34 and 35 as 0 whatever the controller holds there; 06:00.0
    // in a tenth-based box writes 3600.
    void timeDelayWrite_data() {
        // Each row edits at most one box, then checks that one slot of the twelve-register block
        // against the default block.
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("entered");
        QTest::addColumn<int>("index");  // into the written block
        QTest::addColumn<int>("value");
        // The empty box name skips the edit, and index 0 is set to 3, which it already holds, so
        // the expected block stays the default.
        QTest::newRow("no edit") << ""
                                 << "" << 0 << 3;
        // 06:00.0 is 360.0 s, or 3600 tenths, at index 8, which is register 40.
        QTest::newRow("off to preferred 06:00.0") << "txtOffToPref"
                                                  << "06:00.0" << 8 << 3600;
        QTest::newRow("off to standby 1:15.5") << "txtOffToStdby"
                                               << "1:15.5" << 9 << 755;
        // 62 min 3 s gives 62*60+3 = 3723 s; minutes above 59 are accepted.
        QTest::newRow("engine start 62:03") << "txtEngStartB"
                                            << "62:03" << 1 << 3723;
        QTest::newRow("cooldown 32767 s") << "txtEngCoolA"
                                          << "32767" << 4 << 32767;
        // Clearing a box stores 0 rather than keeping the old value.
        QTest::newRow("empty stores 0") << "txtAcquireStdby"
                                        << "" << 10 << 0;
    }
    void timeDelayWrite() {
        QFETCH(QString, box);
        QFETCH(QString, entered);
        QFETCH(int, index);
        QFETCH(int, value);
        GroupTestRig rig;
        // Non-zero values in registers 34 and 35 prove that OK writes 0 there instead of echoing
        // what the controller holds.
        rig.image.set(34, 77);
        rig.image.set(35, 0xFFFF);
        CDisplayWindow* w = openWindow(rig, kTimeDelay);
        ScriptedUiServices ui;
        // The handler must be queued before RunSetup, because RunSetup opens the dialog and blocks
        // until the handler clicks a button.
        ui.queueDialog(QStringLiteral("SU_M852_TimeDelay"), [&](QDialog& d) {
            if (!box.isEmpty()) ScriptedUiServices::setText(d, box.toLatin1().constData(), entered);
            return ScriptedUiServices::click(d, "cmdOK");
        });
        w->RunSetup();
        const QList<Write> writes = writesSent(rig);
        QCOMPARE(writes.size(), 1);
        QCOMPARE(writes[0].start, 32);
        // The rig's default values for registers 32 to 43, with indices 2 and 3 forced to 0 by the
        // write.
        QList<quint16> expected{3, 3, 0, 0, 300, 300, 3, 300, 30, 30, 60, 30};
        expected[index] = quint16(value);
        QCOMPARE(writes[0].values, expected);
    }

    // An entry the register cannot hold is refused like any invalid entry: light red, focus kept,
    // OK writes nothing.
    void timeDelayTooLarge_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("entered");
        QTest::addColumn<bool>("valid");
        // 546 min 8 s is 546*60+8 = 32768 s, one above the qint16 maximum of 32767.
        QTest::newRow("32768 s") << "txtEngStartA"
                                 << "546:08" << false;
        QTest::newRow("32767 s") << "txtEngStartA"
                                 << "546:07" << true;
        QTest::newRow("beyond 32 bits") << "txtEngCoolB"
                                        << "99999999999" << false;
        // 109:13.5 is 6553.5 s, or 65535 tenths, which is still accepted. One tenth more, as in
        // the next row, is refused.
        QTest::newRow("6553.5 s in tenths") << "txtOffToPref"
                                            << "109:13.5" << true;
        QTest::newRow("6553.6 s in tenths") << "txtOffToPref"
                                            << "109:13.6" << false;
    }
    void timeDelayTooLarge() {
        QFETCH(QString, box);
        QFETCH(QString, entered);
        QFETCH(bool, valid);
        GroupTestRig rig;
        CDisplayWindow* w = openWindow(rig, kTimeDelay);
        ScriptedUiServices ui;
        bool red = false, focusKept = false;
        ui.queueDialog(QStringLiteral("SU_M852_TimeDelay"), [&](QDialog& d) {
            // selectAll then insert replaces the whole text at once, as a paste would, so the key
            // filter sees it as one edit.
            auto* b = d.findChild<QLineEdit*>(box);
            b->setFocus();
            waitForFocus(b);
            b->selectAll();  // replaced as the user does
            b->insert(entered);
            // Tab tries to leave the box, which triggers validation. processEvents lets the focus
            // change and colour update settle before they are read.
            QTest::keyClick(b, Qt::Key_Tab);
            QCoreApplication::processEvents();
            red = BackColor(b) == kInvalidBackColor;
            focusKept = b->hasFocus();
            return ScriptedUiServices::click(d, "cmdOK");
        });
        w->RunSetup();
        QCOMPARE(red, !valid);
        QCOMPARE(focusKept, !valid);
        // A refused entry only colours the box; no message box is shown.
        QVERIFY(ui.messages().isEmpty());
        QCOMPARE(writesSent(rig).size(), valid ? 1 : 0);
    }

    void engineStartHints_data() {
        QTest::addColumn<int>("reg740");
        QTest::addColumn<QString>("hint");
        // Only bit 0 differs between the two rows, and it switches the engine start range.
        QTest::newRow("extended clear") << 0x0010 << "( 00:00 - 00:06 )";
        QTest::newRow("extended set") << 0x0011 << "( 00:00 - 60:00 )";
    }
    void engineStartHints() {
        QFETCH(int, reg740);
        GroupTestRig rig;
        rig.image.set(740, quint16(reg740));
        CDisplayWindow* w = openWindow(rig, kTimeDelay);
        ScriptedUiServices ui;
        QStringList hints;
        ui.queueDialog(QStringLiteral("SU_M852_TimeDelay"), [&](QDialog& d) {
            // Reads four range labels: two engine start hints, one cooldown hint and one
            // tenth-based hint.
            for (const char* n :
                 {"lblEngStartARange", "lblEngStartBRange", "lblEngCoolARange", "lblOffToPrefRange"})
                hints << d.findChild<QLabel*>(QLatin1String(n))->text();
            return ScriptedUiServices::click(d, "cmdCancel");
        });
        w->RunSetup();
        QFETCH(QString, hint);
        // Only the two engine start hints follow register 740; the cooldown and tenths ranges stay
        // fixed.
        QCOMPARE(hints, QStringList({hint, hint, "( 00:00 - 60:00 )", "( 00:00.0 - 06:00.0 )"}));
    }

    void timeDelayKeys() {
        GroupTestRig rig;
        CDisplayWindow* w = openWindow(rig, kTimeDelay);
        ScriptedUiServices ui;
        QString seconds, tenths;
        ui.queueDialog(QStringLiteral("SU_M852_TimeDelay"), [&](QDialog& d) {
            auto* s = d.findChild<QLineEdit*>("txtEngStartA");
            s->clear();
            // In "1:2:3.4" the second ':' and the '.' are refused in a seconds box, leaving
            // "1:234" and two beeps.
            QTest::keyClicks(s, "1:2:3.4");
            seconds = s->text();
            auto* t = d.findChild<QLineEdit*>("txtOffToStdby");
            t->clear();
            // In a tenths box the first '.' is kept and the second ':' and second '.' are refused,
            // leaving "1:23.45" and two beeps, four in all.
            QTest::keyClicks(t, "1:2:3.4.5");
            tenths = t->text();
            return ScriptedUiServices::click(d, "cmdCancel");
        });
        w->RunSetup();
        QCOMPARE(seconds, QStringLiteral("1:234"));
        QCOMPARE(tenths, QStringLiteral("1:23.45"));
        QCOMPARE(ui.beeps(), 4);
    }

    // A reply at another start decodes nothing but is no failure.
    void timeDelayOtherStart() {
        GroupTestRig rig;
        C_M852_TimeDelay d;
        // A reply starting at 32 fills all twelve values. EngStartB gets 2, EngCoolA at index 4
        // gets 3, and OffToPref at index 8 gets 7.
        QVERIFY(d.DecodeReply(*reply(32, {1, 2, 99, 99, 3, 4, 5, 6, 7, 8, 9, 10})));
        // A reply starting at 33 still returns true, but the values checked below keep what the
        // reply at 32 set.
        QVERIFY(d.DecodeReply(*reply(33, {50, 50})));
        QCOMPARE(d.Text(C_M852_TimeDelay::EngStartB), QStringLiteral("00:02"));
        QCOMPARE(d.Text(C_M852_TimeDelay::EngCoolA), QStringLiteral("00:03"));
        // 7 tenths shows as 00:00.7.
        QCOMPARE(d.Text(C_M852_TimeDelay::OffToPref), QStringLiteral("00:00.7"));
        // With bit 0 of register 740 set, the extended engine start range is on. Even so, 32768 s
        // overflows and throws OverflowError.
        QVERIFY(d.DecodeReply(*reply(740, {0x0001})));
        QVERIFY(d.ExtEngStart());
        QVERIFY_THROWS_EXCEPTION(OverflowError,
                                 d.setText(C_M852_TimeDelay::EngStartA, QStringLiteral("546:08")));
        // The failed setText leaves the raw value from the decoded reply untouched.
        QCOMPARE(d.Raw(C_M852_TimeDelay::EngStartA), qint16(1));
    }

    // --- active time delay ----------------------------------------------------------------------

    void activeTimeDelay_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("remaining");
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("percent");
        QTest::addColumn<int>("bar");
        QTest::addColumn<bool>("endDelay");
        // The percentage is the elapsed share: (1200-300)/1200 = 75%. A remaining 300 tenths shows
        // as 0:30.0.
        QTest::newRow("code 1") << 1 << 300 << 1200 << "Source N Engine Start"
                                << "0:30.0"
                                << "(75%)" << 75 << true;
        // Code 14 is named like code 0 and shows no time, no percentage, a zero bar and a disabled
        // End Delay button.
        QTest::newRow("code 14 exercise") << 14 << 300 << 1200 << "No Active Time Delay"
                                          << ""
                                          << "" << 0 << false;
        // (1000-653)/1000 is 34.7%, which shows as 35%. End Delay stays disabled for this code.
        QTest::newRow("code 9") << 9 << 653 << 1000 << "Transfer Off to Standby"
                                << "1:05.3"
                                << "(35%)" << 35 << false;
        QTest::newRow("code 10") << 10 << 10 << 20 << "Transfer Off to Preferred"
                                 << "0:01.0"
                                 << "(50%)" << 50 << false;
        QTest::newRow("code 13") << 13 << 6000 << 6000 << "Failure to Acquire Standby"
                                 << "10:00.0"
                                 << "(0%)" << 0 << true;
        QTest::newRow("code 0") << 0 << 0 << 0 << "No Active Time Delay"
                                << ""
                                << "" << 0 << false;
        // Nothing remaining of 100 gives 100% elapsed and a full bar.
        QTest::newRow("code 50") << 50 << 0 << 100 << "Source N->E Load Connect 8"
                                 << "0:00.0"
                                 << "(100%)" << 100 << true;
        // Codes 51, 100 and -1 all fall to "Unknown Time Delay" with empty fields and a disabled
        // button.
        QTest::newRow("code 51") << 51 << 300 << 1200 << "Unknown Time Delay"
                                 << ""
                                 << "" << 0 << false;
        // 400 + 100 would be a window name (500): still unknown
        QTest::newRow("code 100") << 100 << 300 << 1200 << "Unknown Time Delay"
                                  << ""
                                  << "" << 0 << false;
        QTest::newRow("code -1") << -1 << 300 << 1200 << "Unknown Time Delay"
                                 << ""
                                 << "" << 0 << false;
    }
    void activeTimeDelay() {
        QFETCH(int, code);
        QFETCH(int, remaining);
        QFETCH(int, total);
        GroupTestRig rig;
        // Registers 650, 651 and 652 hold the delay code, the remaining tenths and the total
        // tenths.
        rig.image.set(650, quint16(code));
        rig.image.set(651, quint16(remaining));
        rig.image.set(652, quint16(total));
        CDisplayWindow* w = openWindow(rig, kActive);
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("Active Time Delay"));
        QTEST(text(w, "lblTimeDelay"), "name");
        QTEST(text(w, "lblTimeRemaining"), "time");
        QTEST(text(w, "lblPercentRemaining"), "percent");
        QTEST(w->findChild<QProgressBar*>("pbrProgress")->value(), "bar");
        QTEST(w->findChild<QPushButton*>("cmdEndDelay")->isEnabled(), "endDelay");
    }

    // A total of 0 keeps the percentage and bar; a remaining time beyond the total shows the bar at 0.
    void activeTotalZero() {
        GroupTestRig rig;
        rig.image.set(650, 1);
        rig.image.set(651, 300);
        rig.image.set(652, 1200);
        CDisplayWindow* w = openWindow(rig, kActive);
        // With the total set to 0 the next cycle updates the remaining time to 0:10.0. The
        // percentage and bar keep their last value, 75.
        rig.image.set(651, 100);
        rig.image.set(652, 0);
        rig.cycle();
        QCOMPARE(text(w, "lblTimeRemaining"), QStringLiteral("0:10.0"));
        QCOMPARE(text(w, "lblPercentRemaining"), QStringLiteral("(75%)"));
        QCOMPARE(w->findChild<QProgressBar*>("pbrProgress")->value(), 75);
        // 1500 remaining of 1200 gives -300 elapsed, shown as -(25%), while the bar stays at 0.
        rig.image.set(651, 1500);
        rig.image.set(652, 1200);
        rig.cycle();
        QCOMPARE(text(w, "lblPercentRemaining"), QStringLiteral("-(25%)"));
        QCOMPARE(w->findChild<QProgressBar*>("pbrProgress")->value(), 0);
    }

    // End Delay writes 128 to register 1350 with function 6, and nothing else.
    void endDelay() {
        GroupTestRig rig;
        rig.image.set(650, 4);
        rig.image.set(651, 50);
        rig.image.set(652, 100);
        CDisplayWindow* w = openWindow(rig, kActive);
        auto* button = w->findChild<QPushButton*>("cmdEndDelay");
        QVERIFY(button->isEnabled());
        QCOMPARE(button->text(), QStringLiteral("&End Delay"));
        button->click();
        const QList<Write> writes = writesSent(rig);
        // Exactly one write: function 6, register 1350, the single value 128.
        QCOMPARE(writes, QList<Write>({{6, 1350, {128}}}));
        QCOMPARE(static_cast<C_M852_ActiveTimeDelay&>(w->Data()).EndDelayCmd(), qint16(128));
        // This window offers no setup dialog.
        QVERIFY(!w->SetupAvailable());
    }

    // --- load control ---------------------------------------------------------------------------

    void loadCtrlWindow() {
        GroupTestRig rig;
        // Registers 750 to 785 are the 36 load control delays, in seconds. 75 s shows as 1:15 and
        // 3600 s as 60:00.
        rig.image.set(750, 75);
        rig.image.set(785, 3600);
        CDisplayWindow* w = openWindow(rig, kLoadCtrl);
        QCOMPARE(w->windowTitle(), QStringLiteral("Load Control"));
        QCOMPARE(text(w, "lblTime_0"), QStringLiteral("1:15"));
        // Slot 9 is not seeded; 0:15 comes from the rig's image.
        QCOMPARE(text(w, "lblTime_9"), QStringLiteral("0:15"));
        QCOMPARE(text(w, "lblTime_35"), QStringLiteral("60:00"));
        auto& d = static_cast<C_M852_LoadCtrl&>(w->Data());
        // Valid indices are 0 to 35. Both the getter and the setter throw IndexOutOfRangeError
        // outside that range.
        QVERIFY_THROWS_EXCEPTION(IndexOutOfRangeError, (void)d.TimeDelay(36));
        QVERIFY_THROWS_EXCEPTION(IndexOutOfRangeError, d.setTimeDelay(-1, 0));
        // the 36 registers are taken whatever the start
        QVERIFY(d.DecodeReply(*reply(751, QList<qint16>(36, 7))));
        // Decoding ignores the reply's start of 751 and stores the values from slot 0 onwards.
        QCOMPARE(d.TimeDelay(35), qint16(7));
    }

    void loadCtrlTexts_data() {
        QTest::addColumn<QString>("entered");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<bool>("typeable");  // else the keys refuse it, pasted as well as typed
        // 60:01 is 3601 s, one above the 3600 s limit, yet it can still be typed. It is refused
        // only on validation.
        QTest::newRow("60:01") << "60:01" << false << 0 << true;
        QTest::newRow("60:00") << "60:00" << true << 3600 << true;
        QTest::newRow("3600") << "3600" << true << 3600 << true;
        QTest::newRow("3601") << "3601" << false << 0 << true;
        QTest::newRow("1:2:3") << "1:2:3" << false << 0 << false;
        QTest::newRow("12a") << "12a" << false << 0 << false;
        // 1:5 reads as 1 min 5 s, which is 65 s.
        QTest::newRow("1:5") << "1:5" << true << 65 << true;
        QTest::newRow("1.5") << "1.5" << false << 0 << false;
    }
    void loadCtrlTexts() {
        QFETCH(QString, entered);
        QFETCH(bool, valid);
        QFETCH(int, seconds);
        QFETCH(bool, typeable);
        // The static check must agree with what the dialog accepts below.
        QCOMPARE(C_M852_LoadCtrl::IsValidText(entered), valid);
        GroupTestRig rig;
        CDisplayWindow* w = openWindow(rig, kLoadCtrl);
        ScriptedUiServices ui;
        bool red = false, focusKept = false;
        QString held, shown;
        ui.queueDialog(QStringLiteral("SU_M852_LoadCtrl"), [&](QDialog& d) {
            auto* b = d.findChild<QLineEdit*>("txtTimeDelay_20");
            b->setFocus();
            waitForFocus(b);
            held = b->text();
            b->selectAll();  // replaced as the user does
            b->insert(entered);
            shown = b->text();
            QTest::keyClick(b, Qt::Key_Tab);
            QCoreApplication::processEvents();
            red = BackColor(b) == kInvalidBackColor;
            focusKept = b->hasFocus();
            return ScriptedUiServices::click(d, "cmdOK");
        });
        w->RunSetup();
        const QList<Write> writes = writesSent(rig);
        // Entries the key filter refuses take the beep path; the rest go through validation on
        // leaving the box.
        if (!typeable) {
            // Refused whole with a beep: the box keeps the controller's value and OK writes it back.
            QCOMPARE(shown, held);
            QCOMPARE(ui.beeps(), 1);
            QVERIFY(!red);
            QVERIFY(!focusKept);
            QCOMPARE(writes.size(), 1);
            // The unchanged box text is written back in slot 20, parsed the way the window parses
            // time text.
            QCOMPARE(writes[0].values[20], quint16(ParseTimeText(held, 0)));
            return;
        }
        QCOMPARE(shown, entered);
        QCOMPARE(red, !valid);
        QCOMPARE(focusKept, !valid);
        // An entry that is typeable but invalid blocks the write; a valid one sends one write of
        // all 36 slots.
        QCOMPARE(writes.size(), valid ? 1 : 0);
        if (valid) {
            QCOMPARE(writes[0].start, 750);
            QCOMPARE(writes[0].values.size(), 36);
            QCOMPARE(writes[0].values[20], quint16(seconds));
            // Untouched slots carry the rig's values, 5 at slot 0 and 30 at slot 28.
            QCOMPARE(writes[0].values[0], quint16(5));  // the rest as the controller holds them
            QCOMPARE(writes[0].values[28], quint16(30));
        }
    }

    void loadCtrlKeys() {
        GroupTestRig rig;
        CDisplayWindow* w = openWindow(rig, kLoadCtrl);
        ScriptedUiServices ui;
        QString typed;
        ui.queueDialog(QStringLiteral("SU_M852_LoadCtrl"), [&](QDialog& d) {
            auto* b = d.findChild<QLineEdit*>("txtTimeDelay_3");
            b->clear();
            // The second ':', the 'a' and the '.' are refused, leaving "1:23" and three beeps.
            QTest::keyClicks(b, "1:2:3a.");
            typed = b->text();
            return ScriptedUiServices::click(d, "cmdCancel");
        });
        w->RunSetup();
        QCOMPARE(typed, QStringLiteral("1:23"));
        QCOMPARE(ui.beeps(), 3);
    }
};

// Returns a new parentless test object; the caller owns it and must delete it.
QObject* makeTimeDelaysTest() { return new tst_TimeDelays; }

#include "tst_TimeDelays.moc"
