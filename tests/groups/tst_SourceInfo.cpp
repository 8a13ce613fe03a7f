/*
 * Unit tests for the Source Info data group, its display window and its setup dialog, driven
 * through GroupTestRig, which holds a register image and answers one request per tick. Decoding is
 * checked by handing DecodeReply packets built by reply(). Polling and routing are checked by
 * reading the start and function out of each frame the rig sends. Window tests open type 3 and run
 * cycles against the rig image, then read the labels. Setup tests queue scripted dialog actions in
 * ScriptedUiServices and then check what reached the image. A small extra group and dialog share
 * the link and exercise reply routing and box validation.
 */
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "GroupTestRig.h"
#include "ScriptedUiServices.h"
#include "base/ComponentError.h"
#include "groups/CDataGroup.h"
#include "groups/CDisplayWindow.h"
#include "groups/CSetupDialog.h"
#include "groups/InputValidation.h"
#include "groups/sourceinfo/C_M852_SourceInfo.h"
#include "groups/sourceinfo/DW_M852_SourceInfo.h"

namespace {

// A second group for routing tests: one polled block, one write block, nothing else.
class TinyGroup : public CDataGroup {
public:
    // One polled block of two registers at 740; it is the only block, so the block index passed to
    // DecodeBlock and EncodeBlock is never needed.
    static constexpr ReadBlock kReads[] = {{740, 2}};
    // A function-16 write of the same two registers, starting where the read block starts, so only
    // the function code tells its reply from a poll reply.
    static constexpr WriteBlock kWrites[] = {{16, 740, 2}};
    TinyGroup() : CDataGroup(10, kReads, kWrites) {}
    qint16 first = 0, second = 0;

protected:
    // Register 740 lands in first and 741 in second; the index argument is ignored because there
    // is one block.
    void DecodeBlock(int, const Registers& r) override {
        first = r[0];
        second = r[1];
    }
    // Encodes the current fields in register order, so a write sends whatever first and second
    // hold when SendSetup runs.
    std::vector<qint16> EncodeBlock(int) const override { return {first, second}; }
};

// A setup dialog of the tiny group with one validated box (1..100) and one free one.
class TinyDialog : public CSetupDialog {
public:
    // Builds its controls inside body(); only ranged gets a 1..100 check, and other is a plain
    // focus target for Tab to move to once ranged is valid.
    TinyDialog() {
        auto* layout = new QVBoxLayout(body());
        ranged = new QLineEdit(body());
        ranged->setObjectName("txtRanged");
        other = new QLineEdit(body());
        other->setObjectName("txtOther");
        layout->addWidget(ranged);
        layout->addWidget(other);
        validateRange(ranged, 1, 100);
    }
    QLineEdit* ranged;
    QLineEdit* other;

protected:
    // Only first is shown; second is neither shown nor committed, so a write sends it unchanged.
    void Fill(CDataGroup& data) override {
        ranged->setText(QString::number(static_cast<TinyGroup&>(data).first));
    }
    void Commit(CDataGroup& data) override {
        // toInt returns 0 on unparsable text; this runs only after the range check has passed, so
        // the stored value is 1..100 here.
        static_cast<TinyGroup&>(data).first = qint16(ranged->text().toInt());
    }
};

// Builds a reply packet the way the link would deliver one: start register, function (3 unless
// given) and data words by position, so DecodeReply can be tested without the rig.
PacketPtr reply(qint16 start, const QList<qint16>& data, qint32 function = 3) {
    auto p = std::make_shared<CMsgPacketNode>();
    p->setStartingReg(start);
    p->setMsgType(function);
    for (int i = 0; i < data.size(); ++i) p->setData(i, data.at(i));
    return p;
}

// Start register (1-based) and function of a request frame.
int frameStart(const QByteArray& f) { return ((quint8(f.at(2)) << 8) | quint8(f.at(3))) + 1; }
// Byte 1 of a request frame is its function; frameStart reads bytes 2-3 big-endian and adds 1
// because the wire start is zero-based, so bytes 0x00 0x15 give register 22.
int frameFunction(const QByteArray& f) { return quint8(f.at(1)); }

// Warns and returns null rather than failing, so the log names the missing control and the
// caller's QVERIFY or text() decides what to do.
template <typename T>
T* child(QWidget* w, const QString& name) {
    T* c = w->findChild<T*>(name);
    if (!c) qWarning("no control %s", qPrintable(name));
    return c;
}

// An empty string for a missing label, so a compare fails on text instead of crashing.
QString text(QWidget* w, const QString& name) {
    auto* l = child<QLabel>(w, name);
    return l ? l->text() : QString();
}

}  // namespace

// Each slot builds its own GroupTestRig, so no packets, windows or image values carry over between
// tests.
class tst_SourceInfo : public QObject {
    Q_OBJECT
private slots:
    // Register 22 holds two 2-bit codes: Source N in bits 0-1 and Source E in bits 2-3. Code 3
    // reads back as 0 (CBA), and bits 4-15 are dropped, so 0xFFF4 gives N 0 and E 1.
    void rotation_data() {
        QTest::addColumn<int>("reg22");
        QTest::addColumn<int>("rotN");
        QTest::addColumn<int>("rotE");
        QTest::newRow("0x0006: N not available, E ABC") << 0x0006 << 2 << 1;
        QTest::newRow("0x000F: both code 3 -> CBA") << 0x000F << 0 << 0;
        QTest::newRow("0x0005: both ABC") << 0x0005 << 1 << 1;
        QTest::newRow("0x0000: both CBA") << 0x0000 << 0 << 0;
        QTest::newRow("0x0009: N ABC, E not available") << 0x0009 << 1 << 2;
        QTest::newRow("high bits ignored") << 0xFFF4 << 0 << 1;
    }
    void rotation() {
        QFETCH(int, reg22);
        QFETCH(int, rotN);
        QFETCH(int, rotE);
        GroupTestRig rig;
        C_M852_SourceInfo data;
        // A full 8-register reply at 22, so DecodeReply returns true; only the first word varies
        // between rows.
        QVERIFY(data.DecodeReply(*reply(22, {qint16(reg22), 3, 4800, 2080, 600, 500, 3, 1})));
        QCOMPARE(int(data.ActRotation(0)), rotN);
        QCOMPARE(int(data.ActRotation(1)), rotE);
    }

    void decodeBlocks() {
        GroupTestRig rig;
        C_M852_SourceInfo d;
        QList<qint16> regs;
        // Fourteen distinct values 1000..1013 show which register feeds which accessor; each one
        // is divided by 10.
        for (int i = 0; i < 14; ++i) regs << qint16(1000 + i);
        regs[0] = -15;  // signed
        QVERIFY(d.DecodeReply(*reply(2, regs)));
        // Register 2 read as signed: -15 gives -1.5. The order is AN, BN, CN for N and then E,
        // then AB, BC, CA for N and then E, then frequency N and E.
        QCOMPARE(d.VoltAN(0), -1.5);
        QCOMPARE(d.VoltBN(0), 100.1);
        QCOMPARE(d.VoltCN(0), 100.2);
        QCOMPARE(d.VoltAN(1), 100.3);
        QCOMPARE(d.VoltBN(1), 100.4);
        QCOMPARE(d.VoltCN(1), 100.5);
        QCOMPARE(d.VoltAB(0), 100.6);
        QCOMPARE(d.VoltBC(0), 100.7);
        QCOMPARE(d.VoltCA(0), 100.8);
        QCOMPARE(d.VoltAB(1), 100.9);
        QCOMPARE(d.VoltBC(1), 101.0);
        QCOMPARE(d.VoltCA(1), 101.1);
        QCOMPARE(d.Freq(0), 101.2);
        QCOMPARE(d.Freq(1), 101.3);

        QVERIFY(d.DecodeReply(*reply(22, {0, 0x0003, 4800, 2080, 600, 500, 3, 1})));
        // Expected rotation comes from register 23; 0x0003 gives 1 because only bit 0 is taken.
        QCOMPARE(int(d.ExpRotation()), 1);  // only bit 0 counts
        // Registers 24-29 are system voltage, system frequency and phases, each as an N,E pair,
        // with voltages and frequencies divided by 10: 4800 becomes 480.0.
        QCOMPARE(d.SysVolt(0), 480.0);
        QCOMPARE(d.SysVolt(1), 208.0);
        QCOMPARE(d.SysFreq(0), 60.0);
        QCOMPARE(d.SysFreq(1), 50.0);
        QCOMPARE(int(d.Phases(0)), 3);
        QCOMPARE(int(d.Phases(1)), 1);
        QCOMPARE(d.SysVolt(2), 0.0);  // slot 2 exists, never filled
        // The system arrays have three slots, so index 2 reads 0.0 and index 3 throws; a negative
        // index throws on the measured values too.
        QVERIFY_THROWS_EXCEPTION(IndexOutOfRangeError, (void)d.SysVolt(3));
        QVERIFY_THROWS_EXCEPTION(IndexOutOfRangeError, (void)d.VoltAN(-1));
    }

    void replyDecodingNothing() {
        GroupTestRig rig;
        C_M852_SourceInfo d;
        // A good read first, so the failed decodes below can be seen to leave or overwrite these
        // values.
        QVERIFY(d.DecodeReply(*reply(22, {0, 1, 4800, 4800, 600, 600, 3, 3})));
        // a reply starting at 23 is no block of this group
        QVERIFY(!d.DecodeReply(*reply(23, {0, 999, 999, 999, 999, 1, 1})));
        // Nothing from the reply at 23 was taken: 480.0 and 3 phases are still those of the first
        // reply.
        QCOMPARE(d.SysVolt(0), 480.0);
        QCOMPARE(int(d.Phases(1)), 3);
        // a reply shorter than its block: what was copied stays, the result is False
        QVERIFY(!d.DecodeReply(*reply(22, {0, 0, 2080})));
        // The three-word reply overwrote 22-24 (24 = 2080 gives 208.0) before DecodeReply noticed
        // it was short; register 25 keeps 480.0.
        QCOMPARE(d.SysVolt(0), 208.0);
        QCOMPARE(d.SysVolt(1), 480.0);
    }

    void setters() {
        GroupTestRig rig;
        C_M852_SourceInfo d;
        d.setSysVolt(0, 208.0);
        QCOMPARE(d.SysVolt(0), 208.0);
        // 3276.8 scaled by 10 is 32768, one past the qint16 limit, so the setter throws and stores
        // nothing.
        QVERIFY_THROWS_EXCEPTION(OverflowError, d.setSysVolt(0, 3276.8));
        QCOMPARE(d.SysVolt(0), 208.0);  // unchanged
        QVERIFY_THROWS_EXCEPTION(IndexOutOfRangeError, d.setPhases(3, 1));
    }

    // The two polls in order, then routing with a second group, a write whose reply redraws nothing.
    void pollingAndRouting() {
        // Each rig tick answers the previous request from the image and then sends the next queued
        // frame, returning that frame.
        GroupTestRig rig;
        C_M852_SourceInfo src;
        TinyGroup tiny;
        QSignalSpy srcSpy(&src, &CDataGroup::DataRefreshed);
        QSignalSpy tinySpy(&tiny, &CDataGroup::DataRefreshed);

        // Three queued reads: Source Info's blocks at 2 and 22 plus TinyGroup's one at 740, sent
        // in that order.
        QCOMPARE(rig.manager().queueSize(), qint16(3));
        QCOMPARE(frameStart(rig.tick()), 2);   // Source Info block 2 sent
        QCOMPARE(frameStart(rig.tick()), 22);  // block 2 answered; block 22 sent
        // DataRefreshed fires per decoded block, so Source Info has refreshed once after block 2
        // and twice after block 22, and TinyGroup not yet.
        QCOMPARE(srcSpy.count(), 1);
        QCOMPARE(tinySpy.count(), 0);
        QCOMPARE(frameStart(rig.tick()), 740);  // block 22 answered
        QCOMPARE(srcSpy.count(), 2);
        QCOMPARE(tinySpy.count(), 0);
        // The fourth tick only delivers the 740 reply; only TinyGroup refreshes, so a reply goes
        // to the group whose block it matches.
        rig.tick();  // the other group's reply
        QCOMPARE(srcSpy.count(), 2);
        QCOMPARE(tinySpy.count(), 1);
        QCOMPARE(int(tiny.first), 0x0010);
        // These values are what the rig image held for registers 24 and 8.
        QCOMPARE(src.SysVolt(0), 480.0);
        QCOMPARE(src.VoltAB(0), 480.0);
    }

    // A reply to a write (here to a block starting where a read block starts, so only its function
    // tells it apart) raises no refresh.
    void writeReplyRedrawsNothing_data() {
        QTest::addColumn<bool>("sourceInfo");
        QTest::newRow("Source Info, registers 23-29") << true;
        QTest::newRow("write over a polled block") << false;
    }
    void writeReplyRedrawsNothing() {
        QFETCH(bool, sourceInfo);
        GroupTestRig rig;
        C_M852_SourceInfo src;
        TinyGroup tiny;
        // The cast gives both branches one type, so the same spy and SendSetup calls serve either
        // group.
        CDataGroup& group = sourceInfo ? static_cast<CDataGroup&>(src) : tiny;
        QSignalSpy spy(&group, &CDataGroup::DataRefreshed);
        // A full cycle first, so the spy has counted the poll refreshes and the write is measured
        // against them.
        rig.cycle();
        QVERIFY(spy.count() >= 1);
        if (sourceInfo)
            src.setSysVolt(0, 208.0);
        else
            tiny.first = 77;
        // Queues the write; polling frames already queued may go out before it.
        group.SendSetup();
        // Send until the write goes out, then let its reply arrive.
        QByteArray frame;
        // Up to five ticks until a function-16 frame is sent, since polls can come first; an empty
        // frame means nothing was sent on that tick.
        for (int i = 0; i < 5 && (frame.isEmpty() || frameFunction(frame) != 16); ++i) frame = rig.tick();
        QCOMPARE(frameFunction(frame), 16);
        // Source Info writes 23-29, not 22, because register 22 holds the measured rotations;
        // TinyGroup writes over its own read block at 740.
        QCOMPARE(frameStart(frame), sourceInfo ? 23 : 740);
        const int before = int(spy.count());
        QSignalSpy ready(&rig.manager(), &CMsgManager::MessageReady);
        // This tick delivers the write's reply; MessageReady firing once with type 16 shows it
        // arrived, and the unchanged spy count shows it was not decoded as data.
        rig.tick();
        QCOMPARE(ready.count(), 1);  // the write reply did arrive ...
        QCOMPARE(rig.manager().GetWaitingData().MsgType(), 16);
        QCOMPARE(spy.count(), before);  // ... and raised no refresh
        // The image holds the written value: 208.0 is stored as 2080 in register 24, and
        // TinyGroup's 77 is at 740.
        QCOMPARE(rig.image.valueOr(sourceInfo ? 24 : 740), quint16(sourceInfo ? 2080 : 77));
    }

    void closingRemovesPackets() {
        GroupTestRig rig;
        // Type 3 opens a Source Info window, which queues its two read blocks.
        QVERIFY(rig.windows().CreateWnd(3, 0, 0, 0));
        QCOMPARE(rig.manager().queueSize(), qint16(2));
        QMdiSubWindow* sub = rig.area().subWindowList().constFirst();
        QVERIFY(sub->close());
        // at once, not when the deferred deletion runs
        QCOMPARE(rig.manager().queueSize(), qint16(0));
        QCOMPARE(rig.windows().NumWindowsOpen(), 0);
        for (int i = 0; i < 3; ++i) QVERIFY(rig.tick().isEmpty());
    }

    void twoWindowsOfOneType() {
        GroupTestRig rig;
        QVERIFY(rig.windows().CreateWnd(3, 0, 0, 0));
        // Each window queues its own pair of reads, so there are 4; closing the first-created
        // window removes only its pair.
        QVERIFY(rig.windows().CreateWnd(3, 300, 300, 0));
        QCOMPARE(rig.manager().queueSize(), qint16(4));
        rig.area().subWindowList(QMdiArea::CreationOrder).constFirst()->close();
        // the survivor keeps polling
        QCOMPARE(rig.manager().queueSize(), qint16(2));
        auto* survivor = qobject_cast<DW_M852_SourceInfo*>(rig.windows().DisplayWindows().constFirst());
        QVERIFY(survivor);
        // The E system voltage register: 2080 should show as 208 in the surviving window after one
        // cycle.
        rig.image.set(24, 2080);
        rig.cycle();
        QCOMPARE(text(survivor, "lblSysVolt_1"), QStringLiteral("208"));
    }

    void display() {
        GroupTestRig rig;
        QVERIFY(rig.windows().CreateWnd(3, 0, 0, 0));
        CDisplayWindow* w = rig.windows().DisplayWindows().constFirst();
        QCOMPARE(w->windowTitle(), QStringLiteral("Source Info"));
        // Suffix _1 is Source N and _2 Source E. Before any reply the labels show a fixed
        // placeholder, not zeros.
        QCOMPARE(text(w, "lblVoltAB_1"), QStringLiteral("XXX.X"));  // placeholder until the first reply
        // 0x0006 makes N rotation code 2 (N/A) and E code 1 (ABC); 0x0003 makes the expected
        // rotation ABC through bit 0.
        rig.image.set(22, 0x0006);
        rig.image.set(23, 0x0003);
        // 2083 is 208.3 V, shown as 208 because system voltages have no decimals; 500 shows as
        // 50.0 Hz.
        rig.image.set(25, 2083);
        rig.image.set(27, 500);
        rig.cycle();
        QCOMPARE(text(w, "lblVoltAB_1"), QStringLiteral("480.0"));
        // The measured values come from the rig's default image; line and phase voltages keep one
        // decimal.
        QCOMPARE(text(w, "lblVoltAN_1"), QStringLiteral("277.1"));
        QCOMPARE(text(w, "lblVoltCA_2"), QStringLiteral("479.7"));
        QCOMPARE(text(w, "lblFreq_2"), QStringLiteral("60.0"));
        QCOMPARE(text(w, "lblPhases_1"), QStringLiteral("3"));
        QCOMPARE(text(w, "lblActRotation_1"), QStringLiteral("N/A"));
        QCOMPARE(text(w, "lblActRotation_2"), QStringLiteral("ABC"));
        // One expected rotation is shown in both columns.
        QCOMPARE(text(w, "lblExpRotation_1"), QStringLiteral("ABC"));
        QCOMPARE(text(w, "lblExpRotation_2"), QStringLiteral("ABC"));
        QCOMPARE(text(w, "lblSysVolt_1"), QStringLiteral("480"));
        QCOMPARE(text(w, "lblSysVolt_2"), QStringLiteral("208"));  // 208.3 shown "0"
        QCOMPARE(text(w, "lblSysFreq_2"), QStringLiteral("50.0"));
    }

    void visibility_data() {
        QTest::addColumn<int>("phasesN");
        QTest::addColumn<int>("phasesE");
        QTest::newRow("both three-phase") << 3 << 3;
        QTest::newRow("N single, E three") << 1 << 3;
        QTest::newRow("N three, E single") << 3 << 1;
        QTest::newRow("both single-phase") << 1 << 1;
    }
    // Registers 28 and 29 give the phase counts of N and E; 1 means single-phase.
    void visibility() {
        QFETCH(int, phasesN);
        QFETCH(int, phasesE);
        GroupTestRig rig;
        QVERIFY(rig.windows().CreateWnd(3, 0, 0, 0));
        CDisplayWindow* w = rig.windows().DisplayWindows().constFirst();
        rig.image.set(28, quint16(phasesN));
        rig.image.set(29, quint16(phasesE));
        rig.cycle();
        // Rows hidden in a single-phase column; unit labels follow their value when the window has
        // them.
        const QStringList threePhaseRows = {"VoltAB", "VoltBC",      "VoltAN",     "VoltBN",
                                            "VoltCN", "ActRotation", "ExpRotation"};
        const QStringList alwaysRows = {"VoltCA", "Freq", "Phases", "SysVolt", "SysFreq"};
        // Slot 0 is unused, so phases[s] lines up with the _1 and _2 suffixes.
        const int phases[] = {0, phasesN, phasesE};
        for (int s : {1, 2}) {
            for (const QString& row : threePhaseRows) {
                auto* value = child<QLabel>(w, QStringLiteral("lbl%1_%2").arg(row).arg(s));
                QVERIFY(value);
                // isVisibleTo answers whether the label would show once w is shown, so the test
                // does not depend on the window being on screen.
                QCOMPARE(value->isVisibleTo(w), phases[s] != 1);
                if (auto* unit = w->findChild<QLabel*>(QStringLiteral("lblUnit%1_%2").arg(row).arg(s)))
                    QCOMPARE(unit->isVisibleTo(w), phases[s] != 1);
            }
            for (const QString& row : alwaysRows)
                QVERIFY(child<QLabel>(w, QStringLiteral("lbl%1_%2").arg(row).arg(s))->isVisibleTo(w));
        }
        // Row titles are shared by both columns, so they hide only when both sources are
        // single-phase; the C-A title is then renamed for single-phase wiring.
        const bool bothSingle = phasesN == 1 && phasesE == 1;
        for (const QString& row : threePhaseRows)
            QCOMPARE(child<QLabel>(w, "lblTitle" + row)->isVisibleTo(w), !bothSingle);
        QCOMPARE(text(w, "lblTitleVoltCA"),
                 bothSingle ? QStringLiteral("Voltage L1 - L2") : QStringLiteral("Voltage C-A"));
    }

    // Setup opens on a double-click (background or label) only while connected, for a non-guest, and
    // once both blocks have been read since the window opened.
    void setupRules_data() {
        // 32 rows: 4 roles, connected or not, both blocks read or not, and a double-click on a
        // label or on the background.
        QTest::addColumn<int>("role");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("read");
        QTest::addColumn<bool>("onLabel");
        for (int role : {1, 2, 3, 4})
            for (bool connected : {true, false})
                for (bool read : {true, false})
                    for (bool onLabel : {true, false})
                        QTest::addRow("role %d %s %s %s", role, connected ? "connected" : "disconnected",
                                      read ? "read" : "unread", onLabel ? "label" : "background")
                            << role << connected << read << onLabel;
    }
    void setupRules() {
        QFETCH(int, role);
        QFETCH(bool, connected);
        QFETCH(bool, read);
        QFETCH(bool, onLabel);
        // The rig's argument is the user role; role 4 is the one refused Setup.
        GroupTestRig rig(role);
        QVERIFY(rig.windows().CreateWnd(3, 0, 0, 0));
        CDisplayWindow* w = rig.windows().DisplayWindows().constFirst();
        // A cycle reads both blocks; without it the window has decoded nothing since it opened.
        if (read) rig.cycle();
        rig.setConnected(connected);
        const bool allowed = connected && role != 4 && read;
        // SetupAllowed depends only on connection and role; CanRunSetup adds the read condition.
        QCOMPARE(CDisplayWindow::SetupAllowed(), connected && role != 4);
        QCOMPARE(w->CanRunSetup(), allowed);  // what the Setup menu item also asks
        QVERIFY(w->SetupAvailable());
        ScriptedUiServices ui;
        // A dialog is queued only when Setup should open, so allConsumed and the ExecDialog count
        // fail if the double-click opened it when it should not, or did not when it should.
        if (allowed)
            ui.queueDialog(QStringLiteral("SU_M852_SourceInfo"),
                           [](QDialog& d) { return ScriptedUiServices::click(d, "cmdCancel"); });
        if (onLabel) {
            QWidget* label = child<QLabel>(w, "lblSysVolt_1");
            // The label is double-clicked at its centre so the event reaches the label rather than
            // the window background.
            QTest::mouseDClick(label, Qt::LeftButton, {}, label->rect().center());
        } else {
            QTest::mouseDClick(w, Qt::LeftButton, {}, QPoint(1, 1));
        }
        QCOMPARE(ui.callsOf(ScriptedUiServices::Kind::ExecDialog).size(), allowed ? 1 : 0);
        QVERIFY(ui.allConsumed());
    }

    // Before the first reply the dialog would offer 0 V, 50 Hz, 1 phase and CBA, and OK would write
    // them: no way into it until both blocks are read, and then it shows the controller's values.
    void noSetupFromUnreadFields() {
        GroupTestRig rig;
        QVERIFY(rig.windows().CreateWnd(3, 0, 0, 0));
        CDisplayWindow* w = rig.windows().DisplayWindows().constFirst();
        ScriptedUiServices ui;
        // Nothing is queued; with nothing read, RunSetup must not open the dialog.
        w->RunSetup();
        rig.tick();  // block 2 sent
        rig.tick();  // block 2 decoded, block 22 sent
        // Block 2 alone is not enough; both blocks must be decoded.
        QVERIFY(!w->CanRunSetup());
        w->RunSetup();
        QCOMPARE(ui.callsOf(ScriptedUiServices::Kind::ExecDialog).size(), 0);
        rig.tick();  // block 22 decoded
        QVERIFY(w->CanRunSetup());
        QString shown;
        ui.queueDialog(QStringLiteral("SU_M852_SourceInfo"), [&](QDialog& d) {
            // The dialog shows 480 taken from register 24's 4800, not a value from before the
            // read.
            shown = d.findChild<QLineEdit*>("txtSysVoltage_0")->text();
            return ScriptedUiServices::click(d, "cmdCancel");
        });
        w->RunSetup();
        QCOMPARE(shown, QStringLiteral("480"));
        QVERIFY(ui.allConsumed());
    }

    // 4800 shows 480; 208 writes 2080; OK writes registers 23..29 with register 23 as 0 or 1.
    void dialogWrites() {
        GroupTestRig rig;
        QVERIFY(rig.windows().CreateWnd(3, 0, 0, 0));
        CDisplayWindow* w = rig.windows().DisplayWindows().constFirst();
        // 0x0003 in register 23 makes the expected rotation ABC, and 2400 makes Source E show 240.
        rig.image.set(23, 0x0003);
        rig.image.set(25, 2400);
        rig.cycle();
        ScriptedUiServices ui;
        QString shownN, shownE;
        ui.queueDialog(QStringLiteral("SU_M852_SourceInfo"), [&](QDialog& d) {
            shownN = d.findChild<QLineEdit*>("txtSysVoltage_0")->text();
            shownE = d.findChild<QLineEdit*>("txtSysVoltage_1")->text();
            // Returning Rejected when the expected fill is missing means nothing is written, so
            // the image checks below fail instead of passing by accident.
            if (!d.findChild<QRadioButton*>("optFreq60_0")->isChecked()) return int(QDialog::Rejected);
            if (!d.findChild<QRadioButton*>("optRotateABC")->isChecked()) return int(QDialog::Rejected);
            ScriptedUiServices::setText(d, "txtSysVoltage_0", "208");
            d.findChild<QRadioButton*>("optFreq50_1")->setChecked(true);
            d.findChild<QRadioButton*>("optPhases1_1")->setChecked(true);
            return ScriptedUiServices::click(d, "cmdOK");
        });
        w->RunSetup();
        QCOMPARE(shownN, QStringLiteral("480"));
        QCOMPARE(shownE, QStringLiteral("240"));
        // The OK only queued the write; this cycle sends it and the rig stores it in the image.
        rig.cycle();
        // Register 23 is written as 1 (ABC) rather than the 3 it held, so only bit 0 survives.
        QCOMPARE(rig.image.valueOr(23), quint16(1));
        QCOMPARE(rig.image.valueOr(24), quint16(2080));
        // Untouched fields go back unchanged: E voltage 2400, N frequency 600, E phases 3.
        QCOMPARE(rig.image.valueOr(25), quint16(2400));
        QCOMPARE(rig.image.valueOr(26), quint16(600));
        QCOMPARE(rig.image.valueOr(27), quint16(500));
        QCOMPARE(rig.image.valueOr(28), quint16(3));
        QCOMPARE(rig.image.valueOr(29), quint16(1));
        // A second cycle polls again so the window redraws the written 2080 as 208.
        rig.cycle();
        QCOMPARE(text(w, "lblSysVolt_1"), QStringLiteral("208"));
    }

    // Text that gives no voltage: not a number, an empty box, and a value whose ×10 exceeds the
    // register.
    void dialogKeepsUnconvertibleVoltage_data() {
        QTest::addColumn<QString>("entered");
        QTest::newRow("not a number") << "4a0";
        QTest::newRow("empty") << "";
        QTest::newRow("beyond the register") << "3276.8";
    }
    void dialogKeepsUnconvertibleVoltage() {
        QFETCH(QString, entered);
        GroupTestRig rig;
        QVERIFY(rig.windows().CreateWnd(3, 0, 0, 0));
        CDisplayWindow* w = rig.windows().DisplayWindows().constFirst();
        rig.cycle();
        ScriptedUiServices ui;
        ui.queueDialog(QStringLiteral("SU_M852_SourceInfo"), [&](QDialog& d) {
            d.findChild<QLineEdit*>("txtSysVoltage_0")->setText(entered);
            ScriptedUiServices::setText(d, "txtSysVoltage_1", "240");
            d.findChild<QRadioButton*>("optFreq50_0")->setChecked(true);
            return ScriptedUiServices::click(d, "cmdOK");
        });
        w->RunSetup();
        rig.cycle();
        // The unconvertible N voltage keeps the 4800 from the image, while OK still writes the
        // other fields.
        QCOMPARE(rig.image.valueOr(24), quint16(4800));  // kept
        QCOMPARE(rig.image.valueOr(25), quint16(2400));  // the rest is written
        QCOMPARE(rig.image.valueOr(26), quint16(500));
    }

    // An invalid box turns light red and keeps the focus; OK does nothing while it is invalid.
    void invalidBoxKeepsFocus() {
        GroupTestRig rig;
        TinyGroup data;
        data.first = 50;
        TinyDialog dialog;
        // The box shows 50 from first before any editing.
        dialog.FillFromData(data);
        dialog.show();
        // The dialog must be the active window for setFocus to take effect, so focus checks do not
        // depend on the platform.
        QApplication::setActiveWindow(&dialog);
        dialog.ranged->setFocus();
        QTRY_VERIFY(dialog.ranged->hasFocus());
        dialog.ranged->selectAll();
        // Typing marks the box as edited; 101 is above the range.
        QTest::keyClicks(dialog.ranged, "101");  // typed: only an edited box is checked
        QTest::keyClick(dialog.ranged, Qt::Key_Tab);
        // Tab is refused: focus stays in the box, which turns light red.
        QTRY_VERIFY(dialog.ranged->hasFocus());
        QCOMPARE(BackColor(dialog.ranged), QColor(255, 128, 128));
        // Queue size before OK, so any write OK queues would show up as +1.
        const qint16 queued = rig.manager().queueSize();
        dialog.cmdOK()->click();
        QVERIFY(dialog.isVisible());
        // OK with an invalid box neither closes nor accepts the dialog, and Commit does not run,
        // so first keeps 50.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(rig.manager().queueSize(), queued);
        QCOMPARE(int(data.first), 50);

        dialog.ranged->setText("100");
        QTest::keyClick(dialog.ranged, Qt::Key_Tab);
        // A valid value lets focus move on to other and restores the white background.
        QTRY_VERIFY(dialog.other->hasFocus());
        QCOMPARE(BackColor(dialog.ranged), QColor(255, 255, 255));
        dialog.cmdOK()->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(int(data.first), 100);
        // One write queued for the tiny group by the accepted OK.
        QCOMPARE(rig.manager().queueSize(), qint16(queued + 1));  // the write
    }

    // Cancel writes nothing and unloads the dialog (it is owned by the main window, not the display
    // window); the next Setup loads a fresh one, filled from the data object again, not the text
    // left in the cancelled one.
    void cancelWritesNothing() {
        GroupTestRig rig;
        QVERIFY(rig.windows().CreateWnd(3, 0, 0, 0));
        CDisplayWindow* w = rig.windows().DisplayWindows().constFirst();
        rig.cycle();
        // Setup dialogs are looked up under the main window, which owns them.
        const auto dialogs = [&] { return rig.mainWindow().findChildren<CSetupDialog*>(); };
        QCOMPARE(dialogs().size(), 1);  // loaded hidden with the window, under its owner
        // QPointer turns null when its object is deleted, which shows that Cancel destroyed the
        // dialog.
        QPointer<CSetupDialog> first = dialogs().constFirst();
        ScriptedUiServices ui;
        ui.queueDialog(QStringLiteral("SU_M852_SourceInfo"), [](QDialog& d) {
            // An edit that Cancel must throw away: the next dialog has to show 480 again.
            ScriptedUiServices::setText(d, "txtSysVoltage_0", "208");
            return ScriptedUiServices::click(d, "cmdCancel");
        });
        const qint16 queued = rig.manager().queueSize();
        w->RunSetup();
        QCOMPARE(rig.manager().queueSize(), queued);
        QVERIFY(first.isNull());      // the cancelled dialog is gone
        QVERIFY(dialogs().isEmpty());  // and nothing else is left under the owner

        QString shown;
        bool ownedByMain = false;
        ui.queueDialog(QStringLiteral("SU_M852_SourceInfo"), [&](QDialog& d) {
            // The fresh dialog is also a child of the main window.
            ownedByMain = d.parentWidget() == &rig.mainWindow();
            shown = d.findChild<QLineEdit*>("txtSysVoltage_0")->text();
            return ScriptedUiServices::click(d, "cmdCancel");
        });
        w->RunSetup();
        QVERIFY(ownedByMain);
        QCOMPARE(shown, QStringLiteral("480"));
        QVERIFY(ui.allConsumed());
    }
};

// Returns a new test object on the heap for a runner to execute.
QObject* makeSourceInfoTest() { return new tst_SourceInfo; }

#include "tst_SourceInfo.moc"
