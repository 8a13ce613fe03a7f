/*
 * The Frequency Setpoints window. Its default constructor creates its own C_M852_FreqSet, and its
 * setup dialog is SU_M852_FreqSet.
 */
#include "groups/freqset/DW_M852_FreqSet.h"

#include "groups/freqset/C_M852_FreqSet.h"
#include "groups/freqset/SU_M852_FreqSet.h"

DW_M852_FreqSet::DW_M852_FreqSet(QWidget* parent)
    : DW_M852_FreqSet(std::make_unique<C_M852_FreqSet>(), parent) {}

DW_M852_FreqSet::DW_M852_FreqSet(std::unique_ptr<C_M852_FreqSet> data, QWidget* parent)
    : CSetpointWindow(setpoint::kFrequency, std::move(data), parent) {}

CSetupDialog* DW_M852_FreqSet::CreateSetupDialog(QWidget* owner) { return new SU_M852_FreqSet(owner); }
