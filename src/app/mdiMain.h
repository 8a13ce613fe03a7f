#pragma once

#include <QList>
#include <QMainWindow>
#include <QPair>
#include <QString>
#include <functional>
#include <memory>

#include "app/commands/ScreenCommands.h"
#include "app/frmOptions.h"
#include "monitor/frmLinkMonitor.h"

class CDisplayWindow;
class C_M852_SetupSave;
class CScanLoop;
class ConnectionStatus;
class LinkCommands;
class RefreshStatus;
class ReportCommands;
class UserStatus;
class SetupFileCommands;
class QAction;
class QMdiArea;
class QMenu;
class QProgressBar;
class clsScreenFiles;
class clsWndManager;

// The program's main window: a multiple-document frame for the display windows, the menus, and the
// owner of the scan loop (serial port and scan timer), the status bar and the tray icon.
//
// It only builds menus and dispatches: every menu command is carried out by a class of its own,
// which the window creates in Load and keeps for its lifetime:
//   ScreenCommands     (app/commands)  File > Open/Save Screen, the Window and Edit menus
//   SetupFileCommands  (app/commands)  File > Save Setup... / Restore Setup...
//   LinkCommands       (app/commands)  Connection > Connect/Disconnect, Tools > Link Monitor...
// A new capability lives in a folder of its own (src/trends/, src/report/, ...) with a command class
// that takes what it needs (owner widget, message manager, scan loop) in its constructor and never
// includes this header. The window then gains one member, one line in Load that makes it and one
// addItem line in buildMenus: the item's name, caption, the command and, when the item is not always
// available, the rule that enables it as its menu opens, e.g.
//   addItem(tools, "mnuToolsTrends", 134, [this] { m_trends->Show(); }, [] { return isConnected(); });
//
// Constructing it is the window's load: it needs the application object with a logged-in user (the
// message manager it drives); it restores the stored settings and writes them back at once.
class mdiMain : public QMainWindow {
    Q_OBJECT

public:
    explicit mdiMain(QWidget* parent = nullptr);
    ~mdiMain() override;

    // The main window, or nullptr when there is none.
    [[nodiscard]] static mdiMain* instance();

    [[nodiscard]] QMdiArea* mdiArea() const { return m_mdiArea; }
    [[nodiscard]] clsWndManager* WindowMgr() const { return m_screens->windows(); }
    [[nodiscard]] clsScreenFiles* ScreenFiles() const { return m_screens->files(); }
    [[nodiscard]] CScanLoop* scanLoop() const { return m_scanLoop.get(); }
    [[nodiscard]] ConnectionStatus& connectionStatus() const { return *m_connection; }
    [[nodiscard]] UserStatus& userStatus() const { return *m_user; }
    // Tools > Link Monitor... while it is open, else nullptr.
    [[nodiscard]] frmLinkMonitor* linkMonitor() const;
    // The setup-save object (File > Save Setup... / Restore Setup...); null without a message manager.
    [[nodiscard]] C_M852_SetupSave* SetupSave() const;
    // The status bar's "blocks received" bar of a running setup save (hidden otherwise).
    [[nodiscard]] QProgressBar* setupProgress() const;
    // The display window that is current in the window area, if any.
    [[nodiscard]] CDisplayWindow* activeDisplayWindow() const { return m_screens->activeWindow(); }

    // --- Screen state ------------------------------------------------------------------------------
    // Display windows call SetScreenChanged when they load and when they unload.
    void SetScreenChanged() { m_screens->SetScreenChanged(); }
    [[nodiscard]] bool ScreenChanged() const { return m_screens->ScreenChanged(); }
    void setScreenChanged(bool changed) { m_screens->setScreenChanged(changed); }
    [[nodiscard]] const QString& ScreenFileName() const { return m_screens->ScreenFileName(); }
    void setScreenFileName(const QString& name) { m_screens->setScreenFileName(name); }

    // --- Port and scan rates (the scan loop's) -------------------------------------------------------
    [[nodiscard]] qint16 COM_Number() const;
    void setCOM_Number(qint16 number);
    // Milliseconds, at least 1 (below 1 raises 0x80040000).
    [[nodiscard]] qint16 ReadScanRate() const;
    void setReadScanRate(qint16 ms);
    [[nodiscard]] qint16 WriteScanRate() const;
    void setWriteScanRate(qint16 ms);

    // --- Settings ------------------------------------------------------------------------------------
    void LoadSettings();
    void SaveSettings();

    // --- Menu commands -----------------------------------------------------------------------------
    // Connection > Connect: true when the port opened and scanning started. A failure changes nothing
    // and shows no message box; the status bar says why.
    bool ConnectLink();
    // Connection > Disconnect.
    bool DisconnectLink();
    // Evaluates the opening rules of every menu (normally done as each menu opens).
    void updateMenus();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The window's load: creates its parts and restores the stored settings.
    void Load();
    // Adds a menu item that runs `command`; `enabled`, when given, decides as its menu opens whether
    // the item can be chosen.
    QAction* addItem(QMenu* menu, const char* name, int captionId, std::function<void()> command,
                     std::function<bool()> enabled = {});
    QMenu* addMenu(const char* name, int captionId);
    void buildMenus();
    // Runs a menu command; an error it raises is reported instead of ending the program.
    void run(const std::function<void()>& command);
    // Applies the opening rules of the items of `menu`.
    void updateMenu(const QMenu* menu);
    void updateWindowList();

    QMdiArea* m_mdiArea;
    std::unique_ptr<CScanLoop> m_scanLoop;
    std::unique_ptr<ReportCommands> m_reports;  // File > Compare Setup..., Service Report...
    std::unique_ptr<SetupFileCommands> m_setupFiles;
    std::unique_ptr<ScreenCommands> m_screens;
    std::unique_ptr<LinkCommands> m_link;
    ConnectionStatus* m_connection = nullptr;  // child of this window
    RefreshStatus* m_refresh = nullptr;        // child of this window
    UserStatus* m_user = nullptr;              // child of this window
    QMenu* m_windowList = nullptr;
    QList<QPair<QAction*, std::function<bool()>>> m_rules;  // the items' opening rules
    // The port number the store held at start: what a demo run (port 0) writes back.
    qint16 m_storedPortNumber = 1;
    // The connection entries of Tools > Options, stored beside the port number.
    frmOptions::NetworkChoice m_network;
    bool m_demo = false;
    bool m_unloaded = false;
};
