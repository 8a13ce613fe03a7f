#pragma once

#include "groups/setpoint/CSetpointWindow.h"

class C_M852_VoltSet;

// The Voltage Setpoints window (setpoint::kVoltage): the four thresholds in percent with their
// absolute volts, and the debounce time.
class DW_M852_VoltSet : public CSetpointWindow {
    Q_OBJECT
public:
    explicit DW_M852_VoltSet(QWidget* parent = nullptr);
    DW_M852_VoltSet(std::unique_ptr<C_M852_VoltSet> data, QWidget* parent = nullptr);

protected:
    CSetupDialog* CreateSetupDialog(QWidget* owner) override;
};
