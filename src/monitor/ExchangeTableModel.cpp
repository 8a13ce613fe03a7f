/*
 * Buffers closed link exchanges as compact rows and adds them to the table in batches, dropping
 * the oldest rows to stay within kCapacity. It also writes any table model as CSV. exchangeClosed
 * copies each exchange into m_pending, or only counts it while paused, and starts a single-shot
 * timer. flush then moves every pending row into m_rows with at most one removal and one
 * insertion. data serves display text, tooltips with the full hex and dated time, alignment, and
 * the two custom roles used by the outcome filter and the CSV export.
 */
#include "monitor/ExchangeTableModel.h"

#include <QIODevice>

#include "comm/CLinkDevice.h"
#include "monitor/ExchangeText.h"

ExchangeTableModel::ExchangeTableModel(QObject* parent) : QAbstractTableModel(parent), m_flushTimer(this) {
    m_flushTimer.setSingleShot(true);
    m_flushTimer.setInterval(kFlushMs);
    connect(&m_flushTimer, &QTimer::timeout, this, &ExchangeTableModel::flush);
}

ExchangeTableModel::Row ExchangeTableModel::rowOf(const LinkExchange& x) {
    // Reply time becomes float milliseconds, and latency goes from microseconds to milliseconds
    // (2500 to 2.5), or -1 when not measured; start and count are narrowed to 16 bits and function
    // to 8.
    return Row{x.sentAtMs,
               x.request,
               x.reply.toByteArray(),
               static_cast<float>(x.replyMs()),
               x.latencyUs < 0 ? -1.0F : static_cast<float>(double(x.latencyUs) / 1000),
               x.intervalMs,
               x.winId,
               static_cast<qint16>(x.startingReg),
               static_cast<qint16>(x.count),
               static_cast<quint8>(x.function),
               x.outcome,
               x.exceptionCode};
}

void ExchangeTableModel::exchangeClosed(const LinkExchange& x) {
    if (m_paused) {
        ++m_skipped;
        return;
    }
    // More waiting than the table holds (the event loop was held up): only the newest can be shown.
    if (m_pending.size() >= static_cast<size_t>(kCapacity)) m_pending.pop_front();
    // Capping m_pending at kCapacity keeps the overflow in flush no larger than m_rows, so its
    // erase stays in range.
    m_pending.push_back(rowOf(x));
    if (const CLinkDevice* link = m_linkSource ? m_linkSource() : nullptr) {
        // On a network link, the RTU bytes from rowOf are replaced by the frames the link device
        // holds as the exchange closes.
        m_pending.back().request = link->wireRequest();
        m_pending.back().reply = link->wireReply();
    }
    // The timer is not restarted while running, so even under a steady stream rows reach the views
    // at most kFlushMs after the first waiting exchange.
    if (!m_flushTimer.isActive()) m_flushTimer.start();
}

void ExchangeTableModel::flush() {
    // Stopped so that a direct call leaves no timer to fire a second, empty flush.
    m_flushTimer.stop();
    if (m_pending.empty()) return;
    const auto n = static_cast<int>(m_pending.size());
    // Rows to drop so the table ends at kCapacity: 9,950 rows and 120 waiting give an overflow of
    // 70, so rows 0-69 go before the 120 are appended, leaving 10,000.
    const int overflow = static_cast<int>(m_rows.size()) + n - kCapacity;
    if (overflow > 0) {
        beginRemoveRows({}, 0, overflow - 1);
        m_rows.erase(m_rows.begin(), m_rows.begin() + overflow);
        endRemoveRows();
    }
    const auto first = static_cast<int>(m_rows.size());
    // All pending rows go in as one insertion at the end, the signal the monitor uses to follow
    // the bottom.
    beginInsertRows({}, first, first + n - 1);
    for (Row& r : m_pending) m_rows.push_back(std::move(r));
    m_pending.clear();
    endInsertRows();
}

void ExchangeTableModel::clear() {
    m_flushTimer.stop();
    // Waiting rows are dropped too, and the skipped count goes back to zero.
    m_pending.clear();
    beginResetModel();
    m_rows.clear();
    m_skipped = 0;
    endResetModel();
}

int ExchangeTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int ExchangeTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ExchangeTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
    const Row& r = m_rows[static_cast<size_t>(index.row())];
    // OutcomeRole answers only on the Outcome column; for any other column the role gives nothing.
    if (role == OutcomeRole && index.column() == Outcome) return static_cast<int>(r.outcome);
    // The table shows the time of day; the date is in the tooltip and the file.
    if ((role == ExportRole || role == Qt::ToolTipRole) && index.column() == Time)
        return ExchangeText::time(r.sentAtMs);
    // A long reply is cut off in its column; the whole of it is in the tooltip (and the CSV file).
    if (role == Qt::ToolTipRole && (index.column() == Request || index.column() == Reply))
        return ExchangeText::hex(index.column() == Request ? r.request : r.reply);
    if (role == Qt::TextAlignmentRole) {
        switch (index.column()) {
            case Function:
            case Start:
            case Count:
            case ReplyMs:
            case IntervalMs:
            case LatencyMs:
                return int(Qt::AlignRight | Qt::AlignVCenter);
            default:
                return int(Qt::AlignLeft | Qt::AlignVCenter);
        }
    }
    if (role != Qt::DisplayRole) return {};
    switch (index.column()) {
        case Time:
            // The column shows the same text from its twelfth character on.
            return ExchangeText::time(r.sentAtMs).mid(11);
        case Window:
            return ExchangeText::windowName(r.winId);
        case Function:
            return int(r.function);
        case Start:
            return int(r.start);
        case Count:
            return int(r.count);
        case Outcome:
            return outcomeText(r.outcome, r.exceptionCode);
        case ReplyMs:
            return QString::number(r.replyMs, 'f', 1);
        case IntervalMs:
            // An interval of zero or less shows empty, and so does a negative (unmeasured)
            // latency; the reply time always shows.
            return r.intervalMs > 0 ? QString::number(r.intervalMs) : QString();
        case LatencyMs:
            return r.latencyMs >= 0 ? QString::number(r.latencyMs, 'f', 1) : QString();
        case Request:
            return ExchangeText::hex(r.request);
        case Reply:
            return ExchangeText::hex(r.reply);
        default:
            return {};
    }
}

QVariant ExchangeTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
        case Time:
            return QStringLiteral("Time");
        case Window:
            return QStringLiteral("Window");
        case Function:
            return QStringLiteral("Function");
        case Start:
            return QStringLiteral("Start");
        case Count:
            return QStringLiteral("Count");
        case Outcome:
            return QStringLiteral("Outcome");
        case ReplyMs:
            return QStringLiteral("Reply ms");
        case IntervalMs:
            return QStringLiteral("Interval ms");
        case LatencyMs:
            return QStringLiteral("Latency ms");
        case Request:
            return QStringLiteral("Request (hex)");
        case Reply:
            return QStringLiteral("Reply (hex)");
        default:
            return {};
    }
}

namespace {
// Quotes a field only when it holds a comma, quote, CR or LF, doubling any quotes inside: a"b,c
// becomes "a""b,c".
QString csvField(QString text) {
    if (text.contains(u',') || text.contains(u'"') || text.contains(u'\n') || text.contains(u'\r')) {
        text.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        return u'"' + text + u'"';
    }
    return text;
}
}  // namespace

bool writeCsv(const QAbstractItemModel& model, QIODevice& out) {
    const int columns = model.columnCount();
    auto writeLine = [&](const QStringList& fields) {
        const QByteArray line = fields.join(u',').toUtf8() + "\r\n";
        // A short write counts as a failure and ends the export at once.
        return out.write(line) == line.size();
    };
    QStringList fields;
    for (int c = 0; c < columns; ++c)
        fields << csvField(model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
    if (!writeLine(fields)) return false;
    // Rows and data come from the given model, so a filter proxy writes only its visible rows, and
    // ExportRole reaches its source through it.
    for (int r = 0; r < model.rowCount(); ++r) {
        fields.clear();
        for (int c = 0; c < columns; ++c) {
            const QModelIndex i = model.index(r, c);
            const QVariant exported = i.data(ExchangeTableModel::ExportRole);
            // Columns without ExportRole give an invalid QVariant and fall back to the display
            // text, so only the Time column differs and gets its date.
            fields << csvField(exported.isValid() ? exported.toString() : i.data().toString());
        }
        if (!writeLine(fields)) return false;
    }
    return true;
}
