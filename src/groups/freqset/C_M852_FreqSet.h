#pragma once

#include "groups/setpoint/CSetpointGroup.h"

// Frequency setpoints (setpoint::kFrequency, registers 55-64, N then E): over-frequency pickup (% of
// nominal) and dropout (% of the pickup), under-frequency pickup (% of nominal) and dropout (% of the
// pickup), and the dropout time. Note the order and references differ from the voltage setpoints. The
// nominal system frequency is registers 26-27.
class C_M852_FreqSet : public CSetpointGroup {
    Q_OBJECT
public:
    static constexpr qint32 kWinID = setpoint::kFrequency.winId;

    explicit C_M852_FreqSet(CMsgManager* manager = nullptr, QObject* parent = nullptr)
        : CSetpointGroup(setpoint::kFrequency, manager, parent) {}

    [[nodiscard]] double NominalFreq(int i) const { return Nominal(i); }
    [[nodiscard]] double OverDropFreq(int i) const { return Absolute(Setpoint::OverDrop, i); }
    [[nodiscard]] double OverPickFreq(int i) const { return Absolute(Setpoint::OverPick, i); }
    [[nodiscard]] double UnderPickFreq(int i) const { return Absolute(Setpoint::UnderPick, i); }
    [[nodiscard]] double UnderDropFreq(int i) const { return Absolute(Setpoint::UnderDrop, i); }
};
