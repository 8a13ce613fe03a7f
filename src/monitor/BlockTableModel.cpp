/*
 * Keeps one row of counters per distinct polled block, keyed by window, start register and count,
 * and fills them from closed exchanges. exchangeClosed adds a row the first time a block is seen,
 * then updates that row's counts and times. Views learn of changed counts through one dataChanged
 * per kRefreshMs, covering the range of rows touched since the last signal. Rows are only
 * appended; clear is the only way they go.
 */
#include "monitor/BlockTableModel.h"

#include "monitor/ExchangeText.h"

namespace {
// Packs the window id into the high 32 bits, start into bits 16-31 and count into the low 16,
// keeping only the low 16 bits of start and count: winId 3, start 45, count 10 give
// 0x00000003002D000A.
quint64 blockKey(qint32 winId, qint32 start, qint32 count) {
    return (quint64(quint32(winId)) << 32) | (quint64(quint16(start)) << 16) | quint64(quint16(count));
}
}  // namespace

BlockTableModel::BlockTableModel(QObject* parent) : QAbstractTableModel(parent), m_refresh(this) {
    m_refresh.setSingleShot(true);
    m_refresh.setInterval(kRefreshMs);
    // The range spans every row changed since the last signal, from Sent to WorstMs; Window, Start
    // and Count are fixed at insertion, so they are left out.
    connect(&m_refresh, &QTimer::timeout, this, [this] {
        if (m_firstChanged < 0) return;
        emit dataChanged(index(m_firstChanged, Sent), index(m_lastChanged, WorstMs));
        m_firstChanged = m_lastChanged = -1;
    });
}

void BlockTableModel::exchangeClosed(const LinkExchange& x) {
    // A poll sent before the monitor listened (no request, no times) is not counted: its reply
    // time would be unknown.
    if (!x.persistent || x.function != 3 || x.request.isEmpty()) return;
    // m_index maps each key to its row in m_blocks; rows are only appended, so stored row numbers
    // stay valid until clear.
    const quint64 key = blockKey(x.winId, x.startingReg, x.count);
    auto it = m_index.constFind(key);
    int row = 0;
    if (it == m_index.constEnd()) {
        row = static_cast<int>(m_blocks.size());
        // The row is announced empty and appended with zero counts; the counts that follow reach
        // views with the next dataChanged.
        beginInsertRows({}, row, row);
        Block b;
        b.winId = x.winId;
        b.start = x.startingReg;
        b.count = x.count;
        m_blocks.append(b);
        m_index.insert(key, row);
        endInsertRows();
    } else {
        row = *it;
    }
    Block& b = m_blocks[row];
    ++b.sent;
    // byOutcome holds one counter per outcome, indexed by the enum value, so sent always equals
    // the sum of byOutcome.
    ++b.byOutcome[static_cast<size_t>(x.outcome)];
    // The reply time is only that of a reply the engine took: a loss has none.
    if (x.outcome == ExchangeOutcome::Valid) {
        b.lastMs = x.replyMs();
        // worstMs is the largest time among valid replies, and lastMs is that of the latest valid
        // one; a later loss changes neither.
        b.worstMs = qMax(b.worstMs, b.lastMs);
    }
    // Widens the pending range: changes to rows 5, then 2, then 7 give rows 2-7 in one signal.
    m_firstChanged = m_firstChanged < 0 ? row : qMin(m_firstChanged, row);
    m_lastChanged = qMax(m_lastChanged, row);
    // The timer is single-shot and is not restarted while running, so the signal comes kRefreshMs
    // after the first change, not the last.
    if (!m_refresh.isActive()) m_refresh.start();
}

void BlockTableModel::clear() {
    // Stopping the timer first drops a pending dataChanged for rows that would no longer exist.
    m_refresh.stop();
    m_firstChanged = m_lastChanged = -1;
    beginResetModel();
    m_blocks.clear();
    m_index.clear();
    endResetModel();
}

int BlockTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_blocks.size());
}

int BlockTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant BlockTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
    if (role == Qt::TextAlignmentRole) {
        return int((index.column() == Window ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    }
    if (role != Qt::DisplayRole) return {};
    const Block& b = m_blocks[index.row()];
    // Negative times show as a dash, others with one decimal (12.345 shows as 12.3).
    auto ms = [](double v) { return v < 0 ? QStringLiteral("-") : QString::number(v, 'f', 1); };
    auto n = [&b](ExchangeOutcome o) { return b.byOutcome[static_cast<size_t>(o)]; };
    switch (index.column()) {
        case Window:
            return ExchangeText::windowName(b.winId);
        case Start:
            return b.start;
        case Count:
            return b.count;
        case Sent:
            return b.sent;
        case Valid:
            return n(ExchangeOutcome::Valid);
        case NoReply:
            return n(ExchangeOutcome::NoReply);
        case Incomplete:
            return n(ExchangeOutcome::Incomplete);
        case CrcError:
            return n(ExchangeOutcome::CrcError);
        case Exception:
            return n(ExchangeOutcome::Exception);
        case Rejected:
            return n(ExchangeOutcome::Rejected);
        case LastMs:
            return ms(b.lastMs);
        case WorstMs:
            return ms(b.worstMs);
        default:
            return {};
    }
}

QVariant BlockTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    // Titles are in column order, from Window to WorstMs.
    static const char* const kTitles[ColumnCount] = {"Window",    "Start",    "Count",      "Sent",
                                                     "Valid",     "No reply", "Incomplete", "CRC error",
                                                     "Exception", "Rejected", "Last ms",    "Worst ms"};
    if (section < 0 || section >= ColumnCount) return {};
    return QString::fromLatin1(kTitles[section]);
}
