#pragma once

#include <QObject>
#include <QTextStream>
#include <memory>
#include <vector>

#include "AgentConfig.h"

class ControllerWatch;
class MqttPublisher;
class QHttpServer;

// field-console-agent: one ControllerWatch per configured controller, the Prometheus metrics on an
// HTTP server, and the MQTT publisher when a broker is configured. Everything runs on one thread but
// libmosquitto's network thread; a controller's trouble stays with that controller.
class Agent : public QObject {
    Q_OBJECT
public:
    Agent(AgentConfig config, QTextStream& log, QObject* parent = nullptr);
    ~Agent() override;

    // Binds the metrics address and starts MQTT and every controller. False (reason logged) when the
    // address cannot be bound or the MQTT client cannot be made.
    bool start();
    // Publishes the agent's "offline" and stops polling.
    void stop();

    [[nodiscard]] quint16 metricsPort() const { return m_boundPort; }
    [[nodiscard]] QByteArray metrics() const;
    [[nodiscard]] const std::vector<std::unique_ptr<ControllerWatch>>& controllers() const {
        return m_controllers;
    }

    // The JSON documents published over MQTT.
    [[nodiscard]] static QByteArray statusJson(const ControllerWatch& controller);

private:
    void log(const QString& text);

    AgentConfig m_config;
    QTextStream& m_log;
    std::vector<std::unique_ptr<ControllerWatch>> m_controllers;
    std::unique_ptr<QHttpServer> m_http;
    std::unique_ptr<MqttPublisher> m_mqtt;
    quint16 m_boundPort = 0;
};
