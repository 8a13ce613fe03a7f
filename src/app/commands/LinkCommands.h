#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class CScanLoop;
class ConnectionStatus;
class QMdiArea;
class QWidget;
class RefreshStatus;
class frmLinkMonitor;

// Connection > Connect / Disconnect, the loss of the port underneath an open link, and
// Tools > Link Monitor...: keeps the link watch, the status bar and the tray in step with the link.
class LinkCommands : public QObject {
    Q_OBJECT
public:
    // `owner` owns the Link Monitor window. Follows the loss of the scan loop's port from now on.
    LinkCommands(CScanLoop& loop, ConnectionStatus& connection, RefreshStatus& refresh, QWidget& owner);

    // Connection > Connect: true when the port opened and scanning started. A failure changes nothing
    // and shows no message box; the status bar says why.
    bool Connect();
    // Connection > Disconnect.
    bool Disconnect();
    // Tools > Link Monitor...: any role may watch the link; the monitor only listens and sends nothing.
    // It first opens beside the display windows of `area`.
    void ShowMonitor(const QMdiArea& area);
    // The Link Monitor while it is open, else nullptr.
    [[nodiscard]] frmLinkMonitor* monitor() const;

signals:
    // The scan has stopped (Disconnect, or the port was lost): no more ticks come.
    void scanEnded(const QString& reason);

private:
    void PortLost(const QString& reason);

    CScanLoop& m_loop;
    ConnectionStatus& m_connection;
    RefreshStatus& m_refresh;
    QWidget& m_owner;
    QPointer<frmLinkMonitor> m_monitor;  // a tool window of the owner, deleted on close
};
