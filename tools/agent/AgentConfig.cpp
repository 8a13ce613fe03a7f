/*
 * Reads the agent's INI configuration line by line into an AgentConfig, collecting every fault as
 * "FILE:LINE: message" rather than stopping at the first. parse() tracks the current section and
 * the keys already given in it, fills the [agent] settings directly, and appends one Controller
 * per valid [controller/NAME] header, whose following keys fill that last entry. mbap= and unit=
 * are only recorded while reading, since whether they are allowed depends on tcp=, which may come
 * later in the section; a pass after the last line checks transports and these keys and sets the
 * network framing. Any error makes parse() return nothing; load() adds only the read and size
 * checks.
 */
#include "AgentConfig.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include "comm/CSerialService.h"

namespace {

// host:port with a port 1..65535 (0 too when `anyPort`: the system picks one); an IPv6 address in
// brackets ([::1]:9852).
bool parseHostPort(const QString& value, QString* host, quint16* port, bool anyPort = false) {
    // The last colon splits host from port, so an IPv6 address keeps its own colons: "[::1]:9852"
    // gives "[::1]" and 9852. No colon, or one at the start as in ":9852", fails.
    const qsizetype colon = value.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0) return false;
    QString h = value.left(colon).trimmed();
    bool ok = false;
    // An empty or non-numeric port fails toInt, and the range check allows 0 only when anyPort is
    // set.
    const int p = value.mid(colon + 1).trimmed().toInt(&ok);
    if (!ok || p < (anyPort ? 0 : 1) || p > 65535) return false;
    // Brackets are removed only once the port is split off, and only as a matched pair around the
    // whole host.
    if (h.startsWith(QLatin1Char('[')) && h.endsWith(QLatin1Char(']'))) h = h.mid(1, h.size() - 2);
    // Rejects an empty host, such as from "[]:80", and any host with a blank inside.
    if (h.isEmpty() || h.contains(QLatin1Char(' '))) return false;
    *host = h;
    *port = quint16(p);
    return true;
}

// A value as QSettings writes it: surrounding blanks dropped, an optional pair of double quotes
// removed (with \" and \\ inside).
QString unquote(QString v) {
    v = v.trimmed();
    // Needs at least two characters, so a lone '"' is kept as the value instead of being taken for
    // a pair.
    if (v.size() >= 2 && v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"'))) {
        QString out;
        const QString inner = v.mid(1, v.size() - 2);
        for (qsizetype i = 0; i < inner.size(); ++i) {
            if (inner.at(i) == QLatin1Char('\\') && i + 1 < inner.size()) ++i;
            out += inner.at(i);
        }
        return out;
    }
    // Unquoted values are only trimmed; their backslashes stay.
    return v;
}

const QRegularExpression& labelName() {
    // Prometheus label-name syntax, compiled once on first use.
    static const QRegularExpression re(QStringLiteral("^[a-zA-Z_][a-zA-Z0-9_]*$"));
    return re;
}

const QRegularExpression& controllerName() {
    // Used as a label value and as an MQTT topic level: no wildcards, no separators.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9._-]{1,64}$"));
    return re;
}

}  // namespace

// Also refuses every name beginning with "__", which Prometheus keeps for itself.
bool AgentConfig::isReservedLabel(const QString& name) {
    static const QSet<QString> reserved = {
        QStringLiteral("controller"), QStringLiteral("source"),  QStringLiteral("phase"),
        QStringLiteral("delay"),      QStringLiteral("outcome"), QStringLiteral("job"),
        QStringLiteral("instance"),   QStringLiteral("le"),      QStringLiteral("quantile")};
    return reserved.contains(name) || name.startsWith(QStringLiteral("__"));
}

std::optional<AgentConfig> AgentConfig::load(const QString& fileName, QStringList* errors) {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        errors->append(QStringLiteral("%1: cannot read: %2").arg(fileName, f.errorString()));
        return std::nullopt;
    }
    // Checked after opening; exactly 1,048,576 bytes still passes.
    if (f.size() > 1024 * 1024) {
        errors->append(QStringLiteral("%1: larger than 1 MiB, not a configuration file").arg(fileName));
        return std::nullopt;
    }
    return parse(f.readAll(), fileName, errors);
}

std::optional<AgentConfig> AgentConfig::parse(const QByteArray& text, const QString& fileName,
                                              QStringList* errors) {
    AgentConfig config;
    // The caller's list may already hold messages, so success means this call added none.
    const int errorsBefore = int(errors->size());
    auto fail = [&](int line, const QString& message) {
        errors->append(QStringLiteral("%1:%2: %3").arg(fileName).arg(line).arg(message));
    };

    enum class Section { None, Agent, Controller, Ignored };
    Section section = Section::None;
    bool agentSeen = false;
    QSet<QString> keysInSection;
    QSet<QString> controllerNames;
    // mbap= and unit= of each controller, checked against tcp= once its section is read.
    QHash<int, QPair<int, std::optional<bool>>> mbapOf;  // controller index -> (line, value)
    QHash<int, QPair<int, int>> unitOf;                  // controller index -> (line, unit)

    // Splitting on '\n' and chopping a trailing '\r' reads both LF and CRLF files; line numbers
    // count from 1.
    const QList<QByteArray> lines = text.split('\n');
    for (int n = 0; n < lines.size(); ++n) {
        const int lineNo = n + 1;
        QByteArray raw = lines.at(n);
        if (raw.endsWith('\r')) raw.chop(1);
        const QString line = QString::fromUtf8(raw).trimmed();
        // Invalid UTF-8 decodes to U+FFFD, so such a line is reported; a U+FFFD written correctly
        // in the file is reported too.
        if (line.contains(QChar::ReplacementCharacter)) {
            fail(lineNo, QStringLiteral("not UTF-8 text"));
            continue;
        }
        // Only a whole line is a comment; a ';' or '#' after a value stays in the value.
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;

        if (line.startsWith(QLatin1Char('['))) {
            // Cleared on every header, malformed ones included, so a key may appear once per
            // section.
            keysInSection.clear();
            if (!line.endsWith(QLatin1Char(']'))) {
                fail(lineNo, QStringLiteral("a section header must end with ']'"));
                // An ignored section's keys get only the KEY=VALUE check, so one bad header gives
                // one error rather than one per key.
                section = Section::Ignored;
                continue;
            }
            const QString name = line.mid(1, line.size() - 2).trimmed();
            if (name == QLatin1String("agent")) {
                // A second [agent] is reported but still read, its keys allowed again since the
                // key set was cleared; the whole parse fails anyway.
                if (agentSeen) fail(lineNo, QStringLiteral("a second [agent] section"));
                agentSeen = true;
                section = Section::Agent;
            } else if (name.startsWith(QLatin1String("controller/"))) {
                // 11 is the length of "controller/", so "[controller/pump-1]" gives "pump-1".
                const QString id = name.mid(11);
                section = Section::Controller;
                // "[controller/]" fails here: the pattern needs at least one character.
                if (!controllerName().match(id).hasMatch()) {
                    fail(lineNo, QStringLiteral("controller name '%1': use 1 to 64 letters, digits, '.', '_' "
                                                "or '-'")
                                     .arg(id));
                    section = Section::Ignored;
                } else if (controllerNames.contains(id)) {
                    fail(lineNo, QStringLiteral("controller '%1' is named twice").arg(id));
                    section = Section::Ignored;
                } else {
                    // Only a valid header adds an entry, so in a Controller section
                    // config.controllers.last() is always this controller.
                    controllerNames.insert(id);
                    Controller c;
                    c.name = id;
                    c.line = lineNo;
                    config.controllers.append(c);
                }
            } else {
                fail(
                    lineNo,
                    QStringLiteral("unknown section [%1] (expected [agent] or [controller/NAME])").arg(name));
                section = Section::Ignored;
            }
            continue;
        }

        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Catches both a line with no '=' and an empty key such as "=x".
        if (eq <= 0) {
            fail(lineNo, QStringLiteral("expected KEY=VALUE"));
            continue;
        }
        const QString key = line.left(eq).trimmed();
        const QString value = unquote(line.mid(eq + 1));
        // Checked after the KEY=VALUE syntax, so malformed lines in ignored sections are still
        // reported.
        if (section == Section::Ignored) continue;  // its header was reported already
        if (section == Section::None) {
            fail(lineNo, QStringLiteral("'%1' outside a section").arg(key));
            continue;
        }
        // The key is recorded even when its value fails below, so repeating a bad key also reports
        // a duplicate.
        if (keysInSection.contains(key)) {
            fail(lineNo, QStringLiteral("'%1' is given twice in this section").arg(key));
            continue;
        }
        keysInSection.insert(key);

        if (section == Section::Agent) {
            if (key == QLatin1String("listen")) {
                // Only listen allows port 0, letting the system pick a free port.
                if (!parseHostPort(value, &config.listenHost, &config.listenPort, true))
                    fail(lineNo, QStringLiteral("listen wants HOST:PORT, got '%1'").arg(value));
            } else if (key == QLatin1String("mqtt")) {
                // An empty mqtt= leaves MQTT off rather than being an error.
                if (!value.isEmpty() && !parseHostPort(value, &config.mqttHost, &config.mqttPort))
                    fail(lineNo, QStringLiteral("mqtt wants HOST:PORT, got '%1'").arg(value));
            } else if (key == QLatin1String("mqtt_prefix")) {
                // Rejects MQTT wildcards, a system topic starting with '$', and empty topic levels
                // at either end; inner levels such as "site/a" are fine.
                if (value.isEmpty() || value.contains(QLatin1Char('#')) || value.contains(QLatin1Char('+')) ||
                    value.startsWith(QLatin1Char('/')) || value.endsWith(QLatin1Char('/')) ||
                    value.startsWith(QLatin1Char('$')))
                    fail(lineNo, QStringLiteral("mqtt_prefix '%1' is not a topic prefix (no '#', '+', "
                                                "leading '$' or '/', trailing '/')")
                                     .arg(value));
                else
                    config.mqttPrefix = value;
            } else if (key == QLatin1String("mqtt_client_id")) {
                // Counted in UTF-8 bytes: 129 copies of "é" make 258 bytes and fail.
                if (value.isEmpty() || value.toUtf8().size() > 256)
                    fail(lineNo, QStringLiteral("mqtt_client_id wants 1 to 256 bytes"));
                else
                    config.mqttClientId = value;
            } else if (key == QLatin1String("retry")) {
                bool ok = false;
                const int s = value.toInt(&ok);
                if (!ok || s < 1 || s > 3600)
                    fail(lineNo, QStringLiteral("retry wants seconds 1..3600, got '%1'").arg(value));
                else
                    config.retrySeconds = s;
            } else {
                fail(lineNo, QStringLiteral("unknown key '%1' in [agent]").arg(key));
            }
            continue;
        }

        // Safe because a Controller section always appended its entry at the header.
        Controller& c = config.controllers.last();
        if (key == QLatin1String("device")) {
            if (value.isEmpty() || !value.startsWith(QLatin1Char('/')))
                fail(lineNo, QStringLiteral("device wants an absolute path, got '%1'").arg(value));
            else
                c.device = value;
        } else if (key == QLatin1String("port")) {
            bool ok = false;
            const int p = value.toInt(&ok);
            // The upper bound is whatever CSerialService::maxPortNumber() returns.
            if (!ok || p < 1 || p > CSerialService::maxPortNumber())
                fail(lineNo, QStringLiteral("port wants a number 1..%1, got '%2'")
                                 .arg(CSerialService::maxPortNumber())
                                 .arg(value));
            else
                c.port = p;
        } else if (key == QLatin1String("tcp")) {
            QString why;
            const auto target = NetworkTarget::parse(value, &why);
            if (!target)
                fail(lineNo, QStringLiteral("tcp wants HOST:PORT, got '%1': %2").arg(value, why));
            else
                c.network = target;
        } else if (key == QLatin1String("mbap")) {
            const QString v = value.toLower();
            // Keyed by this controller's index, read later in the pass over all controllers.
            const int index = int(config.controllers.size()) - 1;
            // Case-insensitive: "Yes", "TRUE" and "1" all mean true.
            if (v == QLatin1String("true") || v == QLatin1String("yes") || v == QLatin1String("1"))
                mbapOf.insert(index, {lineNo, true});
            else if (v == QLatin1String("false") || v == QLatin1String("no") || v == QLatin1String("0"))
                mbapOf.insert(index, {lineNo, false});
            else
                fail(lineNo, QStringLiteral("mbap wants true or false, got '%1'").arg(value));
        } else if (key == QLatin1String("unit")) {
            bool ok = false;
            const int u = value.toInt(&ok);
            if (!ok || u < 0 || u > 255)
                fail(lineNo, QStringLiteral("unit wants 0..255, got '%1'").arg(value));
            else
                unitOf.insert(int(config.controllers.size()) - 1, {lineNo, u});
        } else if (key == QLatin1String("scan_rate")) {
            bool ok = false;
            const int ms = value.toInt(&ok);
            // At most 32767 so the value fits the qint16 the scan loop takes.
            if (!ok || ms < 10 || ms > 32767)
                fail(lineNo, QStringLiteral("scan_rate wants milliseconds 10..32767, got '%1'").arg(value));
            else
                c.scanRateMs = ms;
        } else if (!labelName().match(key).hasMatch()) {
            fail(lineNo, QStringLiteral("'%1' is neither a setting nor a label name ([a-zA-Z_][a-zA-Z0-9_]*)")
                             .arg(key));
        } else if (isReservedLabel(key)) {
            fail(lineNo, QStringLiteral("'%1' cannot be a label: the metrics use that name").arg(key));
        } else {
            c.labels.append({key, value});
        }
    }

    for (int i = 0; i < config.controllers.size(); ++i) {
        Controller& c = config.controllers[i];
        // Exactly one transport must be set; port counts from 0 up because its unset value is -1.
        const int transports = int(!c.device.isEmpty()) + int(c.port >= 0) + int(c.network.has_value());
        if (transports == 0)
            fail(c.line,
                 QStringLiteral("controller '%1' needs device=PATH, port=N or tcp=HOST:PORT").arg(c.name));
        else if (transports > 1)
            fail(c.line,
                 QStringLiteral("controller '%1' has more than one of device=, port= and tcp=").arg(c.name));
        // Only an explicit true selects Modbus TCP; mbap=false means the same as no mbap.
        const bool mbap = mbapOf.contains(i) && mbapOf.value(i).second.value_or(false);
        // Reported at the mbap line, not the header.
        if (mbapOf.contains(i) && !c.network)
            fail(mbapOf.value(i).first, QStringLiteral("mbap goes with tcp=HOST:PORT"));
        // For example tcp=gw:502 with unit=3 but no mbap=true fails at the unit line.
        if (unitOf.contains(i) && !mbap)
            fail(unitOf.value(i).first,
                 QStringLiteral("unit goes with mbap=true (RTU over TCP carries the device address itself)"));
        if (c.network) {
            c.network->framing =
                mbap ? NetworkTarget::Framing::ModbusTcp : NetworkTarget::Framing::RtuOverTcp;
            // -1 means no unit was given.
            c.network->unitId = unitOf.contains(i) ? unitOf.value(i).second : -1;
        }
    }
    if (config.controllers.isEmpty() && errors->size() == errorsBefore)
        fail(int(lines.size()), QStringLiteral("no [controller/NAME] section: nothing to watch"));
    if (errors->size() != errorsBefore) return std::nullopt;
    return config;
}
