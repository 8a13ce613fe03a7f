#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <array>

#include "comm/CMsgPacketNode.h"
#include "comm/LinkExchange.h"
#include "files/SetupRecord.h"

class CMsgManager;

// Writes a setup record into the controller and finds out, block by block, whether the controller
// confirmed it: the write of a setup data file (File > Restore Setup..., field-console-cli
// restore-setup).
//
// One one-shot function-16 write per block, in table order, WinID 22. Each block ends in one of:
//  - confirmed: its echo came (a late echo that comes before the block is given up counts too);
//  - refused: the controller answered with an exception reply (sent again it would be refused again);
//  - no echo: sent `tries` times (default 3) without an echo; it may or may not have been applied.
//    A block is sent again only when its echo did not come: the setup blocks hold settings only, no
//    command register, so a repeat writes the same values again and runs nothing;
//  - not sent: the link was closed (Disconnect, a lost port, Connect) before it went out.
// The outcome of every exchange comes from the message manager's exchange reports; a block still
// queued when the link closes leaves the queue with PacketAborted. When the queue runs empty the
// engine keeps waiting for the last reply, so OnScanTick (after every scan tick) gives a block one
// whole scan interval before it counts as lost.
class CSetupRestore : public QObject, public IExchangeObserver {
    Q_OBJECT
public:
    static constexpr qint32 kWinID = 22;
    static constexpr int kTries = 3;

    enum class State { Pending, Confirmed, Refused, NoEcho, NotSent };

    explicit CSetupRestore(CMsgManager& manager, QObject* parent = nullptr);
    ~CSetupRestore() override;
    CSetupRestore(const CSetupRestore&) = delete;
    CSetupRestore& operator=(const CSetupRestore&) = delete;

    // Sends per block, at least 1; takes effect with the next Start.
    void setTries(int tries) { m_tries = tries < 1 ? 1 : tries; }
    [[nodiscard]] int tries() const { return m_tries; }

    // Queues the 12 writes of `words`. Throws ComponentError (kSetupSaveBusy) while a restore runs, and
    // queues nothing when the manager is not connected (every block ends "not sent" at once).
    void Start(const SetupRecord::Words& words);
    [[nodiscard]] bool IsRunning() const { return m_running; }

    // The owner calls this after every scan tick.
    void OnScanTick();

    [[nodiscard]] State state(int block) const { return m_blocks[size_t(block)].state; }
    [[nodiscard]] int exceptionCode(int block) const { return m_blocks[size_t(block)].exception; }
    [[nodiscard]] int sends(int block) const { return m_blocks[size_t(block)].sent; }
    [[nodiscard]] int Confirmed() const;
    [[nodiscard]] bool AllConfirmed() const { return Confirmed() == SetupRecord::kBlockCount; }
    // The outcome, one line each: "Setup restored: 12 of 12 blocks confirmed." or "Setup restore
    // incomplete: 8 of 12 blocks confirmed." followed by one line per block not confirmed, naming its
    // group and registers and what became of it.
    [[nodiscard]] QStringList SummaryLines() const;
    // The window names of block `block`'s registers ("Setpoints - Voltage and Setpoints - Frequency").
    [[nodiscard]] static QString BlockGroups(int block);

    // --- IExchangeObserver ----------------------------------------------------------------------
    void exchangeClosed(const LinkExchange& exchange) override;
    void linkClosed() override;
    [[nodiscard]] bool wantsDetail() const override { return false; }

signals:
    // Blocks confirmed so far of `total` (12): at the start and on every newly confirmed block.
    void Progress(int confirmed, int total);
    // Every block has its outcome (SummaryLines). Raised inside the scan tick or the Disconnect that
    // settled the last block: show a message from the event loop, not from this signal.
    void Finished();

private:
    struct Block {
        PacketPtr packet;
        State state = State::Pending;
        int queued = 0;         // times handed to the queue
        int sent = 0;           // times it went out
        bool inFlight = false;  // sent, its reply not yet settled
        int waited = 0;         // scan ticks since it went out
        int exception = 0;
    };
    void onPacketAborted(qint32 winId, const CMsgPacketNode* packet);
    void noteSent();
    void queueTry(Block& b);
    void tryFailed(Block& b);
    void settle(Block& b, State state);
    void finishIfDone();

    QPointer<CMsgManager> m_manager;
    std::array<Block, SetupRecord::kBlockCount> m_blocks;
    int m_tries = kTries;
    bool m_running = false;
};
