#pragma once

#include <QObject>
#include <QPointer>
#include <memory>

#include "files/SetupRecord.h"
#include "report/ServiceReport.h"

class CScanLoop;
class C_M852_SetupSave;
class LinkTally;
class QMdiArea;
class QMenu;
class QWidget;
class ReportCollector;
class frmCompareSetup;

// File > Compare Setup... and File > Service Report...: the main window adds the two items and
// dispatches to this object, which owns what the commands need (a live read of the settings, the
// report's collector, the visit's link counts, which start when the main window loads).
class ReportCommands : public QObject {
    Q_OBJECT
public:
    // `owner` parents the dialogs; `loop` is the main window's scan loop (its ticks drive the reads);
    // `area` holds the display windows whose pictures the report adds.
    ReportCommands(QWidget* owner, CScanLoop* loop, QMdiArea* area);
    ~ReportCommands() override;

    // Adds "Compa&re Setup..." and "Service Re&port..." to `file`.
    void addFileItems(QMenu* file);

    // The live controller (while connected) or a first setup file, against a setup file.
    void CompareSetup();
    // Reads the controller and writes the report to a file the user picks.
    void MakeServiceReport();

    // True while a report is being read.
    [[nodiscard]] bool busy() const { return m_collector != nullptr; }

private:
    std::optional<SetupRecord::Words> readSetupFile(const QString& fileName);
    void finishReport(bool ok, const QString& reason);

    QWidget* m_owner;
    CScanLoop* m_loop;
    QPointer<QMdiArea> m_area;
    std::unique_ptr<LinkTally> m_tally;
    // Compare: the live read and the window it fills.
    std::unique_ptr<C_M852_SetupSave> m_liveRead;
    QPointer<frmCompareSetup> m_compare;
    SetupRecord::Words m_compareB{};
    // Report being made.
    std::unique_ptr<ReportCollector> m_collector;
    ServiceReportData m_report;
    QString m_reportFile;
};
