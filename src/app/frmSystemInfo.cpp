/*
 * Builds a plain-text report on the program, the operating system, Qt, the serial devices and the
 * file locations, and shows it in a read-only, fixed-width, unwrapped dialog. Text() is static and
 * gathers everything afresh each time it is called. The constructor calls it once, so the window
 * shows the state at opening and Copy takes that shown text, not a new report. The System Monitor
 * button's enabled state and tooltip both come from SystemInfoTool::find(), and the tool is only
 * started on a click.
 */
#include "app/frmSystemInfo.h"

#include <QClipboard>
#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSerialPortInfo>
#include <QSysInfo>
#include <QVBoxLayout>

#include "app/ProductInfo.h"
#include "app/SystemInfoTool.h"
#include "app/frmAbout.h"
#include "base/Locations.h"
#include "comm/SerialDeviceNames.h"

QString frmSystemInfo::Text() {
    QStringList lines;
    // The lambda gives the "Title: value" form; serial-device entries and the blank section
    // separators are appended to lines directly, so they do not follow it.
    auto line = [&lines](const QString& title, const QString& value) {
        lines << title + QStringLiteral(": ") + value;
    };
    line(QStringLiteral("Program"),
         QStringLiteral("%1 %2, built %3")
             .arg(QLatin1String(ProductInfo::kProductName), QLatin1String(ProductInfo::kVersionText),
                  frmAbout::buildDate().toString(Qt::ISODate)));
    line(QStringLiteral("Operating system"), QSysInfo::prettyProductName());
    line(QStringLiteral("Kernel"), QSysInfo::kernelType() + u' ' + QSysInfo::kernelVersion());
    line(QStringLiteral("Architecture"), QSysInfo::currentCpuArchitecture());
    line(QStringLiteral("Qt"),
         QStringLiteral("%1 (built with %2), platform %3")
             .arg(QLatin1String(qVersion()), QLatin1String(QT_VERSION_STR), QGuiApplication::platformName()));
    lines << QString();

    const auto ports = QSerialPortInfo::availablePorts();
    // An empty list from availablePorts() gives "none found" instead of a count of 0.
    lines << QStringLiteral("Serial devices: %1")
                 .arg(ports.isEmpty() ? QStringLiteral("none found") : QString::number(ports.size()));
    for (const QSerialPortInfo& p : ports) {
        QString entry = QStringLiteral("  ") + p.systemLocation();
        const int number = SerialDeviceNames::conventionalNumber(p.systemLocation());
        // Only numbers of 1 or more are shown, so a device with no conventional number appears by
        // its location alone.
        if (number >= 1) entry += QStringLiteral(" (port %1)").arg(number);
        QStringList about;
        if (!p.description().isEmpty()) about << p.description();
        if (!p.manufacturer().isEmpty()) about << p.manufacturer();
        if (!p.serialNumber().isEmpty()) about << QStringLiteral("serial number ") + p.serialNumber();
        // Both ids are needed, and each is padded to four lowercase hex digits; for example,
        // vendor 0x403 and product 0x6001 give "USB 0403:6001".
        if (p.hasVendorIdentifier() && p.hasProductIdentifier())
            about << QStringLiteral("USB %1:%2")
                         .arg(p.vendorIdentifier(), 4, 16, QLatin1Char('0'))
                         .arg(p.productIdentifier(), 4, 16, QLatin1Char('0'));
        if (!about.isEmpty()) entry += QStringLiteral(": ") + about.join(QStringLiteral(", "));
        lines << entry;
        // The extra indented line is written only when stablePath() returns a non-empty path.
        const QString stable = SerialDeviceNames::stablePath(p.systemLocation());
        if (!stable.isEmpty()) lines << QStringLiteral("    stable name: ") + stable;
    }
    lines << QString();

    line(QStringLiteral("Account file"), QDir::toNativeSeparators(Locations::accountFile()));
    line(QStringLiteral("Settings"), QDir::toNativeSeparators(Locations::settingsFile()));
    line(QStringLiteral("Data folder"), QDir::toNativeSeparators(Locations::dataDirectory()));
    line(QStringLiteral("Program folder"), QDir::toNativeSeparators(Locations::applicationDirectory()));
    // The trailing newline makes the copied text end with a line break after the last location.
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

frmSystemInfo::frmSystemInfo(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmSystemInfo"));
    setWindowTitle(QStringLiteral("System Information"));
    txtInfo = new QPlainTextEdit(this);
    txtInfo->setObjectName(QStringLiteral("txtInfo"));
    txtInfo->setReadOnly(true);
    txtInfo->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtInfo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    txtInfo->setPlainText(Text());
    cmdCopy = new QPushButton(QStringLiteral("&Copy"), this);
    cmdCopy->setObjectName(QStringLiteral("cmdCopy"));
    cmdMonitor = new QPushButton(QStringLiteral("System &Monitor..."), this);
    cmdMonitor->setObjectName(QStringLiteral("cmdMonitor"));
    // A found tool both enables the button and becomes its tooltip text; with none, the button is
    // disabled and its tooltip says so.
    cmdMonitor->setEnabled(SystemInfoTool::find().has_value());
    cmdMonitor->setToolTip(
        SystemInfoTool::find().value_or(QStringLiteral("No system monitor is installed.")));
    cmdClose = new QPushButton(QStringLiteral("Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setDefault(true);
    connect(cmdCopy, &QPushButton::clicked, this, [this] {
        // A null clipboard skips the copy silently; the text copied is the one built at
        // construction.
        if (QClipboard* c = QGuiApplication::clipboard()) c->setText(txtInfo->toPlainText());
    });
    // The result of start() is discarded, so a tool that fails to start gives no message.
    connect(cmdMonitor, &QPushButton::clicked, this, [] { (void)SystemInfoTool::start(); });
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdCopy);
    buttons->addWidget(cmdMonitor);
    buttons->addStretch(1);
    buttons->addWidget(cmdClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(txtInfo, 1);
    layout->addLayout(buttons);
    const QFontMetrics fm(txtInfo->font());
    // The size is 96 'x' widths by 26 lines of the fixed font; for example, 8-pixel glyphs with
    // 16-pixel line spacing give 768 by 416.
    resize(fm.horizontalAdvance(QLatin1Char('x')) * 96, fm.lineSpacing() * 26);
}
