/*
 * Shows two setup records, A and B, field by field in a tree grouped by window, highlights the
 * fields whose values differ and exports the comparison as CSV. The dialog is built empty, with
 * the two source names as column headers; setWaiting or setFailure put a text in the summary line
 * until setRecords supplies both records, enables the export and fills the tree. The Only
 * differences box refills the tree on each toggle, while the CSV lists every field whatever the
 * box shows.
 */
#include "report/frmCompareSetup.h"

#include <QCheckBox>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "base/UiServices.h"
#include "files/SetupFields.h"

namespace {

// Quotes a field only when it holds a comma, a quote or a newline, doubling inner quotes: He said
// "no" becomes "He said ""no""".
QString csvField(const QString& text) {
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

}  // namespace

frmCompareSetup::frmCompareSetup(QString nameA, QString nameB, QWidget* parent)
    : QDialog(parent), m_nameA(std::move(nameA)), m_nameB(std::move(nameB)) {
    setObjectName(QStringLiteral("frmCompareSetup"));
    setWindowTitle(QStringLiteral("Compare Setup"));
    lblSummary = new QLabel(this);
    lblSummary->setObjectName(QStringLiteral("lblSummary"));
    lblSummary->setWordWrap(true);
    chkOnlyDifferences = new QCheckBox(QStringLiteral("&Only differences"), this);
    chkOnlyDifferences->setObjectName(QStringLiteral("chkOnlyDifferences"));
    // Starts checked, so the first fill shows only the differing fields.
    chkOnlyDifferences->setChecked(true);
    trvFields = new QTreeWidget(this);
    trvFields->setObjectName(QStringLiteral("trvFields"));
    trvFields->setColumnCount(3);
    trvFields->setHeaderLabels({QStringLiteral("Setting"), m_nameA, m_nameB});
    trvFields->setRootIsDecorated(true);
    trvFields->setUniformRowHeights(true);
    trvFields->setAlternatingRowColors(true);
    trvFields->header()->setStretchLastSection(true);
    cmdExport = new QPushButton(QStringLiteral("&Export CSV..."), this);
    cmdExport->setObjectName(QStringLiteral("cmdExport"));
    // Enabled by setRecords; before that csv() would give only the header line.
    cmdExport->setEnabled(false);
    cmdClose = new QPushButton(QStringLiteral("Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    connect(chkOnlyDifferences, &QCheckBox::toggled, this, &frmCompareSetup::fill);
    connect(cmdExport, &QPushButton::clicked, this, &frmCompareSetup::exportCsv);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::accept);

    auto* sources = new QLabel(QStringLiteral("A: %1\nB: %2").arg(m_nameA, m_nameB), this);
    sources->setObjectName(QStringLiteral("lblSources"));
    sources->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* top = new QHBoxLayout;
    top->addWidget(sources, 1);
    top->addWidget(chkOnlyDifferences);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lblSummary, 1);
    buttons->addWidget(cmdExport);
    buttons->addWidget(cmdClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(trvFields, 1);
    layout->addLayout(buttons);
    // Sizes are multiples of the width of 'M', so they follow the dialog's font.
    const int em = fontMetrics().horizontalAdvance(QLatin1Char('M'));
    trvFields->setColumnWidth(0, em * 30);
    trvFields->setColumnWidth(1, em * 16);
    resize(em * 66, fontMetrics().lineSpacing() * 34);
}

void frmCompareSetup::setWaiting(const QString& what) { lblSummary->setText(what); }

void frmCompareSetup::setFailure(const QString& reason) {
    lblSummary->setText(reason);
    QPalette p = lblSummary->palette();
    p.setColor(QPalette::WindowText, QColor(170, 0, 0));
    lblSummary->setPalette(p);
}

void frmCompareSetup::setRecords(const SetupRecord::Words& a, const SetupRecord::Words& b) {
    m_a = a;
    m_b = b;
    cmdExport->setEnabled(true);
    fill();
}

// Rebuilds from scratch; with either record missing the tree stays empty. Otherwise the summary
// line is replaced by the count of differences.
void frmCompareSetup::fill() {
    trvFields->clear();
    if (!m_a || !m_b) return;
    const auto diffs = SetupFields::Compare(*m_a, *m_b);
    lblSummary->setText(SetupFields::CountText(diffs.size()));
    const bool only = chkOnlyDifferences->isChecked();
    QTreeWidgetItem* group = nullptr;
    QFont bold = trvFields->font();
    bold.setBold(true);
    const QBrush highlight(QColor(255, 226, 140));
    qsizetype next = 0;  // diffs are in table order
    // Walks the field table in order and advances next only when the current field is the next
    // difference, which relies on Compare returning differences in table order.
    for (const auto& f : SetupFields::All()) {
        const bool differs = next < diffs.size() && diffs.at(next).field == &f;
        QString a, b;
        if (differs) {
            a = diffs.at(next).a;
            b = diffs.at(next).b;
            ++next;
        }
        if (only && !differs) continue;
        // A differing field is shown even when normally hidden, so no difference drops out of
        // view.
        if (!f.shown && !differs) continue;
        // A new group row starts whenever the group name changes from the previous shown row.
        if (!group || group->text(0) != f.group) {
            group = new QTreeWidgetItem(trvFields, {f.group});
            group->setFont(0, bold);
            group->setFirstColumnSpanned(true);
            group->setExpanded(true);
        }
        if (!differs) {
            a = SetupFields::ShownValue(f, *m_a);
            b = SetupFields::ShownValue(f, *m_b);
        }
        auto* item = new QTreeWidgetItem(group, {f.label, a, b});
        // firstRegister 40 with registerCount 2 gives "Registers 40-41"; a single register gives
        // "Register 40".
        item->setToolTip(0, f.registerCount > 1 ? QStringLiteral("Registers %1-%2")
                                                      .arg(f.firstRegister)
                                                      .arg(f.firstRegister + f.registerCount - 1)
                                                : QStringLiteral("Register %1").arg(f.firstRegister));
        if (differs)
            for (int c = 0; c < 3; ++c) item->setBackground(c, highlight);
    }
    // With the filter on and no difference the tree would be empty, so a single row says so.
    if (only && diffs.isEmpty())
        new QTreeWidgetItem(trvFields, {QStringLiteral("The two setups are the same.")});
}

// Lists every field, hidden or not, whatever the filter, with the Differs column taken from
// SameBits; without records only the header line is returned. Lines end in CRLF.
QString frmCompareSetup::csv() const {
    QString out = QStringLiteral("Window,Field,%1,%2,Differs\r\n").arg(csvField(m_nameA), csvField(m_nameB));
    if (!m_a || !m_b) return out;
    for (const auto& f : SetupFields::All()) {
        const bool differs = !SetupFields::SameBits(f, *m_a, *m_b);
        out += QStringList{csvField(f.group), csvField(f.label), csvField(SetupFields::ShownValue(f, *m_a)),
                           csvField(SetupFields::ShownValue(f, *m_b)),
                           differs ? QStringLiteral("yes") : QStringLiteral("no")}
                   .join(QLatin1Char(',')) +
               QStringLiteral("\r\n");
    }
    return out;
}

void frmCompareSetup::exportCsv() {
    ui::FileDialogRequest request;
    request.open = false;
    request.title = QStringLiteral("Export CSV");
    request.fileName = QStringLiteral("setup-compare.csv");
    request.defaultSuffix = QStringLiteral("csv");
    request.filters = {QStringLiteral("CSV Files (*.csv)"), QStringLiteral("All Files (*)")};
    const auto name = ui::services().fileDialog(this, request);
    if (!name || name->isEmpty()) return;
    QSaveFile file(*name);
    // The checks short-circuit: nothing is written if opening fails and nothing is committed if
    // writing fails, so an existing target is left as it was and the message shows the failing
    // step's error text.
    if (!file.open(QIODevice::WriteOnly) || file.write(csv().toUtf8()) < 0 || !file.commit())
        ui::message(this, QStringLiteral("Unable to write %1: %2").arg(*name, file.errorString()),
                    ui::Icon::Exclamation);
}
