// field-console-cli log end to end: against m852-sim over a real pseudo-terminal, the CSV rows hold
// exactly the simulator's registers 2-15, lost replies give rows of empty cells, Ctrl+C ends with
// every row written, and a file that cannot be written ends with status 4.

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <memory>

#include "EndToEnd.h"
#include "groups/NumberFormat.h"
#include "trends/TrendCsv.h"

namespace {

// Distinct values for registers 2..15, one negative, as the controller would hold them.
const QList<quint16> kMeasured = {
    2771, 2768, 2774, 2770, 2766, 2772, 4800, 4796, 4803, 4799, 4801, quint16(qint16(-7)), 600, 599};

// In the CSV's column order: per source A-N, B-N, C-N (registers 2-4 / 5-7), A-B, B-C, C-A (8-10 /
// 11-13), frequency (14 / 15).
QStringList expectedCells() {
    // Builds the fourteen expected cells of one row. Source s=0 takes registers 2,3,4 then 8,9,10
    // then 14, and s=1 takes 5,6,7 then 11,12,13 then 15. Each raw word is read as a signed 16-bit
    // value and divided by ten before formatting with "0.0". So register 2's 2771 becomes 277.1,
    // and register 13's stored quint16 of -7 turns back into -7 and becomes -0.7.
    QStringList cells;
    for (int s = 0; s < 2; ++s) {
        QList<int> regs;
        for (int k = 0; k < 3; ++k) regs << 2 + s * 3 + k;
        for (int k = 0; k < 3; ++k) regs << 8 + s * 3 + k;
        regs << 14 + s;
        for (int reg : regs) cells << NumberFormat::Format(qint16(kMeasured[reg - 2]) / 10.0, u"0.0");
    }
    return cells;
}

// Returns the file's non-empty lines, or an empty list when the file cannot be opened. A file the
// CLI has not created yet therefore counts as zero lines while the QTRY loop below polls.
// SkipEmptyParts drops the empty piece after the final newline.
QStringList fileLines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

}  // namespace

class TestE2eTrends : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void rowsHoldTheControllersValues_data();
    void rowsHoldTheControllersValues();
    void standardOutput();
    void interruptFlushesEveryRow();
    void writeErrorsEndWithStatus4_data();
    void writeErrorsEndWithStatus4();
    void usageErrors();

private:
    static e2e::ProcessResult runCli(const QStringList& args) { return e2e::runCli(args, 60000); }
    // How field-console-cli reaches `sim`.
    static QStringList portArgs(const e2e::Simulator& sim) {
        return sim.connection() << QStringLiteral("--scan-rate") << QStringLiteral("60");
    }
    [[nodiscard]] QStringList portArgs() const { return portArgs(*m_sim); }

    // Every CSV written by the tests goes here. m_sim answers every request, while m_lossy drops a
    // share of its replies.
    QTemporaryDir m_dir;
    std::unique_ptr<e2e::Simulator> m_sim;
    std::unique_ptr<e2e::Simulator> m_lossy;
};

void TestE2eTrends::initTestCase() {
    E2E_REQUIRE_SIMULATOR();
    QVERIFY(m_dir.isValid());
    m_sim = std::make_unique<e2e::Simulator>();
    QVERIFY2(m_sim->start(), qPrintable(m_sim->errorString()));
    m_lossy = std::make_unique<e2e::Simulator>();
    // The lossy simulator drops 30 % of replies, with a fixed seed for its random draws.
    QVERIFY2(m_lossy->start({QStringLiteral("--drop"), QStringLiteral("0.3"), QStringLiteral("--seed"),
                             QStringLiteral("23")}),
             qPrintable(m_lossy->errorString()));
    // Both simulators get registers 2..15 from kMeasured, because both rows of
    // rowsHoldTheControllersValues compare against the same expectedCells().
    for (auto* sim : {m_sim.get(), m_lossy.get()})
        for (int i = 0; i < kMeasured.size(); ++i) QVERIFY(sim->process().setRegister(2 + i, kMeasured[i]));
}

void TestE2eTrends::cleanupTestCase() {
    if (m_sim) m_sim->stop();
    if (m_lossy) m_lossy->stop();
}

void TestE2eTrends::rowsHoldTheControllersValues_data() {
    QTest::addColumn<bool>("lossy");
    QTest::newRow("clean line") << false;
    QTest::newRow("30 % of replies dropped") << true;
}

void TestE2eTrends::rowsHoldTheControllersValues() {
    QFETCH(bool, lossy);
    // m_sim is null when initTestCase returned before creating it, so each test checks it before
    // use.
    if (!m_sim) QSKIP("m852-sim is not available here");
    const QString file = m_dir.filePath(lossy ? QStringLiteral("lossy.csv") : QStringLiteral("clean.csv"));
    const e2e::ProcessResult r =
        runCli(portArgs(lossy ? *m_lossy : *m_sim) +
               QStringList{QStringLiteral("log"), QStringLiteral("--every"), QStringLiteral("0.1"),
                           QStringLiteral("--samples"), QStringLiteral("40"), file});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QStringList lines = fileLines(file);
    // 40 samples plus the header make 41 lines. A lost reply still writes a row of empty cells, so
    // the count is the same with or without losses.
    QCOMPARE(lines.size(), 41);
    QCOMPARE(lines.first(), trends::csv::header());
    // After the timestamp, a row whose every channel cell is empty ends with exactly kChannelCount
    // commas.
    const QString emptyCells = QString(trends::kChannelCount, u',');
    int lost = 0;
    QDateTime previous;
    for (int i = 1; i < lines.size(); ++i) {
        QStringList cells = lines.at(i).split(u',');
        // One timestamp cell plus one cell per channel. takeFirst below removes the timestamp, so
        // the rest compares directly with expectedCells().
        QCOMPARE(cells.size(), 1 + trends::kChannelCount);
        const QDateTime t = QDateTime::fromString(cells.takeFirst(), Qt::ISODateWithMs);
        QVERIFY2(t.isValid(), qPrintable(lines.at(i)));
        // Timestamps may repeat but may never go backwards.
        if (previous.isValid()) QVERIFY(t >= previous);
        previous = t;
        // A row with every channel empty counts as a lost reply and is skipped. Every other row
        // must hold all the exact values, so a partly filled row fails the comparison.
        if (lines.at(i).endsWith(emptyCells)) {
            ++lost;
            continue;
        }
        QCOMPARE(cells, expectedCells());
    }
    // With drops enabled, the bounds 3 and 30 of 40 require both some lost rows and some answered
    // ones. The clean line must lose none.
    if (lossy)
        QVERIFY2(lost >= 3 && lost <= 30, qPrintable(QString::number(lost)));
    else
        QCOMPARE(lost, 0);
}

void TestE2eTrends::standardOutput() {
    if (!m_sim) QSKIP("m852-sim is not available here");
    const e2e::ProcessResult r = runCli(
        portArgs() + QStringList{QStringLiteral("log"), QStringLiteral("--every"), QStringLiteral("0.1"),
                                 QStringLiteral("--samples"), QStringLiteral("3"), QStringLiteral("-")});
    QCOMPARE(r.exitCode, 0);
    // The file name "-" sends the CSV to standard output, and 3 samples plus the header give 4
    // lines.
    const QStringList lines = QString::fromUtf8(r.stdOut).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines.first(), trends::csv::header());
    // section(',', 1) drops the timestamp cell and keeps the remaining cells as one string.
    QCOMPARE(lines.last().section(u',', 1), expectedCells().join(u','));
}

void TestE2eTrends::interruptFlushesEveryRow() {
    if (!m_sim) QSKIP("m852-sim is not available here");
#ifndef Q_OS_UNIX
    QSKIP("SIGINT is a Unix signal");
#else
    const QString file = m_dir.filePath(QStringLiteral("interrupted.csv"));
    QProcess p;
    // With no --samples the command keeps logging until it is signalled.
    p.start(e2e::cliProgram(), portArgs() + QStringList{QStringLiteral("log"), QStringLiteral("--every"),
                                                        QStringLiteral("0.1"), file});
    QVERIFY(p.waitForStarted());
    // Rows go out as they are taken: the file grows while the command runs.
    QTRY_VERIFY_WITH_TIMEOUT(fileLines(file).size() >= 5, 20000);
    ::kill(pid_t(p.processId()), SIGINT);
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray all = f.readAll();
    QVERIFY(all.endsWith('\n'));  // no row cut off
    // mid(1) skips the header. Every row, including the last one written before the signal, must
    // hold the full values.
    for (const QString& line : fileLines(file).mid(1))
        QCOMPARE(line.section(u',', 1), expectedCells().join(u','));
#endif
}

void TestE2eTrends::writeErrorsEndWithStatus4_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("message");
#ifdef Q_OS_LINUX
    // /dev/full opens but fails every write with "No space left on device". This row tests a
    // failure during writing, while the next row tests a failure at open.
    QTest::newRow("disk full") << QStringLiteral("/dev/full") << QStringLiteral("No space left on device");
#endif
    QTest::newRow("no such folder") << QStringLiteral("no/such/folder/x.csv")
                                    << QStringLiteral("cannot open");
}

void TestE2eTrends::writeErrorsEndWithStatus4() {
    QFETCH(QString, file);
    QFETCH(QString, message);
    if (!m_sim) QSKIP("m852-sim is not available here");
    // Absolute paths such as /dev/full are used as given. Relative ones go under the temporary
    // folder, where "no/such/folder" does not exist.
    const QString path = file.startsWith(u'/') ? file : m_dir.filePath(file);
    const e2e::ProcessResult r = runCli(
        portArgs() + QStringList{QStringLiteral("log"), QStringLiteral("--samples"), QStringLiteral("5"),
                                 QStringLiteral("--every"), QStringLiteral("0.1"), path});
    QCOMPARE(r.exitCode, 4);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
}

void TestE2eTrends::usageErrors() {
    // Each list must be refused with status 2: no file, a zero interval, --samples together with
    // --for, an unknown --rotate value, and rotation while writing to standard output. None
    // carries port arguments.
    for (const QStringList& args :
         {QStringList{QStringLiteral("log")},
          QStringList{QStringLiteral("log"), QStringLiteral("--every"), QStringLiteral("0"),
                      QStringLiteral("x.csv")},
          QStringList{QStringLiteral("log"), QStringLiteral("--samples"), QStringLiteral("3"),
                      QStringLiteral("--for"), QStringLiteral("2"), QStringLiteral("x.csv")},
          QStringList{QStringLiteral("log"), QStringLiteral("--rotate"), QStringLiteral("weekly"),
                      QStringLiteral("x.csv")},
          QStringList{QStringLiteral("log"), QStringLiteral("--rotate"), QStringLiteral("hourly"),
                      QStringLiteral("-")}}) {
        const e2e::ProcessResult r = runCli(args);
        QVERIFY2(r.exitCode == 2, qPrintable(args.join(u' ')));
    }
}

QTEST_GUILESS_MAIN(TestE2eTrends)
#include "tst_e2e_trends.moc"
