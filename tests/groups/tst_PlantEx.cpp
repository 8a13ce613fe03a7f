// Exerciser group: decoding with its dropped values, the display rules, the dialog's writes and
// commands.
#include <QGroupBox>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimeEdit>

#include "GroupTestHelpers.h"
#include "GroupTestRig.h"
#include "ScriptedUiServices.h"
#include "groups/CDisplayWindow.h"
#include "groups/InputValidation.h"
#include "groups/plantex/C_M852_PlantEx.h"
#include "groups/plantex/SU_M852_PlantEx.h"

using namespace grouptest;

namespace {

// Creates a window of type 17 through the rig's window list and returns the last display window,
// which is the one just created. Returns nullptr when CreateWnd fails, so callers check the result
// before use.
CDisplayWindow* openExerciser(GroupTestRig& rig) {
    if (!rig.windows().CreateWnd(17, 0, 0, 0)) return nullptr;
    return rig.windows().DisplayWindows().constLast();
}

// Tells whether the window's group box with this object name is enabled. The name must exist,
// because the findChild result is used directly.
bool frameEnabled(CDisplayWindow* w, const char* name) { return w->findChild<QGroupBox*>(name)->isEnabled(); }

}  // namespace

// Each slot builds its own GroupTestRig, so the register image, host traffic and windows start
// fresh for every test. rig.image.set changes the simulated controller's registers, and
// rig.cycle() runs a poll so that the window decodes them and redraws before the labels are
// checked.
class tst_PlantEx : public QObject {
    Q_OBJECT
private slots:
    // Fixing the default locale keeps locale-dependent time and date text, such as "2:30 PM", the
    // same on every machine that runs the tests.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // The read blocks are compared in order as (start, count) pairs: 900-903, the single words 743
    // and 1352, 650-652 and 905-908. These are the registers the other slots set, so a block
    // missing here would leave their labels at defaults.
    void polledBlocks() {
        GroupTestRig rig;
        C_M852_PlantEx data;
        QList<QPair<int, int>> blocks;
        for (const auto& b : data.ReadBlocks()) blocks << qMakePair(int(b.start), int(b.count));
        const QList<QPair<int, int>> expected{{900, 4}, {743, 1}, {1352, 1}, {650, 3}, {905, 4}};
        QCOMPARE(blocks, expected);
    }

    // Each row pairs the mode word at 900 and the word at 1352 with the mode label and the frames
    // expected to be enabled. Mode 0 enables only the manual frame, and with 1352 set enables
    // neither frame. Mode 1 enables only the calendar frame. Mode 2 enables the manual frame, or
    // the calendar frame when 1352 is set. An unknown mode enables both.
    void modeAndFrames_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("disabled");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("calendar");
        QTest::addColumn<bool>("manual");
        QTest::newRow("manual") << 0 << 0 << "Manual Mode" << false << true;
        QTest::newRow("manual, disabled") << 0 << 1 << "Manual Mode" << false << false;
        QTest::newRow("calendar") << 1 << 0 << "Calendar Mode" << true << false;
        QTest::newRow("calendar, disabled") << 1 << 1 << "Calendar Mode" << true << false;
        QTest::newRow("override") << 2 << 0 << "Calendar Mode w/ Manual Override" << false << true;
        QTest::newRow("override, disabled") << 2 << 1 << "Calendar Mode w/ Manual Override" << true << false;
        QTest::newRow("mode 5") << 5 << 0 << "Error - Mode = 5" << true << true;
        // 0xFFFF is read as a signed word, so the error label shows -1 rather than 65535.
        QTest::newRow("mode -1, disabled") << 0xFFFF << 1 << "Error - Mode = -1" << true << true;
    }
    void modeAndFrames() {
        QFETCH(int, mode);
        QFETCH(int, disabled);
        QFETCH(QString, text);
        QFETCH(bool, calendar);
        QFETCH(bool, manual);
        GroupTestRig rig;
        CDisplayWindow* w = openExerciser(rig);
        QVERIFY(w);
        // The quint16 cast stores row values such as 0xFFFF as the raw register word.
        rig.image.set(900, quint16(mode));
        rig.image.set(1352, quint16(disabled));
        rig.cycle();
        QCOMPARE(labelText(w, "lblExerMode"), text);
        QCOMPARE(frameEnabled(w, "fraCalExer"), calendar);
        QCOMPARE(frameEnabled(w, "fraManExer"), manual);
    }

    void manualExercise() {
        GroupTestRig rig;
        CDisplayWindow* w = openExerciser(rig);
        // Before any cycle the labels hold their empty state, and the exercise-inhibited indicator
        // is hidden.
        QCOMPARE(labelText(w, "lblExerDate"), QStringLiteral("---"));
        QCOMPARE(labelText(w, "lblTimeRemaining"), QStringLiteral("0:00:00"));
        QCOMPARE(labelText(w, "lblPercentRemaining"), QStringLiteral("(0%)"));
        QVERIFY(!w->findChild<QLabel*>("lblExerInhibitedIndicator")->isVisibleTo(w));
        // 5999 minutes is 99 h 59 min and is shown as "99:59". 870 minutes past midnight is 14:30,
        // shown as "2:30 PM".
        rig.image.set(901, 5999);
        rig.image.set(902, 870);                       // 2:30 PM
        // The date word packs the day in the low five bits, the month in the next four and the
        // year minus 2000 above them: (26 << 9) | (7 << 5) | 4.
        rig.image.set(903, (26 << 9) | (7 << 5) | 4);  // 4 July 2026
        rig.image.set(743, 0x0001 | 0x0004 | 0x0010);  // transfer and exercise inhibited, 2 weeks
        rig.cycle();
        QCOMPARE(labelText(w, "lblExerLength"), QStringLiteral("99:59"));
        QCOMPARE(labelText(w, "lblExerTime"), QStringLiteral("2:30 PM"));
        QCOMPARE(labelText(w, "lblExerDate"), QStringLiteral("4 July 2026"));
        QCOMPARE(labelText(w, "lblExerPeriod"), QStringLiteral("2 week"));
        QCOMPARE(labelText(w, "lblExerLoad"), QStringLiteral("UNLOADED"));
        QVERIFY(w->findChild<QLabel*>("lblExerInhibitedIndicator")->isVisibleTo(w));
        QVERIFY(w->findChild<QLabel*>("lblTransferInhibitedIndicator")->isVisibleTo(w));

        // Out-of-range values are dropped one by one; the rest of the reply is taken.
        rig.image.set(900, 1);
        // 6000 is one minute past the 99:59 shown before, and 1440 minutes is a whole day. Each is
        // dropped, so the length and time labels keep "99:59" and "2:30 PM" while the mode is
        // still taken.
        rig.image.set(901, 6000);
        rig.image.set(902, 1440);
        rig.image.set(903, 0x8021);  // negative word: year field 64
        // With 0x0008 alone the load reads LOADED, the period reads 1 week and the
        // transfer-inhibited indicator hides, unlike 0x0015 in the first reply.
        rig.image.set(743, 0x0008);
        rig.cycle();
        QCOMPARE(labelText(w, "lblExerMode"), QStringLiteral("Calendar Mode"));
        QCOMPARE(labelText(w, "lblExerLength"), QStringLiteral("99:59"));
        QCOMPARE(labelText(w, "lblExerTime"), QStringLiteral("2:30 PM"));
        QCOMPARE(labelText(w, "lblExerDate"), QStringLiteral("4 July 2026"));
        QCOMPARE(labelText(w, "lblExerLoad"), QStringLiteral("LOADED"));
        QCOMPARE(labelText(w, "lblExerPeriod"), QStringLiteral("1 week"));
        QVERIFY(!w->findChild<QLabel*>("lblTransferInhibitedIndicator")->isVisibleTo(w));
    }

    // Register 905 = 0 clears "pending" only: the calendar exercise labels keep what they show.
    void calendarExerciseKeptWhenNonePending() {
        GroupTestRig rig;
        CDisplayWindow* w = openExerciser(rig);
        // 540 minutes past midnight is 9:00 AM, the date word packs 1 August 2026, and the
        // 90-minute length is shown as "1:30".
        rig.image.set(905, 0x0003);
        rig.image.set(906, 540);
        rig.image.set(907, (26 << 9) | (8 << 5) | 1);
        rig.image.set(908, 90);
        rig.cycle();
        const QStringList names{"lblCalExerDate", "lblCalExerTime", "lblCalExerLoad", "lblCalExerLength"};
        const QStringList shown{"1 August 2026", "9:00 AM", "LOADED", "1:30"};
        for (int i = 0; i < names.size(); ++i) QCOMPARE(labelText(w, names[i]), shown[i]);
        // Only 905 drops to zero. The new words at 906 and 908 would read 10:00 AM and 0:30 if
        // they were applied, so unchanged labels show that they are ignored while none is pending.
        rig.image.set(905, 0);
        rig.image.set(906, 600);
        rig.image.set(908, 30);
        rig.cycle();
        for (int i = 0; i < names.size(); ++i) QCOMPARE(labelText(w, names[i]), shown[i]);
    }

    // 650 holds the running timer's code, while 651 and 652 hold the remaining and total time in
    // tenths of a minute. For example, 125 is 12.5 min, shown as "0:12:30", and 125 of 250 is 50%.
    // 7 tenths is 42 s, and 7 of 600 is about 1.2%, shown as 1%. Only timer 14 is displayed; any
    // other code clears both labels to zero.
    void timeRemaining_data() {
        QTest::addColumn<int>("timer");
        QTest::addColumn<int>("remaining");
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("percent");
        QTest::newRow("exercise, half done") << 14 << 125 << 250 << "0:12:30"
                                             << "(50%)";
        QTest::newRow("exercise, 7 tenths") << 14 << 7 << 600 << "0:00:42"
                                            << "(1%)";
        QTest::newRow("exercise, 90 minutes") << 14 << 900 << 900 << "1:30:00"
                                              << "(100%)";
        // When the total is 0 no new percentage is computed, so the label keeps the 7% left by the
        // first reply.
        QTest::newRow("exercise, total 0 keeps the percentage") << 14 << 125 << 0 << "0:12:30"
                                                                << "(7%)";
        QTest::newRow("another timer") << 13 << 125 << 250 << "0:00:00"
                                       << "(0%)";
    }
    void timeRemaining() {
        QFETCH(int, timer);
        QFETCH(int, remaining);
        QFETCH(int, total);
        QFETCH(QString, time);
        QFETCH(QString, percent);
        GroupTestRig rig;
        CDisplayWindow* w = openExerciser(rig);
        // A first reply that leaves a percentage behind (for the "total 0" row).
        rig.image.set(650, 14);
        rig.image.set(651, 125);
        rig.image.set(652, 1800);
        rig.cycle();
        // 125 of 1800 is 6.94%, which is rounded to 7%, so the rounding, and not truncation, is
        // checked here as well.
        QCOMPARE(labelText(w, "lblPercentRemaining"), QStringLiteral("(7%)"));
        rig.image.set(650, quint16(timer));
        rig.image.set(651, quint16(remaining));
        rig.image.set(652, quint16(total));
        rig.cycle();
        QCOMPARE(labelText(w, "lblTimeRemaining"), time);
        QCOMPARE(labelText(w, "lblPercentRemaining"), percent);
    }

    // OK writes registers 900-901 and nothing else: the typed run time and the chosen mode.
    void dialogWritesModeAndRunTime_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("option");
        QTest::addColumn<QList<quint16>>("written");
        // "1:30" is 90 minutes. The first written value is the chosen option's mode number (manual
        // 0, calendar 1, override 2), the same numbering the mode label decodes. The "no edit" row
        // writes back what the simulated controller holds.
        QTest::newRow("1:30, override") << "1:30"
                                        << "optCalendarOverride" << QList<quint16>{2, 90};
        QTest::newRow("45, calendar") << "45"
                                      << "optCalendar" << QList<quint16>{1, 45};
        QTest::newRow("99:59, manual") << "99:59"
                                       << "optManMode" << QList<quint16>{0, 5999};
        QTest::newRow("no edit") << QString() << QString() << QList<quint16>{0, 30};
    }
    void dialogWritesModeAndRunTime() {
        QFETCH(QString, typed);
        QFETCH(QString, option);
        QFETCH(QList<quint16>, written);
        GroupTestRig rig;
        CDisplayWindow* w = openExerciser(rig);
        rig.cycle();  // the simulated controller: manual mode, 30 minutes
        ScriptedUiServices ui;
        QString shownLength;
        // The handler runs when the dialog with this name is shown. It records the run time the
        // dialog filled in, applies the row's edits, and returns the click's result as the dialog
        // result.
        ui.queueDialog(QStringLiteral("SU_M852_PlantEx"), [&](QDialog& d) {
            shownLength = d.findChild<QLineEdit*>("txtExerLength")->text();
            if (!typed.isEmpty()) ScriptedUiServices::setText(d, "txtExerLength", typed);
            if (!option.isEmpty()) d.findChild<QRadioButton*>(option)->setChecked(true);
            return ScriptedUiServices::click(d, "cmdOK");
        });
        // Counting host frames before RunSetup separates the dialog's writes from the polling
        // traffic already sent.
        const qsizetype before = rig.host.sent.size();
        w->RunSetup();
        rig.cycle();
        QVERIFY(ui.allConsumed());
        // The controller's 30 minutes is filled in as hours:minutes, "0:30".
        QCOMPARE(shownLength, QStringLiteral("0:30"));
        const QList<QByteArray> writes = writesOf(rig.host.sent.mid(before));
        // A single function-16 frame at 900 carries both values, so 902-903 are never written by
        // the dialog.
        QCOMPARE(writes.size(), 1);
        QCOMPARE(frameFunction(writes[0]), 16);
        QCOMPARE(frameStart(writes[0]), 900);
        QCOMPARE(frameValues(writes[0]), written);
    }

    // The two command buttons write at once and the dialog stays open; Cancel then writes no more.
    void commands() {
        GroupTestRig rig;
        CDisplayWindow* w = openExerciser(rig);
        rig.cycle();
        ScriptedUiServices ui;
        bool stayedOpen = false;
        ui.queueDialog(QStringLiteral("SU_M852_PlantEx"), [&](QDialog& d) {
            // Both command buttons are clicked before Cancel. result() stays 0 while the dialog is
            // open, so stayedOpen shows that neither button closed it.
            d.findChild<QPushButton*>("cmdRemoteExercise")->click();
            d.findChild<QPushButton*>("cmdDisableManExer")->click();
            stayedOpen = d.isVisible() && d.result() == 0;
            return ScriptedUiServices::click(d, "cmdCancel");
        });
        const qsizetype before = rig.host.sent.size();
        w->RunSetup();
        rig.cycle();
        QVERIFY(stayedOpen);
        const QList<QByteArray> writes = writesOf(rig.host.sent.mid(before));
        // Two frames arrive in click order: a function-6 frame writing 256 to 1350, then a
        // function-16 frame writing 1 to 1352. Cancel adds no third frame.
        QCOMPARE(writes.size(), 2);
        QCOMPARE(frameFunction(writes[0]), 6);
        QCOMPARE(frameStart(writes[0]), 1350);
        QCOMPARE(frameValues(writes[0]), QList<quint16>{256});
        QCOMPARE(frameFunction(writes[1]), 16);
        QCOMPARE(frameStart(writes[1]), 1352);
        QCOMPARE(frameValues(writes[1]), QList<quint16>{1});
        // The simulated controller started the exercise run timer and took the disable.
        QCOMPARE(rig.image.valueOr(650), quint16(14));
        QCOMPARE(rig.image.valueOr(1352), quint16(1));
        // The next poll reads the timer the simulated controller started with the full 30-minute
        // run time, so the remaining time equals the total.
        rig.cycle();
        QCOMPARE(labelText(w, "lblTimeRemaining"), QStringLiteral("0:30:00"));
        QCOMPARE(labelText(w, "lblPercentRemaining"), QStringLiteral("(100%)"));
    }

    // An invalid run time turns light red and keeps the focus; OK writes nothing until it is fixed.
    void runTimeBoxChecked_data() {
        QTest::addColumn<QString>("typed");
        // "100:00" is 6000 minutes, one past the 99:59 limit. The empty text and a lone colon give
        // no number at all.
        QTest::newRow("6000 minutes") << "100:00";
        QTest::newRow("empty") << "";
        QTest::newRow("colon only") << ":";
    }
    void runTimeBoxChecked() {
        QFETCH(QString, typed);
        GroupTestRig rig;
        CDisplayWindow* w = openExerciser(rig);
        rig.cycle();
        ScriptedUiServices ui;
        bool red = false, focusKept = false, stillOpen = false;
        int writesWhileInvalid = -1;
        ui.queueDialog(QStringLiteral("SU_M852_PlantEx"), [&](QDialog& d) {
            // The dialog must be the active window for setFocus to take and for Tab to move focus;
            // qWaitFor lets the focus events be delivered.
            QApplication::setActiveWindow(&d);
            auto* box = d.findChild<QLineEdit*>("txtExerLength");
            box->setFocus();
            (void)QTest::qWaitFor([&] { return box->hasFocus(); });
            box->selectAll();  // replaced as the user does
            box->insert(typed);
            QTest::keyClick(box, Qt::Key_Tab);
            focusKept = QTest::qWaitFor([&] { return box->hasFocus(); });
            red = BackColor(box) == QColor(255, 128, 128);
            // Comparing the manager's queue size before and after the OK click counts any write
            // queued while the box is invalid.
            const qint16 queued = rig.manager().queueSize();
            d.findChild<QPushButton*>("cmdOK")->click();
            // result() still 0 after OK means the dialog did not accept.
            stillOpen = d.result() == 0;
            writesWhileInvalid = rig.manager().queueSize() - queued;
            box->selectAll();  // replaced as the user does
            // "2:00" is 120 minutes, the run time carried by the only write that follows.
            box->insert("2:00");
            return ScriptedUiServices::click(d, "cmdOK");
        });
        const qsizetype before = rig.host.sent.size();
        w->RunSetup();
        rig.cycle();
        QVERIFY(red);
        QVERIFY(focusKept);
        QVERIFY(stillOpen);
        QCOMPARE(writesWhileInvalid, 0);
        const QList<QByteArray> writes = writesOf(rig.host.sent.mid(before));
        QCOMPARE(writes.size(), 1);
        QCOMPARE(frameValues(writes[0]), (QList<quint16>{0, 120}));
    }

    // Pasted text the keys could not type is refused whole, with a beep: the box keeps its text.
    void runTimePasteRefused_data() {
        QTest::addColumn<QString>("pasted");
        QTest::newRow("letters") << "1:3x";
        QTest::newRow("two colons") << "1:2:3";
    }
    void runTimePasteRefused() {
        QFETCH(QString, pasted);
        GroupTestRig rig;
        CDisplayWindow* w = openExerciser(rig);
        rig.cycle();
        ScriptedUiServices ui;
        QString held, shown;
        ui.queueDialog(QStringLiteral("SU_M852_PlantEx"), [&](QDialog& d) {
            auto* box = d.findChild<QLineEdit*>("txtExerLength");
            // held records the text the dialog filled in. insert replaces the selection only when
            // the whole pasted text passes the box's check.
            held = box->text();
            box->selectAll();
            box->insert(pasted);
            shown = box->text();
            return ScriptedUiServices::click(d, "cmdCancel");
        });
        w->RunSetup();
        // A non-empty held makes the equality prove the text was kept, rather than both texts
        // being empty.
        QVERIFY(!held.isEmpty());
        QCOMPARE(shown, held);
        QCOMPARE(ui.beeps(), 1);
    }

    // A double-click on a frame opens the dialog, as on the labels and the background.
    void frameDoubleClickOpensSetup() {
        GroupTestRig rig;
        CDisplayWindow* w = openExerciser(rig);
        rig.cycle();
        ScriptedUiServices ui;
        ui.queueDialog(QStringLiteral("SU_M852_PlantEx"),
                       [](QDialog& d) { return ScriptedUiServices::click(d, "cmdCancel"); });
        auto* frame = w->findChild<QGroupBox*>("fraWarnings");
        // The double-click lands 3 pixels inside the frame's lower-left corner. allConsumed is the
        // only sign that the dialog opened.
        QTest::mouseDClick(frame, Qt::LeftButton, {}, QPoint(3, frame->height() - 3));
        QVERIFY(ui.allConsumed());
    }

    // A real click on Cancel while the run time is invalid closes the dialog and writes nothing.
    void cancelWhileRunTimeInvalid() {
        GroupTestRig rig;
        // The dialog is filled directly from a C_M852_PlantEx rather than opened through a window.
        // The final check on ExerLength shows that Cancel left its 30 minutes untouched.
        C_M852_PlantEx data;
        rig.cycle();
        SU_M852_PlantEx dialog;
        dialog.FillFromData(data);
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        // Waiting for activation makes setFocus and the Tab key behave as they do in use.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        auto* box = dialog.findChild<QLineEdit*>("txtExerLength");
        box->setFocus();
        QTRY_VERIFY(box->hasFocus());
        box->selectAll();  // replaced as the user does
        box->insert("100:00");
        QTest::keyClick(box, Qt::Key_Tab);
        QTRY_VERIFY(box->hasFocus());
        QCOMPARE(BackColor(box), kInvalidBackColor);
        const qint16 queued = rig.manager().queueSize();
        // Press and release are sent separately, with events processed between them as in a real
        // click, so whatever the press sets off runs before the release. The dialog must still
        // close rejected.
        const QPoint at = dialog.cmdCancel()->rect().center();
        QTest::mousePress(dialog.cmdCancel(), Qt::LeftButton, {}, at);
        QCoreApplication::processEvents();
        QTest::mouseRelease(dialog.cmdCancel(), Qt::LeftButton, {}, at);
        QTRY_VERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // An unchanged queue and ExerLength still at 30 show that nothing was written and the data
        // was not changed.
        QCOMPARE(rig.manager().queueSize(), queued);
        QCOMPARE(data.ExerLength(), 30);
    }

    // Typing "1:2:a3" key by key, the second colon and the letter are each refused with a beep,
    // which leaves "1:23".
    void runTimeKeys() {
        GroupTestRig rig;
        CDisplayWindow* w = openExerciser(rig);
        rig.cycle();
        ScriptedUiServices ui;
        QString text;
        ui.queueDialog(QStringLiteral("SU_M852_PlantEx"), [&](QDialog& d) {
            auto* box = d.findChild<QLineEdit*>("txtExerLength");
            box->clear();
            QTest::keyClicks(box, "1:2:a3");
            text = box->text();
            return ScriptedUiServices::click(d, "cmdCancel");
        });
        w->RunSetup();
        QCOMPARE(text, QStringLiteral("1:23"));
        QCOMPARE(ui.beeps(), 2);  // the second ":" and the letter
    }
};

// Returns a new test object for the runner, which takes ownership.
QObject* makePlantExTest() { return new tst_PlantEx; }

#include "tst_PlantEx.moc"
