/*
 * Builds and refreshes the grid window for one setpoint Kind. The constructor hands the
 * CSetpointGroup to CDisplayWindow and keeps the Kind's absolute-value format. buildUi lays out
 * one grid row per Kind row and records that row's labels in m_rows in the same order.
 * UpdateDisplay then walks m_rows for both sources and writes the group's percentages, debounce
 * times and absolute values into those labels, so buildUi must run before the first update.
 */
#include "groups/setpoint/CSetpointWindow.h"

#include <QGridLayout>
#include <QLabel>

#include "groups/NumberFormat.h"

using setpoint::Setpoint;

CSetpointWindow::CSetpointWindow(const setpoint::Kind& kind, std::unique_ptr<CSetpointGroup> data,
                                 QWidget* parent)
    : CDisplayWindow(std::move(data), parent), m_absoluteFormat(kind.absolute.format) {
    setObjectName(QLatin1String(kind.window));
    setWindowTitle(QLatin1String(kind.windowTitle));
    buildUi(kind);
}

void CSetpointWindow::buildUi(const setpoint::Kind& kind) {
    auto* grid = new QGridLayout(this);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(4);
    // Columns: title, unit text, then per source the percentage and the absolute value.
    for (int s = 0; s < 2; ++s) {
        auto* h = new QLabel(s == 0 ? QStringLiteral("Source N") : QStringLiteral("Source E"), this);
        h->setObjectName(QStringLiteral("lblSource_%1").arg(s));
        QFont f = h->font();
        f.setBold(true);
        h->setFont(f);
        h->setAlignment(Qt::AlignCenter);
        // Each source header spans two columns: the percentage sits at 2+2s and the absolute value
        // at 3+2s, so Source N covers columns 2-3 and Source E columns 4-5.
        grid->addWidget(h, 0, 2 + 2 * s, 1, 2);
    }
    int row = 1;
    for (const setpoint::Row& r : kind.rows) {
        const QLatin1String name(r.name);
        auto* t = new QLabel(QLatin1String(r.title), this);
        t->setObjectName(QStringLiteral("lblTitle%1").arg(name));
        grid->addWidget(t, row, 0);
        auto* u = new QLabel(QLatin1String(r.unit), this);
        u->setObjectName(QStringLiteral("lblUnit%1").arg(name));
        grid->addWidget(u, row, 1);
        // Shown starts with null label pointers; a Time row fills only value[], so its absolute[]
        // entries stay null.
        Shown shown{r.which};
        for (int s = 0; s < 2; ++s) {
            QLabel* pct = shown.value[s] = new QLabel(QLatin1String(r.placeholder), this);
            pct->setObjectName(QStringLiteral("lbl%1_%2").arg(name).arg(s));
            pct->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            pct->setMinimumWidth(pct->fontMetrics().horizontalAdvance(QStringLiteral("0000")));
            grid->addWidget(pct, row, 2 + 2 * s);
            // A Time row gets no absolute label, which leaves its columns 3 and 5 empty.
            if (r.which == Setpoint::Time) continue;
            QLabel* abs = shown.absolute[s] = new QLabel(QLatin1String(kind.absolute.placeholder), this);
            abs->setObjectName(
                QStringLiteral("lbl%1%2_%3").arg(name, QLatin1String(kind.absolute.suffix)).arg(s));
            abs->setMinimumWidth(abs->fontMetrics().horizontalAdvance(QLatin1String(kind.absolute.widest)));
            grid->addWidget(abs, row, 3 + 2 * s);
        }
        m_rows << shown;
        ++row;
    }
    // The stretch on the row below the last one keeps the rows packed at the top, and the window
    // is then fixed at its laid-out size.
    grid->setRowStretch(row, 1);
    setFixedSize(sizeHint());
}

void CSetpointWindow::UpdateDisplay() {
    const auto& d = static_cast<const CSetpointGroup&>(Data());
    for (int s = 0; s < 2; ++s)
        for (const Shown& r : m_rows) {
            // The continue is required because a Time row's absolute[] pointers are null. Its
            // value is shown with one decimal, so 2.5 seconds reads "2.5".
            if (r.which == Setpoint::Time) {
                r.value[s]->setText(NumberFormat::Format(d.DebounceTime(s), u"0.0"));
                continue;
            }
            // Percentages are shown as whole numbers with the "0" format, while the absolute value
            // uses the Kind's format, such as "(0 V)".
            r.value[s]->setText(NumberFormat::Format(d.Value(r.which, s), u"0"));
            r.absolute[s]->setText(NumberFormat::Format(d.Absolute(r.which, s), m_absoluteFormat));
        }
}
