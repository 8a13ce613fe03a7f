/*
 * Gathers a service report's data from the controller: a setup read plus the System Info,
 * Maintenance and Event History groups, all served by the shared message manager. start() creates
 * them and wires their signals; each group refresh and each scan tick checks whether anything is
 * still missing. m_done lets only one of Finished or Failed ever be emitted. fill() then copies
 * only the parts that arrived.
 */
#include "report/ReportCollector.h"

#include "comm/CMsgManager.h"
#include "comm/CScanLoop.h"
#include "files/C_M852_SetupSave.h"
#include "groups/SharedRoutines.h"
#include "groups/history/C_M852_History.h"
#include "groups/history/EventList.h"
#include "groups/maint/C_M852_Maint.h"
#include "groups/sysinfo/C_M852_SysInfo.h"

ReportCollector::ReportCollector(CMsgManager* manager, CScanLoop* loop, int rounds, QObject* parent)
    : QObject(parent), m_manager(manager), m_loop(loop), m_rounds(rounds < 1 ? 1 : rounds) {}

ReportCollector::~ReportCollector() = default;

void ReportCollector::start() {
    m_setup = std::make_unique<C_M852_SetupSave>(m_manager);
    m_setup->setRounds(m_rounds);
    connect(m_setup.get(), &C_M852_SetupSave::SetupRead, this, [this] {
        m_setupRead = true;
        emit Progress(QStringLiteral("settings read"));
        check();
    });
    connect(m_setup.get(), &C_M852_SetupSave::SaveFailed, this, [this](const QString& reason) {
        if (m_done) return;
        m_done = true;
        emit Failed(QStringLiteral("the settings could not be read: ") + reason);
    });
    // Without a scan loop onTick never runs, so only the setup's own signals or the groups'
    // refreshes end the wait.
    if (m_loop) {
        connect(m_loop, &CScanLoop::ticked, m_setup.get(), &C_M852_SetupSave::OnScanTick);
        connect(m_loop, &CScanLoop::ticked, this, &ReportCollector::onTick);
    }
    m_info = std::make_unique<C_M852_SysInfo>(m_manager);
    m_maint = std::make_unique<C_M852_Maint>(m_manager);
    m_history = std::make_unique<C_M852_History>(m_manager);
    for (CDataGroup* g : {static_cast<CDataGroup*>(m_info.get()), static_cast<CDataGroup*>(m_maint.get()),
                          static_cast<CDataGroup*>(m_history.get())})
        connect(g, &CDataGroup::DataRefreshed, this, &ReportCollector::check);
    // Every polled block goes out once a round; the setup read's blocks are one-shot and asked for
    // again up to `rounds` times. Twice that many ticks is more than a link that answers needs.
    const int polled =
        int(m_info->ReadBlocks().size() + m_maint->ReadBlocks().size() + m_history->ReadBlocks().size());
    // With rounds 2, 4 polled blocks and a 6-block setup record, the limit is 2*2*(4+6)+10 = 50
    // ticks.
    m_tickLimit = 2 * m_rounds * (polled + SetupRecord::kBlockCount) + 10;
    // Every connection is made first, so a signal emitted during this call is still caught.
    m_setup->ReadSetup();
}

QStringList ReportCollector::missing() const {
    QStringList out;
    // The order here is the order of the names in the failure text.
    if (!m_setupRead) out << QStringLiteral("settings");
    if (m_info && !m_info->IsFresh()) out << QStringLiteral("System Info");
    if (m_maint && !m_maint->IsFresh()) out << QStringLiteral("Maintenance");
    if (m_history && !m_history->AllBlocksDecoded()) out << QStringLiteral("Event History");
    return out;
}

void ReportCollector::check() {
    // Called on each refresh, so it finishes on the first one that leaves nothing missing.
    if (m_done || !missing().isEmpty()) return;
    m_done = true;
    emit Finished();
}

void ReportCollector::onTick() {
    // The pre-increment fails on the tick that reaches m_tickLimit; ticks keep counting past it,
    // so the test repeats on every later tick.
    if (m_done || ++m_ticks < m_tickLimit) return;
    // The setup read reports its own failure; the groups poll for ever, so the wait ends here.
    if (!m_setupRead && missing().size() == 1) return;
    m_done = true;
    emit Failed(QStringLiteral("no reply for: ") + missing().join(QStringLiteral(", ")));
}

void ReportCollector::fill(ServiceReportData& data) const {
    // Parts that did not arrive leave `data` as it was.
    if (m_setupRead) data.setup = m_setup->Record();
    if (m_info && m_info->IsFresh()) {
        const C_M852_SysInfo& d = *m_info;
        data.controllerVersion = C_M852_SysInfo::ControlVersionText(d.ControlMajor(), d.ControlMinor());
        data.picVersion = C_M852_SysInfo::PicVersionText(d.PICMajor(), d.PICMinor());
        data.moduleVersions.clear();
        // Module slots are numbered 1 to 4, giving four version strings.
        for (int k = 1; k <= 4; ++k)
            data.moduleVersions << C_M852_SysInfo::FormatModuleVersion(d.ModuleMajor(k), d.ModuleMinor(k));
        data.deviceId = C_M852_SysInfo::DeviceIdText(d.DeviceID());
    }
    if (m_maint && m_maint->IsFresh()) {
        const C_M852_Maint& m = *m_maint;
        // As the Maintenance window shows them: counters of minutes as hours:minutes, counts and
        // milliseconds as numbers, dates as month/day/year.
        auto add = [&data](const QString& title, const QString& value) {
            data.maintenance.append({title, value});
        };
        // Cleared first so that filling twice does not list the rows twice.
        data.maintenance.clear();
        add(QStringLiteral("Not in Preferred, Total (hh:mm)"), FormatMinutes(m.NotInPrefTotal()));
        add(QStringLiteral("Not in Preferred, Since Reset (hh:mm)"), FormatMinutes(m.NotInPrefMaint()));
        add(QStringLiteral("In Standby, Total (hh:mm)"), FormatMinutes(m.InStandbyTotal()));
        add(QStringLiteral("In Standby, Since Reset (hh:mm)"), FormatMinutes(m.InStandbyMaint()));
        add(QStringLiteral("Operation Time, Total (hh:mm)"), FormatMinutes(m.OperTimeTotal()));
        add(QStringLiteral("Operation Time, Since Reset (hh:mm)"), FormatMinutes(m.OperTimeMaint()));
        add(QStringLiteral("Switch Transfers, Total"), QString::number(m.TransfersTotal()));
        add(QStringLiteral("Switch Transfers, Since Reset"), QString::number(m.TransfersSinceReset()));
        add(QStringLiteral("Failures to Transfer, Total"), QString::number(m.FailTransTotal()));
        add(QStringLiteral("Failures to Transfer, Since Reset"), QString::number(m.FailTransSinceReset()));
        add(QStringLiteral("Lost Preferred Source, Total"), QString::number(m.LostPrefTransTotal()));
        add(QStringLiteral("Lost Preferred Source, Since Reset"),
            QString::number(m.LostPrefTransSinceReset()));
        add(QStringLiteral("Transfer Time N --> E (mS)"), QString::number(m.TransferTimeNE()));
        add(QStringLiteral("Transfer Time E --> N (mS)"), QString::number(m.TransferTimeEN()));
        add(QStringLiteral("System Start Date"), C_M852_Maint::DateText(m.SysStartDate()));
        add(QStringLiteral("Last Maintenance Reset Date"), C_M852_Maint::DateText(m.MaintDate()));
    }
    if (m_history && m_history->AllBlocksDecoded()) {
        const C_M852_History& h = *m_history;
        // The event list comes as CRLF-separated text; it is split into one entry per line, with
        // empty lines dropped.
        data.events = EventList::Build(h).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        data.lastLoss = QStringLiteral("Last loss of preferred source: %1 %2, duration %3 (h:mm)")
                            .arg(EventList::LastLossTimeText(h.LastLossTime()),
                                 EventList::LastLossDateText(h.LastLossDate()),
                                 EventList::LastLossDurationText(h.LastLossDuration()));
    }
}
