#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

#include "net/NetworkTarget.h"

// The agent's configuration file: an INI file in the syntax QSettings writes, read line by line so
// that every fault can be reported with its line.
//
//   [agent]
//   listen=127.0.0.1:9852          metrics address (default 127.0.0.1:9852; port 0: any free one)
//   mqtt=127.0.0.1:1883            MQTT broker (none: no MQTT)
//   mqtt_prefix=field-console      first topic level (default field-console)
//   mqtt_client_id=NAME            (default field-console-agent-HOSTNAME)
//   retry=5                        seconds between attempts to reach an unreachable controller
//
//   [controller/NAME]              one section per controller; NAME becomes the controller label
//   device=PATH | port=N           the serial device, or a port number as the program counts them,
//   | tcp=HOST:PORT                or a serial device server / gateway on the network, with
//   mbap=false|true                Modbus TCP framing (MBAP header) instead of RTU over TCP and
//   unit=N                         with mbap=true the unit id to send (default: the device address)
//   scan_rate=MS                   longest wait for a reply (default 500; the automatic rate is used)
//   KEY=VALUE                      any other key is an extra label on the controller's metrics
//
// Comments start with ';' or '#'. A value may be quoted ("..."), as QSettings does for values with
// special characters.
struct AgentConfig {
    struct Controller {
        QString name;
        int line = 0;  // of the section header
        QString device;
        int port = -1;  // -1: none
        std::optional<NetworkTarget> network;
        int scanRateMs = 500;
        QList<QPair<QString, QString>> labels;  // in file order
    };

    QString listenHost = QStringLiteral("127.0.0.1");
    quint16 listenPort = 9852;
    QString mqttHost;  // empty: no MQTT
    quint16 mqttPort = 1883;
    QString mqttPrefix = QStringLiteral("field-console");
    QString mqttClientId;
    int retrySeconds = 5;
    QList<Controller> controllers;

    // Parses `text` (the file's contents). On any fault returns nothing and fills `errors` with one
    // "FILE:LINE: message" per fault (`fileName` is only used in the messages).
    [[nodiscard]] static std::optional<AgentConfig> parse(const QByteArray& text, const QString& fileName,
                                                          QStringList* errors);
    // Reads and parses the file; a file that cannot be read is one error.
    [[nodiscard]] static std::optional<AgentConfig> load(const QString& fileName, QStringList* errors);

    // Label names of the metrics themselves, which a controller's extra keys cannot take.
    [[nodiscard]] static bool isReservedLabel(const QString& name);
};
