/*
 * Reads and writes the Trends window's settings in the registry wrapper under the key the base
 * subkey plus key() names. Load switches auto-creation off while opening, so a key that was never
 * saved gives the defaults without being created, and it puts the caller's flag back on both
 * paths. Save switches it on so the key is made.
 */
#include "trends/TrendSettings.h"

#include <algorithm>
#include <optional>

#include "app/clsQTR_Registry.h"
#include "base/ComponentError.h"

TrendSettings TrendSettings::Load(clsQTR_Registry& registry, const QString& base) {
    TrendSettings s;
    // The caller's flag is kept so it can be restored after the open, whether the open succeeds or
    // throws.
    const bool autoCreate = registry.AutoCreate();
    registry.setAutoCreate(false);
    registry.setSubKey(base + key());
    try {
        registry.OpenKey();
    } catch (const ComponentError& e) {
        // Restored before rethrowing, so any other store error leaves the registry object as it
        // was found.
        registry.setAutoCreate(autoCreate);
        if (e.number() != clsQTR_Registry::kErrNoSuchKey) throw;
        return s;  // never saved: the defaults
    }
    registry.setAutoCreate(autoCreate);
    // The mask drops every bit at or above kChannelCount, so a stored value with stray high bits
    // still gives a valid channel set.
    if (const auto v = registry.DwordIfPresent(QStringLiteral("Channels")))
        s.channels = trends::TrendBuffer::Channels(quint32(*v) & ((1u << trends::kChannelCount) - 1));
    // Only one of kSpans is taken: a stored 300, for example, keeps the default of 600 seconds.
    if (const auto v = registry.DwordIfPresent(QStringLiteral("Span"));
        v && std::find(std::begin(kSpans), std::end(kSpans), *v) != std::end(kSpans))
        s.spanSeconds = *v;
    // Only 1 means drawn; any other stored number, such as 2, reads as false.
    if (const auto v = registry.DwordIfPresent(QStringLiteral("Setpoints"))) s.setpoints = *v == 1;
    if (const auto v = registry.DwordIfPresent(QStringLiteral("Events"))) s.events = *v == 1;
    registry.CloseKey();
    return s;
}

void TrendSettings::Save(clsQTR_Registry& registry, const QString& base) const {
    const bool autoCreate = registry.AutoCreate();
    // Auto-creation is on only for this open, so the first save makes the key.
    registry.setAutoCreate(true);
    registry.setSubKey(base + key());
    registry.OpenKey();
    registry.setAutoCreate(autoCreate);
    registry.setValue(QStringLiteral("Channels"), clsQTR_Registry::REG_DWORD, qint32(channels.to_ulong()));
    registry.setValue(QStringLiteral("Span"), clsQTR_Registry::REG_DWORD, spanSeconds);
    registry.setValue(QStringLiteral("Setpoints"), clsQTR_Registry::REG_DWORD, setpoints ? 1 : 0);
    registry.setValue(QStringLiteral("Events"), clsQTR_Registry::REG_DWORD, events ? 1 : 0);
    registry.CloseKey();
}
