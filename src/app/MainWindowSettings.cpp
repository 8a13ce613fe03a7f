/*
 * Maps MainWindowSettings to and from three registry keys below a base subkey, using one
 * clsQTR_Registry that holds a single open key at a time. Each section opens its key, reads or
 * writes, and closes it before the next section. Helpers turn stored values into typed fields and
 * fall back to the struct's defaults when a value is missing, out of range or unreadable. Only the
 * ComponentError numbers for an unreadable value or a missing key are absorbed; any other error
 * propagates. Load creates the start and settings keys but not the overrides key, and Save keeps
 * the overrides key in step with the map.
 */
#include "app/MainWindowSettings.h"

#include <limits>

#include "app/clsQTR_Registry.h"
#include "base/ComponentError.h"

namespace {

// A 16-bit setting; a stored number that does not fit keeps the default.
std::optional<qint16> readInt16(clsQTR_Registry& registry, const QString& name) {
    // A stored 40000 is above 32767 and gives nullopt, so the caller keeps its default rather than
    // a wrapped negative number.
    const auto value = registry.DwordIfPresent(name);
    if (!value || *value < std::numeric_limits<qint16>::min() || *value > std::numeric_limits<qint16>::max())
        return std::nullopt;
    return qint16(*value);
}

// A REG_SZ value, or empty text when it is missing or unreadable.
QString readString(clsQTR_Registry& registry, const QString& name) {
    try {
        return registry.Value(name, clsQTR_Registry::REG_SZ).toString();
    } catch (const ComponentError& e) {
        if (e.number() != clsQTR_Registry::kErrValueRead) throw;
        return {};
    }
}

qint16 readRate(clsQTR_Registry& registry, const QString& name) {
    const auto value = readInt16(registry, name);
    // The scan timer needs at least 1 ms; 0 or less can only come from a hand-edited store.
    if (!value || *value < 1) return MainWindowSettings::kDefaultScanRate;
    return *value;
}

// Opens key (creating it); true when it existed before. The key stays open.
bool openKey(clsQTR_Registry& registry, const QString& key) {
    registry.setSubKey(key);
    // Because openKey creates the key when it is missing, this returns false on a first start and
    // the caller reads nothing. The key is open either way and must be closed.
    return registry.OpenKey() == clsQTR_Registry::kOpenedExistingKey;
}

// Opens key without creating it; false when it does not exist.
bool openExistingKey(clsQTR_Registry& registry, const QString& key) {
    const bool autoCreate = registry.AutoCreate();
    registry.setAutoCreate(false);
    registry.setSubKey(key);
    bool opened = true;
    try {
        registry.OpenKey();
    } catch (const ComponentError& e) {
        // AutoCreate is restored before the rethrow as well, so a failed open never leaves the
        // registry unable to create keys.
        registry.setAutoCreate(autoCreate);
        if (e.number() != clsQTR_Registry::kErrNoSuchKey) throw;
        opened = false;
    }
    registry.setAutoCreate(autoCreate);
    return opened;
}

}  // namespace

MainWindowSettings MainWindowSettings::Load(clsQTR_Registry& registry, const QString& base) {
    MainWindowSettings s;
    if (openKey(registry, base + startKey())) {
        s.placement.left = registry.DwordIfPresent(QStringLiteral("Wnd_Left"));
        s.placement.top = registry.DwordIfPresent(QStringLiteral("Wnd_Top"));
        s.placement.width = registry.DwordIfPresent(QStringLiteral("Wnd_Width"));
        s.placement.height = registry.DwordIfPresent(QStringLiteral("Wnd_Height"));
    }
    // Closed unconditionally, since openKey also leaves a newly created key open.
    registry.CloseKey();

    if (openKey(registry, base + settingsKey())) {
        if (const auto port = readInt16(registry, QStringLiteral("LastPortNum"))) s.portNumber = *port;
        s.readScanRate = readRate(registry, QStringLiteral("LastReadScanRate"));
        s.writeScanRate = readRate(registry, QStringLiteral("LastWriteScanRate"));
        // Missing or unreadable (a first start, or settings stored before the value existed): on.
        if (const auto automatic = registry.DwordIfPresent(QStringLiteral("AutoScanRate")))
            s.automaticScanRate = *automatic == 1;
        // Any text other than "network", including an unreadable value, selects serial.
        s.useNetwork = readString(registry, QStringLiteral("Connection")) == QStringLiteral("network");
        s.netAddress = readString(registry, QStringLiteral("NetAddress"));
        const QString framing = readString(registry, QStringLiteral("NetFraming"));
        // Any other framing, including empty text, keeps "rtu".
        if (framing == QStringLiteral("rtu") || framing == QStringLiteral("mbap")) s.netFraming = framing;
        const auto unit = registry.DwordIfPresent(QStringLiteral("NetUnit"));
        // A stored 300 and a missing value both give -1.
        s.netUnit = unit && *unit >= 0 && *unit <= 255 ? *unit : -1;
    }
    registry.CloseKey();

    // The overrides key is only opened, never created, so Load leaves no empty key behind. When
    // the key is absent there is nothing to close.
    if (openExistingKey(registry, base + overridesKey())) {
        for (const QString& name : registry.ValueNames()) {
            bool ok = false;
            const int number = name.toInt(&ok);
            // Value names that are not numbers are ignored. An empty path or an unreadable value
            // skips that port.
            if (!ok) continue;
            try {
                const QString path = registry.Value(name, clsQTR_Registry::REG_SZ).toString();
                if (!path.isEmpty()) s.portOverrides.insert(number, path);
            } catch (const ComponentError& e) {
                if (e.number() != clsQTR_Registry::kErrValueRead) throw;
            }
        }
        registry.CloseKey();
    }
    return s;
}

void MainWindowSettings::Save(clsQTR_Registry& registry, const QString& base) const {
    openKey(registry, base + startKey());
    registry.setValue(QStringLiteral("Wnd_Left"), clsQTR_Registry::REG_DWORD, placement.left.value_or(0));
    registry.setValue(QStringLiteral("Wnd_Top"), clsQTR_Registry::REG_DWORD, placement.top.value_or(0));
    registry.setValue(QStringLiteral("Wnd_Width"), clsQTR_Registry::REG_DWORD, placement.width.value_or(0));
    registry.setValue(QStringLiteral("Wnd_Height"), clsQTR_Registry::REG_DWORD, placement.height.value_or(0));
    registry.CloseKey();

    openKey(registry, base + settingsKey());
    registry.setValue(QStringLiteral("LastPortNum"), clsQTR_Registry::REG_DWORD, portNumber);
    registry.setValue(QStringLiteral("LastReadScanRate"), clsQTR_Registry::REG_DWORD, readScanRate);
    registry.setValue(QStringLiteral("LastWriteScanRate"), clsQTR_Registry::REG_DWORD, writeScanRate);
    registry.setValue(QStringLiteral("AutoScanRate"), clsQTR_Registry::REG_DWORD, automaticScanRate ? 1 : 0);
    registry.setValue(QStringLiteral("Connection"), clsQTR_Registry::REG_SZ,
                      useNetwork ? QStringLiteral("network") : QStringLiteral("serial"));
    registry.setValue(QStringLiteral("NetAddress"), clsQTR_Registry::REG_SZ, netAddress);
    registry.setValue(QStringLiteral("NetFraming"), clsQTR_Registry::REG_SZ, netFraming);
    registry.setValue(QStringLiteral("NetUnit"), clsQTR_Registry::REG_DWORD, netUnit);
    registry.CloseKey();

    // With no overrides, an absent key stays absent; with any override, the key is created. The
    // comma expression opens the key and yields true.
    const bool exists = portOverrides.isEmpty() ? openExistingKey(registry, base + overridesKey())
                                                : (openKey(registry, base + overridesKey()), true);
    if (exists) {
        for (const QString& name : registry.ValueNames()) {
            bool ok = false;
            const int number = name.toInt(&ok);
            // Deletes every value whose name is not the canonical decimal of a kept port. For
            // example, "07" parses as 7 but is not "7", so it is removed and "7" is written again
            // below.
            if (!ok || name != QString::number(number) || !portOverrides.contains(number))
                registry.DeleteValue(name);
        }
        for (auto it = portOverrides.cbegin(); it != portOverrides.cend(); ++it)
            registry.setValue(QString::number(it.key()), clsQTR_Registry::REG_SZ, it.value());
        registry.CloseKey();
    }
}
