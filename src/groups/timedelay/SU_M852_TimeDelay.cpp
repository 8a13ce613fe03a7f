/*
 * Builds the Time Delay Setup dialog with one row per delay, in C_M852_TimeDelay enum order. Each
 * row has a title, an edit box, a range hint and a unit label, and a bold heading comes before the
 * tenth-based delays. Fill puts each delay's text into its box and picks the engine-start range
 * hints from the extended-start flag. Commit writes back only the boxes the user edited, through
 * C_M852_TimeDelay::setText.
 */
#include "groups/timedelay/SU_M852_TimeDelay.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "groups/InputValidation.h"
#include "groups/timedelay/C_M852_TimeDelay.h"
#include "groups/timedelay/TimeDelayNames.h"

namespace {

const QString kHintMinutes = QStringLiteral("( 00:00 - 60:00 )");
// Replaces kHintMinutes on the two engine-start rows when the controller does not allow extended
// starts.
const QString kHintShort = QStringLiteral("( 00:00 - 00:06 )");
const QString kHintTenths = QStringLiteral("( 00:00.0 - 06:00.0 )");

}  // namespace

SU_M852_TimeDelay::SU_M852_TimeDelay(QWidget* parent) : CSetupDialog(parent) {
    setObjectName(QStringLiteral("SU_M852_TimeDelay"));
    setWindowTitle(QStringLiteral("Time Delay Setup"));
    auto* grid = new QGridLayout(body());
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(10);
    // Kept apart from i because the heading takes a grid row of its own, so every row after it
    // sits one below its delay index.
    int row = 0;
    for (int i = 0; i < C_M852_TimeDelay::kDelayCount; ++i) {
        const auto d = C_M852_TimeDelay::Delay(i);
        // The names table is read by enum index, so its entries follow the delay order.
        const auto& e = TimeDelayNames::kEntries[i];
        const bool tenths = C_M852_TimeDelay::InTenths(d);
        if (d == C_M852_TimeDelay::OffToPref) {
            auto* heading = new QLabel(QLatin1String(TimeDelayNames::kProgrammedHeading), body());
            heading->setObjectName(QStringLiteral("lblProgrammedTransition"));
            QFont f = heading->font();
            f.setBold(true);
            heading->setFont(f);
            grid->addWidget(heading, row++, 0, 1, 4);
        }
        // The in-phase box is titled after the output it drives.
        const QString titleText = d == C_M852_TimeDelay::InPhaseSynch
                                      ? QStringLiteral("InPhase Monitor Output")
                                      : QLatin1String(e.title);
        auto* title = new QLabel(titleText, body());
        title->setObjectName(QStringLiteral("lblTitle%1").arg(QLatin1String(e.name)));
        if (tenths) title->setIndent(12);
        auto* box = new QLineEdit(body());
        box->setObjectName(QStringLiteral("txt%1").arg(QLatin1String(e.name)));
        box->setMaxLength(8);
        box->setFixedWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("0000:00.0")) + 16);
        title->setBuddy(box);
        if (tenths)
            CNumericKeyFilter::install(box, QStringLiteral(":."), QStringLiteral(":."));
        else
            CNumericKeyFilter::install(box, QStringLiteral(":"), QStringLiteral(":"));
        // Accepts whatever the register can hold: 32767 seconds is 546:07, and 65535 tenths is
        // 6553.5 s, or 109:13.5.
        validateText(
            box, [d](const QString& text) { return C_M852_TimeDelay::Fits(d, text); },
            tenths ? QStringLiteral("00:00.0 - 109:13.5") : QStringLiteral("00:00 - 546:07"));
        auto* hint = new QLabel(tenths ? kHintTenths : kHintMinutes, body());
        hint->setObjectName(QStringLiteral("lbl%1Range").arg(QLatin1String(e.name)));
        // Every hint is as wide as the longest one, so Fill swapping hint texts does not shift the
        // grid.
        hint->setMinimumWidth(hint->fontMetrics().horizontalAdvance(kHintTenths));
        if (d == C_M852_TimeDelay::EngStartA) lblEngStartARange = hint;
        if (d == C_M852_TimeDelay::EngStartB) lblEngStartBRange = hint;
        auto* unit = new QLabel(QLatin1String(TimeDelayNames::kUnit), body());
        unit->setObjectName(QStringLiteral("lblUnit%1").arg(QLatin1String(e.name)));
        grid->addWidget(title, row, 0);
        grid->addWidget(box, row, 1);
        grid->addWidget(hint, row, 2);
        grid->addWidget(unit, row, 3);
        m_box[i] = box;
        ++row;
    }
}

void SU_M852_TimeDelay::Fill(CDataGroup& data) {
    const auto& d = static_cast<const C_M852_TimeDelay&>(data);
    for (int i = 0; i < C_M852_TimeDelay::kDelayCount; ++i)
        m_box[i]->setText(d.Text(C_M852_TimeDelay::Delay(i)));
    // With the flag set, both engine-start rows read ( 00:00 - 60:00 ); without it, they read (
    // 00:00 - 00:06 ).
    const QString hint = d.ExtEngStart() ? kHintMinutes : kHintShort;
    lblEngStartARange->setText(hint);
    lblEngStartBRange->setText(hint);
}

void SU_M852_TimeDelay::Commit(CDataGroup& data) {
    auto& d = static_cast<C_M852_TimeDelay&>(data);
    // Every edited box fitted its register when OK checked it, so no setter fails here; an untouched
    // box keeps the value read.
    for (int i = 0; i < C_M852_TimeDelay::kDelayCount; ++i)
        if (isEdited(m_box[i])) d.setText(C_M852_TimeDelay::Delay(i), m_box[i]->text());
}
