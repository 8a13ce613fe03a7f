/*
 * Builds and runs the two-source setpoint dialog described by a Kind. buildUi creates one frame
 * per source and, for each Kind row, a range-checked box, a live-value label on threshold rows and
 * a hint. Each box change recomputes that source's live labels. Fill stores each source's nominal
 * value before filling the boxes. Commit reads the boxes back as whole percentages and a time in
 * seconds, keeping the data object's value wherever a box does not convert. Rows are looked up by
 * Setpoint through edited, so the Kind needs a row for each of the five setpoints Fill and Commit
 * use.
 */
#include "groups/setpoint/CSetpointDialog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <optional>

#include "base/ComponentError.h"
#include "groups/InputValidation.h"
#include "groups/NumberFormat.h"
#include "groups/SharedRoutines.h"

namespace {

// A box's text as a number (rounded half to even when `whole`), or nothing while it is not a number.
std::optional<double> number(const QLineEdit* box, bool whole) {
    bool ok = false;
    const double v = ParseNumber(box->text(), &ok);
    if (!ok) return std::nullopt;
    return whole ? RoundHalfEven(v) : v;
}

qint16 wholeOr(const QLineEdit* box, qint16 fallback) {
    const auto v = number(box, true);
    // A text that is not a number, or a rounded value outside the 16-bit register range such as
    // 40000, gives back the fallback.
    if (!v || *v < -32768 || *v > 32767) return fallback;
    return qint16(*v);
}

}  // namespace

CSetpointDialog::CSetpointDialog(const setpoint::Kind& kind, QWidget* parent)
    : CSetupDialog(parent), m_kind(kind) {
    setObjectName(QLatin1String(kind.dialog));
    setWindowTitle(QLatin1String(kind.dialogTitle));
    buildUi();
}

void CSetpointDialog::buildUi() {
    const setpoint::LiveColumn& live = m_kind.live;
    // Copies of the Kind's rows in its order; the boxes and labels of each source are filled in
    // below.
    for (const setpoint::Row& r : m_kind.rows) m_rows << Edited{r};
    auto* columns = new QHBoxLayout(body());
    columns->setContentsMargins(0, 0, 0, 0);
    for (int s = 0; s < 2; ++s) {
        auto* frame = new QGroupBox(s == 0 ? QStringLiteral("Source N") : QStringLiteral("Source E"), body());
        frame->setObjectName(QStringLiteral("fraSource_%1").arg(s));
        auto* grid = new QGridLayout(frame);
        int row = 0;
        for (Edited& e : m_rows) {
            const QLatin1String name(e.row.name);
            const bool time = e.row.which == Setpoint::Time;
            auto* t = new QLabel(QLatin1String(e.row.title), frame);
            t->setObjectName(QStringLiteral("lblTitle%1_%2").arg(name).arg(s));
            QLineEdit* box = e.box[s] = new QLineEdit(frame);
            box->setObjectName(QStringLiteral("txt%1_%2").arg(name).arg(s));
            // Five characters; the width is measured on five digits plus 16 pixels.
            box->setMaxLength(5);
            box->setFixedWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 16);
            t->setBuddy(box);
            if (time)
                CNumericKeyFilter::install(box, QStringLiteral("."), QStringLiteral("."));
            else
                CNumericKeyFilter::install(box);
            validateRange(box, e.row.min, e.row.max);
            // Each box updates only its own source's labels, captured as s.
            connect(box, &QLineEdit::textChanged, this, [this, s] { updateLiveLabels(s); });
            grid->addWidget(t, row, 0);
            grid->addWidget(box, row, 1);
            // The time row gets no live label, so its live[s] stays null and updateLiveLabels
            // skips it.
            if (!time) {
                QLabel* l = e.live[s] = new QLabel(QLatin1String(live.initial), frame);
                l->setObjectName(QStringLiteral("lbl%1%2_%3").arg(name, QLatin1String(live.suffix)).arg(s));
                l->setMinimumWidth(l->fontMetrics().horizontalAdvance(QLatin1String(live.widest)));
                grid->addWidget(l, row, 2);
            }
            auto* h = new QLabel(QLatin1String(e.row.hint), frame);
            h->setObjectName(QStringLiteral("lbl%1Range_%2").arg(name).arg(s));
            grid->addWidget(h, row, 3);
            ++row;
        }
        // Until this is set, updateLiveLabels does nothing for s, because it would read box[s] of
        // rows whose boxes are not created yet.
        m_built[s] = true;
        columns->addWidget(frame);
    }
}

const CSetpointDialog::Edited& CSetpointDialog::edited(Setpoint which) const {
    for (const Edited& e : m_rows)
        if (e.row.which == which) return e;
    // Reached when the Kind has no row for `which`.
    throw IndexOutOfRangeError();
}

// Each label is recomputed only when every box it uses holds a number; otherwise it keeps its text.
void CSetpointDialog::updateLiveLabels(int s) {
    if (!m_built[s]) return;
    const bool whole = m_kind.live.whole;
    // With whole percentages the nominal is rounded too, half to even: 120.5 becomes 120.
    const double n = whole ? RoundHalfEven(m_nominal[s]) : m_nominal[s];
    for (const Edited& e : m_rows) {
        if (!e.live[s]) continue;
        const auto pct = number(e.box[s], whole);
        if (!pct) continue;
        const Setpoint of = m_kind.layout.of[std::size_t(e.row.which)];
        if (of == Setpoint::Nominal) {
            e.live[s]->setText(NumberFormat::Format(*pct * n / 100.0, m_kind.live.format));
        } else if (const auto ref = number(edited(of).box[s], whole)) {
            // A threshold taken as a percentage of another threshold: with a nominal of 120, an
            // under pickup of 90 and a dropout of 95 of that pickup, the dropout shows 95 × 90 ×
            // 120 / 10000 = 102.6.
            e.live[s]->setText(NumberFormat::Format(*pct * *ref * n / 10000.0, m_kind.live.format));
        }
    }
}

void CSetpointDialog::Fill(CDataGroup& data) {
    const auto& d = static_cast<const CSetpointGroup&>(data);
    for (int s = 0; s < 2; ++s) {
        // Set before the boxes, because every setText that changes a box's text runs
        // updateLiveLabels, which uses this value.
        m_nominal[s] = d.Nominal(s);
        for (Setpoint which :
             {Setpoint::UnderPick, Setpoint::UnderDrop, Setpoint::OverDrop, Setpoint::OverPick})
            edited(which).box[s]->setText(QString::number(d.Value(which, s)));
        // The time is shown in seconds with one decimal.
        edited(Setpoint::Time).box[s]->setText(NumberFormat::Format(d.DebounceTime(s), u"0.0"));
        // Recomputes even when no box text changed, as with a new nominal and the same
        // percentages.
        updateLiveLabels(s);
    }
}

void CSetpointDialog::Commit(CDataGroup& data) {
    auto& d = static_cast<CSetpointGroup&>(data);
    // Every box passed its range before OK, so each converts; a box that somehow does not keeps the
    // controller's value.
    for (int s = 0; s < 2; ++s) {
        d.setOverDrop(s, wholeOr(edited(Setpoint::OverDrop).box[s], d.OverDrop(s)));
        d.setOverPick(s, wholeOr(edited(Setpoint::OverPick).box[s], d.OverPick(s)));
        d.setUnderDrop(s, wholeOr(edited(Setpoint::UnderDrop).box[s], d.UnderDrop(s)));
        d.setUnderPick(s, wholeOr(edited(Setpoint::UnderPick).box[s], d.UnderPick(s)));
    }
    for (int s = 0; s < 2; ++s) {
        bool ok = false;
        const double seconds = ParseNumber(edited(Setpoint::Time).box[s]->text(), &ok);
        // A time box that does not parse leaves the stored time as it is.
        if (ok) d.setDebounceTime(s, seconds);
    }
}
