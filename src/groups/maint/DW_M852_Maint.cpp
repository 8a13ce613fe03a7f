/*
 * Lays out the maintenance window as a grid of row titles, each row with a Total and a Since Reset
 * value label, and fills those labels from a C_M852_Maint whenever UpdateDisplay runs. The
 * constructor builds every label with placeholder text and keeps pointers to the value labels.
 * UpdateDisplay then replaces that text with the counters, counts, times and dates read through
 * m_Maint. CreateSetupDialog supplies the SU_M852_Maint dialog that sends the maintenance
 * commands.
 */
#include "groups/maint/DW_M852_Maint.h"

#include <QFont>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>

#include "groups/SharedRoutines.h"
#include "groups/maint/C_M852_Maint.h"
#include "groups/maint/SU_M852_Maint.h"

namespace {

constexpr int kTotal = 1;  // grid column of the "Total" values
constexpr int kReset = 2;  // grid column of the "Since Reset" values
// Unit captions for the hours rows go in column 3; rows without a Since Reset value put theirs in
// column 2 instead.
constexpr int kUnits = 3;

// Adds a plain caption at the given cell, column 0 by default, and returns it so the header loop
// can restyle it.
QLabel* title(QWidget* parent, QGridLayout* grid, const QString& text, int row, int column = 0) {
    auto* l = new QLabel(text, parent);
    grid->addWidget(l, row, column);
    return l;
}

}  // namespace

DW_M852_Maint::DW_M852_Maint(QWidget* parent) : DW_M852_Maint(std::make_unique<C_M852_Maint>(), parent) {}

DW_M852_Maint::DW_M852_Maint(std::unique_ptr<C_M852_Maint> data, QWidget* parent)
    : CDisplayWindow(std::move(data), parent) {
    // The cast relies on Data() being the C_M852_Maint handed to the base, which both constructors
    // ensure by their parameter types.
    m_Maint = static_cast<C_M852_Maint*>(&Data());
    setObjectName(QStringLiteral("DW_M852_Maint"));
    setWindowTitle(QStringLiteral("Maintenance"));

    auto* grid = new QGridLayout(this);
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(4);
    // Header row 0 has bold, right-aligned titles so they line up over the right-aligned values
    // below.
    for (auto [text, column] : {std::pair{"Total", kTotal}, std::pair{"Since Reset", kReset}}) {
        QLabel* h = title(this, grid, QString::fromLatin1(text), 0, column);
        QFont f = h->font();
        f.setBold(true);
        h->setFont(f);
        h->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    const QString hhmm = QStringLiteral("HHHHH:MM");
    const QString count = QStringLiteral("XXXXX");
    // Rows start at 1 under the headers; the last placement on each line uses row++, so row
    // advances exactly once per line.
    int row = 1;
    title(this, grid, QStringLiteral("Not in Preferred"), row);
    lblNotInPrefTotal = addValue(grid, "lblNotInPrefTotal", hhmm, row, kTotal);
    lblNotInPrefMaint = addValue(grid, "lblNotInPrefMaint", hhmm, row, kReset);
    title(this, grid, QStringLiteral("hh:mm"), row++, kUnits);
    title(this, grid, QStringLiteral("In Standby"), row);
    lblInStandbyTotal = addValue(grid, "lblInStandbyTotal", hhmm, row, kTotal);
    lblInStandbyMaint = addValue(grid, "lblInStandbyMaint", hhmm, row, kReset);
    title(this, grid, QStringLiteral("hh:mm"), row++, kUnits);
    title(this, grid, QStringLiteral("Operation Time"), row);
    lblOperTimeTotal = addValue(grid, "lblOperTimeTotal", hhmm, row, kTotal);
    lblOperTimeMaint = addValue(grid, "lblOperTimeMaint", hhmm, row, kReset);
    title(this, grid, QStringLiteral("hh:mm"), row++, kUnits);
    title(this, grid, QStringLiteral("Switch Transfers"), row);
    lblTransfersTotal = addValue(grid, "lblTransfersTotal", count, row, kTotal);
    lblTransfersSinceReset = addValue(grid, "lblTransfersSinceReset", count, row++, kReset);
    title(this, grid, QStringLiteral("Failures to Transfer"), row);
    lblFailTransTotal = addValue(grid, "lblFailTransTotal", count, row, kTotal);
    lblFailTransSinceReset = addValue(grid, "lblFailTransSinceReset", count, row++, kReset);
    title(this, grid, QStringLiteral("Lost Preferred Source"), row);
    lblLostPrefTransTotal = addValue(grid, "lblLostPrefTransTotal", count, row, kTotal);
    lblLostPrefTransSinceReset = addValue(grid, "lblLostPrefTransSinceReset", count, row++, kReset);
    title(this, grid, QStringLiteral("Transfer Time N --> E"), row);
    lblTransferTimeNE = addValue(grid, "lblTransferTimeNE", QStringLiteral("XX"), row, kTotal);
    // The transfer times have no since-reset value, so their unit caption takes the Since Reset
    // column.
    title(this, grid, QStringLiteral("mS"), row++, kReset);
    title(this, grid, QStringLiteral("Transfer Time E --> N"), row);
    lblTransferTimeEN = addValue(grid, "lblTransferTimeEN", QStringLiteral("XX"), row, kTotal);
    title(this, grid, QStringLiteral("mS"), row++, kReset);
    title(this, grid, QStringLiteral("System Start Date"), row);
    lblSysStartDate = addValue(grid, "lblSysStartDate", QStringLiteral("MM/DD/YYYY"), row++, kTotal);
    title(this, grid, QStringLiteral("Last Maintenance Reset Date"), row);
    lblMaintDate = addValue(grid, "lblMaintDate", QStringLiteral("MM/DD/YYYY"), row++, kTotal);
    // row is now one past the last line; stretching that empty row and column 4 keeps the grid
    // packed into the top-left corner when the window grows.
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(kUnits + 1, 1);
}

QLabel* DW_M852_Maint::addValue(QGridLayout* grid, const char* name, const QString& placeholder, int row,
                                int column) {
    auto* l = new QLabel(placeholder, this);
    l->setObjectName(QLatin1String(name));
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Every value label is at least as wide as a full date placeholder, so the value columns start
    // out equal and do not shrink when shorter text replaces the placeholder.
    l->setMinimumWidth(l->fontMetrics().horizontalAdvance(QStringLiteral("MM/DD/YYYY")));
    grid->addWidget(l, row, column);
    return l;
}

// C_M852_Maint::DateText orders month, day and four-digit year and joins them with the locale's
// short-format separator; a locale whose short format uses '.' gives the MM.dd.yyyy form with
// dots.
QString DW_M852_Maint::DateText(const QDate& date) { return C_M852_Maint::DateText(date); }

void DW_M852_Maint::UpdateDisplay() {
    // Reads only values already decoded into the data group and sends nothing. A counter of 125
    // minutes, for example, shows as 2:05, two hours and five minutes.
    const C_M852_Maint& d = *m_Maint;
    // FormatMinutes gives "m:ss" of seconds; fed with minutes it reads as hours:minutes.
    lblNotInPrefTotal->setText(FormatMinutes(d.NotInPrefTotal()));
    lblNotInPrefMaint->setText(FormatMinutes(d.NotInPrefMaint()));
    lblInStandbyTotal->setText(FormatMinutes(d.InStandbyTotal()));
    lblInStandbyMaint->setText(FormatMinutes(d.InStandbyMaint()));
    lblOperTimeTotal->setText(FormatMinutes(d.OperTimeTotal()));
    lblOperTimeMaint->setText(FormatMinutes(d.OperTimeMaint()));
    // Counts and times are qint16, so they show from -32768 to 32767, negatives with a minus sign.
    lblTransfersTotal->setText(QString::number(d.TransfersTotal()));
    lblTransfersSinceReset->setText(QString::number(d.TransfersSinceReset()));
    lblFailTransTotal->setText(QString::number(d.FailTransTotal()));
    lblFailTransSinceReset->setText(QString::number(d.FailTransSinceReset()));
    lblLostPrefTransTotal->setText(QString::number(d.LostPrefTransTotal()));
    lblLostPrefTransSinceReset->setText(QString::number(d.LostPrefTransSinceReset()));
    lblTransferTimeNE->setText(QString::number(d.TransferTimeNE()));
    lblTransferTimeEN->setText(QString::number(d.TransferTimeEN()));
    lblSysStartDate->setText(DateText(d.SysStartDate()));
    lblMaintDate->setText(DateText(d.MaintDate()));
}

// SU_M852_Maint gets its data group only through Fill, so its buttons send nothing before then.
CSetupDialog* DW_M852_Maint::CreateSetupDialog(QWidget* owner) { return new SU_M852_Maint(owner); }
