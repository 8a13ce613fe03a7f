// Source Info in the real program against the simulated controller program on a pseudo-terminal.
#include <QLabel>
#include <QRadioButton>
#include <QTest>

#include "AppSession.h"

class tst_SourceInfoEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void showsAndWritesTheController() {
        E2E_REQUIRE_SIMULATOR();
        e2e::Simulator sim;
        // The simulator starts with register 2 at 2345, shown as 234.5 V on Source N, and register
        // 29 at 1, making Source E single-phase.
        QVERIFY2(sim.start({QStringLiteral("--set"), QStringLiteral("2=2345"), QStringLiteral("--set"),
                            QStringLiteral("29=1")}),
                 qPrintable(sim.errorString()));
        e2e::AppSession s(sim, 2);
        QVERIFY(s.main().ConnectLink());
        CDisplayWindow* w = s.open(3);
        QVERIFY(w);
        auto label = [w](const char* name) { return w->findChild<QLabel*>(QLatin1String(name))->text(); };

        QTRY_COMPARE_WITH_TIMEOUT(label("lblVoltAN_1"), QStringLiteral("234.5"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(label("lblSysVolt_2"), QStringLiteral("480"), 10000);
        // Source E is single-phase, so its three-phase rows are hidden.
        QVERIFY(!w->findChild<QLabel*>("lblVoltAB_2")->isVisibleTo(w));  // Source E single-phase

        ScriptedUiServices ui;
        e2e::AppSession::queueOk(ui, "SU_M852_SourceInfo", [](QDialog& d) {
            ScriptedUiServices::setText(d, "txtSysVoltage_0", "208");
            ScriptedUiServices::setText(d, "txtSysVoltage_1", "240");
            d.findChild<QRadioButton*>("optFreq50_0")->setChecked(true);
            d.findChild<QRadioButton*>("optRotateCBA")->setChecked(true);
            d.findChild<QRadioButton*>("optPhases3_1")->setChecked(true);
        });
        w->RunSetup();
        QVERIFY(ui.allConsumed());
        // Registers 23-29 after OK: rotation CBA as 0, 208 and 240 V as 2080 and 2400, N at 50 Hz,
        // E frequency untouched, and both sources three-phase.
        const QList<quint16> expected{0, 2080, 2400, 500, 600, 3, 3};
        QTRY_COMPARE_WITH_TIMEOUT(sim.held(23, 7), expected, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(label("lblSysVolt_1"), QStringLiteral("208"), 10000);
        // With E now three-phase, its hidden rows reappear at the next poll.
        QTRY_VERIFY_WITH_TIMEOUT(w->findChild<QLabel*>("lblVoltAB_2")->isVisibleTo(w), 10000);
        QVERIFY(s.main().DisconnectLink());
        QCOMPARE(sim.stop(), 0);
    }
};

QObject* makeSourceInfoEndToEndTest() { return new tst_SourceInfoEndToEnd; }

#include "tst_SourceInfoEndToEnd.moc"
