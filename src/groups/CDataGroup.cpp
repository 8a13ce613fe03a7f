/*
 * A data object for one display window. It queues persistent read polls for its register blocks
 * with the message manager, decodes the replies addressed to its WinID, and queues one-off write
 * packets for setup and single writes. All live objects share a registry so that objects with the
 * same WinID and manager can work together. Because RemoveMsgs clears by WinID, an object that
 * withdraws or is destroyed queues the other objects' polls again. After each balancePolls, at
 * most one WhenNoOther object polls, and none does when an Always object exists. m_decoded holds
 * one flag per read block, set by DecodeReply and cleared by MarkStale.
 */
#include "groups/CDataGroup.h"

#include <algorithm>

#include "app/clsApplication.h"
#include "base/ComponentError.h"
#include "comm/CMsgManager.h"

namespace {

// Every live data object. RemoveMsgs works by WinID, so when two windows of one type are open (a
// screen file may list a type twice) the first one to close would take the other's polls out of the
// queue too; the survivors put their own packets back (see ~CDataGroup).
std::vector<CDataGroup*>& liveGroups() {
    // Holds raw pointers. Each object adds itself in the constructor and erases itself at the
    // start of its destructor.
    static std::vector<CDataGroup*> groups;
    return groups;
}

// Modbus function codes: 3 reads holding registers, 6 writes one register, 16 writes several.
constexpr qint32 kReadHoldingRegisters = 3;
constexpr qint32 kWriteSingleRegister = 6;
constexpr qint32 kWriteMultipleRegisters = 16;
constexpr int kMaxWriteRegisters = 123;  // 7 + 2 x 123 + 2 = 255 bytes, the longest function-16 frame

// Write packets go to device address 0 and are not persistent, unlike the polls from RequestData.
// Value r goes into data slot r.
PacketPtr makeWritePacket(qint32 winId, qint32 function, qint16 start, const std::vector<qint16>& values) {
    auto p = std::make_shared<CMsgPacketNode>();
    p->setWinID(static_cast<qint16>(winId));
    p->setDeviceAddr(0);
    p->setMsgType(function);
    p->setPersistent(false);
    p->setStartingReg(start);
    p->setNumReg(static_cast<qint16>(values.size()));
    for (std::size_t r = 0; r < values.size(); ++r) p->setData(int(r), values[r]);
    return p;
}

}  // namespace

// Without a manager argument the application's manager is used. With neither, it throws before
// registering, so that failure leaves no registry entry and no polls. m_decoded starts all false,
// so IsFresh stays false until every read block has been decoded, or is true at once when there
// are no read blocks.
CDataGroup::CDataGroup(qint32 winId, std::span<const ReadBlock> reads, std::span<const WriteBlock> writes,
                       CMsgManager* manager, QObject* parent)
    : QObject(parent), m_WinID(winId), m_reads(reads), m_writes(writes), m_decoded(reads.size(), false) {
    if (!manager) {
        if (auto* app = clsApplication::instance()) manager = app->MsgManager();
    }
    if (!manager)
        throw ComponentError(kComponentErrorBase, QStringLiteral("CDataGroup::Class_Initialize"),
                             QStringLiteral("No message manager"));
    m_MsgManager = manager;
    connect(manager, &CMsgManager::MessageReady, this, &CDataGroup::m_MsgManager_MessageReady,
            Qt::DirectConnection);
    liveGroups().push_back(this);
    RequestData(0);
    balancePolls(m_WinID, manager);
}

// Erasing itself first keeps this object out of the re-queue loop. balancePolls then lets a
// WhenNoOther survivor take over: with A (Always) and B (WhenNoOther, withdrawn) on one WinID,
// closing A leaves B with no polls, so B requests its own.
CDataGroup::~CDataGroup() {
    auto& live = liveGroups();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    if (!m_MsgManager) return;
    m_MsgManager->RemoveMsgs(static_cast<qint16>(m_WinID));
    for (CDataGroup* other : live) {
        if (other->m_WinID != m_WinID || other->m_MsgManager != m_MsgManager) continue;
        for (const PacketPtr& p : other->m_polls) m_MsgManager->AddMsgPacket(p);
    }
    balancePolls(m_WinID, m_MsgManager);
    m_MsgManager = nullptr;
}

void CDataGroup::setPollMode(PollMode mode) {
    m_pollMode = mode;
    if (mode == PollMode::Never) withdrawPolls();
    balancePolls(m_WinID, m_MsgManager);
}

// This object is excluded explicitly because it is still in liveGroups; its m_polls, already
// cleared, would add nothing anyway.
void CDataGroup::withdrawPolls() {
    if (m_polls.empty()) return;
    m_polls.clear();
    if (!m_MsgManager) return;
    // RemoveMsgs works by WinID: the other objects' polls go back in, in their own order.
    m_MsgManager->RemoveMsgs(static_cast<qint16>(m_WinID));
    for (CDataGroup* other : liveGroups()) {
        if (other == this || other->m_WinID != m_WinID || other->m_MsgManager != m_MsgManager) continue;
        for (const PacketPtr& p : other->m_polls) m_MsgManager->AddMsgPacket(p);
    }
}

// The WhenNoOther objects are taken in registry (creation) order. With no Always object, the first
// one keeps polling or requests new polls if it has none, and every later one withdraws.
void CDataGroup::balancePolls(qint32 winId, const CMsgManager* manager) {
    if (!manager) return;
    std::vector<CDataGroup*> same;
    for (CDataGroup* g : liveGroups())
        if (g->m_WinID == winId && g->m_MsgManager == manager) same.push_back(g);
    const bool window = std::any_of(same.begin(), same.end(),
                                    [](const CDataGroup* g) { return g->m_pollMode == PollMode::Always; });
    bool polled = window;
    for (CDataGroup* g : same) {
        if (g->m_pollMode != PollMode::WhenNoOther) continue;
        if (polled) {
            g->withdrawPolls();
        } else {
            if (g->m_polls.empty()) g->RequestData(0);
            polled = true;
        }
    }
}

CMsgManager* CDataGroup::MsgManager() const { return m_MsgManager.data(); }

// Each poll is also kept in m_polls so that it can be queued again after another object's
// RemoveMsgs.
void CDataGroup::RequestData(qint16 deviceAddr) {
    if (!m_MsgManager) return;
    for (const ReadBlock& b : m_reads) {
        auto p = std::make_shared<CMsgPacketNode>();
        p->setWinID(static_cast<qint16>(m_WinID));
        p->setDeviceAddr(deviceAddr);
        p->setMsgType(kReadHoldingRegisters);
        p->setPersistent(true);
        p->setStartingReg(b.start);
        p->setNumReg(b.count);
        m_polls.push_back(p);
        m_MsgManager->AddMsgPacket(p);
    }
}

// EncodeBlock must return exactly count values for each block, and the base returns none. A block
// at start 40 with count 3 that gets 2 values throws "Write block 40 has 2 values for 3
// registers".
void CDataGroup::SendSetup() {
    if (!m_MsgManager) return;
    // All packets are built before any is queued, so a field that cannot be encoded queues nothing.
    std::vector<PacketPtr> packets;
    for (int i = 0; i < int(m_writes.size()); ++i) {
        const WriteBlock& b = m_writes[i];
        const std::vector<qint16> values = EncodeBlock(i);
        if (int(values.size()) != b.count)
            throw ComponentError(kComponentErrorBase, QStringLiteral("CDataGroup::SendSetup"),
                                 QStringLiteral("Write block %1 has %2 values for %3 registers")
                                     .arg(b.start)
                                     .arg(values.size())
                                     .arg(b.count));
        packets.push_back(makeWritePacket(m_WinID, b.function, b.start, values));
    }
    for (const PacketPtr& p : packets) m_MsgManager->AddMsgPacket(p);
}

// Accepts function 6 with exactly one value, or 16 with 1 to 123 values, and a start of at least
// 1. The check runs before the manager test, so a bad request throws even without a manager.
void CDataGroup::WriteRegisters(qint32 function, qint16 start, const std::vector<qint16>& values) {
    const bool single = function == kWriteSingleRegister && values.size() == 1;
    const bool multiple = function == kWriteMultipleRegisters && !values.empty() &&
                          values.size() <= std::size_t(kMaxWriteRegisters);
    if ((!single && !multiple) || start < 1)
        throw ComponentError(kComponentErrorBase, QStringLiteral("CDataGroup::WriteRegisters"),
                             QStringLiteral("Function %1 cannot write %2 registers at %3")
                                 .arg(function)
                                 .arg(values.size())
                                 .arg(start));
    if (!m_MsgManager) return;
    m_MsgManager->AddMsgPacket(makeWritePacket(m_WinID, function, start, values));
}

std::vector<qint16> CDataGroup::EncodeBlock(int) const { return {}; }

bool CDataGroup::IsFresh() const {
    return std::all_of(m_decoded.begin(), m_decoded.end(), [](bool d) { return d; });
}

void CDataGroup::MarkStale() { std::fill(m_decoded.begin(), m_decoded.end(), false); }

// A null manager marks every live object as stale.
void CDataGroup::MarkAllStale(const CMsgManager* manager) {
    for (CDataGroup* g : liveGroups())
        if (!manager || g->m_MsgManager == manager) g->MarkStale();
}

// m_Reply is set first so that an overridden ParseReply can read the reply.
bool CDataGroup::DecodeReply(const CMsgPacketNode& reply) {
    m_Reply = &reply;
    bool decoded = false;
    try {
        decoded = ParseReply();
    } catch (...) {
        // A reply shorter than its block (or any other decoding fault): what was copied stays, but
        // the block does not count as read.
        return false;
    }
    if (decoded) {
        // The block this reply answered, found as the default ParseReply finds it, so that a group
        // with its own ParseReply is counted the same way.
        int block = -1;
        for (int i = 0; i < int(m_reads.size()) && block < 0; ++i)
            if (m_reads[i].start == reply.StartingReg()) block = i;
        if (block < 0) block = FallbackBlock();
        if (block >= 0 && block < int(m_decoded.size())) m_decoded[std::size_t(block)] = true;
    }
    return decoded;
}

// Takes the read block whose start matches the reply's starting register, or FallbackBlock's
// answer when none matches. An index out of range decodes nothing.
bool CDataGroup::ParseReply() {
    if (!m_Reply) return false;
    int block = -1;
    for (int i = 0; i < int(m_reads.size()); ++i) {
        if (m_reads[i].start == m_Reply->StartingReg()) {
            block = i;
            break;
        }
    }
    if (block < 0) block = FallbackBlock();
    if (block < 0 || block >= int(m_reads.size())) return false;
    DecodeBlock(block, Registers(*m_Reply));
    return true;
}

// Every object with this WinID is connected, so each one decodes the same waiting reply.
void CDataGroup::m_MsgManager_MessageReady(qint32 WinID) {
    if (WinID != m_WinID || !m_MsgManager) return;
    const CMsgPacketNode& reply = m_MsgManager->GetWaitingData();
    m_Reply = &reply;
    // Replies to writes (functions 6 and 16) carry nothing to show.
    if (reply.MsgType() != kReadHoldingRegisters) return;
    if (DecodeReply(reply)) emit DataRefreshed(m_WinID);
}
