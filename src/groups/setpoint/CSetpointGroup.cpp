/*
 * Holds a setpoint group's registers and turns percentages into absolute values. DecodeBlock and
 * EncodeBlock map register positions to thresholds through the Layout's order, five registers per
 * source. Every per-source accessor goes through at and index, which reject the nominal and any
 * source outside 0..2.
 */
#include "groups/setpoint/CSetpointGroup.h"

#include "base/ComponentError.h"
#include "groups/SharedRoutines.h"

CSetpointGroup::CSetpointGroup(const setpoint::Kind& kind, CMsgManager* manager, QObject* parent)
    : CDataGroup(kind.winId, kind.reads, kind.writes, manager, parent), m_layout(kind.layout) {}

std::size_t CSetpointGroup::index(int i) {
    if (i < 0 || i >= 3) throw IndexOutOfRangeError();
    return std::size_t(i);
}

qint16 CSetpointGroup::at(Setpoint which, int i) const {
    // Reuses the non-const lookup; only a value is returned and nothing is written.
    return const_cast<CSetpointGroup*>(this)->at(which, i);
}

qint16& CSetpointGroup::at(Setpoint which, int i) {
    if (which == Setpoint::Nominal) throw IndexOutOfRangeError();
    return m_values[std::size_t(which)][index(i)];
}
double CSetpointGroup::Nominal(int i) const { return m_Nominal[index(i)] / 10.0; }

double CSetpointGroup::Absolute(Setpoint which, int i) const {
    if (which == Setpoint::Time || which == Setpoint::Nominal) return 0;
    const Setpoint of = m_layout.of[std::size_t(which)];
    // Follows `of` until it reaches the nominal. A nominal register of 1200 is 120.0, so an under
    // pickup of 90 is 108 and a dropout of 95 of that pickup is 102.6. The Layout's chains must
    // end at Nominal.
    return (of == Setpoint::Nominal ? Nominal(i) : Absolute(of, i)) * Value(which, i) / 100.0;
}

void CSetpointGroup::setDebounceTime(int i, double seconds) {
    qint16& time = at(Setpoint::Time, i);
    time = ToRegister(seconds, 10);
}

void CSetpointGroup::DecodeBlock(int block, const Registers& r) {
    if (block == 1) {
        m_Nominal[0] = r[0];
        m_Nominal[1] = r[1];
        return;
    }
    // Every block other than 1 is taken as the setpoint block: register 5 × s + k is source s's
    // k-th threshold in Layout order, so r[7] is Source E's third.
    for (int s = 0; s < 2; ++s)
        for (std::size_t k = 0; k < m_layout.order.size(); ++k)
            m_values[std::size_t(m_layout.order[k])][std::size_t(s)] = r[5 * s + int(k)];
}

// A write block covers whole sources: Source N's five registers first, then Source E's.
std::vector<qint16> CSetpointGroup::EncodeBlock(int block) const {
    const WriteBlock& w = WriteBlocks()[std::size_t(block)];
    // The source of the block's first register; a write that starts five registers after the first
    // read block, with count 5, encodes Source E alone.
    const int first = (w.start - ReadBlocks()[0].start) / 5;
    std::vector<qint16> out;
    for (int s = first; s < first + w.count / 5; ++s)
        for (Setpoint which : m_layout.order) out.push_back(m_values[std::size_t(which)][std::size_t(s)]);
    return out;
}
