// Edited values reach the controller exactly as the dialog shows them. Each row fills a setup dialog
// from a simulated controller's registers, drives it with real key and mouse events (DialogDriver.h),
// clicks OK and compares the registers written with what the dialog showed, register by register.
// One table per dialog; the columns are shared:
//
//   role      the logged-in user's role
//   regs      "REG=VALUE ..." set in the controller before the window opens (hex with 0x)
//   steps     the user's steps (see DialogDriver.h)
//   written   "REG=VALUE ..." that the writes must carry, "none" for no write at all, or "open" when
//             OK must be refused (the dialog stays open and nothing is written)
//   beeps     refused keystrokes or pastes expected, -1 for any number

#include <QApplication>
#include <QLineEdit>
#include <QMap>
#include <QSpinBox>
#include <QTest>

#include "DialogDriver.h"
#include "ScriptedUiServices.h"
#include "SetpointTestUtil.h"
#include "groups/InputValidation.h"

using namespace setpoints_test;

namespace {

// Splits on spaces, then each pair on "="; base 0 lets Qt read a 0x prefix as hex. A value that
// fails is retried as decimal, and one that fails both becomes 0. A repeated register keeps its
// last value. Example: "740=0x1404 31=0" gives {31: 0, 740: 5124}.
QMap<int, quint16> parseRegs(const QString& text) {
    QMap<int, quint16> out;
    for (const QString& pair : text.split(u' ', Qt::SkipEmptyParts)) {
        const QStringList kv = pair.split(u'=');
        bool ok = false;
        const int value = kv.value(1).toInt(&ok, 0);
        // The cast keeps the 16-bit pattern, so "0xFFFB" stays 65531 and reaches the image exactly
        // as written.
        out.insert(kv.value(0).toInt(), quint16(ok ? value : kv.value(1).toInt()));
    }
    return out;
}

// Every register written, by number (a later write of the same register wins).
QMap<int, quint16> registersOf(const QList<Write>& writes) {
    // Each write covers start, start+1, …, so a write at 740 carrying two values fills 740 and
    // 741.
    QMap<int, quint16> out;
    for (const Write& w : writes)
        for (int i = 0; i < w.values.size(); ++i) out.insert(w.start + i, w.values.at(i));
    return out;
}

// QMap iterates in ascending register order and each value is padded to four lowercase hex digits.
// Equal maps therefore give equal strings, and a failed QCOMPARE prints both sides readably. An
// empty map gives an empty string, which the "none" and "open" checks rely on.
QString show(const QMap<int, quint16>& regs) {
    QStringList parts;
    for (auto it = regs.begin(); it != regs.end(); ++it)
        parts << QStringLiteral("%1=0x%2").arg(it.key()).arg(it.value(), 4, 16, QLatin1Char('0'));
    return parts.join(u' ');
}

// Every _data table must stream its values in this order and with these types, or QFETCH in runRow
// fails.
void addColumns() {
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("regs");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("written");
    QTest::addColumn<int>("beeps");
}

// Opens the window of `type`, runs the row's steps in its setup dialog, clicks OK and checks.
void runRow(qint32 type) {
    QFETCH(int, role);
    QFETCH(QString, regs);
    QFETCH(QStringList, steps);
    QFETCH(QString, written);
    QFETCH(int, beeps);
    // The rig is built with the row's role before any register is seeded.
    GroupTestRig rig(role);
    const QMap<int, quint16> set = parseRegs(regs);
    // Seeding comes before openWindow so the values are already in the image when the window
    // opens.
    for (auto it = set.begin(); it != set.end(); ++it) rig.image.set(it.key(), it.value());
    CDisplayWindow* w = openWindow(rig, type);
    QVERIFY(w);
    // A row whose window cannot run setup fails here instead of leaving the queued dialog unused.
    QVERIFY(w->CanRunSetup());
    ScriptedUiServices ui;
    bool stillOpen = false;
    // Runs inside RunSetup while the dialog is shown. If the driver cannot carry out the steps,
    // the dialog is rejected at once.
    ui.queueDialog([&](QDialog& d) {
        if (!dialogdriver::runThenOK(d, steps)) return int(QDialog::Rejected);
        // After OK, a dialog that is still visible means OK was refused. It is rejected here so
        // that RunSetup can return, and the flag records the refusal.
        stillOpen = d.isVisible();
        if (stillOpen) d.reject();
        // This is Accepted when OK closed the dialog and Rejected when it was closed here.
        return d.result();
    });
    w->RunSetup();
    // This proves RunSetup really showed the queued dialog; the next check proves no other prompt
    // or message appeared.
    QVERIFY(ui.allConsumed());
    QCOMPARE(ui.unexpectedCalls(), 0);
    // A beeps value of -1 skips the count.
    if (beeps >= 0) QCOMPARE(ui.beeps(), beeps);
    // Writes are gathered only after RunSetup returns, and a register written twice keeps its
    // later value.
    const QMap<int, quint16> got = registersOf(writesSent(rig));
    // For "open", OK must have been refused and nothing at all may have been written.
    if (written == QLatin1String("open")) {
        QVERIFY2(stillOpen, "OK closed the dialog");
        QCOMPARE(show(got), QString());
        return;
    }
    QVERIFY2(!stillOpen, "OK was refused");
    if (written == QLatin1String("none")) {
        QCOMPARE(show(got), QString());
        return;
    }
    // Only registers named in `written` are compared, and other registers written are ignored. A
    // wanted register that was never written is missing from gotWanted, so the strings differ and
    // the row fails.
    const QMap<int, quint16> want = parseRegs(written);
    QMap<int, quint16> gotWanted;
    for (auto it = want.begin(); it != want.end(); ++it)
        if (got.contains(it.key())) gotWanted.insert(it.key(), got.value(it.key()));
    QCOMPARE(show(gotWanted), show(want));
}

}  // namespace

// Each _data slot fills the table for the slot of the same name. That slot passes its window type
// to runRow, except the last two slots, which drive their dialogs directly.
class tst_DialogEdits : public QObject {
    Q_OBJECT
private slots:
    // I/O module count, transition mode rules and phase angle.
    void sysSummary_data() {
        addColumns();
        QTest::newRow("module count 7 untouched goes back as 7")
            << 3 << "741=7" << QStringList{} << "741=7" << 0;
        // Register 741 holds 7, but the spin box's range is 0-4 (see heldValueShown), so it shows
        // 4. Steps start from 4: down then up gives 4, and down alone gives 3.
        QTest::newRow("module count 7 stepped down and up again writes the 4 shown")
            << 3 << "741=7" << QStringList{"step:updNumROBs=-1", "step:updNumROBs=+1"} << "741=4" << 0;
        QTest::newRow("module count 7 stepped down writes 3")
            << 3 << "741=7" << QStringList{"step:updNumROBs=-1"} << "741=3" << 0;
        QTest::newRow("module count 2 stepped up writes 3")
            << 3 << "741=2" << QStringList{"step:updNumROBs=+1"} << "741=3" << 0;
        QTest::newRow("clicking Open while Open is selected keeps the in-phase monitor")
            << 3 << "740=0x1404 31=0" << QStringList{"click:optOpen"} << "740=0x1404 31=0" << 0;
        QTest::newRow("clicking Programmed while Programmed is selected changes nothing")
            << 3 << "740=0x1404 31=1" << QStringList{"click:optProgrammed"} << "740=0x1404 31=1" << 0;
        // Only bit 0x0004 of 740 is dropped (0x1404 & ~0x0004 = 0x1400), while 31 follows the
        // chosen option.
        QTest::newRow("selecting Programmed clears the in-phase monitor")
            << 3 << "740=0x1404 31=2" << QStringList{"click:optProgrammed"} << "740=0x1400 31=1" << 0;
        QTest::newRow("selecting Open clears the in-phase monitor")
            << 3 << "740=0x1404 31=2" << QStringList{"click:optOpen"} << "740=0x1400 31=0" << 0;
        // These rows keep the angle in 740's high byte as twice its size, with that byte's low bit
        // set for leading. 0x3C = 60 = 2×30, 0x3A = 58 = 2×29, and 0x3D = 61 is 30 leading.
        QTest::newRow("angle 30 untouched goes back as read")
            << 3 << "740=0x3C04 31=2" << QStringList{} << "740=0x3C04" << 0;
        QTest::newRow("angle 30 stepped down once writes 29")
            << 3 << "740=0x3C04 31=2" << QStringList{"step:updPhaseAngle=-1"} << "740=0x3A04" << 0;
        // 30 lies outside the -20..20 range, so a step up is refused and the held value is written
        // back.
        QTest::newRow("angle 30 cannot step up")
            << 3 << "740=0x3C04 31=2" << QStringList{"step:updPhaseAngle=+1"} << "740=0x3C04" << 0;
        // Leading is the side a step up moves toward zero: 0x3D (30 leading) becomes 0x3B (29
        // leading).
        QTest::newRow("angle 30 leading steps up to 29 leading")
            << 3 << "740=0x3D04 31=2" << QStringList{"step:updPhaseAngle=+1"} << "740=0x3B04" << 0;
        QTest::newRow("rated current typed")
            << 3 << "30=800" << QStringList{"type:txtRatedCurrent=1200"} << "30=1200" << 0;
        QTest::newRow("rated current 4001 refused")
            << 3 << "30=800" << QStringList{"type:txtRatedCurrent=4001"} << "open" << 0;
        // 30=5000 is above the limit that refuses 4001, yet untouched it goes back. Two steps up
        // from 0 give 0x0400, whose high byte 4 = 2×2.
        QTest::newRow("rated current 5000 untouched goes back, the angle is still written")
            << 3 << "30=5000 740=0 31=2" << QStringList{"step:updPhaseAngle=+2"} << "30=5000 740=0x0400" << 0;
    }
    void sysSummary() { runRow(10); }

    // Pasted text is held to the keystroke rules: digits and "." only.
    void sourceInfo_data() {
        addColumns();
        // The register keeps tenths: 208 becomes 2080.
        QTest::newRow("typed 208") << 3 << "24=4800" << QStringList{"type:txtSysVoltage_0=208"} << "24=2080"
                                   << 0;
        // Only the "-" is refused, with one beep, and the remaining 208 is taken.
        QTest::newRow("typed -208: the minus is refused")
            << 3 << "24=4800" << QStringList{"type:txtSysVoltage_0=-208"} << "24=2080" << 1;
        // A refused paste leaves the box as filled, so 4800 is written back unchanged.
        QTest::newRow("pasted -208 is refused whole")
            << 3 << "24=4800" << QStringList{"paste:txtSysVoltage_0=-208"} << "24=4800" << 1;
        QTest::newRow("pasted 2e2 is refused whole")
            << 3 << "24=4800" << QStringList{"paste:txtSysVoltage_0=2e2"} << "24=4800" << 1;
        QTest::newRow("pasted 208.5 is taken")
            << 3 << "25=4800" << QStringList{"paste:txtSysVoltage_1=208.5"} << "25=2085" << 0;
    }
    void sourceInfo() { runRow(3); }

    // One ":" (and one "." where tenths are kept), typed or pasted; untouched values go back as read.
    void timeDelay_data() {
        addColumns();
        // With the second ":" refused the box holds 1:5, which is written as 1×60 + 5 = 65.
        QTest::newRow("typed 1::5: the second colon is refused")
            << 3 << "32=10" << QStringList{"type:txtEngStartA=1::5"} << "32=65" << 1;
        QTest::newRow("pasted :: is refused whole")
            << 3 << "32=10" << QStringList{"paste:txtEngStartA=::"} << "32=10" << 1;
        QTest::newRow("pasted 1:2:3 is refused whole")
            << 3 << "36=10" << QStringList{"paste:txtEngCoolA=1:2:3"} << "36=10" << 1;
        // The value is kept in tenths of a second: 6 minutes is 360 s, which gives 3600.
        QTest::newRow("typed 06:00.0 in tenths")
            << 3 << "40=0" << QStringList{"type:txtOffToPref=06:00.0"} << "40=3600" << 0;
        // 1.2 is taken, giving 12 tenths.
        QTest::newRow("typed 1.2. in tenths: the second point is refused")
            << 3 << "40=0" << QStringList{"type:txtOffToPref=1.2."} << "40=12" << 1;
        // 0xFFFB is -5 read as a signed 16-bit value, and it goes back unchanged beside the edited
        // 32.
        QTest::newRow("negative controller value untouched goes back as read")
            << 3 << "33=0xFFFB 32=0" << QStringList{"type:txtEngStartA=5"} << "32=5 33=0xFFFB" << 0;
    }
    void timeDelay() { runRow(1); }

    // Only what a successful OK writes: address and baud rate, 1002-1003 as 1.
    void networkPort_data() {
        addColumns();
        // Registers 1002 and 1003 are read as 0 but written as 1.
        QTest::newRow("no edit, 9600: written as read")
            << 3 << "1000=5 1001=5 1002=0 1003=0" << QStringList{} << "1000=5 1001=5 1002=1 1003=1" << 0;
        // With code 8 and no edit, OK closes the dialog but sends no write, as the next row's
        // address edit shows in contrast.
        QTest::newRow("no edit, code 8 (57600): nothing written")
            << 3 << "1000=5 1001=8" << QStringList{} << "none" << 0;
        QTest::newRow("no edit, address 0 (empty box): nothing written")
            << 3 << "1000=0 1001=5" << QStringList{} << "none" << 0;
        QTest::newRow("address typed, code 8: address with the controller's code")
            << 3 << "1000=5 1001=8" << QStringList{"type:txtAddr=12"} << "1000=12 1001=8 1002=1 1003=1" << 0;
        QTest::newRow("address stepped up, code 8")
            << 3 << "1000=5 1001=8" << QStringList{"step:updAddr=+1"} << "1000=6 1001=8" << 0;
        // Choosing 19200 replaces code 8 with code 6.
        QTest::newRow("baud rate chosen for code 8")
            << 3 << "1000=5 1001=8" << QStringList{"choose:cboBaudRate=19200"} << "1000=5 1001=6" << 0;
        // 248 is one past the 1-247 range shown in heldValueShown.
        QTest::newRow("address 248 typed is refused")
            << 3 << "1000=5 1001=5" << QStringList{"type:txtAddr=248"} << "open" << 0;
        QTest::newRow("pasted 1a refused whole, address kept")
            << 3 << "1000=5 1001=5" << QStringList{"paste:txtAddr=1a"} << "1000=5" << 1;
    }
    void networkPort() { runRow(13); }

    // Boxes the user did not edit are not checked: a controller value outside the range goes back.
    void voltageSetpoints_data() {
        addColumns();
        // 70 lies under the 75-98 range but is left as read. The Source E debounce (registers
        // 50-54) is written in tenths: 2.5 becomes 25 at 54.
        QTest::newRow("dropout 70 untouched, Source E debounce edited")
            << 3 << "45=110 46=95 47=90 48=70 49=15 50=110 51=95 52=90 53=90 54=15"
            << QStringList{"type:txtDebounceTime_1=2.5"} << "48=70 54=25" << 0;
        QTest::newRow("dropout 70 edited to 80")
            << 3 << "45=110 46=95 47=90 48=70 49=15" << QStringList{"type:txtUnderDrop_0=80"} << "48=80" << 0;
        QTest::newRow("dropout edited to 70 is refused")
            << 3 << "45=110 46=95 47=90 48=90 49=15" << QStringList{"type:txtUnderDrop_0=70"} << "open" << 0;
    }
    void voltageSetpoints() { runRow(5); }

    void loadControl_data() {
        addColumns();
        // 4000 seconds shows as 66:40, outside 00:00-60:00, and goes back unchanged. 1:00 becomes
        // 60.
        QTest::newRow("66:40 untouched, another delay edited")
            << 3 << "750=4000 751=0" << QStringList{"type:txtTimeDelay_1=1:00"} << "750=4000 751=60" << 0;
        // 60:01 is 3601 seconds, one past 60:00.
        QTest::newRow("60:01 typed is refused")
            << 3 << "751=0" << QStringList{"type:txtTimeDelay_1=60:01"} << "open" << 0;
        QTest::newRow("pasted 1:2:3 refused whole")
            << 3 << "751=30" << QStringList{"paste:txtTimeDelay_1=1:2:3"} << "751=30" << 1;
    }
    void loadControl() { runRow(6); }

    // Unused events (repeat 0) need no fixing; the run time is the register's own 0-32767 minutes.
    void calendar_data() {
        addColumns();
        // 1:30 is hours:minutes, written as 90 minutes.
        QTest::newRow("event 1 run time edited, unused events with repeat 0 untouched")
            << 3 << "910=0x0019 913=30 914=0 918=0" << QStringList{"type:txtRunTime_1=1:30"}
            << "910=0x0019 913=90 914=0 918=0" << 0;
        QTest::newRow("run time 100:00 (6000 minutes) taken")
            << 3 << "910=0x0019" << QStringList{"type:txtRunTime_1=100:00"} << "913=6000" << 0;
        QTest::newRow("run time 32767 minutes taken")
            << 3 << "910=0x0019" << QStringList{"type:txtRunTime_1=32767"} << "913=32767" << 0;
        QTest::newRow("run time 32768 minutes refused")
            << 3 << "910=0x0019" << QStringList{"type:txtRunTime_1=32768"} << "open" << 0;
        // Clicking the box sets only 0x0002 in 910, and 914 is written back as held.
        QTest::newRow("repeat rate 0 of an unused event goes back as 0")
            << 3 << "910=0 914=0x0003" << QStringList{"click:chkLoaded_1"} << "910=0x0002 914=0x0003" << 0;
        // 13 is one past the 1-12 range.
        QTest::newRow("repeat rate 13 typed is refused")
            << 3 << "910=0x0019" << QStringList{"type:txtRepeatRate_1=13"} << "open" << 0;
    }
    void calendar() { runRow(20); }

    // An untouched out-of-range box says what the controller holds and what the range is.
    void heldValueShown_data() {
        // This test uses its own columns: type is the window to open, and control is the object
        // name of the box to inspect.
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("regs");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("tooltip");  // empty: in range, white and no tooltip
        QTest::newRow("voltage dropout 70") << 5 << "48=70"
                                            << "txtUnderDrop_0"
                                            << "The controller holds 70; the range is 75 - 98";
        QTest::newRow("voltage dropout 80") << 5 << "48=80"
                                            << "txtUnderDrop_0"
                                            << "";
        QTest::newRow("load control 66:40") << 6 << "750=4000"
                                            << "txtTimeDelay_0"
                                            << "The controller holds 66:40; the range is 00:00 - 60:00";
        QTest::newRow("calendar repeat 0") << 20 << "910=0"
                                           << "txtRepeatRate_1"
                                           << "The controller holds 0; the range is 1 - 12";
        QTest::newRow("network address 0") << 13 << "1000=0"
                                           << "txtAddr"
                                           << "The controller holds 0; the range is 1 - 247";
        QTest::newRow("module count 7") << 10 << "741=7"
                                        << "updNumROBs"
                                        << "The controller holds 7; the range is 0 - 4";
        QTest::newRow("phase angle 30") << 10 << "740=0x3C04"
                                        << "updPhaseAngle"
                                        << "The controller holds 30; the range is -20 - 20";
    }
    void heldValueShown() {
        QFETCH(int, type);
        QFETCH(QString, regs);
        QFETCH(QString, control);
        QFETCH(QString, tooltip);
        // The role is fixed at 3, as in every row of runRow's tables.
        GroupTestRig rig(3);
        const QMap<int, quint16> set = parseRegs(regs);
        for (auto it = set.begin(); it != set.end(); ++it) rig.image.set(it.key(), it.value());
        CDisplayWindow* w = openWindow(rig, type);
        QVERIFY(w);
        ScriptedUiServices ui;
        QString tip;
        QColor colour;
        // The callback reads the box and then rejects, so nothing is written. If the control is
        // not found, tip stays empty and colour stays invalid, so the colour check fails.
        ui.queueDialog([&](QDialog& d) {
            if (auto* c = d.findChild<QWidget*>(control)) {
                tip = c->toolTip();
                colour = BackColor(c);
            }
            d.reject();
            return int(QDialog::Rejected);
        });
        w->RunSetup();
        QCOMPARE(tip, tooltip);
        // An expected tooltip means the box must show the held (amber) colour; no tooltip means
        // white.
        QCOMPARE(colour, tooltip.isEmpty() ? kValidBackColor : kHeldBackColor);
    }

    // Editing an amber box makes it the user's: white while typed, checked when left.
    void editedHeldBoxIsChecked() {
        GroupTestRig rig(3);
        rig.image.set(48, 70);
        CDisplayWindow* w = openWindow(rig, 5);
        QVERIFY(w);
        ScriptedUiServices ui;
        QColor afterTyping, afterLeaving;
        // This starts as "unset" so that a tooltip never read cannot pass as empty.
        QString tipAfterTyping = QStringLiteral("unset");
        ui.queueDialog([&](QDialog& d) {
            auto* box = d.findChild<QLineEdit*>(QStringLiteral("txtUnderDrop_0"));
            // The click focuses the box, and End puts the cursor after "70", so Key_1 makes it
            // 701.
            QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
            QTest::keyClick(box, Qt::Key_End);
            QTest::keyClick(box, Qt::Key_1);  // 701
            afterTyping = BackColor(box);
            tipAfterTyping = box->toolTip();
            QTest::keyClick(box, Qt::Key_Tab);
            // Events queued by the focus change are processed before the colour is read after
            // leaving.
            dialogdriver::settle();
            afterLeaving = BackColor(box);
            d.reject();
            return int(QDialog::Rejected);
        });
        w->RunSetup();
        QCOMPARE(afterTyping, kValidBackColor);
        QCOMPARE(tipAfterTyping, QString());
        // 701 is above 75-98, so once the box is left it is checked and marked invalid instead of
        // held.
        QCOMPARE(afterLeaving, kInvalidBackColor);
    }
};

// QTEST_MAIN gives this test its own main, whereas the other two files expose factory functions
// instead.
QTEST_MAIN(tst_DialogEdits)
#include "tst_DialogEdits.moc"
