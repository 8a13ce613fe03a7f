// Network port, state machine, manual operations and meter calibration in the real program against
// the simulated controller program on a pseudo-terminal: the windows show its values, and every OK
// and command writes exactly the registers it should (checked in the simulator's request log).
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "AppSession.h"

using Write = e2e::Request;

namespace {

QString text(CDisplayWindow* w, const char* name) {
    if (!w) return QStringLiteral("<no window>");
    if (auto* l = w->findChild<QLabel*>(QLatin1String(name))) return l->text();
    if (auto* b = w->findChild<QPushButton*>(QLatin1String(name))) return b->text();
    return QStringLiteral("<no control %1>").arg(QLatin1String(name));
}

}  // namespace

class tst_NipEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void showsAndWritesTheController() {
        E2E_REQUIRE_SIMULATOR();
        e2e::Simulator sim;
        // Register 1002 deliberately not 1; Source E single-phase; relay 1 off and switchable.
        QVERIFY2(sim.start({"--set", "1002=9", "--set", "29=1", "--set", "1504=-3"}),
                 qPrintable(sim.errorString()));
        e2e::AppSession s(sim, 2);
        mdiMain& main = s.main();
        QVERIFY(s.connectAndOpen({13, 11, 9, 18}));
        CDisplayWindow* nip = s.window(13);
        CDisplayWindow* sm = s.window(11);
        CDisplayWindow* man = s.window(9);
        CDisplayWindow* cal = s.window(18);

        // The simulator's values.
        QTRY_COMPARE_WITH_TIMEOUT(text(nip, "lblBaudRate"), QStringLiteral("19200"), 10000);
        QCOMPARE(text(nip, "lblAddr"), QStringLiteral("1"));
        QTRY_COMPARE_WITH_TIMEOUT(text(sm, "lblStandbySource"), QStringLiteral("-3"), 10000);
        QCOMPARE(text(sm, "lblContactorState"), QStringLiteral("3"));
        QCOMPARE(text(sm, "lblForcingToOff"), QStringLiteral("FALSE"));
        QTRY_COMPARE_WITH_TIMEOUT(text(man, "cmdOutput_1"), QStringLiteral("Output #1 OFF"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(man->findChild<QPushButton*>("cmdStartPeakShave")->isEnabled(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(man->findChild<QPushButton*>("cmdTransferToOff")->isEnabled(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!cal->findChild<QLineEdit*>("txtL1L2_1")->isVisibleTo(cal), 10000);
        QCOMPARE(text(cal, "lblTitleL3L1_1"), QStringLiteral("L1 - L2"));
        QVERIFY(sim.log().writes().isEmpty());

        // Network port: address 12 at 9600.
        QTRY_VERIFY_WITH_TIMEOUT(nip->CanRunSetup(), 10000);
        ScriptedUiServices ui;
        ui.queueDialog(QStringLiteral("SU_M852_NIP"), [](QDialog& d) {
            ScriptedUiServices::setText(d, "txtAddr", "12");
            d.findChild<QComboBox*>("cboBaudRate")->setCurrentIndex(0);
            return ScriptedUiServices::click(d, "cmdOK");
        });
        nip->RunSetup();
        QVERIFY(ui.allConsumed());
        QTRY_COMPARE_WITH_TIMEOUT(text(nip, "lblBaudRate"), QStringLiteral("9600"), 10000);
        QCOMPARE(text(nip, "lblAddr"), QStringLiteral("12"));
        QCOMPARE(sim.log().writes(), (QList<Write>{{16, 1000, {12, 5, 1, 1}}}));

        // Peak Shave Start: 2 to 1350, then the relay register as read to 600.
        man->findChild<QPushButton*>("cmdStartPeakShave")->click();
        QTRY_VERIFY_WITH_TIMEOUT(man->findChild<QPushButton*>("cmdStopPeakShave")->isEnabled(), 10000);
        QVERIFY(!man->findChild<QPushButton*>("cmdStartPeakShave")->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(text(sm, "lblAreaProtection"), QStringLiteral("TRUE"), 10000);
        // Relay 1: register 600 only.
        man->findChild<QPushButton*>("cmdOutput_1")->click();
        QTRY_COMPARE_WITH_TIMEOUT(text(man, "cmdOutput_1"), QStringLiteral("Output #1 ON"), 10000);

        // Calibration: Source N A - N and Source E's single row, then OK closes the window.
        cal->findChild<QLineEdit*>("txtL1L0_0")->setText("277.3");
        cal->findChild<QLineEdit*>("txtL3L1_1")->setText("240.5");
        cal->findChild<QPushButton*>("cmdOK")->click();
        QTRY_COMPARE_WITH_TIMEOUT(main.WindowMgr()->OpenCount(18), 0, 10000);
        const QList<quint16> cal12{0, 0, 0, 0, 0, 2405, 2773, 0, 0, 0, 0, 0};
        QTRY_COMPARE_WITH_TIMEOUT(sim.held(1400, 12), cal12, 10000);

        const QList<Write> expected{{16, 1000, {12, 5, 1, 1}},
                                    {16, 1350, {2}},
                                    {16, 600, {0x00AA}},
                                    {16, 600, {0x00AB}},
                                    {16, 1400, cal12}};
        QTRY_COMPARE_WITH_TIMEOUT(sim.log().writes(), expected, 10000);
        QVERIFY(main.DisconnectLink());
        QCOMPARE(sim.stop(), 0);
    }
};

QObject* makeNipEndToEndTest() { return new tst_NipEndToEnd; }

#include "tst_NipEndToEnd.moc"
