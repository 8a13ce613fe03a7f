// Clock, DIP switch, exerciser and calendar windows in the real program against the simulated
// controller program on a pseudo-terminal: the windows show its values, and a no-edit OK in each
// dialog writes exactly its own registers, with the values the controller holds.
#include <QLabel>
#include <QLocale>
#include <QTest>

#include "AppSession.h"

using Write = e2e::Request;

class tst_ExerciserEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void showsAndWritesTheController() {
        E2E_REQUIRE_SIMULATOR();
        e2e::Simulator sim;
        // DIP switches: transfer inhibited, loaded exercise; exerciser: calendar mode, 45 minutes.
        QVERIFY2(sim.start({"--set", "743=9", "--set", "900=1", "--set", "901=45"}),
                 qPrintable(sim.errorString()));
        e2e::AppSession s(sim, 2);
        QVERIFY(s.connectAndOpen({0, 2, 17, 20}));

        QTRY_COMPARE_WITH_TIMEOUT(s.label(2, "lblTransferInhibit"), QStringLiteral("TRANSFER INHIBITED"),
                                  10000);
        QCOMPARE(s.label(2, "lblExerciseLoad"), QStringLiteral("LOADED EXERCISE"));
        QTRY_COMPARE_WITH_TIMEOUT(s.label(17, "lblExerMode"), QStringLiteral("Calendar Mode"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(s.label(17, "lblExerLength"), QStringLiteral("0:45"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(s.label(17, "lblCalExerLength"), QStringLiteral("1:00"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(s.label(20, "lblPeriod_1"), QStringLiteral("Every Month"), 10000);
        QCOMPARE(s.label(20, "lblPeriod_2"), QStringLiteral("Every 2 weeks"));
        QCOMPARE(s.label(20, "lblLoaded_1"), QStringLiteral("X"));
        QTRY_VERIFY_WITH_TIMEOUT(s.label(0, "lblDate") != QStringLiteral("---"), 10000);
        QVERIFY(s.label(0, "lblTime").endsWith(QStringLiteral("M")));
        QVERIFY(sim.log().writes().isEmpty());

        const QList<quint16> clockHeld = sim.held(1250, 5);
        const QList<quint16> exerciserHeld = sim.held(900, 2);
        const QList<quint16> calendarHeld = sim.held(910, 84);
        QCOMPARE(calendarHeld.size(), 84);

        ScriptedUiServices ui;
        for (const char* dialog : {"SU_M852_DateTime", "SU_M852_PlantEx", "SU_M852_Calendar"})
            e2e::AppSession::queueOk(ui, dialog);
        for (int id : {0, 17, 20}) s.window(id)->RunSetup();
        QVERIFY(ui.allConsumed());
        QVERIFY(ui.messages().isEmpty());

        QVERIFY(s.waitWrites(3));  // and a few more scan ticks: nothing else may be written
        const QList<Write> writes = sim.log().writes();
        QCOMPARE(writes.size(), 3);
        QCOMPARE(writes[0].function, 16);
        QCOMPARE(writes[0].start, 1250);
        QCOMPARE(writes[0].values.size(), 5);
        // The controller's clock runs while the dialog is open; the time may be a minute on.
        QVERIFY(qAbs(int(writes[0].values[0]) - int(clockHeld[0])) <= 1 || writes[0].values[0] == 0);
        QCOMPARE(writes[0].values.mid(1), clockHeld.mid(1));
        QCOMPARE(writes[1].function, 16);
        QCOMPARE(writes[1].start, 900);
        QCOMPARE(writes[1].values, exerciserHeld);
        QCOMPARE(writes[2].function, 16);
        QCOMPARE(writes[2].start, 910);
        QList<quint16> calendarExpected = calendarHeld;
        for (int n = 0; n < 21; ++n) calendarExpected[4 * n] &= ~0x0100;  // the highlight is not written
        QCOMPARE(writes[2].values, calendarExpected);

        QVERIFY(s.main().DisconnectLink());
        QCOMPARE(sim.stop(), 0);
    }
};

QObject* makeExerciserEndToEndTest() { return new tst_ExerciserEndToEnd; }

#include "tst_ExerciserEndToEnd.moc"
