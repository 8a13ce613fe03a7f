/*
 * The Options dialog edits the scan loop's connection. That is either a serial port number or a
 * network address with its framing and unit id, plus the read and write scan rates and the
 * automatic scan rate. The constructor fills the boxes from the loop and lists the detected ports.
 * Choosing a row may queue a port-number override in m_pendingOverride, which is stored only if OK
 * accepts that same number. cmdOK_Click checks and applies the settings in order: network, port,
 * read rate, write rate. It stops at the first refused box with a beep and the box focused;
 * settings handed to the loop before that point stay as set.
 */
#include "app/frmOptions.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <limits>

#include "base/StringTable.h"
#include "base/UiServices.h"
#include "comm/CScanLoop.h"
#include "comm/SerialDeviceNames.h"
#include "net/TcpLinkDevice.h"

namespace {

// A caption from the string table, or the given text when the table lacks the id.
QString text(int id, const char* fallback) {
    return StringTable::lookup(id).value_or(QString::fromUtf8(fallback));
}

// The text of a box as a 16-bit integer, as the settings hold it; nothing for empty text, text
// that is no number, or a number beyond 16 bits.
std::optional<qint16> toInt16(const QString& text) {
    // Surrounding spaces are ignored, so " 12 " gives 12. "", "x" and "70000" (above 32767) give
    // nothing.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < std::numeric_limits<qint16>::min() || value > std::numeric_limits<qint16>::max())
        return std::nullopt;
    return qint16(value);
}

QString portDescription(int number, const QString& device) {
    // Port 0 is always described as the simulated controller, whatever device text is passed.
    if (number == 0) return QStringLiteral("built-in simulated controller");
    if (device.isEmpty()) return QStringLiteral("no device has this number");
    return device;
}

// Column order of the port list. Every row stores its data on the number column under the three
// roles below, for portChosen to read back.
enum PortColumn { kColNumber, kColDevice, kColDescription };
constexpr int kRoleNumber = Qt::UserRole;
constexpr int kRoleStablePath = Qt::UserRole + 1;
constexpr int kRoleDevice = Qt::UserRole + 2;

}  // namespace

frmOptions::frmOptions(CScanLoop& loop, QWidget* parent, PortDetector detect)
    : QDialog(parent), m_loop(loop), m_detect(std::move(detect)) {
    setObjectName(QStringLiteral("frmOptions"));
    setWindowTitle(text(330, "Options"));
    setModal(true);

    // The connection: the serial port below, or a network address.
    optSerial = new QRadioButton(QStringLiteral("&Serial port"), this);
    optSerial->setObjectName(QStringLiteral("optSerial"));
    optNetwork =
        new QRadioButton(QStringLiteral("&Network (serial device server or Modbus TCP gateway)"), this);
    optNetwork->setObjectName(QStringLiteral("optNetwork"));
    // The group makes the two radio buttons exclusive; serial is the default until
    // setNetworkChoice says otherwise.
    auto* connectionKind = new QButtonGroup(this);
    connectionKind->addButton(optSerial);
    connectionKind->addButton(optNetwork);
    optSerial->setChecked(true);

    auto* lblNetAddress = new QLabel(QStringLiteral("&Address"), this);
    txtNetAddress = new QLineEdit(this);
    txtNetAddress->setObjectName(QStringLiteral("txtNetAddress"));
    txtNetAddress->setPlaceholderText(QStringLiteral("host:port"));
    txtNetAddress->setToolTip(
        QStringLiteral("Host name or IP address and TCP port, e.g. 192.0.2.10:4001; "
                       "IPv6 as [fd00::5]:502"));
    txtNetAddress->setMinimumWidth(
        fontMetrics().horizontalAdvance(QStringLiteral("field-gateway.example:50200")));
    lblNetAddress->setBuddy(txtNetAddress);
    cboFraming = new QComboBox(this);
    cboFraming->setObjectName(QStringLiteral("cboFraming"));
    // Each item's data is the framing enum as an int, which enteredChoice reads back.
    // updateConnectionRows and setNetworkChoice treat index 1 as Modbus TCP, so they depend on
    // this order.
    cboFraming->addItem(QStringLiteral("RTU over TCP"), int(NetworkTarget::Framing::RtuOverTcp));
    cboFraming->addItem(QStringLiteral("Modbus TCP"), int(NetworkTarget::Framing::ModbusTcp));
    cboFraming->setToolTip(
        QStringLiteral("RTU over TCP: a serial device server passes the RTU frames on.\n"
                       "Modbus TCP: a gateway (MBAP header, no CRC)."));
    lblUnitId = new QLabel(QStringLiteral("&Unit id"), this);
    txtUnitId = new QLineEdit(this);
    txtUnitId->setObjectName(QStringLiteral("txtUnitId"));
    txtUnitId->setPlaceholderText(QStringLiteral("address"));
    txtUnitId->setToolTip(
        QStringLiteral("Modbus TCP: the unit id every request carries (0-255).\n"
                       "Empty: the controller's device address."));
    lblUnitId->setBuddy(txtUnitId);
    lblNetError = new QLabel(this);
    lblNetError->setObjectName(QStringLiteral("lblNetError"));
    lblNetError->setWordWrap(true);
    lblNetError->hide();
    // Changing either the connection kind or the framing re-runs the enable rules for the address
    // and unit id rows.
    connect(optNetwork, &QRadioButton::toggled, this, &frmOptions::updateConnectionRows);
    connect(cboFraming, &QComboBox::currentIndexChanged, this, &frmOptions::updateConnectionRows);

    lblPortNo = new QLabel(text(331, "COM &Port"), this);
    txtPortNo = new QLineEdit(this);
    txtPortNo->setObjectName(QStringLiteral("txtPortNo"));
    lblPortNo->setBuddy(txtPortNo);

    // The up-down spinner bound to the port box: steps the number in the box within the port range.
    updPortNo = new QWidget(this);
    updPortNo->setObjectName(QStringLiteral("updPortNo"));
    updPortNoUp = new QToolButton(updPortNo);
    updPortNoUp->setObjectName(QStringLiteral("updPortNoUp"));
    updPortNoUp->setArrowType(Qt::UpArrow);
    updPortNoDown = new QToolButton(updPortNo);
    updPortNoDown->setObjectName(QStringLiteral("updPortNoDown"));
    updPortNoDown->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {updPortNoUp, updPortNoDown}) {
        b->setAutoRepeat(true);
        // NoFocus keeps the keyboard focus in the port box while the arrows are clicked;
        // auto-repeat steps while a button is held.
        b->setFocusPolicy(Qt::NoFocus);
        b->setFixedSize(18, 12);
    }
    auto* spinLayout = new QVBoxLayout(updPortNo);
    spinLayout->setContentsMargins(0, 0, 0, 0);
    spinLayout->setSpacing(0);
    spinLayout->addWidget(updPortNoUp);
    spinLayout->addWidget(updPortNoDown);
    auto step = [this](int delta) {
        // A box that is not a number counts as 0. The result is clamped to the service's port
        // range: with 5 in the box, up gives 6, unless 6 is above maxPortNumber, in which case it
        // gives maxPortNumber.
        const int current = toInt16(txtPortNo->text()).value_or(0);
        const int next =
            std::clamp(current + delta, CSerialService::minPortNumber(), CSerialService::maxPortNumber());
        txtPortNo->setText(QString::number(next));
    };
    connect(updPortNoUp, &QToolButton::clicked, this, [step] { step(+1); });
    connect(updPortNoDown, &QToolButton::clicked, this, [step] { step(-1); });

    lblPortDevice = new QLabel(this);
    lblPortDevice->setObjectName(QStringLiteral("lblPortDevice"));
    lblPortDevice->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblPortDevice->setMinimumWidth(
        fontMetrics().horizontalAdvance(QStringLiteral("built-in simulated controller  ")));

    auto* lblPorts = new QLabel(QStringLiteral("Serial ports found on this computer:"), this);
    lstPorts = new QTreeWidget(this);
    lstPorts->setObjectName(QStringLiteral("lstPorts"));
    lstPorts->setColumnCount(3);
    lstPorts->setHeaderLabels({QStringLiteral("Port"), QStringLiteral("Device"), QStringLiteral("Adapter")});
    lstPorts->setRootIsDecorated(false);
    lstPorts->setAllColumnsShowFocus(true);
    lstPorts->setUniformRowHeights(true);
    lstPorts->header()->setStretchLastSection(true);
    // Room for about seven rows and 64 average characters.
    lstPorts->setMinimumHeight(fontMetrics().height() * 7);
    lstPorts->setMinimumWidth(fontMetrics().averageCharWidth() * 64);

    auto* lblReadScanRate = new QLabel(QStringLiteral("&Read Scanrate"), this);
    txtReadScanRate = new QLineEdit(this);
    txtReadScanRate->setObjectName(QStringLiteral("txtReadScanRate"));
    lblReadScanRate->setBuddy(txtReadScanRate);
    auto* lblWriteScanRate = new QLabel(QStringLiteral("&Write Scanrate"), this);
    txtWriteScanRate = new QLineEdit(this);
    txtWriteScanRate->setObjectName(QStringLiteral("txtWriteScanRate"));
    lblWriteScanRate->setBuddy(txtWriteScanRate);

    // The scan rates stay editable: with the automatic scan rate on they are the longest wait.
    chkAutoScanRate = new QCheckBox(QStringLiteral("Automatic (as fast as the controller answers)"), this);
    chkAutoScanRate->setObjectName(QStringLiteral("chkAutoScanRate"));
    chkAutoScanRate->setToolTip(
        QStringLiteral("Each request waits only as long as the line and the controller need; the scan "
                       "rates are then the longest wait."));

    // Each box fits six digits plus 16 pixels, right-aligned.
    const int boxWidth = fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 16;
    for (QLineEdit* box : {txtPortNo, txtReadScanRate, txtWriteScanRate, txtUnitId}) {
        box->setFixedWidth(boxWidth);
        box->setAlignment(Qt::AlignRight);
        // The filter (eventFilter below) keeps all four boxes to digits, so a minus sign can never
        // be typed into them.
        box->installEventFilter(this);
    }

    cmdOK = new QPushButton(text(333, "OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(text(334, "Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    connect(cmdOK, &QPushButton::clicked, this, &frmOptions::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* connection = new QGridLayout;
    connection->setHorizontalSpacing(8);
    connection->addWidget(optSerial, 0, 0, 1, 5);
    connection->addWidget(optNetwork, 1, 0, 1, 5);
    connection->addWidget(lblNetAddress, 2, 0);
    connection->addWidget(txtNetAddress, 2, 1);
    connection->addWidget(cboFraming, 2, 2);
    connection->addWidget(lblUnitId, 2, 3);
    connection->addWidget(txtUnitId, 2, 4);
    connection->addWidget(lblNetError, 3, 1, 1, 4);
    connection->setColumnMinimumWidth(0, fontMetrics().horizontalAdvance(QStringLiteral("xx")));
    connection->setColumnStretch(1, 1);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->addWidget(lblPortNo, 0, 0);
    auto* portRow = new QHBoxLayout;
    portRow->setSpacing(2);
    portRow->addWidget(txtPortNo);
    portRow->addWidget(updPortNo);
    grid->addLayout(portRow, 0, 1);
    grid->addWidget(lblPortDevice, 0, 2, 1, 2);
    grid->addWidget(lblReadScanRate, 1, 0);
    grid->addWidget(txtReadScanRate, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("milliseconds"), this), 1, 2);
    grid->addWidget(lblWriteScanRate, 2, 0);
    grid->addWidget(txtWriteScanRate, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("milliseconds"), this), 2, 2);
    grid->addWidget(chkAutoScanRate, 1, 3, 2, 1, Qt::AlignLeft | Qt::AlignVCenter);
    grid->setColumnMinimumWidth(3, chkAutoScanRate->sizeHint().width());
    grid->setColumnStretch(3, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(connection);
    layout->addSpacing(6);
    layout->addLayout(grid);
    layout->addSpacing(6);
    layout->addWidget(lblPorts);
    layout->addWidget(lstPorts, 1);
    layout->addLayout(buttons);

    // The boxes are filled before textChanged is connected, so updateDeviceLabel is called once by
    // hand afterwards.
    txtPortNo->setText(QString::number(m_loop.serial().COM_Number()));
    txtReadScanRate->setText(QString::number(m_loop.ReadScanRate()));
    txtWriteScanRate->setText(QString::number(m_loop.WriteScanRate()));
    chkAutoScanRate->setChecked(m_loop.AutomaticScanRate());
    connect(txtPortNo, &QLineEdit::textChanged, this, &frmOptions::updateDeviceLabel);
    updateDeviceLabel();
    // Sets the enabled state for the default serial choice.
    updateConnectionRows();

    fillPortList();
    // A single click and an activation (double-click or Enter) both choose the row.
    connect(lstPorts, &QTreeWidget::itemClicked, this, &frmOptions::portChosen);
    connect(lstPorts, &QTreeWidget::itemActivated, this, &frmOptions::portChosen);
}

void frmOptions::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The port box gets the focus each time the dialog is shown, after the base class has shown
    // it.
    txtPortNo->setFocus(Qt::ActiveWindowFocusReason);
}

// Only digits and Backspace may be typed; every other character is dropped before the box sees it.
// Keys that type nothing (arrows, Delete, Home, Tab) and the dialog keys Enter and Escape pass.
bool frmOptions::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Escape:
            case Qt::Key_Tab:
            case Qt::Key_Backtab:
            case Qt::Key_Backspace:
            // Delete types nothing, but some desktops (X11) send it with the text "\x7f".
            case Qt::Key_Delete:
                return QDialog::eventFilter(watched, event);
            default:
                break;
        }
        // Keys with no text, such as modifiers and function keys, pass. Text of exactly one digit
        // passes. Anything else is eaten by returning true, including multi-character text from an
        // input method.
        const QString typed = key->text();
        if (!typed.isEmpty()) {
            const QChar c = typed.at(0);
            if (typed.size() != 1 || !(c >= u'0' && c <= u'9')) return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmOptions::refusedInput(QLineEdit* box) {
    // After the beep, the box gets the focus with all its text selected, so the next typing
    // replaces it.
    ui::services().beep();
    box->setFocus(Qt::OtherFocusReason);
    box->selectAll();
}

void frmOptions::setNetworkChoice(const NetworkChoice& choice) {
    // Stored as is and shown in the boxes; lblNetError is left as it was.
    m_network = choice;
    (choice.use ? optNetwork : optSerial)->setChecked(true);
    txtNetAddress->setText(choice.address);
    cboFraming->setCurrentIndex(choice.framing == NetworkTarget::Framing::ModbusTcp ? 1 : 0);
    // A negative unit id is shown as an empty box.
    txtUnitId->setText(choice.unitId >= 0 ? QString::number(choice.unitId) : QString());
    updateConnectionRows();
}

std::optional<NetworkTarget> frmOptions::targetOf(const NetworkChoice& choice, QString* error) {
    // Serial chosen gives nothing with error untouched. An address that does not parse gives
    // nothing, with error filled by NetworkTarget::parse.
    if (!choice.use) return std::nullopt;
    std::optional<NetworkTarget> target = NetworkTarget::parse(choice.address, error);
    if (!target) return std::nullopt;
    target->framing = choice.framing;
    // The unit id is carried only with Modbus TCP; RTU over TCP always gets -1.
    target->unitId = choice.framing == NetworkTarget::Framing::ModbusTcp ? choice.unitId : -1;
    return target;
}

frmOptions::NetworkChoice frmOptions::enteredChoice() const {
    NetworkChoice c;
    c.use = optNetwork->isChecked();
    c.address = txtNetAddress->text().trimmed();
    c.framing = NetworkTarget::Framing(cboFraming->currentData().toInt());
    bool ok = false;
    const int unit = txtUnitId->text().trimmed().toInt(&ok);
    // An empty box or text that is no number gives -1.
    c.unitId = ok ? unit : -1;
    return c;
}

void frmOptions::updateConnectionRows() {
    const bool network = optNetwork->isChecked();
    const bool mbap = cboFraming->currentIndex() == 1;
    txtNetAddress->setEnabled(network);
    cboFraming->setEnabled(network);
    // The unit id row is enabled only for the network choice with Modbus TCP (index 1).
    lblUnitId->setEnabled(network && mbap);
    txtUnitId->setEnabled(network && mbap);
    // The error label is hidden when serial is chosen; under the network choice it stays until OK
    // settles it.
    if (!network) lblNetError->hide();
}

void frmOptions::cmdOK_Click() {
    // 0. The network connection, when chosen: a usable address and unit id.
    const NetworkChoice entered = enteredChoice();
    std::optional<NetworkTarget> target;
    if (entered.use) {
        QString why;
        target = targetOf(entered, &why);
        if (!target) {
            lblNetError->setText(why);
            lblNetError->show();
            refusedInput(txtNetAddress);
            return;
        }
        const QString unitText = txtUnitId->text().trimmed();
        // The range is checked only for Modbus TCP with a non-empty box. "300" is refused as above
        // 255. Non-empty text that does not parse gives -1 and is refused too.
        if (entered.framing == NetworkTarget::Framing::ModbusTcp && !unitText.isEmpty() &&
            (entered.unitId < 0 || entered.unitId > 255)) {
            lblNetError->setText(
                QStringLiteral("the unit id must be 0-255, or empty for the device address"));
            lblNetError->show();
            refusedInput(txtUnitId);
            return;
        }
        lblNetError->hide();
    }
    // 1. The port number. The serial service refuses numbers it has no use for.
    const auto port = toInt16(txtPortNo->text());
    try {
        // An unparseable port takes the same path as a refusal thrown by setCOM_Number: beep,
        // focus, return.
        if (!port) throw std::invalid_argument("port");
        // The override is stored only when the number being accepted is the one the list chose. If
        // the user typed another number afterwards, it is not stored.
        if (m_pendingOverride && m_pendingOverride->first == *port) {
            QMap<int, QString> overrides = m_loop.serial().portOverrides();
            overrides.insert(m_pendingOverride->first, m_pendingOverride->second);
            m_loop.serial().setPortOverrides(overrides);
        }
        m_loop.serial().setCOM_Number(*port);
    } catch (...) {
        refusedInput(txtPortNo);
        return;
    }
    // 2. and 3. The scan rates; the scan loop refuses values below 1.
    const std::pair<QLineEdit*, void (CScanLoop::*)(qint16)> rates[] = {
        {txtReadScanRate, &CScanLoop::setReadScanRate},
        {txtWriteScanRate, &CScanLoop::setWriteScanRate},
    };
    // Read rate first, then write rate, each through its member-function pointer. The first
    // failure stops the loop, so a refused write rate leaves the already-set read rate in place.
    for (const auto& [box, assign] : rates) {
        const auto value = toInt16(box->text());
        try {
            if (!value) throw std::invalid_argument("rate");
            (m_loop.*assign)(*value);
        } catch (...) {
            refusedInput(box);
            return;
        }
    }
    // 4. The automatic scan rate.
    m_loop.setAutomaticScanRate(chkAutoScanRate->isChecked());
    // 5. The connection the next Connect opens.
    m_network = entered;
    // target is empty when serial is chosen and holds the parsed address when the network is
    // chosen.
    TcpLinkDevice::apply(m_loop.serial(), target);
    accept();
}

void frmOptions::updateDeviceLabel() {
    const auto number = toInt16(txtPortNo->text());
    // Anything outside the service's port range, including an empty box, shows "not a port
    // number".
    if (!number || *number < CSerialService::minPortNumber() || *number > CSerialService::maxPortNumber()) {
        lblPortDevice->setText(QStringLiteral("not a port number"));
        return;
    }
    QString device = m_loop.serial().deviceForPort(*number);
    // A pending override for this number is shown before OK stores it.
    if (m_pendingOverride && m_pendingOverride->first == *number) device = m_pendingOverride->second;
    lblPortDevice->setText(portDescription(*number, device));
}

void frmOptions::fillPortList() {
    const QList<CSerialService::PortInfo> ports =
        m_detect ? m_detect() : CSerialService::detectPorts(m_loop.serial().portOverrides());
    for (const CSerialService::PortInfo& p : ports) {
        auto* item = new QTreeWidgetItem(lstPorts);
        // A negative number marks a device that no port number reaches; it is listed as "(new)".
        const bool hasNumber = p.number >= 0;
        item->setText(kColNumber,
                      hasNumber ? QStringLiteral("COM%1").arg(p.number) : QStringLiteral("(new)"));
        item->setText(kColDevice, p.number == 0 ? QStringLiteral("built-in simulated controller") : p.device);
        QString adapter = p.description;
        // The manufacturer is added unless the description already contains it. Description "D"
        // with manufacturer "M" gives "D (M)"; an empty description gives just "M".
        if (!p.manufacturer.isEmpty() && !adapter.contains(p.manufacturer))
            adapter += (adapter.isEmpty() ? QString() : QStringLiteral(" (")) + p.manufacturer +
                       (adapter.isEmpty() ? QString() : QStringLiteral(")"));
        if (p.number == 0) adapter.clear();
        item->setText(kColDescription, adapter);
        if (!p.stablePath.isEmpty()) item->setToolTip(kColDevice, p.stablePath);
        item->setData(kColNumber, kRoleNumber, p.number);
        item->setData(kColNumber, kRoleStablePath, p.stablePath);
        item->setData(kColNumber, kRoleDevice, p.device);
    }
    // Every column but the last fits its contents; the last one stretches.
    for (int c = 0; c < lstPorts->columnCount() - 1; ++c) lstPorts->resizeColumnToContents(c);
}

// Returns the first number from 1 up to maxPortNumber that has no conventional device name and no
// override, or -1 when there is none.
int frmOptions::freeNumberFor() const {
    const QMap<int, QString> overrides = m_loop.serial().portOverrides();
    for (int n = 1; n <= CSerialService::maxPortNumber(); ++n)
        if (SerialDeviceNames::conventionalDevice(n).isEmpty() && !overrides.contains(n)) return n;
    return -1;
}

void frmOptions::portChosen() {
    const QTreeWidgetItem* item = lstPorts->currentItem();
    if (!item) return;
    int number = item->data(kColNumber, kRoleNumber).toInt();
    const QString stablePath = item->data(kColNumber, kRoleStablePath).toString();
    const QString device = item->data(kColNumber, kRoleDevice).toString();
    // Cleared first, so an override from an earlier choice never carries over to this one.
    m_pendingOverride.reset();
    if (number < 0) {
        // A device no number reaches: give it a free number that maps to it.
        number = freeNumberFor();
        if (number < 0) {
            ui::services().beep();
            return;
        }
        // The stable path is preferred; the plain device name is used only when the row has no
        // stable path.
        m_pendingOverride = std::make_pair(number, stablePath.isEmpty() ? device : stablePath);
    } else if (number > 0 && !stablePath.isEmpty() && m_loop.serial().deviceForPort(number) != stablePath) {
        // A USB adapter: keep reaching it by the path that survives re-plugging.
        m_pendingOverride = std::make_pair(number, stablePath);
    }
    // setText emits textChanged only when the text changes. The explicit call refreshes the label
    // even when the same number is chosen again with a new override.
    txtPortNo->setText(QString::number(number));
    updateDeviceLabel();
}
