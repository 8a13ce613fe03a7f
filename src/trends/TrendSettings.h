#pragma once

#include <QString>
#include <QtGlobal>

#include "trends/TrendBuffer.h"

class clsQTR_Registry;

// What the Trends window keeps in the settings store between runs, as a value with defaults:
//
//   <base>Trends   Channels (REG_DWORD, bit c = channel c shown), Span (REG_DWORD, seconds: 60,
//                  600, 3600 or 86400), Setpoints, Events (REG_DWORD, 1 = drawn)
//
// A value that is missing or cannot be used keeps its default; nothing is read from a key that does
// not exist yet. Store errors other than an unreadable value are raised (ComponentError).
struct TrendSettings {
    static constexpr qint32 kSpans[] = {60, 600, 3600, 86400};
    // The line-to-line voltages and the frequency of both sources.
    static constexpr quint32 kDefaultChannels =
        (1u << trends::NVoltAB) | (1u << trends::NVoltBC) | (1u << trends::NVoltCA) | (1u << trends::NFreq) |
        (1u << trends::EVoltAB) | (1u << trends::EVoltBC) | (1u << trends::EVoltCA) | (1u << trends::EFreq);

    trends::TrendBuffer::Channels channels{kDefaultChannels};
    qint32 spanSeconds = 600;
    bool setpoints = true;
    bool events = true;

    [[nodiscard]] static TrendSettings Load(clsQTR_Registry& registry, const QString& baseSubkey);
    void Save(clsQTR_Registry& registry, const QString& baseSubkey) const;
    static QString key() { return QStringLiteral("Trends"); }
};
