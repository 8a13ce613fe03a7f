#pragma once

#include <array>

#include "groups/CDataGroup.h"
#include "groups/setpoint/SetpointKinds.h"

// The data object of a setpoint group: per source (index 0 = Source N, 1 = Source E) an over pickup
// and dropout and an under pickup and dropout in percent, and a time in tenths of a second, five
// registers a source; plus the nominal value of each source, read for the absolute values only and
// never written. The group's Kind gives its blocks, register order and what each threshold is a
// percentage of. Per-source accessors take 0..2 (slot 2 is never filled); 3 or more is an
// IndexOutOfRangeError.
class CSetpointGroup : public CDataGroup {
    Q_OBJECT
public:
    using Setpoint = setpoint::Setpoint;

    [[nodiscard]] qint16 OverDrop(int i) const { return at(Setpoint::OverDrop, i); }
    void setOverDrop(int i, qint16 v) { at(Setpoint::OverDrop, i) = v; }
    [[nodiscard]] qint16 OverPick(int i) const { return at(Setpoint::OverPick, i); }
    void setOverPick(int i, qint16 v) { at(Setpoint::OverPick, i) = v; }
    [[nodiscard]] qint16 UnderPick(int i) const { return at(Setpoint::UnderPick, i); }
    void setUnderPick(int i, qint16 v) { at(Setpoint::UnderPick, i) = v; }
    [[nodiscard]] qint16 UnderDrop(int i) const { return at(Setpoint::UnderDrop, i); }
    void setUnderDrop(int i, qint16 v) { at(Setpoint::UnderDrop, i) = v; }
    // Seconds; written as seconds × 10 rounded half to even (OverflowError, value kept, beyond 16 bits).
    [[nodiscard]] double DebounceTime(int i) const { return at(Setpoint::Time, i) / 10.0; }
    void setDebounceTime(int i, double seconds);
    // The nominal value of source `i` (tenths of a volt or hertz in the register).
    [[nodiscard]] double Nominal(int i) const;

    // The percentage of a threshold (the time: its register, tenths of a second).
    [[nodiscard]] qint16 Value(Setpoint which, int i) const { return at(which, i); }
    // The absolute value of a threshold (volts, hertz) from the unrounded nominal value.
    [[nodiscard]] double Absolute(Setpoint which, int i) const;

protected:
    CSetpointGroup(const setpoint::Kind& kind, CMsgManager* manager, QObject* parent);

    void DecodeBlock(int block, const Registers& regs) override;
    std::vector<qint16> EncodeBlock(int block) const override;
    // Any reply that does not start at the setpoints is taken as the nominal block.
    int FallbackBlock() const override { return 1; }

private:
    using PerSource = std::array<qint16, 3>;
    [[nodiscard]] qint16 at(Setpoint which, int i) const;
    [[nodiscard]] qint16& at(Setpoint which, int i);
    // `i` as an index into a PerSource; IndexOutOfRangeError outside 0..2.
    static std::size_t index(int i);

    const setpoint::Layout& m_layout;
    std::array<PerSource, 5> m_values{};  // by Setpoint
    PerSource m_Nominal{};
};
