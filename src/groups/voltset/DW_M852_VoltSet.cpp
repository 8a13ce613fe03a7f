/*
 * Builds the Voltage Setpoints window on CSetpointWindow with its own C_M852_VoltSet data, and
 * gives SU_M852_VoltSet as its setup dialog.
 */
#include "groups/voltset/DW_M852_VoltSet.h"

#include "groups/voltset/C_M852_VoltSet.h"
#include "groups/voltset/SU_M852_VoltSet.h"

// With no data given, the window makes its own C_M852_VoltSet, which has no message manager.
DW_M852_VoltSet::DW_M852_VoltSet(QWidget* parent)
    : DW_M852_VoltSet(std::make_unique<C_M852_VoltSet>(), parent) {}

DW_M852_VoltSet::DW_M852_VoltSet(std::unique_ptr<C_M852_VoltSet> data, QWidget* parent)
    : CSetpointWindow(setpoint::kVoltage, std::move(data), parent) {}

CSetupDialog* DW_M852_VoltSet::CreateSetupDialog(QWidget* owner) { return new SU_M852_VoltSet(owner); }
