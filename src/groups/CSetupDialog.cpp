#include "groups/CSetupDialog.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>

#include "base/UiServices.h"
#include "groups/CDataGroup.h"
#include "groups/InputValidation.h"
#include "groups/SharedRoutines.h"

CSetupDialog::CSetupDialog(QWidget* parent) : QDialog(parent) {
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("body"));
    layout->addWidget(m_body);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cmdOK = new QPushButton(QStringLiteral("OK"), this);
    m_cmdOK->setObjectName(QStringLiteral("cmdOK"));
    m_cmdOK->setDefault(true);
    m_cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    buttons->addWidget(m_cmdOK);
    buttons->addWidget(m_cmdCancel);
    layout->addLayout(buttons);
    connect(m_cmdOK, &QPushButton::clicked, this, &CSetupDialog::cmdOK_Click);
    connect(m_cmdCancel, &QPushButton::clicked, this, &CSetupDialog::cmdCancel_Click);
}

void CSetupDialog::FillFromData(CDataGroup& data) {
    m_Data = &data;
    {
        const ProgrammaticText filling;
        Fill(data);
    }
    for (RangeRule& r : m_rules) {
        r.edited = false;
        showHeld(r);
    }
}

// White for a value inside the range; amber, with a tooltip, for a controller value outside it.
void CSetupDialog::showHeld(const RangeRule& r) {
    const bool inside = r.valid(r.box->text());
    SetBackColor(r.box, inside ? kValidBackColor : kHeldBackColor);
    if (inside) {
        r.box->setToolTip({});
        return;
    }
    const QString held = heldText(r.box);
    QString tip = held.isEmpty() ? QStringLiteral("The controller's value is not one this box can show")
                                 : QStringLiteral("The controller holds %1").arg(held);
    if (!r.range.isEmpty()) tip += QStringLiteral("; the range is %1").arg(r.range);
    r.box->setToolTip(tip);
}

QString CSetupDialog::heldText(const QLineEdit* box) const { return box->text(); }

void CSetupDialog::validateRange(QLineEdit* box, double min, double max) {
    validateText(
        box, [min, max](const QString& text) { return IsNumberInRange(text, min, max); },
        QStringLiteral("%1 - %2").arg(min).arg(max));
}

void CSetupDialog::validateText(QLineEdit* box, std::function<bool(const QString&)> valid,
                                const QString& range) {
    m_rules.append({box, std::move(valid), range});
    box->installEventFilter(this);
    connect(box, &QLineEdit::textEdited, this, [this, box] { markEdited(box); });
}

bool CSetupDialog::isEdited(const QLineEdit* box) const {
    const RangeRule* r = ruleFor(box);
    return r && r->edited;
}

void CSetupDialog::markEdited(QLineEdit* box) {
    RangeRule* r = ruleFor(box);
    if (!r || r->edited) return;
    r->edited = true;
    // From now on the box is the user's: white until it is checked, no note about the held value.
    SetBackColor(box, kValidBackColor);
    box->setToolTip({});
}

// ValidateRange's colouring for any rule: true ("cancel") when the text is invalid.
bool CSetupDialog::Check(const RangeRule& rule) {
    const bool ok = rule.valid(rule.box->text());
    SetBackColor(rule.box, ok ? kValidBackColor : kInvalidBackColor);
    return !ok;
}

const CSetupDialog::RangeRule* CSetupDialog::ruleFor(const QObject* box) const {
    for (const RangeRule& r : m_rules)
        if (r.box == box) return &r;
    return nullptr;
}

CSetupDialog::RangeRule* CSetupDialog::ruleFor(const QObject* box) {
    for (RangeRule& r : m_rules)
        if (r.box == box) return &r;
    return nullptr;
}

bool CSetupDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Only leaving the box inside the dialog validates; switching to another application or
        // opening a context menu does not.
        const bool leaving = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                             reason == Qt::MouseFocusReason || reason == Qt::ShortcutFocusReason;
        // Focus going to Cancel does not validate either (Cancel "causes no validation"): otherwise
        // the box takes the focus back between the press and the release of the mouse button, the
        // button is no longer down at the release, and a still click on Cancel does nothing.
        // QApplication::focusWidget() is already the widget receiving the focus.
        const bool toCancel = QApplication::focusWidget() == m_cmdCancel;
        // A box the user has not edited is not checked: it holds what the controller holds.
        if (const RangeRule* r = ruleFor(watched); r && r->edited && leaving && !toCancel && isVisible()) {
            if (Check(*r)) {
                QLineEdit* box = r->box;
                QTimer::singleShot(0, box, [box] {
                    if (box->isVisible()) box->setFocus(Qt::OtherFocusReason);
                });
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CSetupDialog::cmdOK_Click() {
    // A box left invalid (or made invalid without leaving it) keeps the focus and OK does nothing.
    // Untouched boxes are not checked: their values go back as read.
    for (const RangeRule& r : m_rules) {
        if (r.edited && Check(r)) {
            r.box->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    if (!m_Data) {
        reject();
        return;
    }
    try {
        m_skipWrite = false;
        Commit(*m_Data);
        if (!m_skipWrite) m_Data->SendSetup();
    } catch (const std::exception& e) {
        ui::message(this, QString::fromLocal8Bit(e.what()), ui::Icon::Critical);
        return;
    }
    accept();
}

void CSetupDialog::cmdCancel_Click() { reject(); }
