/*
 * Shows a read-only system summary: a two-column grid of title and value labels plus a Supervised
 * Transfer frame, built once and sized for good before any data arrives. The window's
 * C_M852_SysSummary goes to CDisplayWindow at construction and is reached afterwards through
 * m_Sum. UpdateDisplay rewrites every value label from it, turning codes into text through pick,
 * yesNo, enabled, SysStateText and the data class's own text helpers. The setup dialog is an
 * SU_M852_SysSummary, and the frame is added to the base window's setup targets.
 */
#include "groups/syssummary/DW_M852_SysSummary.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>

#include "base/StringTable.h"
#include "groups/history/EventList.h"
#include "groups/syssummary/C_M852_SysSummary.h"
#include "groups/syssummary/SU_M852_SysSummary.h"

namespace {

// SysStateText shows this code as a fixed "System Ready" instead of a table text, although it is
// also the top of the looked-up range.
constexpr qint16 kSystemReady = 232;
// String table id of the window caption; when the table has no entry, the caption is "System
// Summary".
constexpr int kCaptionId = 1100;

// Returns the text at position value, or one marker for any value below 0 or at or past the list's
// size. For the contactor list, 2 gives "Source E", while 4 or -1 gives "DEBUG: Unknown".
QString pick(qint32 value, std::initializer_list<const char*> texts) {
    if (value < 0 || value >= qint32(texts.size())) return QStringLiteral("DEBUG: Unknown");
    return QString::fromLatin1(*(texts.begin() + value));
}

QString enabled(bool on) { return C_M852_SysSummary::EnabledText(on); }
QString yesNo(bool on) { return on ? QStringLiteral("Yes") : QStringLiteral("No"); }

}  // namespace

DW_M852_SysSummary::DW_M852_SysSummary(QWidget* parent)
    : DW_M852_SysSummary(std::make_unique<C_M852_SysSummary>(), parent) {}

DW_M852_SysSummary::DW_M852_SysSummary(std::unique_ptr<C_M852_SysSummary> data, QWidget* parent)
    : CDisplayWindow(std::move(data), parent) {
    // Keeps a typed pointer to the data just handed to the base window, so UpdateDisplay needs no
    // cast; this relies on the object passed in being a C_M852_SysSummary.
    m_Sum = static_cast<C_M852_SysSummary*>(&Data());
    setObjectName(QStringLiteral("DW_M852_SysSummary"));
    setWindowTitle(StringTable::lookup(kCaptionId).value_or(QStringLiteral("System Summary")));
    buildUi();
}

void DW_M852_SysSummary::buildUi() {
    auto* grid = new QGridLayout(this);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(4);
    int row = 0;
    // Adds one title/value row and returns the value label. The title's object name drops the
    // value name's first three characters, so "lblSysState" gives "lblTitleSysState".
    auto add = [&](QGridLayout* g, int& r, const QString& name, const QString& title) {
        auto* t = new QLabel(title, this);
        t->setObjectName(QStringLiteral("lblTitle") + name.mid(3));
        auto* v = new QLabel(QStringLiteral("---"), this);
        v->setObjectName(name);
        // The window size is fixed at the end of buildUi, so each value column is made wide enough
        // in advance for a long in-phase-monitor text.
        v->setMinimumWidth(v->fontMetrics().horizontalAdvance(QStringLiteral("Enabled ( 20 deg. LEAD )")));
        g->addWidget(t, r, 0);
        g->addWidget(v, r, 1);
        ++r;
        return v;
    };
    lblSysState = add(grid, row, QStringLiteral("lblSysState"), QStringLiteral("System State"));
    // State texts can be longer, so this value label gets a wider minimum.
    lblSysState->setMinimumWidth(lblSysState->fontMetrics().horizontalAdvance(
        QStringLiteral("Transfer Inhibited By Remote Input xx")));
    lblContactPos = add(grid, row, QStringLiteral("lblContactPos"), QStringLiteral("Contactor Position"));
    lblPreferredSource =
        add(grid, row, QStringLiteral("lblPreferredSource"), QStringLiteral("Preferred Source"));
    lblPrefSourceAvail =
        add(grid, row, QStringLiteral("lblPrefSourceAvail"), QStringLiteral("Preferred Source Available"));
    lblStandbySourceAvail =
        add(grid, row, QStringLiteral("lblStandbySourceAvail"), QStringLiteral("Standby Source Available"));
    lblModeOfOp = add(grid, row, QStringLiteral("lblModeOfOp"), QStringLiteral("Mode of Operation"));
    lblTransitionMode =
        add(grid, row, QStringLiteral("lblTransitionMode"), QStringLiteral("Transition Mode"));
    lblInPhaseMon = add(grid, row, QStringLiteral("lblInPhaseMon"), QStringLiteral("In Phase Monitor"));
    lblCommitToTrans =
        add(grid, row, QStringLiteral("lblCommitToTrans"), QStringLiteral("Commit to Transfer"));
    lblExtEngStart = add(grid, row, QStringLiteral("lblExtEngStart"), QStringLiteral("Ext. Eng. Time Delay"));
    lblPeakShaveDelayBypass =
        add(grid, row, QStringLiteral("lblPeakShaveDelayBypass"), QStringLiteral("Peak Shave Delay Bypass"));
    lblRatedCurrent = add(grid, row, QStringLiteral("lblRatedCurrent"), QStringLiteral("Rated Current"));
    lblNumROBs = add(grid, row, QStringLiteral("lblNumROBs"), QStringLiteral("I/O Modules Expected"));

    m_fraSupTransfer = new QGroupBox(QStringLiteral("Supervised Transfer"), this);
    m_fraSupTransfer->setObjectName(QStringLiteral("fraSupTransfer"));
    auto* sup = new QGridLayout(m_fraSupTransfer);
    int supRow = 0;
    auto addSup = [&](const QString& name, const QString& title) {
        auto* t = new QLabel(title, m_fraSupTransfer);
        t->setObjectName(QStringLiteral("lblTitle") + name.mid(3));
        auto* v = new QLabel(QStringLiteral("---"), m_fraSupTransfer);
        v->setObjectName(name);
        sup->addWidget(t, supRow, 0);
        sup->addWidget(v, supRow, 1);
        ++supRow;
        return v;
    };
    lblSupTransMode = addSup(QStringLiteral("lblSupTransMode"), QStringLiteral("Mode"));
    lblSupSwitchPos = addSup(QStringLiteral("lblSupSwitchPos"), QStringLiteral("Switch Position"));
    sup->setColumnStretch(1, 1);
    // The frame takes the row after the last pair and spans both columns; the empty row below it
    // takes the stretch.
    grid->addWidget(m_fraSupTransfer, row++, 0, 1, 2);
    grid->setRowStretch(row, 1);
    // The hint is computed with the "---" placeholders and the minimum widths above, so later
    // texts never resize the window.
    setFixedSize(sizeHint());
}

QString DW_M852_SysSummary::BuildStrIPM(bool on, qint16 angle, qint32 leadLag) {
    return C_M852_SysSummary::InPhaseMonitorText(on, angle, leadLag);
}

QString DW_M852_SysSummary::SysStateText(qint16 code) {
    // Example: 232 gives "System Ready"; 5 gives the table text at kSetTextBase + 5, or "Unknown
    // state 5" when the table has no entry there.
    if (code == kSystemReady) return QStringLiteral("System Ready");
    // Event texts exist for codes 0-232 only; the state field holds up to 1023, and 3500 + code would
    // be a cleared-event text, never a state.
    if (code >= 0 && code <= kSystemReady)
        if (auto t = StringTable::lookup(EventList::kSetTextBase + code)) return *t;
    return QStringLiteral("Unknown state %1").arg(code);
}

void DW_M852_SysSummary::UpdateDisplay() {
    // Each call overwrites every value label from the data, so the order of these lines does not
    // matter.
    const C_M852_SysSummary& d = *m_Sum;
    lblSysState->setText(SysStateText(d.SysState()));
    lblPreferredSource->setText(pick(d.PreferredSource(), {"Source N", "Source E"}));
    lblCommitToTrans->setText(enabled(d.CommitToTrans()));
    lblExtEngStart->setText(enabled(d.ExtEngStart()));
    lblPeakShaveDelayBypass->setText(enabled(d.PeakShaveDelayBypass()));
    lblInPhaseMon->setText(BuildStrIPM(d.IPMEnabled(), d.IPMPhaseAngle(), d.IPMLeadLag()));
    lblNumROBs->setText(QString::number(d.NumROBs()));
    lblRatedCurrent->setText(QString::number(d.RatedCurrent()));
    lblContactPos->setText(pick(d.ContactPos(), {"Off", "Source N", "Source E", "Fault"}));
    lblTransitionMode->setText(C_M852_SysSummary::TransitionModeText(d.TransitionMode()));
    lblPrefSourceAvail->setText(yesNo(d.PrefSourceAvail()));
    lblStandbySourceAvail->setText(yesNo(d.StandbySourceAvail()));
    lblModeOfOp->setText(C_M852_SysSummary::ModeOfOpText(d.ModeOfOp()));
    lblSupTransMode->setText(C_M852_SysSummary::SupTransModeText(d.SupTransMode()));
    lblSupSwitchPos->setText(C_M852_SysSummary::SupSwitchPosText(d.SupSwitchPos()));
}

QList<QWidget*> DW_M852_SysSummary::SetupTargets() const {
    QList<QWidget*> targets = CDisplayWindow::SetupTargets();
    // Adds the Supervised Transfer frame to whatever targets the base window lists.
    targets << m_fraSupTransfer;
    return targets;
}

CSetupDialog* DW_M852_SysSummary::CreateSetupDialog(QWidget* owner) { return new SU_M852_SysSummary(owner); }
