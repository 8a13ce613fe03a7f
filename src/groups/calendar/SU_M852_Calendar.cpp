/*
 * Builds the Calendar Mode Setup grid, a header row over one row of seven controls per event, and
 * moves values between it and a C_M852_Calendar. Fill copies each event into its row, running
 * every assignment on its own so one bad value does not stop the rest, and shows a single message
 * if any failed. Commit copies the rows back, but takes a text box only when it was edited, so a
 * controller value outside the dialog's range goes back unchanged. Both kinds of text box are
 * filtered on each keystroke and checked on leaving by the base dialog.
 */
#include "groups/calendar/SU_M852_Calendar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimeEdit>
#include <functional>

#include "base/UiServices.h"
#include "groups/InputValidation.h"
#include "groups/SharedRoutines.h"
#include "groups/calendar/C_M852_Calendar.h"
#include "groups/datetime/PackedDate.h"

namespace {

// The run-time register is a signed 16-bit word and the box types no "-": 0 to 32767 minutes.
constexpr int kMaxRunMinutes = 32767;
// The dialog's repeat-rate range; the flag word's four repeat bits could hold up to 15.
constexpr int kMinRepeat = 1;
constexpr int kMaxRepeat = 12;

// A fill statement that cannot be carried out (a start date the picker cannot show).
struct FillFailure {};

}  // namespace

SU_M852_Calendar::SU_M852_Calendar(QWidget* parent) : CTimeTextDialog(parent) {
    setObjectName(QStringLiteral("SU_M852_Calendar"));
    setWindowTitle(QStringLiteral("Calendar Mode Setup"));

    auto* grid = new QGridLayout(body());
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(2);
    const QStringList headers{"Event",           "Enabled", "Start Date", "Start Time",
                              "Run Time (h:mm)", "Loaded",  "Interval",   "Repeat (1-12)"};
    // Grid row 0 holds the headers and event n sits in grid row n, so each header stands above its
    // column's controls.
    for (int c = 0; c < headers.size(); ++c) {
        auto* h = new QLabel(headers[c], body());
        h->setObjectName(QStringLiteral("lblHeader_%1").arg(c));
        h->setAlignment(Qt::AlignCenter);
        grid->addWidget(h, 0, c);
    }
    // Box widths are counted in digit widths of the dialog font, plus a margin for the frame.
    const int digitWidth = fontMetrics().horizontalAdvance(QStringLiteral("0"));
    for (int n = 1; n <= C_M852_Calendar::kEvents; ++n) {
        Row& row = m_rows[std::size_t(n - 1)];
        // Object names end in the event number, for example "chkEnabled_5" for event 5.
        auto name = [n](const char* base) { return QStringLiteral("%1_%2").arg(QLatin1String(base)).arg(n); };
        auto* no = new QLabel(QString::number(n), body());
        no->setObjectName(name("lblEventNo"));
        no->setAlignment(Qt::AlignCenter);
        grid->addWidget(no, n, 0);

        row.chkEnabled = new QCheckBox(body());
        row.chkEnabled->setObjectName(name("chkEnabled"));
        grid->addWidget(row.chkEnabled, n, 1, Qt::AlignCenter);

        // The picker's range is the first to last date a PackedDate register can hold.
        row.dtpStartDate = new QDateEdit(PackedDate::kFirst, body());
        row.dtpStartDate->setObjectName(name("dtpStartDate"));
        row.dtpStartDate->setDisplayFormat(QStringLiteral("dd MMM yyyy"));
        row.dtpStartDate->setDateRange(PackedDate::kFirst, PackedDate::kLast);
        row.dtpStartDate->setCalendarPopup(true);
        grid->addWidget(row.dtpStartDate, n, 2);

        row.dtpStartTime = new QTimeEdit(QTime(0, 0), body());
        row.dtpStartTime->setObjectName(name("dtpStartTime"));
        row.dtpStartTime->setDisplayFormat(QStringLiteral("h:mm AP"));
        grid->addWidget(row.dtpStartTime, n, 3);

        row.txtRunTime = new QLineEdit(body());
        row.txtRunTime->setObjectName(name("txtRunTime"));
        // Six characters fit the longest valid run time, "546:07" (32767 minutes).
        row.txtRunTime->setMaxLength(6);
        row.txtRunTime->setFixedWidth(digitWidth * 7 + 12);
        // The filter admits only digits and one ':', and validateTimeText then checks the value
        // when the box is left.
        TimeText::InstallKeyFilter(row.txtRunTime);
        validateTimeText(row.txtRunTime, 0, kMaxRunMinutes);
        grid->addWidget(row.txtRunTime, n, 4, Qt::AlignCenter);

        row.chkLoaded = new QCheckBox(body());
        row.chkLoaded->setObjectName(name("chkLoaded"));
        grid->addWidget(row.chkLoaded, n, 5, Qt::AlignCenter);

        row.cboInterval = new QComboBox(body());
        row.cboInterval->setObjectName(name("cboInterval"));
        const QStringList items{"Day of Month", "Day", "Week", "Month"};
        // Each item's data equals its index, which Fill and Commit use directly as the interval
        // code 0-3.
        for (int i = 0; i < items.size(); ++i) row.cboInterval->addItem(items[i], i);
        grid->addWidget(row.cboInterval, n, 6);

        row.txtRepeatRate = new QLineEdit(body());
        row.txtRepeatRate->setObjectName(name("txtRepeatRate"));
        row.txtRepeatRate->setMaxLength(2);
        row.txtRepeatRate->setFixedWidth(digitWidth * 4 + 12);
        // Digits only, so no '-' can be typed into a repeat rate.
        CNumericKeyFilter::install(row.txtRepeatRate);
        validateRange(row.txtRepeatRate, kMinRepeat, kMaxRepeat);
        grid->addWidget(row.txtRepeatRate, n, 7, Qt::AlignCenter);
    }
}

void SU_M852_Calendar::Fill(CDataGroup& data) {
    const auto& d = static_cast<const C_M852_Calendar&>(data);
    int failures = 0;
    // Every statement on its own: one that fails is counted and the next one still runs.
    auto attempt = [&failures](const std::function<void()>& statement) {
        try {
            statement();
        } catch (...) {
            ++failures;
        }
    };
    for (int n = 1; n <= C_M852_Calendar::kEvents; ++n) {
        const Row& row = m_rows[std::size_t(n - 1)];
        attempt([&] { row.chkEnabled->setChecked(d.Enabled(n)); });
        attempt([&] { row.chkLoaded->setChecked(d.Loaded(n)); });
        attempt([&] { row.txtRepeatRate->setText(QString::number(d.RepeatRate(n))); });
        attempt([&] { row.txtRunTime->setText(FormatMinutes(d.RunTime(n))); });
        attempt([&] {
            const QDate date = d.StartDate(n);
            // Checked before setDate so that an out-of-range date counts as a failure and the
            // picker keeps its previous date.
            if (date < row.dtpStartDate->minimumDate() || date > row.dtpStartDate->maximumDate())
                throw FillFailure{};
            row.dtpStartDate->setDate(date);
        });
        attempt([&] { row.dtpStartTime->setTime(d.StartTime(n)); });
        attempt([&] {
            const int index = d.Interval(n);
            // An interval with no matching item counts as a failure and leaves the combo box as it
            // was.
            if (index < 0 || index >= row.cboInterval->count()) throw FillFailure{};
            row.cboInterval->setCurrentIndex(index);
        });
    }
    // One message covers every failure in all 21 rows.
    if (failures > 0)
        ui::services().message(this,
                               QStringLiteral("One or more errors occured while loading the setup window.\n"
                                              "Some settings may not be valid."),
                               QStringLiteral("ERROR"), ui::Icon::Exclamation, ui::Buttons::Ok);
}

void SU_M852_Calendar::Commit(CDataGroup& data) {
    auto& d = static_cast<C_M852_Calendar&>(data);
    for (int n = 1; n <= C_M852_Calendar::kEvents; ++n) {
        const Row& row = m_rows[std::size_t(n - 1)];
        d.setEnabled(n, row.chkEnabled->isChecked());
        d.setLoaded(n, row.chkLoaded->isChecked());
        // An edited box was checked before OK came here (1-12; 0-32767 minutes), so it converts; an
        // untouched one keeps the value read, even one outside the range (an unused event's 0).
        if (isEdited(row.txtRepeatRate)) d.setRepeatRate(n, row.txtRepeatRate->text().trimmed().toInt());
        if (isEdited(row.txtRunTime))
            d.setRunTime(n, static_cast<qint16>(ParseTimeText(row.txtRunTime->text(), 0)));
        // The pickers, check boxes and combo box are written back on every OK, whether or not the
        // user changed them.
        d.setStartDate(n, row.dtpStartDate->date());
        d.setStartTime(n, row.dtpStartTime->time());
        d.setInterval(n, row.cboInterval->currentIndex());
    }
}
