#pragma once

#include <QDateTime>
#include <QString>
#include <array>
#include <vector>

// Finds the events a controller logged since the last look at the head of its event history.
//
// The controller keeps its history newest first: a new event moves every record down by one and takes
// record 0. The agent reads only the first 20 records (one block) and finds where the records it knew
// now sit: the smallest shift k for which the new head's records k..19 equal the known records
// 0..19-k; the k records in front are new. The first head seen is the baseline (events from before
// the agent started are not new). A head with no overlap is either a cleared history (it ends in empty
// records: everything in it is new) or more than 19 events since the last look, when events before the
// oldest in the head may have been missed (`gap`).
class EventTracker {
public:
    static constexpr int kHead = 20;

    struct Record {
        qint16 time = 0;  // minutes after midnight
        qint16 date = 0;  // PackedDate
        qint16 code = 0;
        qint16 state = 0;  // 1 = set, anything else = cleared
        qint16 extra = 0;
        bool operator==(const Record&) const = default;
        // Codes 1..231 are events; anything else is an empty record.
        [[nodiscard]] bool isEvent() const { return code >= 1 && code <= 231; }
        [[nodiscard]] bool isSet() const { return state == 1; }
        // The controller's time of the event as a local date-time (invalid when the date word is not a
        // date).
        [[nodiscard]] QDateTime when() const;
        // The text the Event History window shows for it ("Test Button", "Test Button Released").
        [[nodiscard]] QString text() const;
    };
    using Head = std::array<Record, kHead>;

    struct Update {
        std::vector<Record> newEvents;  // oldest first
        bool gap = false;               // events older than these may have been missed
    };

    // Takes the head just read.
    Update update(const Head& head);

    [[nodiscard]] bool hasBaseline() const { return m_known; }
    // The newest record of the history (record 0), when it is an event.
    [[nodiscard]] const Record* newest() const;
    // Forgets the baseline: the next head is taken as it is (after a reconnect, which may be another
    // controller on the same line).
    void reset() { m_known = false; }

private:
    Head m_head{};
    bool m_known = false;
};
