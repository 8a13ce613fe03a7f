/*
 * Runs the agent: start() builds an HTTP server with a /metrics route and an index page, binds it,
 * starts the MQTT publisher when a broker is set, then creates one ControllerWatch per configured
 * controller and starts them. Metrics are rendered on each request from the watches' current state
 * through MetricsText. With MQTT, each watch's eventSeen and statusChanged signals become compact
 * JSON published under the watch's name. Every component's logMessage goes to the shared text
 * stream, and stop() cuts the watches off from the agent before stopping them and the publisher.
 */
#include "Agent.h"

#include <QDateTime>
#include <QHostAddress>
#include <QHostInfo>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QJsonDocument>
#include <QJsonObject>

#include "ControllerWatch.h"
#include "MetricsText.h"
#include "MqttPublisher.h"

namespace {

// One event as JSON with time, code, set or cleared state and text; an invalid timestamp still
// yields a "time" key, with an empty string.
QByteArray eventJson(const EventTracker::Record& r) {
    const QDateTime when = r.when();
    QJsonObject o{
        // The controller's clock has no zone; it is read as the agent's local time.
        {QStringLiteral("time"),
         when.isValid() ? when.toOffsetFromUtc(when.offsetFromUtc()).toString(Qt::ISODate) : QString()},
        {QStringLiteral("code"), r.code},
        {QStringLiteral("state"), r.isSet() ? QStringLiteral("set") : QStringLiteral("cleared")},
        {QStringLiteral("text"), r.text()},
    };
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

}  // namespace

Agent::Agent(AgentConfig config, QTextStream& log, QObject* parent)
    : QObject(parent), m_config(std::move(config)), m_log(log) {}

// Stopping in the destructor disconnects and stops every watch before the members holding the
// watches, server and publisher are destroyed.
Agent::~Agent() { stop(); }

// Flushed after each line, so log output appears at once rather than when the stream's buffer
// fills.
void Agent::log(const QString& text) { m_log << text << '\n' << Qt::flush; }

// The "up" flag is always present; "sources" only appears when sources() returns values, i.e.
// while up and after the source block was read, e.g. {"up":false} for a controller not answering
// yet.
QByteArray Agent::statusJson(const ControllerWatch& c) {
    QJsonObject o{{QStringLiteral("up"), c.isUp()}};
    if (const auto s = c.sources()) {
        QJsonObject sources;
        // Index 0 of sources() is source N and index 1 is source E.
        const char* names[2] = {"N", "E"};
        for (int i = 0; i < 2; ++i) {
            QJsonObject volts;
            // Keys are the phase labels the watch chose, so a single-phase source gives only "ca".
            for (const auto& p : (*s)[std::size_t(i)].voltages) volts.insert(QLatin1String(p.label), p.volts);
            sources.insert(QLatin1String(names[i]),
                           QJsonObject{{QStringLiteral("voltage"), volts},
                                       {QStringLiteral("frequency"), (*s)[std::size_t(i)].frequencyHz}});
        }
        o.insert(QStringLiteral("sources"), sources);
    }
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Raw pointers in configuration order; the watches stay owned by m_controllers, and the list lives
// only for this call.
QByteArray Agent::metrics() const {
    QList<const ControllerWatch*> list;
    list.reserve(qsizetype(m_controllers.size()));
    for (const auto& c : m_controllers) list.append(c.get());
    return MetricsText::render(list);
}

// The metrics address is bound first, so a bind failure returns before MQTT or any controller
// starts.
bool Agent::start() {
    m_http = std::make_unique<QHttpServer>();
    // Rendered afresh on every request, in the Prometheus text exposition format 0.0.4.
    m_http->route(QStringLiteral("/metrics"), [this] {
        return QHttpServerResponse(QByteArrayLiteral("text/plain; version=0.0.4; charset=utf-8"), metrics());
    });
    m_http->route(QStringLiteral("/"), [] {
        return QHttpServerResponse(
            QByteArrayLiteral("text/html; charset=utf-8"),
            QByteArrayLiteral("<html><head><title>field-console-agent</title></head>"
                              "<body><p><a href=\"/metrics\">Metrics</a></p></body></html>\n"));
    });
    QHostAddress address;
    // A literal IP is used as given; otherwise the name is resolved synchronously and its first
    // address used.
    if (!address.setAddress(m_config.listenHost)) {
        const QHostInfo info = QHostInfo::fromName(m_config.listenHost);
        if (info.addresses().isEmpty()) {
            log(QStringLiteral("cannot find the listen address %1: %2")
                    .arg(m_config.listenHost, info.errorString()));
            return false;
        }
        address = info.addresses().first();
    }
    // listen() returns the port actually bound, the system's choice when listenPort is 0, and 0 on
    // failure.
    m_boundPort = m_http->listen(address, m_config.listenPort);
    if (m_boundPort == 0) {
        log(QStringLiteral("cannot listen on %1:%2 (in use, or not this machine's address)")
                .arg(m_config.listenHost)
                .arg(m_config.listenPort));
        return false;
    }
    log(QStringLiteral("metrics on http://%1:%2/metrics")
            .arg(address.protocol() == QAbstractSocket::IPv6Protocol
                     ? QLatin1Char('[') + address.toString() + QLatin1Char(']')
                     : address.toString())
            .arg(m_boundPort));

    // An empty mqttHost leaves m_mqtt null, and the watches are then not wired to any publishing.
    if (!m_config.mqttHost.isEmpty()) {
        const QString clientId =
            m_config.mqttClientId.isEmpty()
                ? QStringLiteral("field-console-agent-%1").arg(QHostInfo::localHostName())
                : m_config.mqttClientId;
        m_mqtt = std::make_unique<MqttPublisher>(m_config.mqttHost, m_config.mqttPort, m_config.mqttPrefix,
                                                 clientId);
        // Connected before start() so messages emitted while starting reach the log.
        connect(m_mqtt.get(), &MqttPublisher::logMessage, this, &Agent::log);
        QString error;
        // A failure here returns false with the HTTP server already listening and no controllers
        // created.
        if (!m_mqtt->start(&error)) {
            log(error);
            return false;
        }
    }

    for (const AgentConfig::Controller& c : std::as_const(m_config.controllers)) {
        auto watch = std::make_unique<ControllerWatch>(c, m_config.retrySeconds);
        ControllerWatch* w = watch.get();
        connect(w, &ControllerWatch::logMessage, this, &Agent::log);
        if (m_mqtt) {
            // Capturing the raw pointer stays valid after later push_backs, since the vector moves
            // only the unique_ptr, not the watch it owns.
            connect(w, &ControllerWatch::eventSeen, this, [this, w](const EventTracker::Record& r) {
                m_mqtt->publishEvent(w->name(), eventJson(r));
            });
            connect(w, &ControllerWatch::statusChanged, this,
                    [this, w] { m_mqtt->publishStatus(w->name(), statusJson(*w)); });
            // An initial status before polling, so subscribers see each controller, not yet up, at
            // once.
            m_mqtt->publishStatus(w->name(), statusJson(*w));
        }
        m_controllers.push_back(std::move(watch));
    }
    // Started only after every watch exists and is wired, so no signal is emitted before its
    // connections.
    for (const auto& c : m_controllers) c->start();
    return true;
}

void Agent::stop() {
    for (const auto& c : m_controllers) {
        // Dropping all connections to the agent first means the statusChanged that stop() may emit
        // is neither published nor logged.
        c->disconnect(this);
        c->stop();
    }
    if (m_mqtt) m_mqtt->stop();
}
