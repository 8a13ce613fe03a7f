/*
 * Polls one block of 100 registers starting at 150 and unpacks it into 20 five-word event records,
 * replacing the kept head only after the whole block is decoded.
 */
#include "RecentEvents.h"

namespace {
constexpr int kRecordSize = 5;
constexpr CDataGroup::ReadBlock kReads[] = {
    {150, qint16(EventTracker::kHead* kRecordSize)},  // records 0-19, newest first
};
}  // namespace

RecentEvents::RecentEvents(CMsgManager* manager, QObject* parent)
    : CDataGroup(kWinID, kReads, {}, manager, parent) {}

void RecentEvents::DecodeBlock(int, const Registers& r) {
    EventTracker::Head head;
    for (int j = 0; j < EventTracker::kHead; ++j) {
        EventTracker::Record& e = head[std::size_t(j)];
        // Record j occupies block offsets 5j to 5j+4; for example, record 2 starts at offset 10,
        // register 160.
        e.time = r[kRecordSize * j];
        e.date = r[kRecordSize * j + 1];
        e.code = r[kRecordSize * j + 2];
        e.state = r[kRecordSize * j + 3];
        e.extra = r[kRecordSize * j + 4];
    }
    m_head = head;  // only a whole block replaces the head
}
