#pragma once

#include <QObject>
#include <QPointer>

#include "comm/LinkExchange.h"

class CMsgManager;
class CMsgPacketNode;

// Finds out what became of every one-shot write a data group sends (a setup dialog's OK, a command),
// so that the user learns it where he looks: the controller confirmed it (its echo came), refused it
// (an exception reply), did not confirm it (no echo: it may or may not have been applied), or it was
// never sent (the link was closed while it waited in the queue). The setup file's writes (WinID 22)
// and the command line's are reported by their own owners.
//
// One watch per message manager, attached for its whole life (the application object's). It only
// listens: nothing is sent again.
class WriteWatch : public QObject, public IExchangeObserver {
    Q_OBJECT
public:
    enum class Outcome { Confirmed, Refused, NotConfirmed, NotSent };
    Q_ENUM(Outcome)

    explicit WriteWatch(QObject* parent = nullptr);
    ~WriteWatch() override;

    // Watches `manager` from now on (and no longer the one before); null detaches.
    void attach(CMsgManager* manager);

    void exchangeClosed(const LinkExchange& exchange) override;
    [[nodiscard]] bool wantsDetail() const override { return false; }

    // "The controller did not confirm the write from Time Delay Setup; it may or may not have been
    // applied." and the like; empty for Confirmed.
    [[nodiscard]] static QString NoticeText(Outcome outcome, const QString& source, int exceptionCode);

signals:
    // A data group's write ended. `winId` and `startingReg` name the write; `exceptionCode` is set for
    // Refused. Raised inside the scan tick (or the Disconnect) that settled it.
    void writeFinished(qint32 winId, qint32 startingReg, WriteWatch::Outcome outcome, int exceptionCode);

private:
    void onPacketAborted(qint32 winId, const CMsgPacketNode* packet);

    QPointer<CMsgManager> m_manager;
};
