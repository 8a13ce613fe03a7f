/*
 * Publishes the agent's state over MQTT through a libmosquitto client. The client's own thread
 * keeps the connection, while all publishing runs on this object's thread: the static callbacks
 * only queue onConnected and onDisconnected through the Qt event loop. start creates the client
 * and must come before any publish; stop sends "offline" and then disconnects cleanly. Statuses
 * are cached in m_status and compared with m_statusSent, so only changes go out, and all of them
 * are resent on each connect. Events that cannot go out wait in m_pending, up to a cap, and drain
 * in order on connect.
 */
#include "MqttPublisher.h"

#include <mosquitto.h>

#include <QMetaObject>
#include <mutex>

namespace {

constexpr int kQos = 1;
constexpr int kKeepAliveSeconds = 30;
const QByteArray kOnline = QByteArrayLiteral("online");
const QByteArray kOffline = QByteArrayLiteral("offline");

// Library initialisation runs once per process, however many publishers start.
void initLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

}  // namespace

MqttPublisher::MqttPublisher(QString host, quint16 port, QString prefix, QString clientId, QObject* parent)
    : QObject(parent),
      m_host(std::move(host)),
      m_port(port),
      m_prefix(std::move(prefix)),
      m_clientId(std::move(clientId)) {}

MqttPublisher::~MqttPublisher() {
    stop();
    if (m_mosq) mosquitto_destroy(m_mosq);
}

bool MqttPublisher::start(QString* error) {
    initLibrary();
    const QByteArray id = m_clientId.toUtf8();
    // Clean session on; `this` is the user pointer that the callbacks get back as `self`.
    m_mosq = mosquitto_new(id.constData(), true, this);
    if (!m_mosq) {
        *error =
            QStringLiteral("cannot make an MQTT client: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    mosquitto_int_option(m_mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    mosquitto_connect_callback_set(m_mosq, &MqttPublisher::onConnectCallback);
    mosquitto_disconnect_callback_set(m_mosq, &MqttPublisher::onDisconnectCallback);
    // Reconnect after 1 s, doubling up to 30 s.
    mosquitto_reconnect_delay_set(m_mosq, 1, 30, true);
    const QByteArray willTopic = agentStatusTopic().toUtf8();
    // The will must be set before connecting. The broker publishes this retained "offline" if the
    // connection ends without a DISCONNECT.
    int rc = mosquitto_will_set(m_mosq, willTopic.constData(), int(kOffline.size()), kOffline.constData(),
                                kQos, true);
    if (rc != MOSQ_ERR_SUCCESS) {
        *error = QStringLiteral("cannot set the MQTT last will: %1")
                     .arg(QString::fromUtf8(mosquitto_strerror(rc)));
        return false;
    }
    // The network thread starts first, so the asynchronous connect and its retries run there.
    rc = mosquitto_loop_start(m_mosq);
    if (rc != MOSQ_ERR_SUCCESS) {
        *error =
            QStringLiteral("cannot start the MQTT client: %1").arg(QString::fromUtf8(mosquitto_strerror(rc)));
        return false;
    }
    m_loopRunning = true;
    const QByteArray host = m_host.toUtf8();
    // A failure here is only logged; start still returns true.
    rc = mosquitto_connect_async(m_mosq, host.constData(), m_port, kKeepAliveSeconds);
    if (rc != MOSQ_ERR_SUCCESS) {
        // The client's thread tries again by itself.
        emit logMessage(QStringLiteral("MQTT broker %1:%2 not reached yet: %3")
                            .arg(m_host)
                            .arg(m_port)
                            .arg(rc == MOSQ_ERR_ERRNO ? QString::fromLocal8Bit(strerror(errno))
                                                      : QString::fromUtf8(mosquitto_strerror(rc))));
    }
    return true;
}

void MqttPublisher::stop() {
    // Makes a second call a no-op, which the destructor relies on after an explicit stop.
    if (!m_mosq || !m_loopRunning) return;
    // A clean disconnect makes the broker drop the last will, so the agent says it itself; the
    // client's thread sends its queued packets in order, this one before the DISCONNECT.
    if (m_connected) publish(agentStatusTopic(), kOffline, true);
    mosquitto_disconnect(m_mosq);
    // With force false, this waits for the network thread to finish after the disconnect.
    mosquitto_loop_stop(m_mosq, false);
    m_loopRunning = false;
    m_connected = false;
}

void MqttPublisher::onConnectCallback(mosquitto*, void* self, int rc) {
    auto* p = static_cast<MqttPublisher*>(self);
    // Queued, so onConnected runs on this object's thread and not on libmosquitto's thread.
    QMetaObject::invokeMethod(
        p, [p, rc] { p->onConnected(rc); }, Qt::QueuedConnection);
}

void MqttPublisher::onDisconnectCallback(mosquitto*, void* self, int rc) {
    auto* p = static_cast<MqttPublisher*>(self);
    QMetaObject::invokeMethod(
        p, [p, rc] { p->onDisconnected(rc); }, Qt::QueuedConnection);
}

void MqttPublisher::onConnected(int rc) {
    // A refused CONNACK leaves m_connected false; the library keeps retrying.
    if (rc != 0) {
        emit logMessage(QStringLiteral("MQTT broker %1:%2 refused the connection: %3")
                            .arg(m_host)
                            .arg(m_port)
                            .arg(QString::fromUtf8(mosquitto_connack_string(rc))));
        return;
    }
    m_connected = true;
    emit logMessage(QStringLiteral("MQTT broker %1:%2 connected").arg(m_host).arg(m_port));
    publish(agentStatusTopic(), kOnline, true);
    // A retained status may have changed while away; send every one as it is now.
    m_statusSent.clear();
    // A copy, because publishStatus inserts into m_status while this loop runs.
    const QHash<QString, QByteArray> statuses = m_status;  // publishStatus writes m_status
    for (auto it = statuses.cbegin(); it != statuses.cend(); ++it) publishStatus(it.key(), it.value());
    if (m_droppedEvents) {
        emit logMessage(QStringLiteral("MQTT: %1 events were dropped while the broker was away (queue full)")
                            .arg(m_droppedEvents));
        m_droppedEvents = 0;
    }
    // Drains oldest first and stops at the first failed publish, leaving the rest queued. The
    // m_connected check ends the loop if a publish marked the link down.
    while (m_connected && !m_pending.empty()) {
        const auto [topic, payload] = m_pending.front();
        if (!publish(topic, payload, false)) break;
        m_pending.pop_front();
    }
    emit connectedChanged(true);
}

void MqttPublisher::onDisconnected(int rc) {
    const bool was = m_connected;
    m_connected = false;
    // An rc of 0 is the disconnect that stop asked for, so only an unexpected loss while connected
    // is reported.
    if (was && rc != 0) {
        emit logMessage(QStringLiteral("MQTT broker %1:%2 lost; reconnecting").arg(m_host).arg(m_port));
        emit connectedChanged(false);
    }
}

bool MqttPublisher::publish(const QString& topic, const QByteArray& payload, bool retain) {
    // False tells callers to queue or retry later.
    if (!m_mosq || !m_connected) return false;
    const QByteArray t = topic.toUtf8();
    const int rc = mosquitto_publish(m_mosq, nullptr, t.constData(), int(payload.size()), payload.constData(),
                                     kQos, retain);
    // Only connection errors mark the link down and return false. The caller then keeps the
    // message.
    if (rc == MOSQ_ERR_NO_CONN || rc == MOSQ_ERR_CONN_LOST) {
        m_connected = false;
        return false;
    }
    if (rc != MOSQ_ERR_SUCCESS) {
        emit logMessage(QStringLiteral("MQTT: cannot publish to %1: %2")
                            .arg(topic, QString::fromUtf8(mosquitto_strerror(rc))));
        return true;  // not a connection fault: trying again would fail the same way
    }
    return true;
}

void MqttPublisher::publishEvent(const QString& controller, const QByteArray& json) {
    const QString topic = m_prefix + QLatin1Char('/') + controller + QStringLiteral("/event");
    // Publishes directly only when nothing is queued, so events never overtake older queued ones.
    if (m_pending.empty() && publish(topic, json, false)) return;
    m_pending.emplace_back(topic, json);
    // Over the cap, the oldest event is dropped and counted. The count is logged on the next
    // connect.
    if (m_pending.size() > kMaxPendingEvents) {
        m_pending.pop_front();
        ++m_droppedEvents;
    }
}

void MqttPublisher::publishStatus(const QString& controller, const QByteArray& json) {
    m_status.insert(controller, json);
    // m_status is updated even when unchanged or offline, so a reconnect sends the latest status.
    if (m_statusSent.value(controller) == json) return;
    const QString topic = m_prefix + QLatin1Char('/') + controller + QStringLiteral("/status");
    // Recorded as sent only on success, so a failed status is compared against the old one and
    // tried again.
    if (publish(topic, json, true)) m_statusSent.insert(controller, json);
}
