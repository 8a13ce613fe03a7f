/*
 * Renders the watched controllers as Prometheus text. A Writer builds each controller's label set
 * once. Then render emits one metric family after another, and each family calls its lambda once
 * for every controller, in list order. The lambdas write samples back through the same Writer,
 * which prefixes the current family name and that controller's labels. A family whose value is
 * absent for a controller (no sources, no running delay, no newest event or an invalid date)
 * writes its HELP and TYPE but no sample for it. The up, events-seen and exchange families sample
 * every controller.
 */
#include "MetricsText.h"

#include <functional>

#include "ControllerWatch.h"

namespace MetricsText {

// Works on the UTF-8 bytes. Bytes of multi-byte characters are never \, " or newline, so they pass
// through unchanged. For example, a"b becomes a\"b.
QByteArray escapeLabelValue(const QString& value) {
    QByteArray out;
    const QByteArray utf8 = value.toUtf8();
    // The output is at least as long as the input; it only grows when a byte is escaped.
    out.reserve(utf8.size());
    for (char c : utf8) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '"')
            out += "\\\"";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

namespace {

// Fixed notation with the given decimals, so 229.96 with 1 decimal renders as "230.0".
QByteArray number(double v, int decimals) { return QByteArray::number(v, 'f', decimals); }

class Writer {
public:
    explicit Writer(const QList<const ControllerWatch*>& controllers) : m_controllers(controllers) {
        m_out.reserve(1024 + 2048 * controllers.size());
        for (const ControllerWatch* c : controllers) {
            // Each identity starts with controller="NAME". The configuration labels follow, with
            // their keys written as they stand and only their values escaped.
            QByteArray labels = "controller=\"" + escapeLabelValue(c->name()) + '"';
            for (const auto& l : c->config().labels)
                labels += ',' + l.first.toUtf8() + "=\"" + escapeLabelValue(l.second) + '"';
            // Entry i belongs to m_controllers[i], and family() relies on this index match.
            m_identity.append(labels);
        }
    }

    // One family: its HELP and TYPE, then `samples` for every controller.
    void family(const char* name, const char* type, const char* help,
                const std::function<void(const ControllerWatch&, const QByteArray& id)>& samples) {
        // Kept so that sample(), called from inside the lambda, knows which family name to prefix.
        m_name = name;
        m_out += "# HELP ";
        m_out += name;
        m_out += ' ';
        m_out += help;
        m_out += "\n# TYPE ";
        m_out += name;
        m_out += ' ';
        m_out += type;
        m_out += '\n';
        // Each controller is called with its prebuilt identity. A lambda may write zero or several
        // samples.
        for (int i = 0; i < m_controllers.size(); ++i) samples(*m_controllers.at(i), m_identity.at(i));
    }

    // For example, id controller="a", extra source="N" and value 230.0 under family
    // m852_source_frequency_hertz give the line
    // m852_source_frequency_hertz{controller="a",source="N"} 230.0.
    void sample(const QByteArray& id, const QByteArray& extra, const QByteArray& value) {
        m_out += m_name;
        m_out += '{';
        m_out += id;
        if (!extra.isEmpty()) {
            m_out += ',';
            m_out += extra;
        }
        m_out += "} ";
        m_out += value;
        m_out += '\n';
    }

    // Moves the text out, leaving the writer's buffer empty.
    [[nodiscard]] QByteArray take() { return std::move(m_out); }

private:
    // This is a reference, so the list must outlive the Writer; render's argument does.
    const QList<const ControllerWatch*>& m_controllers;
    QList<QByteArray> m_identity;
    QByteArray m_out;
    const char* m_name = "";
};

const char* outcomeLabel(ExchangeOutcome o) {
    switch (o) {
        case ExchangeOutcome::Valid:
            return "valid";
        case ExchangeOutcome::NoReply:
            return "no_reply";
        case ExchangeOutcome::Incomplete:
            return "incomplete";
        case ExchangeOutcome::CrcError:
            return "crc_error";
        case ExchangeOutcome::Exception:
            return "exception";
        case ExchangeOutcome::Rejected:
            return "rejected";
    }
    // Reached only for a value outside the listed enumerators.
    return "unknown";
}

// Index 0 and 1 name the two entries of the sources array, in that order.
constexpr const char* kSourceNames[2] = {"N", "E"};

}  // namespace

QByteArray render(const QList<const ControllerWatch*>& controllers) {
    Writer w(controllers);
    w.family("m852_up", "gauge", "1 while the controller answers, 0 while its link is down or stale.",
             [&](const ControllerWatch& c, const QByteArray& id) { w.sample(id, {}, c.isUp() ? "1" : "0"); });
    w.family("m852_source_voltage_volts", "gauge",
             "Measured voltage of a source, as the Source Info window shows it (a single-phase source "
             "has phase ca only).",
             [&](const ControllerWatch& c, const QByteArray& id) {
                 const auto s = c.sources();
                 // Without source readings, this controller gets no voltage samples.
                 if (!s) return;
                 for (int i = 0; i < 2; ++i)
                     for (const auto& p : (*s)[std::size_t(i)].voltages)
                         w.sample(id,
                                  QByteArray("source=\"") + kSourceNames[i] + "\",phase=\"" + p.label + '"',
                                  number(p.volts, 1));
             });
    w.family("m852_source_frequency_hertz", "gauge", "Measured frequency of a source.",
             [&](const ControllerWatch& c, const QByteArray& id) {
                 const auto s = c.sources();
                 if (!s) return;
                 for (int i = 0; i < 2; ++i)
                     w.sample(id, QByteArray("source=\"") + kSourceNames[i] + '"',
                              number((*s)[std::size_t(i)].frequencyHz, 1));
             });
    w.family("m852_active_time_delay_remaining_seconds", "gauge",
             "Time left of the time delay running now, by the Active Time Delay window's name for it "
             "(no sample while none runs).",
             [&](const ControllerWatch& c, const QByteArray& id) {
                 const auto d = c.activeDelay();
                 if (d)
                     w.sample(id, "delay=\"" + escapeLabelValue(d->name) + '"',
                              number(d->remainingSeconds, 1));
             });
    w.family("m852_event_last_timestamp_seconds", "gauge",
             "Controller time of the newest event in its history, in seconds since the epoch (the "
             "controller clock read as the agent's local time).",
             [&](const ControllerWatch& c, const QByteArray& id) {
                 const EventTracker::Record* r = c.newestEvent();
                 if (!r) return;
                 const QDateTime when = r->when();
                 // A record whose date word does not decode is skipped rather than reported as
                 // time 0.
                 if (when.isValid()) w.sample(id, {}, QByteArray::number(when.toSecsSinceEpoch()));
             });
    w.family("m852_events_seen_total", "counter", "New events found in the history since the agent started.",
             [&](const ControllerWatch& c, const QByteArray& id) {
                 w.sample(id, {}, QByteArray::number(c.eventsSeen()));
             });
    w.family("m852_link_exchanges_total", "counter", "Requests sent to the controller, by what came back.",
             [&](const ControllerWatch& c, const QByteArray& id) {
                 // One sample per outcome, zero counts included, so each outcome series exists
                 // from the first scrape.
                 for (int o = 0; o < kExchangeOutcomeCount; ++o) {
                     const auto outcome = ExchangeOutcome(o);
                     w.sample(id, QByteArray("outcome=\"") + outcomeLabel(outcome) + '"',
                              QByteArray::number(c.exchanges(outcome)));
                 }
             });
    return w.take();
}

}  // namespace MetricsText
