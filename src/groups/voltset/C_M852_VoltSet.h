#pragma once

#include "groups/setpoint/CSetpointGroup.h"

// Voltage setpoints (setpoint::kVoltage, registers 45-54, N then E): over-voltage dropout (% of
// nominal) and pickup (% of the dropout), under-voltage pickup (% of nominal) and dropout (% of the
// pickup), and the debounce time. The nominal system voltage is registers 24-25.
class C_M852_VoltSet : public CSetpointGroup {
    Q_OBJECT
public:
    static constexpr qint32 kWinID = setpoint::kVoltage.winId;

    explicit C_M852_VoltSet(CMsgManager* manager = nullptr, QObject* parent = nullptr)
        : CSetpointGroup(setpoint::kVoltage, manager, parent) {}

    [[nodiscard]] double NominalVolts(int i) const { return Nominal(i); }
    [[nodiscard]] double OverDropVolts(int i) const { return Absolute(Setpoint::OverDrop, i); }
    [[nodiscard]] double OverPickVolts(int i) const { return Absolute(Setpoint::OverPick, i); }
    [[nodiscard]] double UnderPickVolts(int i) const { return Absolute(Setpoint::UnderPick, i); }
    [[nodiscard]] double UnderDropVolts(int i) const { return Absolute(Setpoint::UnderDrop, i); }
};
