/*
 * Turns "host:port" text into a NetworkTarget and back into display text, and maps the framing to
 * and from its settings word. parse reports every rejection through one lambda, so `error` is
 * written only on failure and may be null.
 */
#include "net/NetworkTarget.h"

#include <QHostAddress>

std::optional<NetworkTarget> NetworkTarget::parse(const QString& text, QString* error) {
    auto fail = [error](const QString& why) -> std::optional<NetworkTarget> {
        if (error) *error = why;
        return std::nullopt;
    };
    const QString t = text.trimmed();
    QString host;
    QString portText;
    // Bracketed form: "[fd00::5]:502" has `close` 8, so host is "fd00::5" and the port text is
    // "502"; the brackets must enclose a real IPv6 address.
    if (t.startsWith(QLatin1Char('['))) {
        const qsizetype close = t.indexOf(QLatin1Char(']'));
        if (close < 0 || t.mid(close + 1, 1) != QStringLiteral(":"))
            return fail(QStringLiteral("an IPv6 address is written [address]:port"));
        host = t.mid(1, close - 1);
        portText = t.mid(close + 2);
        if (QHostAddress(host).protocol() != QAbstractSocket::IPv6Protocol)
            return fail(QStringLiteral("\"%1\" is not an IPv6 address").arg(host));
    } else {
        // Splitting at the last colon keeps "host:port" working; an unbracketed IPv6 address such
        // as "fd00::5:502" leaves colons in the host and is refused.
        const qsizetype colon = t.lastIndexOf(QLatin1Char(':'));
        if (colon < 0) return fail(QStringLiteral("the port is missing: write host:port"));
        host = t.left(colon);
        portText = t.mid(colon + 1);
        if (host.contains(QLatin1Char(':')))
            return fail(QStringLiteral("an IPv6 address is written [address]:port"));
    }
    if (host.isEmpty()) return fail(QStringLiteral("the host is missing: write host:port"));
    for (QChar c : host) {
        if (c.isSpace() || c == QLatin1Char('/'))
            return fail(QStringLiteral("\"%1\" is not a host name").arg(host));
    }
    bool ok = false;
    // An empty or non-numeric port text leaves `ok` false and fails here.
    const uint port = portText.toUInt(&ok, 10);
    if (!ok || port < 1 || port > 65535) return fail(QStringLiteral("the port must be 1..65535"));
    NetworkTarget target;
    target.host = host;
    target.port = quint16(port);
    return target;
}

QString NetworkTarget::address() const {
    // Any colon in the host means IPv6 and brings the brackets back, so address() gives text that
    // parse accepts again.
    const bool v6 = host.contains(QLatin1Char(':'));
    return v6 ? QStringLiteral("[%1]:%2").arg(host).arg(port) : QStringLiteral("%1:%2").arg(host).arg(port);
}

QString NetworkTarget::framingText() const {
    if (framing == Framing::RtuOverTcp) return QStringLiteral("RTU over TCP");
    if (unitId >= 0) return QStringLiteral("Modbus TCP, unit %1").arg(unitId);
    return QStringLiteral("Modbus TCP");
}

QString NetworkTarget::framingWord(Framing framing) {
    return framing == Framing::ModbusTcp ? QStringLiteral("mbap") : QStringLiteral("rtu");
}

// Only the exact lower-case words that framingWord produces are accepted; anything else gives
// std::nullopt.
std::optional<NetworkTarget::Framing> NetworkTarget::framingFromWord(const QString& word) {
    if (word == QStringLiteral("rtu")) return Framing::RtuOverTcp;
    if (word == QStringLiteral("mbap")) return Framing::ModbusTcp;
    return std::nullopt;
}
