/*
 * Reports how each one-shot write of a data group ended. The message manager calls exchangeClosed
 * for each closed exchange, and raises PacketAborted for packets dropped before sending. Both
 * paths pass through isGroupWrite, so only non-persistent function 6 or 16 writes from window
 * types 0 to 20 reach writeFinished. Nothing is reported until attach has run, and attaching again
 * first unhooks the previous manager. NoticeText turns an outcome into the text shown to the user.
 */
#include "groups/WriteWatch.h"

#include "comm/CMsgManager.h"
#include "comm/ModbusException.h"

namespace {
// The data groups' window type codes; the setup file (22) and the command line (40) report their
// own writes.
constexpr qint32 kLastGroupWinID = 20;

// Function 6 writes one register and 16 several. For example, winId 22 with function 16 fails the
// window range and is left to its own owner.
bool isGroupWrite(qint32 winId, qint32 function, bool persistent) {
    return !persistent && (function == 6 || function == 16) && winId >= 0 && winId <= kLastGroupWinID;
}
}  // namespace

WriteWatch::WriteWatch(QObject* parent) : QObject(parent) {}

WriteWatch::~WriteWatch() { attach(nullptr); }

// Unhooks the old manager, both as an observer and from all its signals, before storing the new
// one, so a watch never reports for two managers at once. The destructor relies on attach(nullptr)
// for the same unhooking.
void WriteWatch::attach(CMsgManager* manager) {
    if (CMsgManager* old = m_manager.data()) {
        old->removeExchangeObserver(this);
        disconnect(old, nullptr, this, nullptr);
    }
    m_manager = manager;
    if (!manager) return;
    manager->addExchangeObserver(this);
    // A direct connection makes the slot run inside the call that aborts the packet, so NotSent is
    // raised within the Disconnect itself.
    connect(manager, &CMsgManager::PacketAborted, this, &WriteWatch::onPacketAborted, Qt::DirectConnection);
}

void WriteWatch::exchangeClosed(const LinkExchange& x) {
    if (!isGroupWrite(x.winId, x.function, x.persistent)) return;
    // Only a valid echo counts as Confirmed and only an exception reply as Refused; any other
    // outcome becomes NotConfirmed.
    switch (x.outcome) {
        case ExchangeOutcome::Valid:
            emit writeFinished(x.winId, x.startingReg, Outcome::Confirmed, 0);
            return;
        case ExchangeOutcome::Exception:
            emit writeFinished(x.winId, x.startingReg, Outcome::Refused, x.exceptionCode);
            return;
        default:
            emit writeFinished(x.winId, x.startingReg, Outcome::NotConfirmed, 0);
            return;
    }
}

void WriteWatch::onPacketAborted(qint32 winId, const CMsgPacketNode* packet) {
    if (!packet || !isGroupWrite(winId, packet->MsgType(), packet->Persistent())) return;
    emit writeFinished(winId, packet->StartingReg(), Outcome::NotSent, 0);
}

QString WriteWatch::NoticeText(Outcome outcome, const QString& source, int exceptionCode) {
    switch (outcome) {
        case Outcome::Confirmed:
            return {};
        case Outcome::Refused:
            return QStringLiteral("The write from %1 was %2; it was not applied.")
                .arg(source, refusedByControllerText(exceptionCode));
        case Outcome::NotConfirmed:
            return QStringLiteral(
                       "The controller did not confirm the write from %1; it may or may not have been "
                       "applied.")
                .arg(source);
        case Outcome::NotSent:
            return QStringLiteral("The write from %1 was not sent: the connection was closed first.")
                .arg(source);
    }
    // Reached only for a value outside the four enumerators the switch covers.
    return {};
}
