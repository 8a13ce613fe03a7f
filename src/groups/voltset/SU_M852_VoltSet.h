#pragma once

#include "groups/setpoint/CSetpointDialog.h"

// Voltage Setpoints Setup (setpoint::kVoltage): the live absolute values take the texts as whole
// numbers and the nominal voltage rounded to whole volts. OK writes registers 45-49 and then 50-54.
class SU_M852_VoltSet : public CSetpointDialog {
    Q_OBJECT
public:
    explicit SU_M852_VoltSet(QWidget* parent = nullptr) : CSetpointDialog(setpoint::kVoltage, parent) {}
};
