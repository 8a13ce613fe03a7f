#include "app/commands/LinkCommands.h"

#include <QMdiArea>

#include "app/ConnectionStatus.h"
#include "app/RefreshStatus.h"
#include "app/clsApplication.h"
#include "comm/CLinkDevice.h"
#include "comm/CMsgManager.h"
#include "comm/CScanLoop.h"
#include "comm/LinkWatch.h"
#include "groups/CDataGroup.h"
#include "monitor/frmLinkMonitor.h"

namespace {

CMsgManager* manager() {
    const clsApplication* app = clsApplication::instance();
    return app ? app->MsgManager() : nullptr;
}

LinkWatch* linkWatch() {
    const clsApplication* app = clsApplication::instance();
    return app ? app->Link() : nullptr;
}

}  // namespace

LinkCommands::LinkCommands(CScanLoop& loop, ConnectionStatus& connection, RefreshStatus& refresh,
                           QWidget& owner)
    : m_loop(loop), m_connection(connection), m_refresh(refresh), m_owner(owner) {
    connect(&m_loop.serial(), &CSerialService::portLost, this, &LinkCommands::PortLost);
    connect(&m_loop.serial(), &CSerialService::portConnected, this,
            [this] { m_connection.showConnected(m_loop.serial().connectionLabel()); });
}

bool LinkCommands::Connect() {
    CMsgManager* m = manager();
    if (!m) return false;
    // Whatever the open windows hold may come from another controller: no setup dialog until every
    // group has been read again on this connection.
    CDataGroup::MarkAllStale(m);
    if (m->Connect()) {
        if (LinkWatch* watch = linkWatch()) {
            watch->setLinkUp(true);
            watch->resetQuality();
        }
        if (m_loop.serial().isConnecting())
            m_connection.showConnecting(m_loop.serial().connectionLabel());
        else
            m_connection.showConnected(m_loop.serial().connectionLabel());
        return true;
    }
    m_connection.showOpenFailure(m_loop.serial().lastOpenFailure());
    return false;
}

bool LinkCommands::Disconnect() {
    CMsgManager* m = manager();
    if (!m || !m->Disconnect()) return false;
    CDataGroup::MarkAllStale(m);
    // The scan stops, so a running save would never end; its reads are asked again by a new save.
    emit scanEnded(QStringLiteral("The connection was closed before every block arrived."));
    m_connection.showDisconnected();
    m_refresh.update();
    return true;
}

void LinkCommands::PortLost(const QString& reason) {
    if (LinkWatch* watch = linkWatch()) watch->setLinkUp(false);
    // A network connection that never stood is a failed Connect, told as such; the rest is the same
    // as for any lost port.
    if (m_loop.serial().lostBeforeConnected())
        m_connection.showConnectFailed(reason);
    else
        m_connection.showLinkLost(reason);
    m_refresh.update();
    emit scanEnded(QStringLiteral("The connection was lost: ") + reason);
}

void LinkCommands::ShowMonitor(const QMdiArea& area) {
    if (!m_monitor) {
        m_monitor = new frmLinkMonitor(manager(), &m_owner);
        m_monitor->exchanges().setLinkSource([loop = QPointer<CScanLoop>(&m_loop)]() -> const CLinkDevice* {
            return loop ? loop->serial().linkPort() : nullptr;
        });
        m_monitor->moveBeside(m_owner, area);
    }
    m_monitor->show();
    m_monitor->raise();
    m_monitor->activateWindow();
}

frmLinkMonitor* LinkCommands::monitor() const { return m_monitor; }
