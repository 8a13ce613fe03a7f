#pragma once

#include <QString>
#include <QtGlobal>
#include <array>

// What the Trends window and `field-console-cli log` record: the source information group's measured
// block (registers 2-15), line-to-neutral and line-to-line voltages and frequency of both sources.
namespace trends {

// In the column order of the CSV file: Source N's seven values, then Source E's.
enum Channel : int {
    NVoltAN,
    NVoltBN,
    NVoltCN,
    NVoltAB,
    NVoltBC,
    NVoltCA,
    NFreq,
    EVoltAN,
    EVoltBN,
    EVoltCN,
    EVoltAB,
    EVoltBC,
    EVoltCA,
    EFreq,
};
inline constexpr int kChannelCount = 14;
inline constexpr int kChannelsPerSource = 7;

// The raw register values (ten times volts or hertz), as the data class holds them.
using RawValues = std::array<qint16, kChannelCount>;

// One sample: the time of the reply it came from and the values, or a lost reply (no values).
struct Sample {
    qint64 timeMs = 0;  // ms since the epoch (UTC)
    bool lost = false;
    RawValues raw{};
};

[[nodiscard]] constexpr bool isFrequency(int channel) { return channel == NFreq || channel == EFreq; }
[[nodiscard]] constexpr int sourceOf(int channel) { return channel / kChannelsPerSource; }
// The value shown: register / 10, volts or hertz.
[[nodiscard]] constexpr double value(qint16 raw) { return raw / 10.0; }

// "n_volt_an" ... "e_freq": the CSV column name.
[[nodiscard]] QString columnName(int channel);
// "N  A-N", "E  Freq": the short label of the check box and the legend.
[[nodiscard]] QString shortLabel(int channel);
// "Source N  Voltage A-N": the long label (hover text, tooltips).
[[nodiscard]] QString longLabel(int channel);

}  // namespace trends
