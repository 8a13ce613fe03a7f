/*
 * Offers one-shot controller commands as a column of buttons instead of editable fields. Each
 * command button asks for confirmation, then writes straight away through the C_M852_Maint given
 * to Fill. Three of them send a command word and a sub-command through SendMaintCommand. Set
 * System Start Date first checks that today's date fits the register, then calls SendStartDate.
 * Any exception from a write is shown as a critical message. Role 1 has the history and start-date
 * buttons disabled.
 */
#include "groups/maint/SU_M852_Maint.h"

#include <QPushButton>
#include <QVBoxLayout>
#include <exception>

#include "app/clsApplication.h"
#include "base/Clock.h"
#include "base/UiServices.h"
#include "groups/datetime/PackedDate.h"
#include "groups/maint/C_M852_Maint.h"
#include "users/clsUser.h"

SU_M852_Maint::SU_M852_Maint(QWidget* parent) : CSetupDialog(parent) {
    setObjectName(QStringLiteral("SU_M852_Maint"));
    setWindowTitle(QStringLiteral("Maintenance Setup"));
    // Each button writes at once, so the usual OK/Cancel pair is hidden and OK loses its default
    // status.
    cmdOK()->hide();
    cmdCancel()->hide();
    cmdOK()->setDefault(false);

    auto* layout = new QVBoxLayout(body());
    layout->setContentsMargins(0, 0, 0, 0);
    // Buttons never become default on focus, so Enter cannot click a reset. All are sized from the
    // longest caption plus 40 pixels, so the column is even.
    auto button = [this, layout](const QString& text, const char* name) {
        auto* b = new QPushButton(text, body());
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        b->setMinimumWidth(b->fontMetrics().horizontalAdvance(QStringLiteral("Reset Maintenance Records")) + 40);
        layout->addWidget(b);
        return b;
    };
    cmdReloadDefaults = button(QStringLiteral("Reload Defaults"), "cmdReloadDefaults");
    cmdResetHistory = button(QStringLiteral("Reset Historical Records"), "cmdResetHistory");
    cmdResetMaint = button(QStringLiteral("Reset Maintenance Records"), "cmdResetMaint");
    cmdSetStartDate = button(QStringLiteral("Set System Start Date"), "cmdSetStartDate");
    layout->addSpacing(8);
    cmdClose = button(QStringLiteral("Close"), "cmdClose");

    connect(cmdReloadDefaults, &QPushButton::clicked, this, &SU_M852_Maint::cmdReloadDefaults_Click);
    connect(cmdResetHistory, &QPushButton::clicked, this, &SU_M852_Maint::cmdResetHistory_Click);
    connect(cmdResetMaint, &QPushButton::clicked, this, &SU_M852_Maint::cmdResetMaint_Click);
    connect(cmdSetStartDate, &QPushButton::clicked, this, &SU_M852_Maint::cmdSetStartDate_Click);
    // Close only rejects; there is no commit step, since every action has already been written.
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);
    applyRole();
}

void SU_M852_Maint::applyRole() {
    // Role 1 may reset the maintenance records and reload defaults, but neither wipe the history nor
    // move the start date.
    const clsApplication* app = clsApplication::instance();
    // With no application object or no current user, role1 is false and every button stays
    // enabled.
    const bool role1 = app && app->CurrentUser() && app->CurrentUser()->Role() == 1;
    cmdSetStartDate->setEnabled(!role1);
    cmdResetHistory->setEnabled(!role1);
}

// Role is read again here, so it matches the user at the time data is loaded, not only at
// construction.
void SU_M852_Maint::Fill(CDataGroup& data) {
    m_Maint = static_cast<C_M852_Maint*>(&data);
    applyRole();
}

bool SU_M852_Maint::confirm(const QString& line1, const QString& line2) {
    const QString text = line1 + QLatin1Char('\n') + line2 + QStringLiteral("\n\nDo you want to continue?");
    // No is the default: Enter must not reset records or reload defaults.
    return ui::services().message(this, text, QStringLiteral("WARNING"), ui::Icon::Exclamation,
                                  ui::Buttons::YesNoDefaultNo) == ui::Answer::Yes;
}

// Before Fill, m_Maint is null and nothing is sent.
void SU_M852_Maint::sendCommand(qint16 a, qint16 b) {
    if (!m_Maint) return;
    try {
        m_Maint->SendMaintCommand(a, b);
    } catch (const std::exception& e) {
        ui::message(this, QString::fromLocal8Bit(e.what()), ui::Icon::Critical);
    }
}

// Writes 0 to 1350, then 1 to 1353.
void SU_M852_Maint::cmdReloadDefaults_Click() {
    if (confirm(QStringLiteral("Reloading defaults will reset all system parameters and"),
                QStringLiteral("Defined Common Alarms to their default values.")))
        sendCommand(0, 1);
}

// Writes 0 to 1350, then 2 to 1353.
void SU_M852_Maint::cmdResetHistory_Click() {
    if (confirm(QStringLiteral("Resetting historical records will clear all information displayed"),
                QStringLiteral("in the maintainance and system information windows.")))
        sendCommand(0, 2);
}

// Writes 1 to 1350, then 0 to 1353.
void SU_M852_Maint::cmdResetMaint_Click() {
    if (confirm(QStringLiteral("Resetting maintainence records will clear all maintainence"),
                QStringLiteral("counters and the last maintainance date.")))
        sendCommand(1, 0);
}

void SU_M852_Maint::cmdSetStartDate_Click() {
    if (!m_Maint) return;
    // Refused before asking: a date the register cannot hold would otherwise be written as a
    // different one (the year wraps past 2127).
    const QDate today = Clock::now().date();
    // An invalid clock date is refused as well. The range check comes before confirm, so the user
    // is never asked to approve a write that would be refused.
    if (!today.isValid() || today < PackedDate::kFirst || today > PackedDate::kLast) {
        ui::message(this,
                    QStringLiteral("The computer's date (%1) cannot be stored in the controller, which "
                                   "holds dates from 2000 to 2127.\nThe system start date was not changed.")
                        .arg(today.toString(Qt::ISODate)),
                    ui::Icon::Exclamation);
        return;
    }
    if (!confirm(QStringLiteral("Resetting the system start date will change the controller's"),
                 QStringLiteral("start date to match the date on your computer.")))
        return;
    // SendStartDate reads the clock again, so the catch still reports a date that left the range
    // after the check above.
    try {
        m_Maint->SendStartDate();
    } catch (const std::exception& e) {
        ui::message(this, QString::fromLocal8Bit(e.what()), ui::Icon::Critical);
    }
}
