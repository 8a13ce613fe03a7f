/*
 * Turns a history record into a date-time and a text, and compares each newly read head of 20
 * records with the head kept from the last read to return the events that now sit in front of the
 * known ones, oldest first.
 */
#include "EventTracker.h"

#include "base/StringTable.h"
#include "groups/datetime/PackedDate.h"
#include "groups/history/EventList.h"

QDateTime EventTracker::Record::when() const {
    const QDate d = PackedDate::Decode(date);
    if (!d.isValid()) return {};
    return QDateTime(d, PackedDate::TimeOfDay(time));
}

QString EventTracker::Record::text() const {
    // A set event looks up kSetTextBase + code; a cleared one adds kClearedOffset. For example,
    // code 5 cleared gives kSetTextBase + 5 + kClearedOffset.
    const int id = EventList::kSetTextBase + code + (isSet() ? 0 : EventList::kClearedOffset);
    return StringTable::lookup(id).value_or(QStringLiteral("Event %1").arg(code));
}

const EventTracker::Record* EventTracker::newest() const {
    return m_known && m_head[0].isEvent() ? &m_head[0] : nullptr;
}

EventTracker::Update EventTracker::update(const Head& head) {
    Update u;
    if (!m_known) {
        m_head = head;
        m_known = true;
        return u;
    }
    int shift = kHead;
    // The loop stops at the smallest k whose records k..19 match known records 0..19-k, so k = 0
    // means nothing is new. Shift stays kHead when no k matches.
    for (int k = 0; k < kHead && shift == kHead; ++k) {
        bool same = true;
        for (int i = 0; i + k < kHead && same; ++i) same = head[std::size_t(i + k)] == m_head[std::size_t(i)];
        if (same) shift = k;
    }
    if (shift == kHead) {
        // No overlap. A cleared history ends in empty records; a full head means more than 19 new events.
        u.gap = head[kHead - 1].isEvent();
    }
    // Walking from shift-1 down to 0 returns the new records oldest first, and empty records in
    // front are skipped.
    for (int i = shift - 1; i >= 0; --i)
        if (head[std::size_t(i)].isEvent()) u.newEvents.push_back(head[std::size_t(i)]);
    m_head = head;
    return u;
}
