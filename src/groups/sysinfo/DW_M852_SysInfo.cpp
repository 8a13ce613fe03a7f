/*
 * Builds the system information window and fills it from a C_M852_SysInfo. The constructor lays
 * out the seven text rows and the device ID in a left-hand grid, with a framed group of version
 * labels beside them, and keeps a pointer to every value label; the parameterless constructor
 * creates its own data object. UpdateDisplay reads texts, device ID and versions through the data
 * object's accessors and static formatting helpers. SetupTargets adds the versions frame to the
 * base list, and CreateSetupDialog supplies the SU_M852_SysInfo dialog.
 */
#include "groups/sysinfo/DW_M852_SysInfo.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>

#include "groups/sysinfo/C_M852_SysInfo.h"
#include "groups/sysinfo/SU_M852_SysInfo.h"

namespace {

// The object name and caption of one text row's value label.
struct TextRow {
    const char* name;
    const char* title;
};
// In the order of C_M852_SysInfo::Text.
constexpr TextRow kTextRows[7] = {
    {"lblDesignation", "Designation"},          {"lblDescription", "Load Description"},
    {"lblBranch", "Load Branch "},              {"lblLocation", "Location"},
    {"lblATSSerialNo", "ATS Serial No."},       {"lblControlSerialNo", "Controller Serial No."},
    {"lblContactSerialNo", "Contactor Serial No."},
};

}  // namespace

DW_M852_SysInfo::DW_M852_SysInfo(QWidget* parent)
    : DW_M852_SysInfo(std::make_unique<C_M852_SysInfo>(), parent) {}

DW_M852_SysInfo::DW_M852_SysInfo(std::unique_ptr<C_M852_SysInfo> data, QWidget* parent)
    : CDisplayWindow(std::move(data), parent) {
    // The typed pointer lets UpdateDisplay use the C_M852_SysInfo accessors without casting each
    // time. The cast holds because this constructor accepts only a C_M852_SysInfo.
    m_Info = static_cast<C_M852_SysInfo*>(&Data());
    setObjectName(QStringLiteral("DW_M852_SysInfo"));
    setWindowTitle(QStringLiteral("System Info"));

    auto* grid = new QGridLayout(this);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(4);
    int row = 0;
    // Each call puts a caption and a sunken value label on the current row and then advances row,
    // so rows follow call order: texts on rows 0-6 and the device ID on row 7.
    auto value = [this, grid, &row](const char* name, const char* title) {
        grid->addWidget(new QLabel(QString::fromLatin1(title), this), row, 0);
        auto* l = new QLabel(QStringLiteral("---"), this);
        l->setObjectName(QLatin1String(name));
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        // 20 of the widest usual characters fit.
        l->setMinimumWidth(l->fontMetrics().horizontalAdvance(QString(20, QLatin1Char('W'))) + 8);
        // Plain text keeps device texts containing markup characters from being rendered as rich
        // text.
        l->setTextFormat(Qt::PlainText);
        grid->addWidget(l, row++, 1);
        return l;
    };
    // Rows are filled in C_M852_SysInfo::Text order, which is the order of kTextRows.
    for (int t = 0; t < 7; ++t) m_text[t] = value(kTextRows[t].name, kTextRows[t].title);
    lblDeviceID = value("lblDeviceID", "Device ID");

    auto* versions = new QGroupBox(QStringLiteral("Software Version Numbers"), this);
    versions->setObjectName(QStringLiteral("fraVersions"));
    fraVersions = versions;
    auto* vg = new QGridLayout(versions);
    vg->setHorizontalSpacing(12);
    auto version = [versions, vg](const QString& name, const QString& title, const QString& placeholder) {
        // Each call puts its pair on the version grid's next row, so the controller, the PIC and
        // modules 1-4 appear in call order.
        const int r = vg->rowCount();
        vg->addWidget(new QLabel(title, versions), r, 0);
        auto* l = new QLabel(placeholder, versions);
        l->setObjectName(name);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        vg->addWidget(l, r, 1);
        return l;
    };
    lblControlVersion = version(QStringLiteral("lblControlVersion"), QStringLiteral("Controller"),
                                QStringLiteral("XXX.XXX.XXX"));
    lblPICVersion = version(QStringLiteral("lblPICVersion"), QStringLiteral("PIC"), QStringLiteral("XX.XX"));
    for (int k = 1; k <= 4; ++k)
        lblROBVersion[k - 1] = version(QStringLiteral("lblROB%1Version").arg(k),
                                       QStringLiteral("I/O Module #%1").arg(k), QStringLiteral("XX.XX"));
    // The versions frame sits in column 2 and spans all eight rows used so far, aligned to the
    // top.
    grid->addWidget(versions, 0, 2, row, 1, Qt::AlignTop);
    // The stretch on the row after the device ID keeps the value rows packed at the top.
    grid->setRowStretch(row, 1);
}

QString DW_M852_SysInfo::DeviceIdText(qint16 id) { return C_M852_SysInfo::DeviceIdText(id); }

void DW_M852_SysInfo::UpdateDisplay() {
    const C_M852_SysInfo& d = *m_Info;
    for (int t = 0; t < 7; ++t)
        m_text[t]->setText(C_M852_SysInfo::ShownText(d.TextField(C_M852_SysInfo::Text(t))));
    lblDeviceID->setText(DeviceIdText(d.DeviceID()));
    lblControlVersion->setText(C_M852_SysInfo::ControlVersionText(d.ControlMajor(), d.ControlMinor()));
    lblPICVersion->setText(C_M852_SysInfo::PicVersionText(d.PICMajor(), d.PICMinor()));
    for (int k = 1; k <= 4; ++k)
        lblROBVersion[k - 1]->setText(C_M852_SysInfo::FormatModuleVersion(d.ModuleMajor(k), d.ModuleMinor(k)));
}

QList<QWidget*> DW_M852_SysInfo::SetupTargets() const {
    QList<QWidget*> out = CDisplayWindow::SetupTargets();
    // fraVersions is added to the base class's setup targets, so the version frame is listed
    // together with them.
    out.append(fraVersions);
    return out;
}

// Each call creates a new SU_M852_SysInfo with owner as its parent.
CSetupDialog* DW_M852_SysInfo::CreateSetupDialog(QWidget* owner) { return new SU_M852_SysInfo(owner); }
