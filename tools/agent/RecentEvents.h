#pragma once

#include "EventTracker.h"
#include "groups/CDataGroup.h"

// The head of the event history: records 0-19 (registers 150-249), the newest events. The agent's own
// data group, polled in place of the Event History window's seven blocks: new events always arrive at
// record 0, so the head is all the agent needs to see them.
class RecentEvents : public CDataGroup {
    Q_OBJECT
public:
    // No window type uses this WinID (they are 0-20; 22 is the setup file, 40 the command line).
    static constexpr qint32 kWinID = 41;

    explicit RecentEvents(CMsgManager* manager, QObject* parent = nullptr);

    [[nodiscard]] const EventTracker::Head& head() const { return m_head; }

protected:
    void DecodeBlock(int block, const Registers& regs) override;

private:
    EventTracker::Head m_head{};
};
