// The service report document (its sections, its PDF pages), the Compare Setup window (only the
// differing field, highlighted; all fields; the CSV) and the user manual window's search.

#include <QCheckBox>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include "app/frmSystemInfo.h"
#include "files/SetupFields.h"
#include "help/frmUserManual.h"
#include "report/ServiceReport.h"
#include "report/frmCompareSetup.h"

namespace {

// Finds the block in SetupRecord::kBlocks whose register range [start, start + count) holds reg
// and returns its word index, firstWord plus the offset into the block; -1 when no block covers
// reg.
int wordOf(int reg) {
    for (const auto& b : SetupRecord::kBlocks)
        if (reg >= b.start && reg < b.start + b.count) return b.firstWord + reg - b.start;
    return -1;
}

// Builds a record with four registers set and every other word zero; both the compare window and
// the report start from it, so register 32 is their only difference.
SetupRecord::Words sample() {
    SetupRecord::Words w{};
    w[size_t(wordOf(24))] = 4800;
    w[size_t(wordOf(26))] = 600;
    w[size_t(wordOf(32))] = 3;
    w[size_t(wordOf(800))] = qint16(0x8041);
    return w;
}

// With FC_REPORT_SNAPSHOTS set, the windows are also saved there as PNG files, to look at.
void snapshot(QWidget& w, const char* name) {
    // Snapshots are taken only when the variable names a directory; otherwise the call does
    // nothing.
    const QString dir = qEnvironmentVariable("FC_REPORT_SNAPSHOTS");
    if (dir.isEmpty()) return;
    // Lets queued layout and paint events run, so the grabbed image shows the window as laid out.
    QCoreApplication::processEvents();
    w.grab().save(dir + u'/' + QLatin1String(name) + QStringLiteral(".png"));
}

// Counts the fields flagged as shown, which is the number of rows the tree should hold once it
// lists all fields.
int shownFields() {
    int n = 0;
    for (const auto& f : SetupFields::All()) n += f.shown ? 1 : 0;
    return n;
}

// Flattens the tree's second level: top-level items are the groups, and their children are the
// field rows.
QList<QTreeWidgetItem*> fieldItems(QTreeWidget& tree) {
    QList<QTreeWidgetItem*> out;
    for (int g = 0; g < tree.topLevelItemCount(); ++g)
        for (int c = 0; c < tree.topLevelItem(g)->childCount(); ++c) out << tree.topLevelItem(g)->child(c);
    return out;
}

}  // namespace

class TestReport : public QObject {
    Q_OBJECT

private slots:
    // A fixed English (US) locale keeps formatted texts such as "90 (90.0 %)" the same on every
    // machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void compareWindow() {
        const SetupRecord::Words a = sample();
        SetupRecord::Words b = a;
        // Register 32 goes from 3 to 63, shown as 00:03 and 01:03, so exactly one field differs.
        b[size_t(wordOf(32))] = 63;
        frmCompareSetup w(QStringLiteral("Controller"), QStringLiteral("plant.sdf"));
        w.setRecords(a, b);
        w.show();
        auto* tree = w.findChild<QTreeWidget*>(QStringLiteral("trvFields"));
        auto* only = w.findChild<QCheckBox*>(QStringLiteral("chkOnlyDifferences"));
        QVERIFY(tree && only);
        // The window opens with only the differences listed.
        QVERIFY(only->isChecked());
        auto items = fieldItems(*tree);
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.at(0)->parent()->text(0), QStringLiteral("Time Delays"));
        QCOMPARE(items.at(0)->text(0), QStringLiteral("Source N Eng. Start"));
        QCOMPARE(items.at(0)->text(1), QStringLiteral("00:03"));
        QCOMPARE(items.at(0)->text(2), QStringLiteral("01:03"));
        QVERIFY(items.at(0)->background(1).style() != Qt::NoBrush);

        // Unchecking the box rebuilds the tree with every shown field; the one differing row stays
        // highlighted.
        only->setChecked(false);
        items = fieldItems(*tree);
        QCOMPARE(items.size(), shownFields());
        int highlighted = 0;
        for (auto* i : items) highlighted += i->background(0).style() != Qt::NoBrush ? 1 : 0;
        QCOMPARE(highlighted, 1);
        snapshot(w, "frmCompareSetup-all");
        // Both states are snapshotted; the last toggle leaves all fields listed before the CSV is
        // read.
        only->setChecked(true);
        snapshot(w, "frmCompareSetup");
        only->setChecked(false);

        // SkipEmptyParts drops the empty piece after a trailing CRLF. The CSV holds a header plus
        // one line per field in All(), not only the shown ones.
        const QStringList csv = w.csv().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(csv.size(), 1 + SetupFields::All().size());
        QCOMPARE(csv.at(0), QStringLiteral("Window,Field,Controller,plant.sdf,Differs"));
        QVERIFY(csv.contains(QStringLiteral("Time Delays,Source N Eng. Start,00:03,01:03,yes")));
        // Labels with a comma are quoted.
        QVERIFY(csv.filter(QStringLiteral("\"Source N --> Source E, Disconnect Before Transfer")).size() ==
                9);
    }

    // The report: its sections, settings as shown, a missing part said so; the PDF has numbered
    // pages of the size asked for.
    void document() {
        ServiceReportData d;
        d.created = QDateTime(QDate(2026, 12, 13), QTime(10, 30));
        d.programVersion = QStringLiteral("1.6.1");
        // Angle brackets here check that the technician's name is HTML-escaped.
        d.technician = QStringLiteral("Jo <Tech>");
        d.connection = QStringLiteral("/dev/ttyUSB0");
        d.setup = sample();
        d.reference = sample();
        (*d.reference)[size_t(wordOf(32))] = 63;
        d.referenceName = QStringLiteral("plant.sdf");
        // With 90 and 10 exchanges the report gives 90 as 90.0 % of the total of 100.
        d.exchanges[0] = 90;
        d.exchanges[1] = 10;
        const QString html = ServiceReport::Html(d, true);
        QVERIFY(html.contains(QLatin1String("Jo &lt;Tech&gt;")));
        QVERIFY(html.contains(
            QLatin1String("<td>Time Delays</td><td>Source N Eng. Start</td><td>00:03</td><td>01:03</td>")));
        // No maintenance counters are set in d, so the report must say they could not be read.
        QVERIFY(
            html.contains(QLatin1String("The maintenance counters could not be read from the controller.")));
        QVERIFY(html.contains(QLatin1String("90 (90.0 %)")));
        QVERIFY(html.contains(QLatin1String("<li>")));  // the assigned common alarm

        QTemporaryDir dir;
        // The same report is written once in A4 and once in Letter size.
        for (auto page : {QPageSize::A4, QPageSize::Letter}) {
            const QString file =
                dir.filePath(page == QPageSize::A4 ? QStringLiteral("a4.pdf") : QStringLiteral("letter.pdf"));
            QString error;
            QVERIFY2(ServiceReport::Write(d, file, ServiceReport::Format::Pdf, page, &error),
                     qPrintable(error));
            const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
            // Without pdfinfo, only the successful write is checked for this page size.
            if (pdfinfo.isEmpty()) continue;
            QProcess p;
            p.start(pdfinfo, {file});
            QVERIFY(p.waitForFinished(30000));
            const QString info = QString::fromUtf8(p.readAllStandardOutput());
            // pdfinfo reports sizes in points: an A4 page is 595 wide, a Letter page 612 x 792.
            QVERIFY2(info.contains(page == QPageSize::A4 ? QLatin1String("595") : QLatin1String("612 x 792")),
                     qPrintable(info));
            // Takes the first word after "Pages:" in pdfinfo's output as the page count.
            const int pages =
                info.section(QStringLiteral("Pages:"), 1).simplified().section(u' ', 0, 0).toInt();
            QVERIFY2(pages >= 3, qPrintable(info));
            QProcess t;
            // pdftotext with "-" writes the text to standard output; the footer "Page N of N" must
            // give the same total that pdfinfo counted.
            t.start(QStandardPaths::findExecutable(QStringLiteral("pdftotext")), {file, QStringLiteral("-")});
            QVERIFY(t.waitForFinished(30000));
            const QString text = QString::fromUtf8(t.readAllStandardOutput());
            QVERIFY(text.contains(QStringLiteral("Page %1 of %1").arg(pages)));
        }
        QString error;
        // A path under a directory that does not exist must make Write fail and fill in the error
        // text.
        QVERIFY(!ServiceReport::Write(d, dir.filePath(QStringLiteral("no/such/dir/r.pdf")),
                                      ServiceReport::Format::Pdf, QPageSize::A4, &error));
        QVERIFY(!error.isEmpty());
    }

    void systemInfoWindow() {
        frmSystemInfo w;
        w.show();
        const QString text = frmSystemInfo::Text();
        QVERIFY(text.contains(QLatin1String("Operating system: ")));
        QVERIFY(text.contains(QLatin1String("Settings: ")));
        snapshot(w, "frmSystemInfo");
    }

    void manualSearch() {
        // Points the manual at the source tree's docs, so the search runs on the real pages.
        qputenv("FC_MANUAL_DIR", FC_SOURCE_DIR "/docs/manual");
        QVERIFY(frmUserManual::IndexFile().endsWith(QLatin1String("docs/manual/index.html")));
        frmUserManual w;
        QVERIFY(w.find(QStringLiteral("Troubleshooting a link")));
        QVERIFY(w.find(QStringLiteral("Troubleshooting a link")));  // wraps round
        // A phrase not in the manual makes find return false.
        QVERIFY(!w.find(QStringLiteral("no such words in it")));
        w.show();
        snapshot(w, "frmUserManual");
        // Removed again so later tests do not see the override.
        qunsetenv("FC_MANUAL_DIR");
    }
};

// Creates the application object the widgets need and runs each private slot in declaration order.
QTEST_MAIN(TestReport)
#include "tst_report.moc"
