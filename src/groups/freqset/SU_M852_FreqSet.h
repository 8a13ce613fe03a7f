#pragma once

#include "groups/setpoint/CSetpointDialog.h"

// Frequency Setpoints Setup (setpoint::kFrequency): the live absolute values take the texts as
// decimals and the nominal frequency unrounded. OK writes registers 55-64 in one packet.
class SU_M852_FreqSet : public CSetpointDialog {
    Q_OBJECT
public:
    explicit SU_M852_FreqSet(QWidget* parent = nullptr) : CSetpointDialog(setpoint::kFrequency, parent) {}
};
