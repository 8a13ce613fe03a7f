/*
 * Tests one group window and its setup dialog against GroupTestRig's register image, where
 * register 1000 holds the node address and 1001 the baud-rate code. Display tests set those
 * registers, call rig.cycle() to poll and decode them, then read the window's labels. Setup tests
 * open the window, cycle once so the dialog has values, then script the SU_M852_NIP dialog through
 * ScriptedUiServices. After RunSetup returns, flushWrites lists the writes the dialog caused. The
 * last test drives C_M852_NIP directly with a hand-built reply, without a window.
 */
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "GroupTestRig.h"
#include "NipTestHelpers.h"
#include "ScriptedUiServices.h"
#include "base/ComponentError.h"
#include "groups/CDisplayWindow.h"
#include "groups/InputValidation.h"
#include "groups/nip/C_M852_NIP.h"
#include "groups/nip/DW_M852_NIP.h"

using namespace niptest;

namespace {

// Creates the window by its own kWinID and returns the newest display window, which relies on
// CreateWnd appending to DisplayWindows; a null return means creation failed.
CDisplayWindow* openNip(GroupTestRig& rig) {
    if (!rig.windows().CreateWnd(C_M852_NIP::kWinID, 0, 0, 0)) return nullptr;
    return rig.windows().DisplayWindows().constLast();
}

}  // namespace

class tst_Nip : public QObject {
    Q_OBJECT
private slots:
    // The window shows the address and the rate of the code; a code outside the table is named as
    // such. Parity and stop bits are fixed texts; address and rate show "---" until the first reply.
    void display_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("shown");
        QTest::newRow("1") << 1 << "300";
        QTest::newRow("4") << 4 << "4800";
        QTest::newRow("5") << 5 << "9600";
        QTest::newRow("6") << 6 << "19200";
        QTest::newRow("7") << 7 << "38400";
        QTest::newRow("8") << 8 << "57600";
        QTest::newRow("0") << 0 << "Unknown (code 0)";
        QTest::newRow("9") << 9 << "Unknown (code 9)";
        // The code is decoded as a signed word, so 0xFFFF is named as code -1 rather than 65535.
        QTest::newRow("0xFFFF") << 0xFFFF << "Unknown (code -1)";
    }
    void display() {
        QFETCH(int, code);
        QFETCH(QString, shown);
        GroupTestRig rig;
        CDisplayWindow* w = openNip(rig);
        QVERIFY(w);
        // Before the first cycle nothing has been decoded, so both value labels still hold the
        // placeholder.
        QCOMPARE(labelText(w, "lblAddr"), QStringLiteral("---"));
        QCOMPARE(labelText(w, "lblBaudRate"), QStringLiteral("---"));
        rig.image.set(1000, 17);
        rig.image.set(1001, quint16(code));
        rig.cycle();
        QCOMPARE(labelText(w, "lblAddr"), QStringLiteral("17"));
        QCOMPARE(labelText(w, "lblBaudRate"), shown);
        // Parity and stop bits stay the same whatever the registers hold, so they are checked
        // after a single cycle.
        QCOMPARE(labelText(w, "lblParity"), QStringLiteral("none"));
        QCOMPARE(labelText(w, "lblStopBits"), QStringLiteral("1"));
    }

    // What the dialog opens with: the address only when it is a slave address (1 to 247), the list
    // entry only for codes 5 and 6.
    void fill_data() {
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("addrText");
        QTest::addColumn<QString>("baudText");  // selected entry, empty for none
        // Judging by ok_data, list entry 0 is 9600 (code 5) and entry 1 is 19200 (code 6). Code 8
        // (57600) and code 4 (4800) are shown in the window but have no entry, so they select
        // nothing.
        QTest::newRow("246, 9600") << 246 << 5 << "246"
                                   << "9600";
        QTest::newRow("247, 19200") << 247 << 6 << "247"
                                    << "19200";
        QTest::newRow("1, 19200") << 1 << 6 << "1"
                                  << "19200";
        // Address 0 and address 248 fall just outside 1 to 247, and 0xFFFF falls well outside it,
        // so each of them leaves the address box empty.
        QTest::newRow("0, 57600") << 0 << 8 << ""
                                  << "";
        QTest::newRow("248, 4800") << 248 << 4 << ""
                                   << "";
        QTest::newRow("0xFFFF, 0") << 0xFFFF << 0 << ""
                                   << "";
    }
    void fill() {
        QFETCH(int, address);
        QFETCH(int, code);
        QFETCH(QString, addrText);
        QFETCH(QString, baudText);
        GroupTestRig rig(2);
        CDisplayWindow* w = openNip(rig);
        rig.image.set(1000, quint16(address));
        rig.image.set(1001, quint16(code));
        rig.cycle();
        // With role 2 and one decoded reply, setup must be allowed before RunSetup is tried.
        QVERIFY(w->CanRunSetup());
        ScriptedUiServices ui;
        QString typed, selected;
        // Starts at -2 so that a handler that never ran is told apart from QComboBox's -1, which
        // means no selection.
        int index = -2;
        ui.queueDialog(QStringLiteral("SU_M852_NIP"), [&](QDialog& d) {
            typed = d.findChild<QLineEdit*>("txtAddr")->text();
            auto* cbo = d.findChild<QComboBox*>("cboBaudRate");
            index = cbo->currentIndex();
            selected = cbo->currentText();
            return ScriptedUiServices::click(d, "cmdCancel");
        });
        w->RunSetup();
        QVERIFY(ui.allConsumed());
        QCOMPARE(typed, addrText);
        QCOMPARE(selected, baudText);
        // An entry is selected exactly when a text is expected, so an empty baudText must also
        // mean currentIndex is -1.
        QCOMPARE(index >= 0, !baudText.isEmpty());
        QVERIFY(flushWrites(rig).isEmpty());  // Cancel writes nothing
    }

    // OK writes 1000-1003 as address, code, 1, 1 (whatever 1002 and 1003 held) for an address of 1
    // to 247; any other text keeps the dialog open, red, and writes nothing. No baud-rate selection
    // keeps the controller's code for an address the user typed.
    void ok_data() {
        QTest::addColumn<int>("storedCode");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("chosen");  // list entry chosen, -1 = leave as opened
        QTest::addColumn<bool>("written");
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("code");
        // The stored code 6 is replaced by choosing entry 0, so the write carries code 5 (9600).
        QTest::newRow("246, 9600") << 6 << "246" << 0 << true << 246 << 5;
        QTest::newRow("247 accepted") << 5 << "247" << 1 << true << 247 << 6;
        // Left as opened, the list keeps code 5 selected, and 5 is written back.
        QTest::newRow("1 accepted") << 5 << "1" << -1 << true << 1 << 5;
        QTest::newRow("0 refused") << 5 << "0" << -1 << false << 0 << 0;
        QTest::newRow("248 refused") << 5 << "248" << -1 << false << 0 << 0;
        QTest::newRow("empty refused") << 5 << "" << 1 << false << 0 << 0;
        // Code 8 opens with no selection, and the controller's 8 is still written. Choosing entry
        // 1 instead writes 6.
        QTest::newRow("code 8 kept without a selection") << 8 << "12" << -1 << true << 12 << 8;
        QTest::newRow("code 8 replaced by a choice") << 8 << "12" << 1 << true << 12 << 6;
    }
    void ok() {
        QFETCH(int, storedCode);
        QFETCH(QString, typed);
        QFETCH(int, chosen);
        QFETCH(bool, written);
        QFETCH(int, address);
        QFETCH(int, code);
        GroupTestRig rig(1);
        CDisplayWindow* w = openNip(rig);
        rig.image.set(1000, 3);
        rig.image.set(1001, quint16(storedCode));
        // 1002 and 1003 are seeded with 7 and 0 so that the fixed 1, 1 in the write cannot come
        // from the image.
        rig.image.set(1002, 7);  // whatever the controller says here, 1 goes back
        rig.image.set(1003, 0);
        rig.cycle();
        ScriptedUiServices ui;
        int result = -1;
        bool stillOpen = false;
        QColor back;
        ui.queueDialog(QStringLiteral("SU_M852_NIP"), [&](QDialog& d) {
            auto* box = d.findChild<QLineEdit*>("txtAddr");
            box->setFocus();
            box->selectAll();  // typed over, as a user does: only an edited address is checked
            // For an empty row, Backspace deletes the selected text, so the box counts as edited
            // and is validated as empty.
            if (typed.isEmpty())
                QTest::keyClick(box, Qt::Key_Backspace);
            else
                QTest::keyClicks(box, typed);
            if (chosen >= 0) d.findChild<QComboBox*>("cboBaudRate")->setCurrentIndex(chosen);
            result = ScriptedUiServices::click(d, "cmdOK");
            stillOpen = d.isVisible();
            back = BackColor(box);
            // A refused OK leaves the dialog open, so Cancel closes it. The handler still returns
            // the OK result that is being checked.
            if (stillOpen) ScriptedUiServices::click(d, "cmdCancel");
            return result;
        });
        w->RunSetup();
        QVERIFY(ui.allConsumed());
        QCOMPARE(stillOpen, !written);
        QCOMPARE(result == QDialog::Accepted, written);
        // The box colour records the validation outcome: the valid colour after an accepted OK,
        // the invalid colour after a refused one.
        QCOMPARE(back, written ? kValidBackColor : kInvalidBackColor);
        const QList<Write> writes = flushWrites(rig);
        if (!written) {
            QVERIFY(writes.isEmpty());
            return;
        }
        QCOMPARE(writes.size(), 1);
        // Exactly one function-16 write of four registers is expected, starting at 1000.
        QCOMPARE(writes.at(0), (Write{16, 1000, {quint16(address), quint16(code), 1, 1}}));
        // After the write the image holds what was sent, so 1002 now reads 1 instead of the seeded
        // 7.
        QCOMPARE(rig.image.valueOr(1002), quint16(1));
        QCOMPARE(rig.image.valueOr(1000), quint16(address));
    }

    // The up/down control steps within 1 to 247 and starts from 1 in an empty box.
    void upDown() {
        GroupTestRig rig;
        CDisplayWindow* w = openNip(rig);
        // Starting at 246, the first up goes to 247 and the second stays at the 247 limit. In a
        // cleared box, up gives 1 and down then stays at the lower limit of 1.
        rig.image.set(1000, 246);
        rig.cycle();
        ScriptedUiServices ui;
        QStringList seen;
        ui.queueDialog([&](QDialog& d) {
            auto* box = d.findChild<QLineEdit*>("txtAddr");
            auto* up = d.findChild<QToolButton*>("updAddrUp");
            auto* down = d.findChild<QToolButton*>("updAddrDown");
            up->click();
            seen << box->text();
            up->click();
            seen << box->text();
            box->clear();
            up->click();
            seen << box->text();
            down->click();
            seen << box->text();
            return ScriptedUiServices::click(d, "cmdCancel");
        });
        w->RunSetup();
        QCOMPARE(seen, (QStringList{"247", "247", "1", "1"}));
    }

    // The data class alone: decoding ignores 1002-1003, a code that does not fit a register is refused.
    void dataClass() {
        GroupTestRig rig;
        C_M852_NIP d;
        auto reply = std::make_shared<CMsgPacketNode>();
        reply->setStartingReg(1000);
        reply->setMsgType(3);
        // The reply is four registers: 9, 7, 555, 555. Only 1000 and 1001 may reach the accessors.
        for (int i = 0; i < 4; ++i) reply->setData(i, qint16(i == 0 ? 9 : i == 1 ? 7 : 555));
        QVERIFY(d.DecodeReply(*reply));
        QCOMPARE(int(d.NodeAddress()), 9);
        QCOMPARE(d.BaudRateCode(), 7);
        // 70000 does not fit a 16-bit register. The setter must throw and leave the earlier code 7
        // in place.
        QVERIFY_THROWS_EXCEPTION(OverflowError, d.setBaudRateCode(70000));
        QCOMPARE(d.BaudRateCode(), 7);
    }
};

QObject* makeNipTest() { return new tst_Nip; }

#include "tst_Nip.moc"
