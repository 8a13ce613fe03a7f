/*
 * Passes only Modbus read-holding-registers frames (function code at byte 1) to the base scan
 * loop; any other frame is counted and raises ComponentError.
 */
#include "ReadOnlyScanLoop.h"

#include "base/ComponentError.h"

void ReadOnlyScanLoop::COM_Send(const QByteArray& frame) {
    constexpr char kReadHoldingRegisters = 3;
    if (frame.size() < 2 || frame.at(1) != kReadHoldingRegisters) {
        ++m_refused;
        throw ComponentError(kComponentErrorBase, QStringLiteral("ReadOnlyScanLoop::COM_Send"),
                             QStringLiteral("The agent sends read requests only"));
    }
    CScanLoop::COM_Send(frame);
}
