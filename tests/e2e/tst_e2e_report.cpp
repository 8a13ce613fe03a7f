// The service report end to end: field-console-cli report against m852-sim on a pseudo-terminal,
// read back with pdftotext. The report holds the simulator's identification texts, its settings as
// the windows show them, the event lines the events command prints, and with --compare exactly the
// field that differs from the setup file.

#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "EndToEnd.h"
#include "files/SetupRecord.h"

namespace {

using e2e::runCli;
using e2e::runProgram;

// Standard output as text.
QString outText(const e2e::ProcessResult& r) { return QString::fromUtf8(r.stdOut); }

// Text with every run of white space made one blank, so table columns and wrapped lines compare
// as words.
QString words(const QString& text) { return text.simplified(); }

// "PLANT A7" as the registers 1110.. hold it: two characters a register, the first in the low byte.
QStringList textRegisters(int first, const QByteArray& text, int count) {
    QStringList sets;
    for (int k = 0; k < count; ++k) {
        const int lo = 2 * k < text.size() ? quint8(text.at(2 * k)) : 0;
        const int hi = 2 * k + 1 < text.size() ? quint8(text.at(2 * k + 1)) : 0;
        sets << QStringLiteral("--set") << QStringLiteral("%1=%2").arg(first + k).arg(lo | (hi << 8));
    }
    return sets;
}

}  // namespace

class TestE2eReport : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_pdftotext;
    std::unique_ptr<e2e::Simulator> m_sim;
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QStringList on() const {
        return m_sim->connection() << QStringLiteral("--scan-rate") << QStringLiteral("250");
    }

    QString pdfText(const QString& file) {
        const e2e::ProcessResult r =
            runProgram(m_pdftotext, {QStringLiteral("-layout"), file, QStringLiteral("-")});
        return r.exitCode == 0 ? outText(r) : QString();
    }

private slots:
    void initTestCase() {
        E2E_REQUIRE_SIMULATOR();
        QVERIFY(m_dir.isValid());
        m_pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        if (m_pdftotext.isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed: scripts/install-deps.sh");
        m_sim = std::make_unique<e2e::Simulator>();
        // Known identification texts and one known delay: engine start N 63 s ("01:03").
        const QStringList sets = textRegisters(1110, "PLANT A7", 10) +
                                 textRegisters(1140, "Boiler house", 10) +
                                 QStringList{QStringLiteral("--set"), QStringLiteral("32=63")};
        QVERIFY2(m_sim->start(sets), qPrintable(m_sim->errorString()));
    }

    // The PDF: identity texts, settings as shown, every event line the events command prints, the
    // technician, page numbers on A4.
    void pdfHoldsWhatTheWindowsShow() {
        const QString file = path(QStringLiteral("report.pdf"));
        const e2e::ProcessResult r = runCli(on() << QStringLiteral("report") << QStringLiteral("--technician")
                                                 << QStringLiteral("Jo Tech") << QStringLiteral("--page-size")
                                                 << QStringLiteral("A4") << file);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        const QString text = pdfText(file);
        QVERIFY2(!text.isEmpty(), "pdftotext read nothing");
        const QString w = words(text);
        for (const QString& expected :
             {QStringLiteral("Service Report"), QStringLiteral("Technician Jo Tech"),
              QStringLiteral("Designation PLANT A7"), QStringLiteral("Location Boiler house"),
              QStringLiteral("Source N Eng. Start 01:03"), QStringLiteral("Time Delays"),
              QStringLiteral("Software Version, Controller"), QStringLiteral("Page 1 of"),
              QStringLiteral("Last loss of preferred source")})
            QVERIFY2(w.contains(expected),
                     qPrintable(expected + QStringLiteral("\n---\n") + text.left(3000)));

        // The event lines, as the command-line companion lists the Event History window's lines.
        const e2e::ProcessResult events = runCli(on() << QStringLiteral("events"));
        QVERIFY2(events.exitCode == 0, qPrintable(events.err));
        const QStringList lines = outText(events).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY(!lines.isEmpty());
        for (const QString& line : lines) QVERIFY2(w.contains(words(line)), qPrintable(line));

        // A4 is 595 x 842 points (pdfinfo comes with pdftotext).
        const e2e::ProcessResult info =
            runProgram(QStandardPaths::findExecutable(QStringLiteral("pdfinfo")), {file});
        QVERIFY2(
            outText(info).contains(QRegularExpression(QStringLiteral("Page size:\\s+595\\.?\\d* x 84[12]"))),
            qPrintable(outText(info)));
    }

    // With --compare: the one field that differs from the file, by its window and label, with both
    // values; the HTML holds the same text.
    void compareNamesTheField() {
        const QString reference = path(QStringLiteral("ref.sdf"));
        e2e::ProcessResult r = runCli(on() << QStringLiteral("save-setup") << reference);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        // The file says 3 s where the controller holds 63 s (register 32 = record word 93).
        QFile f(reference);
        QVERIFY(f.open(QIODevice::ReadWrite));
        auto record = *SetupRecord::fromBytes(f.readAll());
        record[93] = 3;
        f.seek(0);
        f.write(SetupRecord::toBytes(record));
        f.close();

        const QString html = path(QStringLiteral("report.html"));
        r = runCli(on() << QStringLiteral("report") << QStringLiteral("--compare") << reference << html);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QFile h(html);
        QVERIFY(h.open(QIODevice::ReadOnly));
        const QString page = QString::fromUtf8(h.readAll());
        QVERIFY2(page.contains(QLatin1String("1 field differs")),
                 qPrintable(page.mid(page.indexOf(QLatin1String("Differences")), 1500)));
        QVERIFY2(page.contains(QLatin1String(
                     "<td>Time Delays</td><td>Source N Eng. Start</td><td>01:03</td><td>00:03</td>")),
                 qPrintable(page.left(2000)));

        const QString pdf = path(QStringLiteral("compare.pdf"));
        r = runCli(on() << QStringLiteral("report") << QStringLiteral("--compare=") + reference << pdf);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        const QString w = words(pdfText(pdf));
        QVERIFY2(w.contains(QLatin1String("Time Delays Source N Eng. Start 01:03 00:03")),
                 qPrintable(w.left(3000)));
    }

    // Usage and file errors end before the controller is asked anything.
    void refusals_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("no file") << QStringList{QStringLiteral("report")} << 2;
        QTest::newRow("not pdf or html")
            << QStringList{QStringLiteral("report"), QStringLiteral("r.txt")} << 2;
        QTest::newRow("bad page size") << QStringList{QStringLiteral("report"), QStringLiteral("--page-size"),
                                                      QStringLiteral("A3"), QStringLiteral("r.pdf")}
                                       << 2;
        QTest::newRow("missing reference")
            << QStringList{QStringLiteral("report"), QStringLiteral("--compare"),
                           QStringLiteral("/nonexistent.sdf"), QStringLiteral("r.pdf")}
            << 2;
        QTest::newRow("no port") << QStringList{QStringLiteral("--device"),
                                                QStringLiteral("/nonexistent/tty"), QStringLiteral("report"),
                                                QStringLiteral("r.pdf")}
                                 << 3;
    }
    void refusals() {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        const e2e::ProcessResult r = runCli(args);
        QCOMPARE(r.exitCode, exitCode);
    }

    void cleanupTestCase() { m_sim.reset(); }
};

QTEST_GUILESS_MAIN(TestE2eReport)

#include "tst_e2e_report.moc"
