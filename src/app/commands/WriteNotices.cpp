/*
 * Turns the write watch's finished signals into user feedback. A confirmed write gets a status bar
 * message only. Every other outcome gets a longer status bar message and a non-modal notice.
 * WriteSourceName searches the area's display windows to name where the write came from.
 */
#include "app/commands/WriteNotices.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>

#include "app/ProductInfo.h"
#include "app/clsApplication.h"
#include "base/StringTable.h"
#include "base/UiServices.h"
#include "groups/CDataGroup.h"
#include "groups/CDisplayWindow.h"
#include "groups/CSetupDialog.h"
#include "groups/WriteWatch.h"

WriteNotices::WriteNotices(const QMdiArea& area, QStatusBar& bar, QWidget& owner)
    : QObject(&owner), m_area(area), m_bar(bar), m_owner(owner) {
    // From the event loop: the outcome is settled inside a scan tick.
    if (const clsApplication* app = clsApplication::instance(); app && app->Writes()) {
        connect(
            app->Writes(), &WriteWatch::writeFinished, this,
            [this](qint32 winId, qint32 startingReg, WriteWatch::Outcome outcome, int code) {
                // The outcome travels as an int and is cast back to the enum in WriteFinished.
                WriteFinished(winId, startingReg, int(outcome), code);
            },
            Qt::QueuedConnection);
    }
}

QString WriteNotices::WriteSourceName(qint32 winId, qint32 startingReg) const {
    for (QMdiSubWindow* sub : m_area.subWindowList()) {
        auto* window = qobject_cast<CDisplayWindow*>(sub->widget());
        // Unloaded windows and windows with another id are skipped; the first matching window
        // decides the name.
        if (!window || window->WinID() != winId || window->IsUnloaded()) continue;
        if (window->SetupAvailable()) {
            for (const CDataGroup::WriteBlock& b : window->Data().WriteBlocks()) {
                // The setup dialog's caption is used only when one of the group's write blocks
                // starts at startingReg and the dialog has a non-empty title; otherwise the window
                // caption is tried.
                if (b.start != startingReg) continue;
                if (CSetupDialog* dialog = window->SetupDialog(); dialog && !dialog->windowTitle().isEmpty())
                    return dialog->windowTitle();
            }
        }
        QString caption = window->windowTitle();
        // The no-data suffix is removed, so a caption that is only the suffix becomes empty and
        // the loop moves on.
        if (caption.endsWith(CDisplayWindow::kNoDataSuffix)) caption.chop(CDisplayWindow::kNoDataSuffix.size());
        if (!caption.isEmpty()) return caption;
    }
    // With no matching window, the string table is looked up at 500 + winId. For example, winId 7
    // looks up 507, and if that is missing the name is "window 7".
    return StringTable::lookup(500 + winId).value_or(QStringLiteral("window %1").arg(winId));
}

void WriteNotices::WriteFinished(qint32 winId, qint32 startingReg, int outcome, int exceptionCode) {
    const auto o = static_cast<WriteWatch::Outcome>(outcome);
    const QString source = WriteSourceName(winId, startingReg);
    if (o == WriteWatch::Outcome::Confirmed) {
        // Confirmed messages stay for 5 seconds; other outcomes stay for 30 seconds.
        m_bar.showMessage(QStringLiteral("The controller confirmed the write from %1.").arg(source), 5000);
        return;
    }
    const QString text = WriteWatch::NoticeText(o, source, exceptionCode);
    m_bar.showMessage(text, 30000);
    // A refused write gets the critical icon; every other outcome gets the exclamation icon.
    ui::services().notice(&m_owner, text, ui::kProductName,
                          o == WriteWatch::Outcome::Refused ? ui::Icon::Critical : ui::Icon::Exclamation);
}
