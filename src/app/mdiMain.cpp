/*
 * The main MDI window builds the scan loop, the command objects for setup files, reports, the link
 * and screens, the status bar parts and the menus, and then applies the stored settings. Load does
 * all of this in a fixed order; if any step throws, the constructor detaches from the message
 * manager and clears the global instance before rethrowing. Each menu command goes through run(),
 * which turns component errors and standard exceptions into message boxes, and enable rules are
 * checked again whenever a menu is about to show. Settings are written once right after loading
 * and again on close, before the link is torn down.
 */
#include "app/mdiMain.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>

#include "app/AppIcons.h"
#include "app/ConnectionStatus.h"
#include "app/MainWindowSettings.h"
#include "app/ProductInfo.h"
#include "app/RefreshStatus.h"
#include "app/UserStatus.h"
#include "app/WindowPlacement.h"
#include "app/clsApplication.h"
#include "app/clsQTR_Registry.h"
#include "app/commands/LinkCommands.h"
#include "app/commands/SetupFileCommands.h"
#include "app/commands/WriteNotices.h"
#include "app/frmAbout.h"
#include "app/frmOptions.h"
#include "base/StringTable.h"
#include "base/UiServices.h"
#include "comm/CMsgManager.h"
#include "comm/CScanLoop.h"
#include "comm/LinkWatch.h"
#include "files/clsScreenFiles.h"
#include "files/clsWndManager.h"
#include "groups/CDisplayWindow.h"
#include "help/frmUserManual.h"
#include "net/TcpLinkDevice.h"
#include "report/ReportCommands.h"
#include "sim/BuiltInController.h"
#include "trends/frmTrends.h"
#include "users/clsUser.h"
#include "users/frmChangePass.h"
#include "users/frmChangeUser.h"

namespace {

// This is set by Load. The failing constructor and the destructor clear it only while it still
// points at their own window.
mdiMain* g_instance = nullptr;

// The window's size before any stored placement: large enough for a few display windows side by side,
// never larger than the screen.
constexpr QSize kDesignSize(1024, 720);

// Returns null when there is no application object, so every caller checks the result.
CMsgManager* manager() {
    const clsApplication* app = clsApplication::instance();
    return app ? app->MsgManager() : nullptr;
}

clsUser* currentUser() {
    const clsApplication* app = clsApplication::instance();
    return app ? app->CurrentUser() : nullptr;
}

// With no manager this counts as not connected.
bool isConnected() {
    CMsgManager* m = manager();
    return m && m->IsConnected();
}

// Shows a modal dialog made of `args` (its owner last).
template <class Dialog, class... Args>
void execDialog(Args&&... args) {
    // The result of the modal run is discarded; the dialog is destroyed on return.
    Dialog dialog(std::forward<Args>(args)...);
    ui::services().execDialog(dialog);
}

}  // namespace

// --- Load -------------------------------------------------------------------------------------------

mdiMain::mdiMain(QWidget* parent) : QMainWindow(parent), m_mdiArea(new QMdiArea(this)) {
    setObjectName(QStringLiteral("mdiMain"));
    try {
        Load();
    } catch (...) {
        // A load that fails (the settings store cannot be written) leaves nothing pointing here.
        if (CMsgManager* m = manager()) m->setScanHost(nullptr);
        // The check keeps a second window from clearing the pointer that belongs to another one.
        if (g_instance == this) g_instance = nullptr;
        throw;
    }
}

void mdiMain::Load() {
    // This is set first so that the constructor's catch can undo it whichever later step throws.
    g_instance = this;
    const clsApplication* app = clsApplication::instance();
    m_demo = app && app->Options().demo;
    m_setupFiles = std::make_unique<SetupFileCommands>(manager(), *this);

    // The serial component and the scan timer, driving the message manager.
    m_scanLoop = std::make_unique<CScanLoop>();
    m_setupFiles->followScan(*m_scanLoop);
    // Port 0 is the simulated controller; its register image lives as long as this window.
    m_scanLoop->serial().setBuiltInPortFactory(sim::BuiltInController().portFactory());
    if (CMsgManager* m = manager()) {
        // The link goes both ways; the destructor and a failed load undo the manager's side with
        // setScanHost(nullptr).
        m->setScanHost(m_scanLoop.get());
        m_scanLoop->setManager(m);
    }
    m_reports = std::make_unique<ReportCommands>(this, m_scanLoop.get(), m_mdiArea);

    setWindowTitle(StringTable::text(20) + u' ' + QLatin1String(ProductInfo::kProductName));
    setWindowIcon(AppIcons::load(AppIcons::Kind::Application));
    m_mdiArea->setObjectName(QStringLiteral("mdiArea"));
    m_mdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_mdiArea);
    statusBar()->setObjectName(QStringLiteral("statusBar"));
    m_setupFiles->addProgressTo(*statusBar());
    m_setupFiles->enableRestore(*m_scanLoop, *m_mdiArea);
    new WriteNotices(*m_mdiArea, *statusBar(), *this);
    m_connection = new ConnectionStatus(*this);
    // No link yet: a window opened now has no data until the first reply after a Connect.
    if (LinkWatch* watch = app ? app->Link() : nullptr) {
        watch->setLinkUp(false);
        m_connection->watchLink(watch);
    }
    m_refresh = new RefreshStatus(*statusBar(), *m_scanLoop, this);
    m_user = new UserStatus(*statusBar(), this);
    m_user->show(currentUser());
    // LinkCommands takes the connection and refresh status objects by reference, so these must be
    // created before it.
    m_link = std::make_unique<LinkCommands>(*m_scanLoop, *m_connection, *m_refresh, *this);
    // No more ticks come: a running save would wait for ever.
    connect(m_link.get(), &LinkCommands::scanEnded, m_setupFiles.get(), &SetupFileCommands::StopSave);

    // The menus are built before m_screens exists; their lambdas only use it when triggered or
    // shown, which happens after Load returns.
    buildMenus();
    m_screens = std::make_unique<ScreenCommands>(*m_mdiArea, *this);

    // Design placement: centred on the primary screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect avail = screen->availableGeometry();
        // The size is bounded to 90% of the available area; for example, 1280 by 800 bounds to
        // 1152 by 720, leaving 1024 by 720, while 1024 by 768 gives 922 by 691.
        resize(kDesignSize.boundedTo(avail.size() * 0.9));
        move(avail.center() - QPoint(width() / 2, height() / 2));
    } else {
        resize(kDesignSize);
    }

    // The port is initialised and the rates are set to the default before LoadSettings assigns the
    // stored values.
    m_scanLoop->serial().COM_Initialize();
    setReadScanRate(CScanLoop::kDefaultScanRate);
    setWriteScanRate(CScanLoop::kDefaultScanRate);
    LoadSettings();
    if (m_demo) {
        // This run only: SaveSettings keeps the stored number and connection.
        setCOM_Number(0);
        // A demo run drops any stored network target, so the simulated port 0 is the one used.
        TcpLinkDevice::apply(m_scanLoop->serial(), std::nullopt);
    }
    // This writes back what was actually applied, for example port 1 when the stored number was
    // refused. A store that cannot be written throws here, into the constructor's catch.
    SaveSettings();
    m_scanLoop->SetScanInterval(true);

    m_connection->Add();

    // The window starts with no screen file and nothing changed, and the menus are enabled by
    // their rules.
    setScreenChanged(false);
    setScreenFileName(QString());
    updateMenus();
}

mdiMain::~mdiMain() {
    // Display windows take their polls out of the queue as they go, which needs the manager and the
    // window manager; they go first. Then the manager forgets the port and timer it is losing.
    m_scanLoop->StopScan();
    // subWindowList() returns a copy, so deleting each window while looping over it is fine.
    for (QMdiSubWindow* sub : m_mdiArea->subWindowList()) delete sub;
    if (CMsgManager* m = manager()) m->setScanHost(nullptr);
    if (g_instance == this) g_instance = nullptr;
}

mdiMain* mdiMain::instance() { return g_instance; }

frmLinkMonitor* mdiMain::linkMonitor() const { return m_link->monitor(); }
C_M852_SetupSave* mdiMain::SetupSave() const { return m_setupFiles->setupSave(); }
QProgressBar* mdiMain::setupProgress() const { return m_setupFiles->progress(); }

// --- Menus ------------------------------------------------------------------------------------------

QAction* mdiMain::addItem(QMenu* menu, const char* name, int captionId, std::function<void()> command,
                          std::function<bool()> enabled) {
    auto* a = new QAction(StringTable::text(captionId), this);
    a->setObjectName(QString::fromLatin1(name));
    // Every triggered command runs through run(), so a thrown error becomes a message instead of
    // leaving the slot.
    connect(a, &QAction::triggered, this, [this, command = std::move(command)] { run(command); });
    menu->addAction(a);
    // Items given no rule are never put in m_rules and keep whatever enabled state they have.
    if (enabled) m_rules.append({a, std::move(enabled)});
    return a;
}

QMenu* mdiMain::addMenu(const char* name, int captionId) {
    QMenu* m = menuBar()->addMenu(StringTable::text(captionId));
    m->setObjectName(QString::fromLatin1(name));
    connect(m, &QMenu::aboutToShow, this, [this, m] { updateMenu(m); });
    return m;
}

void mdiMain::buildMenus() {
    // Items given `always` are still checked on each show, although they always come out enabled.
    const auto always = [] { return true; };
    const auto windowsOpen = [this] { return WindowMgr()->NumWindowsOpen() > 0; };

    QMenu* file = addMenu("mnuFile", 100);
    addItem(
        file, "mnuFileOpen", 101, [this] { m_screens->Open(); }, always);
    addItem(
        file, "mnuFileSave", 102, [this] { m_screens->Save(); },
        [=, this] { return windowsOpen() && !ScreenFileName().isEmpty(); });
    addItem(
        file, "mnuFileSaveAs", 103, [this] { m_screens->SaveAs(); }, windowsOpen);
    file->addSeparator();
    addItem(
        file, "mnuFileRestoreSetup", 104, [this] { m_setupFiles->RestoreSetup(); },
        [] { return isConnected() && SetupFileCommands::MayRestore(); });
    addItem(
        file, "mnuFileSaveSetup", 105, [this] { m_setupFiles->SaveSetup(); }, isConnected);
    m_reports->addFileItems(file);
    file->addSeparator();
    // Exit has no rule; close() goes through closeEvent, which may refuse.
    addItem(file, "mnuFileExit", 106, [this] { close(); });

    QMenu* edit = addMenu("mnuEdit", 110);
    addItem(edit, "mnuEditCut", 111, [this] { m_screens->Cut(); });
    addItem(edit, "mnuEditCopy", 112, [this] { m_screens->Copy(); });
    addItem(edit, "mnuEditPaste", 113, [this] { m_screens->Paste(); });
    // The edit items have no rules, so their state comes only from updateEditMenu.
    connect(edit, &QMenu::aboutToShow, this, [this] { m_screens->updateEditMenu(); });

    QMenu* conn = addMenu("mnuConnect", 120);
    addItem(
        conn, "mnuConnConnect", 121, [this] { (void)ConnectLink(); }, [] { return !isConnected(); });
    addItem(
        conn, "mnuConnDisconnect", 122, [this] { (void)DisconnectLink(); }, isConnected);

    QMenu* tools = addMenu("mnuTools", 130);
    addItem(tools, "mnuToolsChangePW", 131, [this] {
        const clsUser* user = currentUser();
        // With no current user, an empty name is passed.
        execDialog<frmChangePass>(clsApplication::UserInfoFullFileName(), user ? user->Name() : QString(),
                                  this);
    });
    addItem(tools, "mnuToolsUser", 132, [this] {
        clsApplication* app = clsApplication::instance();
        // Without an application or a signed-in user, the item does nothing.
        if (!app || !app->CurrentUser()) return;
        execDialog<frmChangeUser>(
            clsApplication::UserInfoFullFileName(), *app->CurrentUser(),
            [app](const QString& name) { app->StoreLastUser(name); }, this);
        // The status bar is refreshed after the dialog whatever it returned, as the user may have
        // changed.
        m_user->show(app->CurrentUser());
    });
    tools->addSeparator();
    addItem(tools, "mnuToolsOptions", 133, [this] {
        frmOptions dialog(*m_scanLoop, this);
        dialog.setNetworkChoice(m_network);
        // The dialog assigns the port and rates itself; only the network choice is copied back,
        // and only on OK. It reaches the store in SaveSettings on close.
        if (ui::services().execDialog(dialog) == QDialog::Accepted) m_network = dialog.networkChoice();
    });
    tools->addSeparator();
    addItem(tools, "mnuToolsLinkMonitor", 134, [this] { m_link->ShowMonitor(*m_mdiArea); });
    addItem(tools, "mnuToolsTrends", 135, [this] { frmTrends::showFor(this); });

    QMenu* window = addMenu("mnuWindow", 140);
    const auto active = [this] { return activeDisplayWindow(); };
    addItem(window, "mnuWindowNew", 141, [this] { m_screens->NewWindow(); });
    addItem(
        window, "mnuWindowClose", 142, [this] { m_screens->CloseWindow(); },
        [=] { return active() != nullptr; });
    addItem(
        window, "mnuWindowCloseAll", 143, [this] { m_screens->CloseAll(); },
        [this] { return WindowMgr()->NumWindowsOpen() >= 1; });
    window->addSeparator();
    // Connected, not a guest, the window has a setup dialog and its group has been read since the
    // window opened or the link was last connected: all decided by the window.
    addItem(
        window, "mnuWindowSetup", 144, [this] { m_screens->RunSetup(); },
        [=] { return active() && active()->CanRunSetup(); });
    window->addSeparator();
    addItem(window, "mnuWindowArrange", 145, [this] { m_screens->Arrange(); });
    addItem(window, "mnuWindowCascade", 146, [this] { m_screens->Cascade(); });
    window->addSeparator();
    // The platform's list of open child windows: one entry per display window, the current one checked.
    m_windowList = window->addMenu(StringTable::text(147));
    m_windowList->setObjectName(QStringLiteral("mnuWindowList"));
    // The window menu gets two aboutToShow handlers: updateMenu from addMenu for its rules, and
    // this one, which disables the list submenu when no child window is open.
    connect(window, &QMenu::aboutToShow, this, &mdiMain::updateWindowList);
    connect(m_windowList, &QMenu::aboutToShow, this, [this] { m_screens->fillWindowList(*m_windowList); });

    QMenu* help = addMenu("mnuHelp", 150);
    addItem(help, "mnuHelpTopics", 151, [this] {
        ui::services().message(this, QStringLiteral("Online help not implemented."), QStringLiteral("HELP"),
                               ui::Icon::Exclamation, ui::Buttons::Ok);
    });
    // Added without addItem, so this item has no rule and no run() wrapper, and it gets the
    // platform's help key.
    QAction* manual = help->addAction(QStringLiteral("User &Manual"), this, [this] { frmUserManual::Show(this); });
    manual->setObjectName(QStringLiteral("mnuHelpManual"));
    manual->setShortcut(QKeySequence::HelpContents);
    help->addSeparator();
    addItem(help, "mnuHelpAbout", 152, [this] { execDialog<frmAbout>(this); });
}

// Exceptions of any other type are not caught and leave the slot.
void mdiMain::run(const std::function<void()>& command) {
    try {
        command();
    } catch (const ComponentError& e) {
        ui::message(this, e.description(), ui::Icon::Critical);
    } catch (const std::exception& e) {
        ui::message(this, QString::fromLocal8Bit(e.what()), ui::Icon::Critical);
    }
}

void mdiMain::updateMenu(const QMenu* menu) {
    for (const auto& [item, enabled] : m_rules)
        if (!menu || menu->actions().contains(item)) item->setEnabled(enabled());
}

void mdiMain::updateWindowList() { m_windowList->setEnabled(!m_mdiArea->subWindowList().isEmpty()); }

void mdiMain::updateMenus() {
    updateMenu(nullptr);
    updateWindowList();
}

// --- Connection --------------------------------------------------------------------------------------

bool mdiMain::ConnectLink() { return m_link->Connect(); }
bool mdiMain::DisconnectLink() { return m_link->Disconnect(); }

// --- Port and scan rates -----------------------------------------------------------------------------

qint16 mdiMain::COM_Number() const { return m_scanLoop->serial().COM_Number(); }
void mdiMain::setCOM_Number(qint16 number) { m_scanLoop->serial().setCOM_Number(number); }
qint16 mdiMain::ReadScanRate() const { return m_scanLoop->ReadScanRate(); }
void mdiMain::setReadScanRate(qint16 ms) { m_scanLoop->setReadScanRate(ms); }
qint16 mdiMain::WriteScanRate() const { return m_scanLoop->WriteScanRate(); }
void mdiMain::setWriteScanRate(qint16 ms) { m_scanLoop->setWriteScanRate(ms); }

// --- Settings ---------------------------------------------------------------------------------------

void mdiMain::LoadSettings() {
    clsApplication* app = clsApplication::instance();
    if (!app) return;
    const MainWindowSettings s =
        MainWindowSettings::Load(app->Registry(), clsApplication::BaseRegistrySubkey());
    WindowPlacement::apply(*this, s.placement);
    m_scanLoop->serial().setPortOverrides(s.portOverrides);
    try {
        // After a refused number, COM_Number() keeps whatever it held before.
        setCOM_Number(s.portNumber);
    } catch (const ComponentError&) {
        // A number the serial service has no use for (edited by hand): keep port 1.
    }
    // This remembers the number applied here, so a demo run can save it back instead of port 0.
    m_storedPortNumber = COM_Number();
    m_network.use = s.useNetwork;
    m_network.address = s.netAddress;
    // An unknown framing word falls back to RTU over TCP.
    m_network.framing = NetworkTarget::framingFromWord(s.netFraming).value_or(NetworkTarget::Framing::RtuOverTcp);
    m_network.unitId = s.netUnit;
    // An address that is no "host:port" (edited by hand) leaves the serial port in use; the dialog
    // shows it for correction.
    TcpLinkDevice::apply(m_scanLoop->serial(), frmOptions::targetOf(m_network));
    // The rates are assigned after the port and the transport, and the automatic scan rate last.
    setReadScanRate(s.readScanRate);
    setWriteScanRate(s.writeScanRate);
    m_scanLoop->setAutomaticScanRate(s.automaticScanRate);
}

void mdiMain::SaveSettings() {
    clsApplication* app = clsApplication::instance();
    if (!app) return;
    MainWindowSettings s;
    s.placement = WindowPlacement::current(*this);
    // A demo run uses port 0 without making it the port of the next start.
    s.portNumber = m_demo && COM_Number() == 0 ? m_storedPortNumber : COM_Number();
    s.readScanRate = ReadScanRate();
    s.writeScanRate = WriteScanRate();
    s.automaticScanRate = m_scanLoop->AutomaticScanRate();
    s.useNetwork = m_network.use;
    s.netAddress = m_network.address;
    s.netFraming = NetworkTarget::framingWord(m_network.framing);
    s.netUnit = m_network.unitId;
    s.portOverrides = m_scanLoop->serial().portOverrides();
    s.Save(app->Registry(), clsApplication::BaseRegistrySubkey());
}

// --- Closing ----------------------------------------------------------------------------------------

void mdiMain::closeEvent(QCloseEvent* event) {
    // Once unloaded, a repeated close is accepted without asking again or saving again.
    if (m_unloaded) {
        event->accept();
        return;
    }
    // The question about a changed screen may keep the program running.
    if (!ScreenFiles()->QueryClose()) {
        event->ignore();
        return;
    }
    try {
        // A failed save is only reported; closing goes on.
        SaveSettings();
    } catch (const ComponentError& e) {
        ui::message(this, QStringLiteral("Unable to save the settings.\n") + e.description(),
                    ui::Icon::Exclamation);
    }
    // The order matters: the status entry goes, then the display windows close while the scan
    // still runs, then the scan stops and the port closes.
    m_connection->Remove();
    ScreenFiles()->CloseAllDisplayWindows();
    // The link goes with the window (no Disconnect: the queue does not matter any more).
    m_scanLoop->StopScan();
    (void)m_scanLoop->COM_ClosePort();
    // This marks the window as unloaded so that any further close event is accepted at once.
    m_unloaded = true;
    event->accept();
}
