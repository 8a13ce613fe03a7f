// The Trends window on the simulated controller, tick by tick: its lines equal the controller's
// registers, lost replies break them, setpoints and events appear when their groups are read, the
// view follows or stays, the choices are remembered, and the exports write what is shown.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtTest>

#include "GroupTestRig.h"
#include "ScriptedUiServices.h"
#include "base/Clock.h"
#include "comm/LinkWatch.h"
#include "groups/history/C_M852_History.h"
#include "groups/sourceinfo/C_M852_SourceInfo.h"
#include "trends/TrendChart.h"
#include "trends/TrendCsv.h"
#include "trends/frmTrends.h"

using namespace trends;

namespace {

// Makes Clock return the held time, so time moves only when advance is called. The lambda captures
// this object, so it must outlive every Clock call made while it is installed.
struct TestClock {
    QDateTime now;
    explicit TestClock(QDateTime start) : now(std::move(start)) {
        Clock::setNowFunction([this] { return now; });
    }
    // Hands Clock an empty function on destruction, so the lambda pointing at this object is no
    // longer the installed one.
    ~TestClock() { Clock::setNowFunction({}); }
    void advance(qint64 ms) { now = now.addMSecs(ms); }
};

// The register of a channel: 2-4 and 5-7 line-to-neutral N and E, 8-10 and 11-13 line-to-line N
// and E, 14 and 15 the frequencies.
int registerOf(int channel) {
    // k is the channel's place within its source. For k of 0-2 the register is 2 + 3s + k, for 3-5
    // it is 8 + 3s + (k - 3), and above that it is 14 + s. For example, source 1 with k = 4 gives
    // 8 + 3 + 1 = 12.
    const int s = sourceOf(channel), k = channel % kChannelsPerSource;
    return k < 3 ? 2 + s * 3 + k : k < 6 ? 8 + s * 3 + (k - 3) : 14 + s;
}

// The measured block as raw registers 2..15 in the simulated controller.
void setMeasured(GroupTestRig& rig, int base) {
    // Each register holds base + r, so a value shows which register it came from. With base 4790,
    // register 2 holds 4792, which is shown as 479.2. The frequencies stay at 600 and 599, shown
    // as 60.0 and 59.9. A failing QVERIFY here returns only from this helper.
    for (int r = 2; r <= 13; ++r) QVERIFY(rig.image.set(r, quint16(base + r)));
    QVERIFY(rig.image.set(14, 600));
    QVERIFY(rig.image.set(15, 599));
}

// Ticks with the controller answering (or not); the clock moves 100 ms per tick.
void run(GroupTestRig& rig, TestClock& clock, int ticks, bool answer = true) {
    for (int i = 0; i < ticks; ++i) {
        // The clock moves before the tick, so each sample taken in a tick gets a time 100 ms after
        // the one before.
        clock.advance(100);
        if (answer)
            rig.tick();
        else
            runTick(rig.manager());
    }
}

// Returns an empty list if the file cannot be opened. Empty lines are dropped, so a final newline
// does not count as a row.
QStringList fileLines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

}  // namespace

// Each test builds its own rig and window, so no controller state carries from one test to the
// next.
class TestTrendsWindow : public QObject {
    Q_OBJECT
private slots:
    void linesEqualTheControllerAndBreakAtLosses();
    void setpointsAndEvents();
    void pollsOnlyWithoutASourceInfoWindow();
    void followsPausesAndZooms();
    void staleWhenTheLinkIsDown();
    void remembersItsChoices();
    void exportsTheVisibleSpan();
};

// Three runs of values of 4 s each, with a 3 s silence between the second and third. Only the
// silence should split a line; the change from 4790 to 4700 should not.
void TestTrendsWindow::linesEqualTheControllerAndBreakAtLosses() {
    GroupTestRig rig;
    TestClock clock(QDateTime(QDate(2026, 12, 13), QTime(10, 0)));
    setMeasured(rig, 4790);
    frmTrends w(&rig.manager(), nullptr);
    run(rig, clock, 40);
    setMeasured(rig, 4700);
    run(rig, clock, 40);
    run(rig, clock, 30, false);  // the controller stops answering
    setMeasured(rig, 4810);
    run(rig, clock, 40);
    // The lines are built now, so the checks below see the samples from the last tick.
    w.redrawNow();

    const TrendBuffer& b = w.sampler().buffer();
    QVERIFY(b.size() > 10);
    const auto& lines = w.chart().lines();
    for (int c = 0; c < kChannelCount; ++c) {
        const auto& line = lines[std::size_t(c)];
        // A channel has points exactly when it is enabled in the settings.
        QCOMPARE(line.points.isEmpty(), !w.settings().channels.test(std::size_t(c)));
        if (line.points.isEmpty()) continue;
        // Three runs of values, and the outage between the second and third breaks the line.
        QSet<double> values;
        for (const QPointF& p : line.points) values.insert(p.y());
        const int reg = registerOf(c);
        const QSet<double> expected =
            c == NFreq   ? QSet<double>{60.0}
            : c == EFreq ? QSet<double>{59.9}
                         : QSet<double>{(4790 + reg) / 10.0, (4700 + reg) / 10.0, (4810 + reg) / 10.0};
        QCOMPARE(values, expected);
        // Two segment starts: the first segment and the one after the outage.
        QCOMPARE(line.segmentStarts.size(), 2);
        // These are the last point before the break and the first point after it. At least one
        // lost sample must lie strictly between their times.
        const qint64 lastBefore = qint64(line.points[line.segmentStarts[1] - 1].x());
        const qint64 firstAfter = qint64(line.points[line.segmentStarts[1]].x());
        bool lostBetween = false;
        for (qsizetype i = 0; i < b.size(); ++i)
            if (b.isLost(i) && b.timeAt(i) > lastBefore && b.timeAt(i) < firstAfter) lostBetween = true;
        QVERIFY(lostBetween);
        // Every point is a sample of the buffer, at its own time.
        for (const QPointF& p : line.points) {
            // lowerBound gives the first sample at or after the time. Requiring an exact time
            // match proves the point sits on a sample that was not lost.
            const qsizetype i = b.lowerBound(qint64(p.x()));
            QVERIFY(i < b.size() && b.timeAt(i) == qint64(p.x()) && !b.isLost(i));
            QCOMPARE(value(b.rawAt(i, c)), p.y());
        }
    }
}

void TestTrendsWindow::setpointsAndEvents() {
    GroupTestRig rig;
    TestClock clock(QDateTime(QDate(2026, 12, 13), QTime(10, 0)));
    frmTrends w(&rig.manager(), nullptr);
    // No setpoint is known until the setpoint groups have been read on a tick.
    QVERIFY(w.sampler().setpoints().isEmpty());
    run(rig, clock, 20);
    // Both sources, four voltage and four frequency points each.
    QCOMPARE(w.sampler().setpoints().size(), 16);
    // The history is not polled for the Trends window alone.
    QVERIFY(w.sampler().events().isEmpty());
    // Opening the History window puts the history group into the polling. Its events then reach
    // the sampler within the next 40 ticks.
    C_M852_History historyWindow(&rig.manager());
    run(rig, clock, 40);
    QVERIFY(!w.sampler().events().isEmpty());
    for (const auto& e : w.sampler().events()) {
        QVERIFY(e.time.isValid());
        QVERIFY(!e.text.isEmpty());
    }
}

void TestTrendsWindow::pollsOnlyWithoutASourceInfoWindow() {
    GroupTestRig rig;
    auto w = std::make_unique<frmTrends>(&rig.manager(), nullptr);
    // Source information (2 blocks), voltage and frequency setpoints (2 each).
    QCOMPARE(rig.manager().queueSize(), 6);
    QVERIFY(w->sampler().pollsMeasuredBlock());
    {
        C_M852_SourceInfo window(&rig.manager());
        // The open Source Information window adds nothing to the queue. While it is open, the
        // sampler stops polling the measured block itself.
        QCOMPARE(rig.manager().queueSize(), 6);
        QVERIFY(!w->sampler().pollsMeasuredBlock());
    }
    // Once that window is gone, the sampler polls the block again.
    QVERIFY(w->sampler().pollsMeasuredBlock());
    w.reset();
    QCOMPARE(rig.manager().queueSize(), 0);  // closed: nothing of it is polled any more
}

void TestTrendsWindow::followsPausesAndZooms() {
    GroupTestRig rig;
    TestClock clock(QDateTime(QDate(2026, 12, 13), QTime(10, 0)));
    setMeasured(rig, 4790);
    frmTrends w(&rig.manager(), nullptr);
    w.resize(900, 600);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto* span = w.findChild<QComboBox*>(QStringLiteral("cboSpan"));
    QVERIFY(span);
    // The combo's data is the span in seconds: 60 here, which is 60,000 ms on the chart.
    span->setCurrentIndex(span->findData(60));
    run(rig, clock, 30);
    w.redrawNow();
    QCOMPARE(w.chart().shownTo() - w.chart().shownFrom(), 60'000);
    // While following, the right edge is the current time of the test clock.
    QCOMPARE(w.chart().shownTo(), clock.now.toMSecsSinceEpoch());

    auto* pause = w.findChild<QPushButton*>(QStringLiteral("cmdPause"));
    pause->click();
    QVERIFY(!w.following());
    const qint64 frozen = w.chart().shownTo();
    run(rig, clock, 30);
    w.redrawNow();
    // While paused, the right edge stays put even though 3 s of samples arrive.
    QCOMPARE(w.chart().shownTo(), frozen);
    QVERIFY(w.findChild<QLabel*>(QStringLiteral("lblStatus"))->text().contains(QLatin1String("Paused")));
    pause->click();
    QVERIFY(w.following());
    // Resuming jumps the right edge back to now.
    QCOMPARE(w.chart().shownTo(), clock.now.toMSecsSinceEpoch());

    // A notch of the wheel near the plot's right end (where the samples are): 80 % of the span around
    // the pointer, and the view stays there.
    TrendChartView& chart = w.chart();
    const QRectF plot = chart.chart()->plotArea();
    // The point is 95 % of the way across the plot, inside the newest samples.
    const QPoint mid = chart.mapFromScene(QPointF(plot.left() + plot.width() * 0.95, plot.center().y()));
    QWheelEvent wheel(mid, chart.mapToGlobal(mid), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(chart.viewport(), &wheel);
    QVERIFY(!w.following());
    // A delta of 120 is one notch, and it narrows the span to 80 %: 60,000 ms becomes 48,000 ms.
    // Zooming stops following.
    QCOMPARE(chart.shownTo() - chart.shownFrom(), 48'000);
    // Hover over a sample shows its time and the values of the channels shown.
    const TrendBuffer& b = w.sampler().buffer();
    // upperBound minus one gives the last sample with a time at or before the right edge.
    const qsizetype i = b.upperBound(chart.shownTo()) - 1;  // the newest sample in view
    QVERIFY(i >= b.lowerBound(chart.shownFrom()));
    const QRectF area = chart.chart()->plotArea();
    // The sample time is mapped linearly into the plot. A time a quarter of the way through the
    // span lands a quarter of the plot width from the left.
    const double x = area.left() + double(b.timeAt(i) - chart.shownFrom()) /
                                       double(chart.shownTo() - chart.shownFrom()) * area.width();
    const QPoint at = chart.mapFromScene(QPointF(x, area.center().y()));
    const QString hover = chart.hoverText(at);
    // The prefix matches any time from 10:00 to 10:09. The whole test runs only 6 s of clock time,
    // from 10:00:00.
    QVERIFY2(hover.contains(QLatin1String("2026-12-13 10:0")), qPrintable(hover));
    // 4790 + register 8 (source N, A-B) = 4798, which is 479.8 V. The A-N channels are off by
    // default, so they are absent from the text.
    QVERIFY2(hover.contains(QLatin1String("Source N Voltage A-B: 479.8 V")), qPrintable(hover));
    QVERIFY(!hover.contains(QLatin1String("Voltage A-N")));
    // A point outside the plot gives no text.
    QVERIFY(chart.hoverText(QPointF(-5, -5)).isEmpty());
}

void TestTrendsWindow::staleWhenTheLinkIsDown() {
    GroupTestRig rig;
    LinkWatch watch;
    watch.attach(&rig.manager());
    frmTrends w(&rig.manager(), &watch);
    auto* status = w.findChild<QLabel*>(QStringLiteral("lblStatus"));
    QVERIFY(!status->text().contains(QLatin1String("Stale")));
    // Marking the link down is enough for the status to read Stale on the next redraw.
    watch.setLinkUp(false);
    w.redrawNow();
    QVERIFY(status->text().contains(QLatin1String("Stale")));
    watch.setLinkUp(true);
    // Bringing the link back up alone does not clear Stale; replies from the ticks must arrive
    // first.
    for (int i = 0; i < 12; ++i) rig.tick();  // replies make it fresh again
    w.redrawNow();
    QVERIFY2(!status->text().contains(QLatin1String("Stale")), qPrintable(status->text()));
    // Detaches the watch from the manager before the window and the watch are destroyed.
    watch.attach(nullptr);
}

void TestTrendsWindow::remembersItsChoices() {
    GroupTestRig rig;
    {
        // The choices are written when this window is destroyed at the end of the block. The next
        // window on the same rig reads them back.
        frmTrends w(&rig.manager(), nullptr);
        w.findChild<QCheckBox*>(QStringLiteral("chkChannel_%1").arg(int(NVoltAN)))->setChecked(true);
        w.findChild<QCheckBox*>(QStringLiteral("chkChannel_%1").arg(int(EFreq)))->setChecked(false);
        w.findChild<QCheckBox*>(QStringLiteral("chkEvents"))->setChecked(false);
        auto* span = w.findChild<QComboBox*>(QStringLiteral("cboSpan"));
        span->setCurrentIndex(span->findData(86400));
    }
    frmTrends again(&rig.manager(), nullptr);
    QVERIFY(again.settings().channels.test(NVoltAN));
    QVERIFY(!again.settings().channels.test(EFreq));
    // Channels and options that were not touched keep their defaults: N A-B on, setpoints on.
    QVERIFY(again.settings().channels.test(NVoltAB));
    QVERIFY(!again.settings().events);
    QVERIFY(again.settings().setpoints);
    QCOMPARE(again.settings().spanSeconds, 86400);
    QVERIFY(again.findChild<QCheckBox*>(QStringLiteral("chkChannel_%1").arg(int(NVoltAN)))->isChecked());
    QCOMPARE(again.findChild<QComboBox*>(QStringLiteral("cboSpan"))->currentData().toInt(), 86400);
}

void TestTrendsWindow::exportsTheVisibleSpan() {
    GroupTestRig rig;
    TestClock clock(QDateTime(QDate(2026, 12, 13), QTime(10, 0)));
    setMeasured(rig, 4790);
    frmTrends w(&rig.manager(), nullptr);
    run(rig, clock, 30);
    // Twelve unanswered ticks leave lost samples at the end of the buffer, and these must still
    // appear in the file.
    run(rig, clock, 12, false);
    w.redrawNow();
    QTemporaryDir dir;
    ScriptedUiServices ui;
    const QString csvPath = dir.filePath(QStringLiteral("t.csv"));
    // The scripted services answer the next file dialog with this path.
    ui.queueFile(csvPath);
    QSignalSpy exported(&w, &frmTrends::csvExported);
    QVERIFY(w.ExportCsv());
    // The export ends asynchronously. The signal's first argument tells whether the file was
    // written.
    QVERIFY(exported.wait(20000));
    QCOMPARE(exported.last().at(0).toBool(), true);
    const QStringList lines = fileLines(csvPath);
    const TrendBuffer& b = w.sampler().buffer();
    // One header line, then one row per buffer sample, lost ones included.
    QCOMPARE(lines.size(), 1 + b.size());
    QCOMPARE(lines.first(), csv::header());
    int lost = 0;
    for (qsizetype i = 0; i < b.size(); ++i) {
        QCOMPARE(lines.at(1 + i), csv::row(b.at(i)));
        if (b.isLost(i)) ++lost;
    }
    QVERIFY(lost > 0);
    // The first row holds registers 2 and 3 from base 4790 in adjacent columns.
    QVERIFY(lines.at(1).contains(QLatin1String(",479.2,479.3,")));

    const QString pngPath = dir.filePath(QStringLiteral("t.png"));
    ui.queueFile(pngPath);
    QVERIFY(w.ExportPng());
    QVERIFY(QImage(pngPath).width() > 100);

    // The directory does not exist, so writing fails. The queued message answers the error box
    // that follows.
    ui.queueFile(dir.filePath(QStringLiteral("missing/t.csv")));
    ui.queueMessage(ui::Answer::Ok, QStringLiteral("Unable to export the trends."));
    // ExportCsv still returns true because the export was started; the failure arrives through the
    // signal.
    QVERIFY(w.ExportCsv());
    QVERIFY(exported.wait(20000));
    QCOMPARE(exported.last().at(0).toBool(), false);
    // A cancelled file dialog: nothing is started and ExportCsv returns false.
    ui.queueFile(std::nullopt);
    QVERIFY(!w.ExportCsv());
    // Every queued file and message answer must have been used.
    QVERIFY(ui.allConsumed());
}

QTEST_MAIN(TestTrendsWindow)
#include "tst_trends_window.moc"
