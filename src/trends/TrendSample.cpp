/*
 * Builds the text names of a channel from two parts. The first is the source letter: N for the
 * first seven channels and E for the rest. The second is the quantity, picked by the channel's
 * position within its source. For example, channel 9 is source 1 at position 2, so it gives
 * "e_volt_cn", "E C-N" and "Source E Voltage C-N".
 */
#include "trends/TrendSample.h"

#include <QStringList>

namespace trends {

namespace {
// Per-source quantity, in channel order within a source.
constexpr const char* kQuantity[kChannelsPerSource] = {"volt_an", "volt_bn", "volt_cn", "volt_ab",
                                                       "volt_bc", "volt_ca", "freq"};
constexpr const char* kShort[kChannelsPerSource] = {"A-N", "B-N", "C-N", "A-B", "B-C", "C-A", "Freq"};
constexpr const char* kLong[kChannelsPerSource] = {"Voltage A-N", "Voltage B-N", "Voltage C-N", "Voltage A-B",
                                                   "Voltage B-C", "Voltage C-A", "Frequency"};
// A channel out of range gives an empty string from every name function.
bool valid(int channel) { return channel >= 0 && channel < kChannelCount; }
QChar sourceLetter(int channel) { return sourceOf(channel) == 0 ? u'N' : u'E'; }
}  // namespace

QString columnName(int channel) {
    if (!valid(channel)) return {};
    return QString(sourceLetter(channel).toLower()) + u'_' +
           QLatin1String(kQuantity[channel % kChannelsPerSource]);
}

QString shortLabel(int channel) {
    if (!valid(channel)) return {};
    return QString(sourceLetter(channel)) + u' ' + QLatin1String(kShort[channel % kChannelsPerSource]);
}

QString longLabel(int channel) {
    if (!valid(channel)) return {};
    return QStringLiteral("Source ") + sourceLetter(channel) + u' ' +
           QLatin1String(kLong[channel % kChannelsPerSource]);
}

}  // namespace trends
