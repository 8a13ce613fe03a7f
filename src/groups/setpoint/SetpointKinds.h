#pragma once

#include <array>
#include <span>

#include "groups/CDataGroup.h"

// The voltage and the frequency setpoints share their rules (CSetpointGroup, CSetpointWindow,
// CSetpointDialog); everything in which they differ is in the two tables at the end of this file.
namespace setpoint {

enum class Setpoint { OverDrop, OverPick, UnderPick, UnderDrop, Time, Nominal };

struct Layout {
    // The five registers of a source, in register order (Source E's right after Source N's).
    std::array<Setpoint, 5> order;
    // By Setpoint: what a threshold is a percentage of (another threshold, or Nominal).
    std::array<Setpoint, 5> of;
};

// A row, top to bottom. In the window: labels lblTitle<name>, lblUnit<name>, lbl<name>_<s> (the
// placeholder until the first poll) and, for a threshold, lbl<name><suffix>_<s> (the absolute value).
// In the setup dialog: lblTitle<name>_<s>, txt<name>_<s> (a number in [min, max]),
// lbl<name><suffix>_<s> for a threshold (its live absolute value), and lbl<name>Range_<s> (the hint).
struct Row {
    Setpoint which;
    const char* name;
    const char* title;
    const char* unit;
    const char* placeholder;
    const char* hint;
    double min;
    double max;
};
// The window's absolute values: name suffix, text before the first poll, widest text, format.
struct AbsoluteColumn {
    const char* suffix;
    const char* placeholder;
    const char* widest;
    const char16_t* format;
};
// The dialog's live values: name suffix, first text, widest text, format; `whole`: the texts are
// taken as whole numbers and the nominal value rounded to a whole number (else both as they are).
struct LiveColumn {
    const char* suffix;
    const char* initial;
    const char* widest;
    const char16_t* format;
    bool whole;
};

struct Kind {
    qint32 winId;
    std::span<const CDataGroup::ReadBlock> reads;    // the setpoints of both sources, then the nominals
    std::span<const CDataGroup::WriteBlock> writes;  // each covers whole sources
    Layout layout;
    const char* window;  // object name and title
    const char* windowTitle;
    std::span<const Row> rows;
    AbsoluteColumn absolute;
    const char* dialog;
    const char* dialogTitle;
    LiveColumn live;
};

using S = Setpoint;

// --- Voltage: registers 45-54; over dropout of nominal, over pickup of the dropout -----------------
inline constexpr CDataGroup::ReadBlock kVoltReads[] = {{45, 10}, {24, 2}};  // N 45-49, E 50-54; nominal V
inline constexpr CDataGroup::WriteBlock kVoltWrites[] = {{16, 45, 5}, {16, 50, 5}};  // Source N, Source E
inline constexpr Row kVoltRows[] = {
    {S::UnderPick, "UnderPick", "Under Volt Pickup", "% of Nominal", "XXX", "(85% - 100% Nominal)", 85, 100},
    {S::UnderDrop, "UnderDrop", "Under Volt Dropout", "% of Pickup", "XXX", "(75% - 98% Pickup)", 75, 98},
    {S::OverDrop, "OverDrop", "Over Volt Dropout", "% of Nominal", "XXX", "(105% - 135% Nominal)", 105, 135},
    {S::OverPick, "OverPick", "Over Volt Pickup", "% of Dropout", "XXX", "(95% - 100% Dropout)", 95, 100},
    {S::Time, "DebounceTime", "Debounce Time", "Seconds", "X.X", "(0.1 Sec - 9.9 Sec)", 0.1, 9.9},
};
inline constexpr Kind kVoltage{5,
                               kVoltReads,
                               kVoltWrites,
                               // by OverDrop, OverPick, UnderPick, UnderDrop (Time: none)
                               {{S::OverDrop, S::OverPick, S::UnderPick, S::UnderDrop, S::Time},
                                {S::Nominal, S::OverDrop, S::Nominal, S::UnderPick, S::Nominal}},
                               "DW_M852_VoltSet",
                               "Voltage Setpoints",
                               kVoltRows,
                               {"Volt", "(XXX V)", "(0000 V)", u"(0 V)"},
                               "SU_M852_VoltSet",
                               "Voltage Setpoints Setup",
                               {"Volts", "0V", "0000V", u"0V", true}};

// --- Frequency: registers 55-64; over pickup of nominal, over dropout of the pickup ---------------
inline constexpr CDataGroup::ReadBlock kFreqReads[] = {{55, 10}, {26, 2}};  // N 55-59, E 60-64; nominal Hz
inline constexpr CDataGroup::WriteBlock kFreqWrites[] = {{16, 55, 10}};     // both sources in one packet
inline constexpr Row kFreqRows[] = {
    {S::UnderPick, "UnderPick", "Under Freq Pickup", "% of Nominal", "XXX", "(80% - 95% Nominal)", 80, 95},
    {S::UnderDrop, "UnderDrop", "Under Freq Dropout", "% of Pickup", "XXX", "(95% - 99% Pickup)", 95, 99},
    {S::OverPick, "OverPick", "Over Freq Pickup", "% of Nominal", "XXX", "(105% - 120% Nominal)", 105, 120},
    {S::OverDrop, "OverDrop", "Over Freq Dropout", "% of Pickup", "XXX", "(101% - 105% Pickup)", 101, 105},
    {S::Time, "DebounceTime", "Freq Dropout Time", "Seconds", "XX.X", "(0.1 Sec - 15 Sec)", 0.1, 15},
};
inline constexpr Kind kFrequency{4,
                                 kFreqReads,
                                 kFreqWrites,
                                 // by OverDrop, OverPick, UnderPick, UnderDrop (Time: none)
                                 {{S::OverDrop, S::OverPick, S::UnderDrop, S::UnderPick, S::Time},
                                  {S::OverPick, S::Nominal, S::Nominal, S::UnderPick, S::Nominal}},
                                 "DW_M852_FreqSet",
                                 "Frequency Setpoints",
                                 kFreqRows,
                                 {"Freq", "(XX.X Hz)", "(000.0 Hz)", u"(0.0 Hz)"},
                                 "SU_M852_FreqSet",
                                 "Frequency Setpoints Setup",
                                 {"Freq", "0.0 Hz", "000.0 Hz", u"0.0 Hz", false}};

}  // namespace setpoint
