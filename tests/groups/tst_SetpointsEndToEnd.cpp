// The system summary, setpoint, time delay, active time delay and load control windows in the real
// program against the simulated controller program on a pseudo-terminal: each window shows the
// simulator's values, and each OK (and End Delay) writes exactly its registers, read back from the
// simulator's own request log.
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "AppSession.h"

class tst_SetpointsEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void showsAndWritesTheController() {
        E2E_REQUIRE_SIMULATOR();
        e2e::Simulator sim;
        QVERIFY2(
            sim.start({QStringLiteral("--no-pacing"), QStringLiteral("--set"), QStringLiteral("40=755")}),
            qPrintable(sim.errorString()));
        e2e::AppSession s(sim, 3);
        QVERIFY(s.main().ConnectLink());
        QMap<int, CDisplayWindow*> w;
        for (int type : {10, 5, 4, 1, 19, 6}) {
            w[type] = s.open(type);
            QVERIFY(w[type]);
        }
        auto label = [&w](int type, const char* name) {
            auto* l = w[type]->findChild<QLabel*>(QLatin1String(name));
            return l ? l->text() : QStringLiteral("<none>");
        };

        // The simulator's values in every window.
        QTRY_COMPARE_WITH_TIMEOUT(label(10, "lblSysState"), QStringLiteral("System Ready"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(label(10, "lblRatedCurrent"), QStringLiteral("400"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(label(10, "lblTransitionMode"), QStringLiteral("Programmed"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(label(5, "lblOverDropVolt_0"), QStringLiteral("(528 V)"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(label(5, "lblOverPickVolt_1"), QStringLiteral("(502 V)"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(label(4, "lblOverDropFreq_0"), QStringLiteral("(67.3 Hz)"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(label(1, "lblOffToPref"), QStringLiteral("01:15.5"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(label(1, "lblEngCoolA"), QStringLiteral("05:00"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(label(19, "lblTimeDelay"), QStringLiteral("Source E Engine Cooldown"),
                                  10000);
        QTRY_COMPARE_WITH_TIMEOUT(label(6, "lblTime_28"), QStringLiteral("0:30"), 10000);
        for (int type : {10, 5, 4, 1, 6}) QTRY_VERIFY_WITH_TIMEOUT(w[type]->CanRunSetup(), 10000);

        // A no-edit OK in every dialog, then End Delay.
        ScriptedUiServices ui;
        for (int type : {10, 5, 4, 1, 6}) {
            ui.queueDialog([](QDialog& d) { return ScriptedUiServices::click(d, "cmdOK"); });
            w[type]->RunSetup();
        }
        QVERIFY(ui.allConsumed());
        QVERIFY(ui.messages().isEmpty());
        auto* endDelay = w[19]->findChild<QPushButton*>("cmdEndDelay");
        QVERIFY(endDelay->isEnabled());
        endDelay->click();

        // Load control: the same 18 words for each source.
        const QStringList loadCtrlSource{"5",  "10", "0", "0", "0", "0", "0", "0", "0",
                                         "15", "30", "0", "0", "0", "0", "0", "0", "0"};
        const QStringList loadCtrl = loadCtrlSource + loadCtrlSource;
        const QStringList expected{
            QStringLiteral("16@740:16,2"),
            QStringLiteral("16@30:400,5"),
            QStringLiteral("16@45:110,95,90,90,5"),
            QStringLiteral("16@50:110,95,90,90,5"),
            QStringLiteral("16@55:102,110,97,90,30,102,110,97,90,30"),
            QStringLiteral("16@32:3,3,0,0,300,300,3,300,755,30,60,30"),
            QStringLiteral("16@750:") + loadCtrl.join(u','),
            QStringLiteral("6@1350:128"),
        };
        QTRY_COMPARE_WITH_TIMEOUT(e2e::texts(sim.log().writes()), expected, 10000);
        // The controller ended its delay; the window says so at the next poll.
        QTRY_COMPARE_WITH_TIMEOUT(label(19, "lblTimeDelay"), QStringLiteral("No Active Time Delay"), 10000);
        QVERIFY(!endDelay->isEnabled());
        QVERIFY(s.main().DisconnectLink());
        QCOMPARE(sim.stop(), 0);
    }
};

QObject* makeSetpointsEndToEndTest() { return new tst_SetpointsEndToEnd; }

#include "tst_SetpointsEndToEnd.moc"
