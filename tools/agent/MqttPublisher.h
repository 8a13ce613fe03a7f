#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <deque>

struct mosquitto;

// The agent's MQTT client on libmosquitto.
//
// Topics under PREFIX: PREFIX/status is the agent's own availability, retained: "online" once
// connected, and "offline" as its last will (the broker publishes it when the agent vanishes) and at a
// clean stop. PREFIX/CONTROLLER/status is a controller's retained status (JSON), published when it
// changes; PREFIX/CONTROLLER/event one message per new event (JSON, not retained). Everything is sent
// with QoS 1.
//
// libmosquitto's own thread keeps the connection and reconnects by itself (1 s, doubling to 30 s);
// its callbacks are handed to this object's thread, which does all the publishing. While the broker
// is away, events wait in a queue (the newest 10,000) and go out on the next connection, after the
// agent's "online" and every controller's current status.
class MqttPublisher : public QObject {
    Q_OBJECT
public:
    static constexpr std::size_t kMaxPendingEvents = 10000;

    MqttPublisher(QString host, quint16 port, QString prefix, QString clientId, QObject* parent = nullptr);
    ~MqttPublisher() override;

    // Starts connecting in the background. False (with `error`) only when the client cannot be made
    // at all; a broker that cannot be reached is retried.
    bool start(QString* error);
    // Publishes "offline" and disconnects (waits up to a second for it to go out).
    void stop();

    void publishEvent(const QString& controller, const QByteArray& json);
    // Retained; only when it differs from what this controller's status was last.
    void publishStatus(const QString& controller, const QByteArray& json);

    [[nodiscard]] bool isConnected() const { return m_connected; }
    [[nodiscard]] QString agentStatusTopic() const { return m_prefix + QStringLiteral("/status"); }

signals:
    void logMessage(const QString& text);
    void connectedChanged(bool connected);

private:
    static void onConnectCallback(mosquitto*, void* self, int rc);
    static void onDisconnectCallback(mosquitto*, void* self, int rc);
    void onConnected(int rc);
    void onDisconnected(int rc);
    bool publish(const QString& topic, const QByteArray& payload, bool retain);

    QString m_host;
    quint16 m_port;
    QString m_prefix;
    QString m_clientId;
    mosquitto* m_mosq = nullptr;
    bool m_connected = false;
    bool m_loopRunning = false;
    QHash<QString, QByteArray> m_status;  // controller -> its status, as last published or to publish
    QHash<QString, QByteArray> m_statusSent;
    std::deque<std::pair<QString, QByteArray>> m_pending;  // events waiting for the broker
    quint64 m_droppedEvents = 0;
};
