/*
 * Carries out the screen, window and edit menu commands on an MDI area: file commands go to
 * clsScreenFiles, window creation to clsWndManager and the edit commands to clsQTR_Window. The
 * constructor wires the two helpers through Host callbacks, so the window manager reports changes
 * back through SetScreenChanged and the screen files read and write the changed flag and the file
 * name held here. Most window commands swallow exceptions; the edit commands instead show a
 * message box.
 */
#include "app/commands/ScreenCommands.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>

#include "base/UiServices.h"
#include "files/clsQTR_Window.h"
#include "files/clsScreenFiles.h"
#include "files/clsWndManager.h"
#include "files/frmAddWindow.h"
#include "groups/CDisplayWindow.h"

ScreenCommands::ScreenCommands(QMdiArea& area, QWidget& owner)
    : m_area(area), m_owner(owner), m_windowTools(std::make_unique<clsQTR_Window>()) {
    // m_windows is created before m_files because the screen files' Host takes its pointer.
    m_windows = std::make_unique<clsWndManager>(
        clsWndManager::Host{&m_area, &m_owner, [this] { SetScreenChanged(); }});
    m_files = std::make_unique<clsScreenFiles>(
        clsScreenFiles::Host{&m_owner, m_windows.get(), [this] { return ScreenChanged(); },
                             [this](bool c) { setScreenChanged(c); }, [this] { return ScreenFileName(); },
                             [this](const QString& n) { setScreenFileName(n); }});
}

ScreenCommands::~ScreenCommands() = default;

CDisplayWindow* ScreenCommands::activeWindow() const {
    // currentSubWindow, not activeSubWindow: the latter is empty while another top-level window
    // (a dialog, another program) has the focus.
    QMdiSubWindow* sub = m_area.currentSubWindow();
    return sub ? qobject_cast<CDisplayWindow*>(sub->widget()) : nullptr;
}

void ScreenCommands::Open() { m_files->OpenScreenCommand(); }
void ScreenCommands::Save() { (void)m_files->SaveScreen(); }
void ScreenCommands::SaveAs() { (void)m_files->SaveScreenAs(); }

void ScreenCommands::NewWindow() {
    frmAddWindow dialog(m_windows.get(), &m_owner);
    ui::services().execDialog(dialog);
}

void ScreenCommands::CloseWindow() {
    try {
        // Any failure of the close is ignored, and the screen is still marked changed afterwards.
        if (QMdiSubWindow* sub = m_area.currentSubWindow()) sub->close();
    } catch (...) {
    }
    SetScreenChanged();
}

void ScreenCommands::CloseAll() { m_files->CloseAllCommand(); }

void ScreenCommands::RunSetup() {
    if (CDisplayWindow* window = activeWindow()) window->RunSetup();
}

void ScreenCommands::Arrange() {
    try {
        clsQTR_Window().ArrangeChildIcons(m_owner);
    } catch (...) {
    }
}

void ScreenCommands::Cascade() {
    try {
        clsQTR_Window().CascadeChildWindows(m_owner);
    } catch (...) {
    }
}

void ScreenCommands::fillWindowList(QMenu& list) {
    list.clear();
    QMdiSubWindow* current = m_area.currentSubWindow();
    int n = 0;
    for (QMdiSubWindow* sub : m_area.subWindowList()) {
        ++n;
        // A sub-window without a title of its own is listed under its widget's title.
        const QString caption =
            sub->windowTitle().isEmpty() && sub->widget() ? sub->widget()->windowTitle() : sub->windowTitle();
        // The first nine entries get their digit as accelerator, e.g. the third window titled Tank
        // reads "&3 Tank"; from the tenth on the caption stands alone.
        QAction* a = list.addAction(n < 10 ? QStringLiteral("&%1 %2").arg(n).arg(caption) : caption);
        a->setCheckable(true);
        a->setChecked(sub == current);
        // The sub-window is held by QPointer, so an entry whose window has closed since the menu
        // was filled does nothing.
        connect(a, &QAction::triggered, this, [this, sub = QPointer<QMdiSubWindow>(sub)] {
            if (sub) m_area.setActiveSubWindow(sub);
        });
    }
}

void ScreenCommands::Cut() {
    try {
        m_windowTools->EditCut();
    } catch (...) {
        ui::message(&m_owner, QStringLiteral("Unable to cut data."), ui::Icon::Critical);
    }
}

void ScreenCommands::Copy() {
    try {
        m_windowTools->EditCopy();
    } catch (...) {
        ui::message(&m_owner, QStringLiteral("Unable to copy data."), ui::Icon::Critical);
    }
}

void ScreenCommands::Paste() {
    try {
        m_windowTools->EditPaste();
    } catch (...) {
        ui::message(&m_owner, QStringLiteral("Unable to paste data."), ui::Icon::Critical);
    }
}

void ScreenCommands::updateEditMenu() { m_windowTools->EditMenuSetup(m_owner); }
