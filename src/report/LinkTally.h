#pragma once

#include <QPointer>
#include <array>

#include "comm/CMsgManager.h"
#include "comm/LinkExchange.h"

// Counts the exchanges of a visit by outcome, for the service report: attached to the message
// manager from creation to destruction.
class LinkTally : public IExchangeObserver {
public:
    explicit LinkTally(CMsgManager* manager) : m_manager(manager) {
        if (m_manager) m_manager->addExchangeObserver(this);
    }
    ~LinkTally() override {
        if (m_manager) m_manager->removeExchangeObserver(this);
    }
    LinkTally(const LinkTally&) = delete;
    LinkTally& operator=(const LinkTally&) = delete;

    void exchangeClosed(const LinkExchange& exchange) override { ++m_counts[size_t(exchange.outcome)]; }
    [[nodiscard]] bool wantsDetail() const override { return false; }

    [[nodiscard]] const std::array<int, kExchangeOutcomeCount>& counts() const { return m_counts; }

private:
    QPointer<CMsgManager> m_manager;
    std::array<int, kExchangeOutcomeCount> m_counts{};
};
