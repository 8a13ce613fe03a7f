#include "files/SetupRestoreCommand.h"

#include <QFileInfo>
#include <QProgressBar>
#include <QStringList>

#include "base/UiServices.h"
#include "files/CSetupRestore.h"
#include "files/C_M852_SetupSave.h"
#include "files/SetupFieldRules.h"
#include "files/SetupFile.h"

namespace {
// More lines than this make the question taller than a screen; the rest are counted.
constexpr int kListedViolations = 15;
}  // namespace

SetupRestoreCommand::SetupRestoreCommand(C_M852_SetupSave& setup, Host host, QObject* parent)
    : QObject(parent), m_setup(setup), m_host(std::move(host)) {
    connect(&setup.Restore(), &CSetupRestore::Progress, this, &SetupRestoreCommand::onProgress);
    // The outcome is shown from the event loop: the last block is settled inside a scan tick (or a
    // Disconnect), where a modal message box would run further ticks inside the one still running.
    connect(&setup.Restore(), &CSetupRestore::Finished, this, &SetupRestoreCommand::onFinished,
            Qt::QueuedConnection);
}

void SetupRestoreCommand::refuse(const QString& reason) {
    ui::message(m_host.owner, QStringLiteral("Unable to restore setup.\n") + reason, ui::Icon::Exclamation);
}

void SetupRestoreCommand::Run() {
    if (m_host.role && !MayRestore(m_host.role())) {
        refuse(QStringLiteral("Your account may not change the controller's settings."));
        return;
    }
    // The record is being filled or written: a restore now would mix the two.
    if (m_setup.IsSaving() || m_setup.IsRestoring()) {
        refuse(QStringLiteral("A setup save or restore is still running."));
        return;
    }
    const QString fileName = m_host.chooseFile ? m_host.chooseFile() : QString();
    if (fileName.isEmpty()) return;

    SetupRecord::Words words{};
    try {
        words = SetupFile::read(fileName);
    } catch (const ComponentError& e) {
        refuse(e.description());
        return;
    }
    const QString shownName = QFileInfo(fileName).fileName();

    const auto violations = SetupFieldRules::check(words);
    if (!violations.isEmpty()) {
        QStringList lines;
        lines << QStringLiteral("%1 field%2 of %3 %4 outside what the setup dialogs accept:")
                     .arg(violations.size())
                     .arg(violations.size() == 1 ? QString() : QStringLiteral("s"))
                     .arg(shownName)
                     .arg(violations.size() == 1 ? QStringLiteral("is") : QStringLiteral("are"));
        for (int i = 0; i < violations.size() && i < kListedViolations; ++i)
            lines << SetupFieldRules::describe(violations.at(i));
        if (violations.size() > kListedViolations)
            lines << QStringLiteral("... and %1 more.").arg(violations.size() - kListedViolations);
        lines << QString() << QStringLiteral("Write anyway?");
        if (ui::message(m_host.owner, lines.join(QLatin1Char('\n')), ui::Icon::Exclamation,
                        ui::Buttons::YesNoDefaultNo) != ui::Answer::Yes)
            return;
    }

    const QString controller =
        m_host.controllerName ? m_host.controllerName() : QStringLiteral("the controller");
    const QString question =
        QStringLiteral(
            "Write the setup in %1 into the controller on %2?\n\nEvery setting the file holds replaces the "
            "controller's.\n%3")
            .arg(shownName, controller, fileName);
    if (ui::message(m_host.owner, question, ui::Icon::Question, ui::Buttons::YesNoDefaultNo) !=
        ui::Answer::Yes)
        return;
    // The questions took their time; the link may have gone meanwhile.
    if (m_host.isConnected && !m_host.isConnected()) {
        refuse(QStringLiteral("The connection was closed; nothing was written."));
        return;
    }
    try {
        m_setup.WriteSetup(words);
    } catch (const ComponentError& e) {
        refuse(e.description());
    }
}

void SetupRestoreCommand::onProgress(int confirmed, int total) {
    QProgressBar* bar = m_host.progress;
    if (!bar) return;
    bar->setRange(0, total);
    bar->setValue(confirmed);
    bar->setFormat(QStringLiteral("Restoring setup: %1 of %2 blocks confirmed").arg(confirmed).arg(total));
    bar->setVisible(m_setup.IsRestoring());
}

void SetupRestoreCommand::onFinished() {
    if (m_host.progress) m_host.progress->hide();
    const CSetupRestore& restore = m_setup.Restore();
    // A newer restore may already run (the message comes from the event loop): report when idle.
    if (restore.IsRunning()) return;
    ui::message(m_host.owner, restore.SummaryLines().join(QLatin1Char('\n')),
                restore.AllConfirmed() ? ui::Icon::Information : ui::Icon::Exclamation);
}
