#include "files/CSetupRestore.h"

#include "base/ComponentError.h"
#include "base/StringTable.h"
#include "comm/CMsgManager.h"
#include "comm/ModbusException.h"
#include "files/C_M852_SetupSave.h"

namespace {

constexpr qint32 kWriteMultipleRegisters = 16;

// The windows that show each block's registers (string 500 + type is the window's name).
constexpr std::array<std::array<int, 2>, SetupRecord::kBlockCount> kBlockWindows{{
    {20, -1},  // 910 x 84   Exerciser Calendar
    {3, 10},   // 23 x 9     Source Info (23-29), System Summary (30-31)
    {1, -1},   // 32 x 12    Time Delays
    {5, 4},    // 45 x 20    Setpoints - Voltage, Setpoints - Frequency
    {12, -1},  // 65 x 35    Programmable Input/Output
    {10, -1},  // 740 x 2    System Summary
    {6, -1},   // 750 x 36   Load Control Time Delays
    {8, -1},   // 800 x 45   Common Alarms
    {17, -1},  // 900 x 2    Exerciser
    {13, -1},  // 1000 x 4   Network Interface Port
    {14, -1},  // 1110 x 55  System Information
    {0, -1},   // 1252 x 3   Date / Time (daylight saving)
}};

}  // namespace

CSetupRestore::CSetupRestore(CMsgManager& manager, QObject* parent) : QObject(parent), m_manager(&manager) {
    manager.addExchangeObserver(this);
    connect(&manager, &CMsgManager::PacketAborted, this, &CSetupRestore::onPacketAborted,
            Qt::DirectConnection);
}

CSetupRestore::~CSetupRestore() {
    if (CMsgManager* m = m_manager.data()) m->removeExchangeObserver(this);
}

QString CSetupRestore::BlockGroups(int block) {
    QStringList names;
    for (int type : kBlockWindows[size_t(block)]) {
        if (type < 0) continue;
        names << StringTable::lookup(500 + type).value_or(QStringLiteral("Window %1").arg(type));
    }
    return names.join(QStringLiteral(" and "));
}

int CSetupRestore::Confirmed() const {
    int n = 0;
    for (const Block& b : m_blocks)
        if (b.state == State::Confirmed) ++n;
    return n;
}

void CSetupRestore::Start(const SetupRecord::Words& words) {
    if (m_running)
        throw ComponentError(kSetupSaveBusy, QStringLiteral("CSetupRestore::Start"),
                             QStringLiteral("A setup restore is still running."));
    CMsgManager* m = m_manager.data();
    for (int i = 0; i < SetupRecord::kBlockCount; ++i) {
        const SetupRecord::Block& sb = SetupRecord::kBlocks[size_t(i)];
        auto p = std::make_shared<CMsgPacketNode>();
        p->setWinID(static_cast<qint16>(kWinID));
        p->setDeviceAddr(0);
        p->setMsgType(kWriteMultipleRegisters);
        p->setPersistent(false);
        p->setStartingReg(sb.start);
        p->setNumReg(sb.count);
        for (int k = 0; k < sb.count; ++k) p->setData(k, words[size_t(sb.firstWord + k)]);
        m_blocks[size_t(i)] = Block{};
        m_blocks[size_t(i)].packet = std::move(p);
    }
    m_running = true;
    emit Progress(0, SetupRecord::kBlockCount);
    // Queued only on a live link: a write queued now would otherwise wait for the next Connect.
    if (!m || !m->IsConnected()) {
        for (Block& b : m_blocks) b.state = State::NotSent;
        finishIfDone();
        return;
    }
    for (Block& b : m_blocks) queueTry(b);
}

void CSetupRestore::queueTry(Block& b) {
    CMsgManager* m = m_manager.data();
    if (!m || !m->IsConnected()) {
        settle(b, b.sent > 0 ? State::NoEcho : State::NotSent);
        return;
    }
    ++b.queued;
    b.inFlight = false;
    b.waited = 0;
    m->AddMsgPacket(b.packet);
}

void CSetupRestore::noteSent() {
    // A pending block's packet that has left the queue has gone out (the queue hands packets only to
    // the send; an aborted one is told separately, before it could be taken for sent).
    for (Block& b : m_blocks) {
        if (b.state != State::Pending || b.inFlight || b.packet->IsQueued() || b.sent >= b.queued) continue;
        ++b.sent;
        b.inFlight = true;
        b.waited = 0;
    }
}

void CSetupRestore::tryFailed(Block& b) {
    b.inFlight = false;
    if (b.queued < m_tries)
        queueTry(b);
    else
        settle(b, State::NoEcho);
}

void CSetupRestore::settle(Block& b, State state) {
    b.state = state;
    b.inFlight = false;
    if (state == State::Confirmed) emit Progress(Confirmed(), SetupRecord::kBlockCount);
    finishIfDone();
}

void CSetupRestore::finishIfDone() {
    if (!m_running) return;
    for (const Block& b : m_blocks)
        if (b.state == State::Pending) return;
    m_running = false;
    emit Finished();
}

void CSetupRestore::exchangeClosed(const LinkExchange& x) {
    if (!m_running || x.winId != kWinID || x.function != kWriteMultipleRegisters || x.persistent) return;
    noteSent();
    const int index = SetupRecord::blockIndexOf(x.startingReg);
    if (index < 0) return;
    Block& b = m_blocks[size_t(index)];
    if (b.state == State::Confirmed) return;
    if (x.outcome == ExchangeOutcome::Valid) {
        // Also a late echo of a try already given up: the controller took the block.
        if (b.state == State::Pending || b.state == State::NoEcho) settle(b, State::Confirmed);
        return;
    }
    if (b.state != State::Pending || !b.inFlight) return;
    if (x.outcome == ExchangeOutcome::Exception) {
        b.exception = x.exceptionCode;
        settle(b, State::Refused);
        return;
    }
    tryFailed(b);
}

void CSetupRestore::linkClosed() {
    if (!m_running) return;
    // A packet that left the queue without opening an exchange (the port failed under its send) is
    // told of by nothing else, and no scan tick follows: whether it reached the controller is
    // unknown. The packets still queued are aborted next and settle there.
    noteSent();
    for (Block& b : m_blocks)
        if (b.state == State::Pending && !b.packet->IsQueued()) settle(b, State::NoEcho);
}

void CSetupRestore::OnScanTick() {
    if (!m_running) return;
    for (Block& b : m_blocks)
        if (b.inFlight) ++b.waited;
    noteSent();
    // With nothing queued the engine waits on for the last reply and closes no exchange: a block that
    // has had a whole scan interval without its echo counts as lost here.
    CMsgManager* m = m_manager.data();
    if (m && m->queueSize() > 0) return;
    for (Block& b : m_blocks)
        if (b.state == State::Pending && b.inFlight && b.waited >= 1) tryFailed(b);
}

void CSetupRestore::onPacketAborted(qint32 winId, const CMsgPacketNode* packet) {
    if (winId != kWinID || !m_running) return;
    for (Block& b : m_blocks) {
        if (b.packet.get() != packet) continue;
        if (b.state == State::Pending) settle(b, b.sent > 0 ? State::NoEcho : State::NotSent);
        return;
    }
}

QStringList CSetupRestore::SummaryLines() const {
    const int confirmed = Confirmed();
    QStringList lines;
    if (confirmed == SetupRecord::kBlockCount) {
        lines << QStringLiteral("Setup restored: %1 of %1 blocks confirmed.").arg(SetupRecord::kBlockCount);
        return lines;
    }
    lines << QStringLiteral("Setup restore incomplete: %1 of %2 blocks confirmed.")
                 .arg(confirmed)
                 .arg(SetupRecord::kBlockCount);
    for (int i = 0; i < SetupRecord::kBlockCount; ++i) {
        const Block& b = m_blocks[size_t(i)];
        const SetupRecord::Block& sb = SetupRecord::kBlocks[size_t(i)];
        const QString what = QStringLiteral("%1 (registers %2-%3)")
                                 .arg(BlockGroups(i))
                                 .arg(sb.start)
                                 .arg(sb.start + sb.count - 1);
        switch (b.state) {
            case State::Confirmed:
                break;
            case State::Refused:
                lines
                    << QStringLiteral("%1: %2; not applied.").arg(what, refusedByControllerText(b.exception));
                break;
            case State::NoEcho:
            case State::Pending:
                lines << QStringLiteral("%1: not confirmed after %2 %3; it may or may not have been applied.")
                             .arg(what)
                             .arg(b.sent)
                             .arg(b.sent == 1 ? QStringLiteral("try") : QStringLiteral("tries"));
                break;
            case State::NotSent:
                lines << QStringLiteral("%1: not sent (the connection was closed first); not applied.")
                             .arg(what);
                break;
        }
    }
    return lines;
}
