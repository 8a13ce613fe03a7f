#pragma once

#include "comm/CScanLoop.h"

// The agent's scan loop: the program's own, with one door shut. The agent builds read requests only
// (function 3); this loop refuses to hand any other frame to the port, so nothing the agent links
// (the data groups can queue writes for their setup dialogs and commands) can ever write to a
// controller it watches. A refused frame is counted and dropped like a frame that failed to build.
class ReadOnlyScanLoop : public CScanLoop {
    Q_OBJECT
public:
    using CScanLoop::CScanLoop;

    void COM_Send(const QByteArray& frame) override;
    [[nodiscard]] quint64 refusedFrames() const { return m_refused; }

private:
    quint64 m_refused = 0;
};
