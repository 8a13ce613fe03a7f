#pragma once

#include "groups/setpoint/CSetpointWindow.h"

class C_M852_FreqSet;

// The Frequency Setpoints window (setpoint::kFrequency): the four thresholds in percent with their
// absolute hertz, and the dropout time.
class DW_M852_FreqSet : public CSetpointWindow {
    Q_OBJECT
public:
    explicit DW_M852_FreqSet(QWidget* parent = nullptr);
    DW_M852_FreqSet(std::unique_ptr<C_M852_FreqSet> data, QWidget* parent = nullptr);

protected:
    CSetupDialog* CreateSetupDialog(QWidget* owner) override;
};
