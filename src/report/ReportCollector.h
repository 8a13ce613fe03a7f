#pragma once

#include <QObject>
#include <QStringList>
#include <memory>

#include "report/ServiceReport.h"

class CMsgManager;
class CScanLoop;
class C_M852_History;
class C_M852_Maint;
class C_M852_SetupSave;
class C_M852_SysInfo;

// Reads what a service report holds from the connected controller, on the program's engine: the
// setup record (as Save Setup reads it), the System Info, Maintenance and Event History groups, each
// polled until every block has been decoded once. Finished when all are in; Failed when the setup
// read gives up or a group has not answered after `rounds` polling rounds.
class ReportCollector : public QObject {
    Q_OBJECT
public:
    ReportCollector(CMsgManager* manager, CScanLoop* loop, int rounds, QObject* parent = nullptr);
    ~ReportCollector() override;

    // Queues the reads. Call once, while connected.
    void start();

    // Copies what was read into `data` (identity, settings, maintenance, events).
    void fill(ServiceReportData& data) const;

signals:
    void Progress(const QString& what);
    void Finished();
    void Failed(const QString& reason);

private:
    void check();
    void onTick();
    [[nodiscard]] QStringList missing() const;

    CMsgManager* m_manager;
    CScanLoop* m_loop;
    int m_rounds;
    std::unique_ptr<C_M852_SetupSave> m_setup;
    std::unique_ptr<C_M852_SysInfo> m_info;
    std::unique_ptr<C_M852_Maint> m_maint;
    std::unique_ptr<C_M852_History> m_history;
    bool m_setupRead = false;
    bool m_done = false;
    int m_ticks = 0;
    int m_tickLimit = 0;
};
