/*
 * Carries out File > Save Setup and File > Restore Setup for the main window. The constructor
 * builds the setup-save object and routes its finished, failed and progress signals to message
 * boxes and to the status bar's progress bar. followScan then feeds it scan ticks, and the save
 * reads blocks on those ticks. addProgressTo must run before enableRestore, because the restore
 * host takes the progress bar pointer at that moment, and before any save reports. Without a
 * message manager there is no save object, and every command returns at once.
 */
#include "app/commands/SetupFileCommands.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QStatusBar>

#include "app/clsApplication.h"

#include "base/ComponentError.h"
#include "base/StringTable.h"
#include "base/UiServices.h"
#include "comm/CMsgManager.h"
#include "comm/CScanLoop.h"
#include "files/C_M852_SetupSave.h"
#include "files/SetupRestoreCommand.h"
#include "groups/CDisplayWindow.h"
#include "groups/sysinfo/C_M852_SysInfo.h"
#include "users/clsUser.h"

namespace {

// Read fresh on every call, so a different user logging in after enableRestore is seen. With no
// application object or no current user, the role is the fixed value 4.
qint32 currentRole() {
    const clsApplication* app = clsApplication::instance();
    const clsUser* user = app ? app->CurrentUser() : nullptr;
    return user ? user->Role() : 4;
}

// "COM1 (/dev/ttyUSB0), "ATS-1", controller serial no. C19": the controller a restore would write
// into, as far as this link knows it.
QString controllerName(const CScanLoop& loop, const QMdiArea& area) {
    // Port 0 is named as the built-in simulated controller and never gets a device path. Any other
    // number is shown as COMn, followed by its device in parentheses when the serial service maps
    // one, for example "COM3 (dev)".
    const qint16 number = loop.serial().COM_Number();
    QString name = number == 0 ? QStringLiteral("port 0 (the built-in simulated controller)")
                               : QStringLiteral("COM%1").arg(number);
    const QString device = number == 0 ? QString() : loop.serial().deviceForPort(number);
    if (!device.isEmpty()) name += QStringLiteral(" (%1)").arg(device);
    // What the controller calls itself, when a System Information window has read it on this link.
    for (QMdiSubWindow* sub : area.subWindowList()) {
        const auto* window = qobject_cast<CDisplayWindow*>(sub->widget());
        if (!window || window->WinID() != C_M852_SysInfo::kWinID || !window->Data().IsFresh()) continue;
        // The cast relies on a window whose WinID equals kWinID holding a C_M852_SysInfo as its
        // data.
        const auto& info = static_cast<const C_M852_SysInfo&>(window->Data());
        const QString designation =
            C_M852_SysInfo::ShownText(info.TextField(C_M852_SysInfo::Designation)).trimmed();
        const QString serial = C_M852_SysInfo::ShownText(info.TextField(C_M852_SysInfo::SerialControl)).trimmed();
        if (!designation.isEmpty()) name += QStringLiteral(", \"%1\"").arg(designation);
        if (!serial.isEmpty()) name += QStringLiteral(", controller serial no. %1").arg(serial);
        break;
    }
    return name;
}

}  // namespace

SetupFileCommands::SetupFileCommands(CMsgManager* manager, QWidget& owner) : m_owner(owner), m_manager(manager) {
    // m_save stays null here, and every method below checks it before use.
    if (!manager) return;
    // The outcome is shown from the event loop (queued), not from inside the scan tick that delivered
    // the last block: a modal message box there would run further ticks inside the one still
    // delivering its reply.
    m_save = std::make_unique<C_M852_SetupSave>(manager);
    connect(m_save.get(), &C_M852_SetupSave::DataSaved, this, &SetupFileCommands::DataSaved,
            Qt::QueuedConnection);
    connect(m_save.get(), &C_M852_SetupSave::SaveFailed, this, &SetupFileCommands::SaveFailed,
            Qt::QueuedConnection);
    // Progress is connected directly: it only updates the bar, with no modal box, so it may run
    // inside the tick.
    connect(m_save.get(), &C_M852_SetupSave::SaveProgress, this, &SetupFileCommands::SaveProgress);
}

SetupFileCommands::~SetupFileCommands() = default;

void SetupFileCommands::followScan(CScanLoop& loop) {
    // Each tick of the loop lets the save take its next step; without a save object nothing is
    // connected.
    if (m_save) connect(&loop, &CScanLoop::ticked, m_save.get(), &C_M852_SetupSave::OnScanTick);
}

void SetupFileCommands::addProgressTo(QStatusBar& bar) {
    // Created with the owner as parent; addPermanentWidget then places it in the status bar.
    m_progress = new QProgressBar(&m_owner);
    m_progress->setObjectName(QStringLiteral("prgSetupSave"));
    m_progress->setTextVisible(true);
    // Wide enough for the progress text formatted as 12 of 12, plus 40 pixels. If the table lacks
    // id 63 the text is empty and the width is just the 40 pixels.
    m_progress->setMinimumWidth(m_progress->fontMetrics().horizontalAdvance(
                                    StringTable::lookup(63).value_or(QString()).arg(12).arg(12)) +
                                40);
    m_progress->hide();
    bar.addPermanentWidget(m_progress);
}

QString SetupFileCommands::SetupFileName(bool open) {
    auto text = [](int id, const char* fallback) {
        return StringTable::lookup(id).value_or(QString::fromLatin1(fallback));
    };
    ui::FileDialogRequest r;
    r.open = open;
    r.title = text(60, "Controller Settings");
    r.defaultSuffix = QStringLiteral("sdf");
    r.filters = {text(61, "Setup Data Files (*.sdf)"), text(62, "All Files (*.*)")};
    r.selectedFilter = 0;
    // As with screen files, an existing setup file is replaced without asking.
    r.confirmOverwrite = false;
    // A cancelled dialog gives the empty string, which the callers receive as the chosen path.
    return ui::services().fileDialog(&m_owner, r).value_or(QString());
}

void SetupFileCommands::enableRestore(const CScanLoop& loop, const QMdiArea& area) {
    if (!m_save) return;
    // loop and area are captured by reference in controllerName, so both must outlive this object.
    // progress is the bar as it is now, which is null if addProgressTo has not run.
    SetupRestoreCommand::Host host;
    host.owner = &m_owner;
    host.progress = m_progress;
    host.chooseFile = [this] { return SetupFileName(true); };
    host.controllerName = [&loop, &area] { return controllerName(loop, area); };
    host.isConnected = [this] { return m_manager && m_manager->IsConnected(); };
    host.role = currentRole;
    // Parented to this object, so it is deleted with it. It works on *m_save, which this object
    // also owns.
    m_restore = new SetupRestoreCommand(*m_save, std::move(host), this);
}

bool SetupFileCommands::MayRestore() { return SetupRestoreCommand::MayRestore(currentRole()); }

void SetupFileCommands::RestoreSetup() {
    if (m_restore) m_restore->Run();
}

void SetupFileCommands::SaveSetup() {
    if (!m_save) return;
    try {
        // A second Save Setup while one is running throws. The catch below then shows "Unable to
        // save setup." with the blocks received so far out of kBlockCount.
        if (m_save->IsSaving())
            throw ComponentError(kSetupSaveBusy, QStringLiteral("mdiMain::mnuFileSaveSetup_Click"),
                                 QStringLiteral("A setup save is still running (%1 of %2 blocks received).")
                                     .arg(m_save->BlocksReceived())
                                     .arg(SetupRecord::kBlockCount));
        m_save->SaveSetup(SetupFileName(false));
    } catch (const ComponentError& e) {
        ui::message(&m_owner, QStringLiteral("Unable to save setup.\n") + e.description(),
                    ui::Icon::Exclamation);
    } catch (const std::exception&) {
        // Any other standard exception gets the message without details.
        ui::message(&m_owner, QStringLiteral("Unable to save setup."), ui::Icon::Exclamation);
    }
}

void SetupFileCommands::StopSave(const QString& reason) {
    if (m_save) m_save->StopSave(reason);
}

void SetupFileCommands::DataSaved() {
    // Reached from the event loop through the queued connection, after the tick that finished the
    // save has returned.
    m_progress->hide();
    ui::message(&m_owner, QStringLiteral("Setup information saved successfully."), ui::Icon::Information);
}

void SetupFileCommands::SaveFailed(const QString& reason) {
    m_progress->hide();
    ui::message(&m_owner, QStringLiteral("Unable to save setup.\n") + reason, ui::Icon::Exclamation);
}

void SetupFileCommands::SaveProgress(int received, int total) {
    // Range and text follow each report. With 3 of 12 received the bar sits at 3 and stays
    // visible; at 12 of 12 setVisible(false) hides it.
    m_progress->setRange(0, total);
    m_progress->setValue(received);
    m_progress->setFormat(StringTable::lookup(63)
                              .value_or(QStringLiteral("Saving setup: %1 of %2 blocks"))
                              .arg(received)
                              .arg(total));
    // The last block hides it again, with the message that follows.
    m_progress->setVisible(received < total);
}
