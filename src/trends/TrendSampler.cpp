/*
 * Gathers what the Trends window draws from four data groups on one message manager. Measured
 * replies of the source info group become samples in m_buffer, at most one per kMinIntervalMs.
 * Failed reads of that block and a closed link become lost samples, which break the lines. The
 * voltage and frequency setting groups supply setpoint lines, and the history group supplies dated
 * events. The signals sampled, setpointsChanged and eventsChanged tell the window to read these
 * again.
 */
#include "trends/TrendSampler.h"

#include <algorithm>

#include "base/Clock.h"
#include "base/StringTable.h"
#include "comm/CMsgManager.h"
#include "groups/freqset/C_M852_FreqSet.h"
#include "groups/history/C_M852_History.h"
#include "groups/history/EventList.h"
#include "groups/sourceinfo/C_M852_SourceInfo.h"
#include "groups/voltset/C_M852_VoltSet.h"

namespace trends {

namespace {

// The raw register of one channel, from the data class's own accessors (volts or hertz x 10: the
// accessors divide a 16-bit register by ten, so this gives the register back exactly).
qint16 rawOf(const C_M852_SourceInfo& d, int channel) {
    const int s = sourceOf(channel);
    double v = 0;
    switch (channel % kChannelsPerSource) {
        case 0:
            v = d.VoltAN(s);
            break;
        case 1:
            v = d.VoltBN(s);
            break;
        case 2:
            v = d.VoltCN(s);
            break;
        case 3:
            v = d.VoltAB(s);
            break;
        case 4:
            v = d.VoltBC(s);
            break;
        case 5:
            v = d.VoltCA(s);
            break;
        default:
            v = d.Freq(s);
            break;
    }
    // Rounding, not truncating, restores the register. 277.1 V can come back as 277.0999…, which
    // times ten is 2770.999…. lround makes that 2771, while a cast alone would give 2770.
    return static_cast<qint16>(std::lround(v * 10.0));
}

}  // namespace

RawValues rawValues(const C_M852_SourceInfo& data) {
    RawValues raw{};
    for (int c = 0; c < kChannelCount; ++c) raw[std::size_t(c)] = rawOf(data, c);
    return raw;
}

TrendSampler::TrendSampler(CMsgManager* manager, qsizetype capacity, QObject* parent)
    : QObject(parent), m_manager(manager), m_buffer(capacity) {
    m_source = std::make_unique<C_M852_SourceInfo>(manager);
    m_source->setPollMode(CDataGroup::PollMode::WhenNoOther);
    m_volt = std::make_unique<C_M852_VoltSet>(manager);
    m_volt->setPollMode(CDataGroup::PollMode::WhenNoOther);
    m_freq = std::make_unique<C_M852_FreqSet>(manager);
    m_freq->setPollMode(CDataGroup::PollMode::WhenNoOther);
    m_history = std::make_unique<C_M852_History>(manager);
    // History is set to Never while the other three poll as WhenNoOther; onHistory still handles
    // each of its refreshes.
    m_history->setPollMode(CDataGroup::PollMode::Never);

    connect(m_source.get(), &CDataGroup::DataRefreshed, this, &TrendSampler::onMeasured);
    connect(m_volt.get(), &CDataGroup::DataRefreshed, this, [this] {
        if (m_volt->IsFresh()) emit setpointsChanged();
    });
    connect(m_freq.get(), &CDataGroup::DataRefreshed, this, [this] {
        if (m_freq->IsFresh()) emit setpointsChanged();
    });
    connect(m_history.get(), &CDataGroup::DataRefreshed, this, &TrendSampler::onHistory);
    if (manager) manager->addExchangeObserver(this);
}

TrendSampler::~TrendSampler() {
    if (m_manager) m_manager->removeExchangeObserver(this);
}

CMsgManager* TrendSampler::manager() const { return m_manager; }

qint32 TrendSampler::measuredWinId() { return C_M852_SourceInfo::kWinID; }

int TrendSampler::measuredGroupBlocks() const { return int(m_source->ReadBlocks().size()); }

bool TrendSampler::pollsMeasuredBlock() const { return m_source->IsPolling(); }

void TrendSampler::onMeasured() {
    // The group can refresh from another of its blocks. Only the reply whose request starts at
    // kMeasuredStart holds the measured values.
    if (!m_manager || m_manager->GetWaitingData().StartingReg() != kMeasuredStart) return;
    const qint64 now = Clock::now().toMSecsSinceEpoch();
    // With the last sample at 1000 ms, a reply at 1000 + kMinIntervalMs - 1 is dropped. If the
    // clock went back, so that now is earlier than the last sample, the reply is not limited and
    // is recorded.
    if (!m_buffer.isEmpty() && now >= m_lastSampleMs && now - m_lastSampleMs < kMinIntervalMs) return;
    m_buffer.append(now, rawValues(*m_source));
    m_lastSampleMs = now;
    emit sampled();
}

void TrendSampler::exchangeClosed(const LinkExchange& exchange) {
    // Only a non-valid outcome of a function-3 read of the measured block of the source info
    // window counts. Each such failure appends a lost sample, with no rate limit.
    if (exchange.outcome == ExchangeOutcome::Valid || exchange.winId != C_M852_SourceInfo::kWinID ||
        exchange.startingReg != kMeasuredStart || exchange.function != 3)
        return;
    const qint64 now = Clock::now().toMSecsSinceEpoch();
    m_buffer.appendLost(now);
    m_lastSampleMs = now;
    emit sampled();
}

void TrendSampler::linkClosed() {
    // One lost sample is enough to break the lines at the outage. So none is added to an empty
    // buffer, or after a sample that is already lost.
    if (m_buffer.isEmpty() || m_buffer.isLost(m_buffer.size() - 1)) return;
    const qint64 now = Clock::now().toMSecsSinceEpoch();
    m_buffer.appendLost(now);
    m_lastSampleMs = now;
    emit sampled();
}

QList<TrendSampler::Setpoint> TrendSampler::setpoints() const {
    QList<Setpoint> out;
    // Each source gets four voltage entries when the voltage group is fresh, and four frequency
    // entries (second field true) when the frequency group is fresh: zero to sixteen entries in
    // all.
    for (int s = 0; s < 2; ++s) {
        if (m_volt->IsFresh()) {
            out.append({s, false, QStringLiteral("UV pickup"), m_volt->UnderPickVolts(s)});
            out.append({s, false, QStringLiteral("UV dropout"), m_volt->UnderDropVolts(s)});
            out.append({s, false, QStringLiteral("OV pickup"), m_volt->OverPickVolts(s)});
            out.append({s, false, QStringLiteral("OV dropout"), m_volt->OverDropVolts(s)});
        }
        if (m_freq->IsFresh()) {
            out.append({s, true, QStringLiteral("UF pickup"), m_freq->UnderPickFreq(s)});
            out.append({s, true, QStringLiteral("UF dropout"), m_freq->UnderDropFreq(s)});
            out.append({s, true, QStringLiteral("OF pickup"), m_freq->OverPickFreq(s)});
            out.append({s, true, QStringLiteral("OF dropout"), m_freq->OverDropFreq(s)});
        }
    }
    return out;
}

void TrendSampler::onHistory() {
    // The table comes in five blocks; the list is rebuilt from whatever has been read so far.
    QList<Event> events;
    for (int p = 0; p < C_M852_History::kRecords; ++p) {
        const qint16 code = m_history->EventCode(p);
        if (code < EventList::kFirstShownCode || code > EventList::kLastShownCode) continue;
        QDate date;
        try {
            date = m_history->EventDate(p);
        } catch (...) {
            continue;  // a date word that cannot be decoded has no place on the time axis
        }
        const qint16 minutes = m_history->EventTime(p);
        // Minutes since midnight must be 0 to 1439; a record with an invalid date or time is
        // skipped.
        if (!date.isValid() || minutes < 0 || minutes >= 24 * 60) continue;
        // A data word 1 equal to 1 picks the set text; any other value adds kClearedOffset for the
        // cleared text. A code with no string in the table is left out.
        const int id = EventList::kSetTextBase + code +
                       (m_history->EventData(p, 1) == 1 ? 0 : EventList::kClearedOffset);
        const auto text = StringTable::lookup(id);
        if (!text) continue;
        events.append({QDateTime(date, QTime(minutes / 60, minutes % 60)), *text});
    }
    // stable_sort keeps events of the same minute in record order, so an unchanged table rebuilds
    // into an equal list. The comparison below then suppresses eventsChanged when a new block adds
    // nothing.
    std::stable_sort(events.begin(), events.end(),
                     [](const Event& a, const Event& b) { return a.time < b.time; });
    const bool changed =
        events.size() != m_events.size() ||
        !std::equal(events.begin(), events.end(), m_events.begin(),
                    [](const Event& a, const Event& b) { return a.time == b.time && a.text == b.text; });
    if (!changed) return;
    m_events = std::move(events);
    emit eventsChanged();
}

}  // namespace trends
