/*
 * Builds the table of field rules for a setup record once and checks a record against it.
 * buildRules fills a vector of Rule block by block, calendar first, through the small helpers
 * range, choice, of and text. rules() keeps that vector in a function-local static and hands out
 * spans over it. check maps each rule's register to its record word through wordOf, judges the raw
 * 16-bit word by the rule's Kind, and for every failure keeps both the value and the allowed
 * values as display text. The failures are ordered by register, and describe turns one into a
 * single line.
 */
#include "files/SetupFieldRules.h"

#include <QDate>
#include <QStringList>
#include <algorithm>
#include <vector>

#include "base/StringTable.h"
#include "groups/SharedRoutines.h"

namespace SetupFieldRules {

namespace {

// Window type codes (string 500 + code is the window's name).
constexpr int kDateTime = 0;
constexpr int kTimeDelays = 1;
constexpr int kSourceInfo = 3;
constexpr int kFreqSet = 4;
constexpr int kVoltSet = 5;
constexpr int kLoadCtrl = 6;
constexpr int kCommonAlarms = 8;
constexpr int kSysSummary = 10;
constexpr int kProgIO = 12;
constexpr int kNip = 13;
constexpr int kSysInfo = 14;
constexpr int kExerciser = 17;
constexpr int kCalendar = 20;

// Limits the setup dialogs apply.
constexpr qint32 kMaxTimeDelaySeconds = 32767;  // 546:07, what a time delay register holds
constexpr qint32 kMaxLoadDelaySeconds = 3600;   // 60:00, the Load Control Setup's limit
constexpr qint32 kMaxRunMinutes = 5999;         // 99:59, the exerciser's manual run time
constexpr qint32 kMaxCalendarMinutes = 32767;   // a calendar event's run time: the register's range
constexpr qint32 kLastEventCode = 232;         // event texts exist for 0..232

const QString kSourceN = QStringLiteral(" (Source N)");
const QString kSourceE = QStringLiteral(" (Source E)");

// Rule for a whole register or a bit field. With the default mask 0xFFFF, check compares the
// register as a signed number; with any other mask it compares the masked bits shifted down to bit
// 0. count is 1 and no choices are set.
Rule range(int reg, int type, const QString& field, qint32 min, qint32 max, const QString& unit = {},
           quint8 decimals = 0, quint16 mask = 0xFFFF) {
    return Rule{qint16(reg), 1, mask, Kind::Range, min, max, decimals, {}, 0, type, field, unit};
}

// Rule whose value must equal one of `values`, which are copied in order into choices while
// choiceCount counts them.
Rule choice(int reg, int type, const QString& field, std::initializer_list<qint32> values,
            const QString& unit = {}, quint8 decimals = 0, quint16 mask = 0xFFFF) {
    Rule r{qint16(reg), 1, mask, Kind::Choice, 0, 0, decimals, {}, 0, type, field, unit};
    for (qint32 v : values) r.choices[r.choiceCount++] = v;
    return r;
}

// Rule whose test uses only its kind and min/max (Seconds, Minutes, Date, TimeOfDay and EventCode
// here), with no unit and no decimals.
Rule of(Kind kind, int reg, int type, const QString& field, qint32 min = 0, qint32 max = 0) {
    return Rule{qint16(reg), 1, 0xFFFF, kind, min, max, 0, {}, 0, type, field, {}};
}

// Text rule spanning `count` registers from reg; every text rule is grouped under kSysInfo.
Rule text(int reg, int count, const QString& field) {
    return Rule{qint16(reg), qint16(count), 0xFFFF, Kind::Text, 0, 0, 0, {}, 0, kSysInfo, field, {}};
}

std::vector<Rule> buildRules() {
    std::vector<Rule> r;
    // Exerciser Calendar, 910-993: 21 events of flags, start time, start date and run time.
    for (int n = 1; n <= 21; ++n) {
        // Event n's four registers start at 910 + 4(n-1): event 1 uses 910-913 and event 21 uses
        // 990-993.
        const int b = 910 + 4 * (n - 1);
        const QString event = QStringLiteral("Event %1 ").arg(n);
        // Two rules share the flags register. Bits 4-7 (mask 0x00F0, shifted down by 4) must be 1
        // to 12, and bits 9-15 must be zero. Bits 0-3 and bit 8 have no rule.
        r.push_back(range(b, kCalendar, event + QStringLiteral("repeat rate"), 1, 12, {}, 0, 0x00F0));
        r.push_back(
            range(b, kCalendar, event + QStringLiteral("unused flag bits 9-15"), 0, 0, {}, 0, 0xFE00));
        r.push_back(of(Kind::TimeOfDay, b + 1, kCalendar, event + QStringLiteral("Start Time")));
        r.push_back(of(Kind::Date, b + 2, kCalendar, event + QStringLiteral("Next Start Date")));
        r.push_back(of(Kind::Minutes, b + 3, kCalendar, event + QStringLiteral("Run Time (hh:mm)"), 0,
                       kMaxCalendarMinutes));
    }
    // Source Info, 23-29; System Summary, 30-31.
    r.push_back(choice(23, kSourceInfo, QStringLiteral("Expected Rotation (0 CBA, 1 ABC)"), {0, 1}));
    // decimals 1 means the register holds tenths, so the limits 1100..6000 are shown as "110.0 to
    // 600.0 V".
    r.push_back(range(24, kSourceInfo, QStringLiteral("System Voltage") + kSourceN, 1100, 6000,
                      QStringLiteral("V"), 1));
    r.push_back(range(25, kSourceInfo, QStringLiteral("System Voltage") + kSourceE, 1100, 6000,
                      QStringLiteral("V"), 1));
    r.push_back(choice(26, kSourceInfo, QStringLiteral("System Frequency") + kSourceN, {500, 600},
                       QStringLiteral("Hz"), 1));
    r.push_back(choice(27, kSourceInfo, QStringLiteral("System Frequency") + kSourceE, {500, 600},
                       QStringLiteral("Hz"), 1));
    r.push_back(choice(28, kSourceInfo, QStringLiteral("Phases") + kSourceN, {1, 3}));
    r.push_back(choice(29, kSourceInfo, QStringLiteral("Phases") + kSourceE, {1, 3}));
    r.push_back(range(30, kSysSummary, QStringLiteral("Rated Current"), 0, 4000, QStringLiteral("A")));
    // Register 31 packs several fields. Mask 0x0003 is read as is, 0x000C is shifted by 2 and
    // 0x0030 by 4. Bits 7-15 must be zero, and bit 6 has no rule.
    r.push_back(range(31, kSysSummary, QStringLiteral("Transition Mode (0 Open, 1 Programmed, 2 Closed)"), 0,
                      2, {}, 0, 0x0003));
    r.push_back(range(
        31, kSysSummary,
        QStringLiteral("Mode of Operation (0 Genset - Genset, 1 Genset - Utility, 2 Utility - Utility)"), 0,
        2, {}, 0, 0x000C));
    r.push_back(range(31, kSysSummary,
                      QStringLiteral("Supervised Transfer Mode (0 Auto Override, 1 Non Auto)"), 0, 1, {}, 0,
                      0x0030));
    r.push_back(
        range(31, kSysSummary, QStringLiteral("unused bits 7-15 of register 31"), 0, 0, {}, 0, 0xFF80));
    // Time Delays, 32-43 (34 and 35 are not used).
    // The Time Delay Setup accepts what the register holds (546:07); its range hints (00:06 without
    // extended engine start, 60:00) are hints only. The two programmed-transition delays hold tenths
    // in the whole 16-bit pattern, so every word is a value the dialog could have written.
    const std::pair<int, const char*> delays[] = {
        {32, "Source N Eng. Start"},    {33, "Source E Eng. Start"},    {36, "Source N Eng. Cooldown"},
        {37, "Source E Eng. Cooldown"}, {38, "Preferred to Standby"},   {39, "Standby to Preferred"},
        {42, "Acquire Standby Source"}, {43, "In Phase Monitor Synch."}};
    // Every delay is whole seconds from 0 to kMaxTimeDelaySeconds.
    for (const auto& [reg, label] : delays)
        r.push_back(of(Kind::Seconds, reg, kTimeDelays, QString::fromLatin1(label), 0, kMaxTimeDelaySeconds));
    // Setpoints - Voltage, 45-54: Source N from 45, Source E from 50.
    for (int s = 0; s < 2; ++s) {
        const int b = 45 + 5 * s;
        const QString src = s == 0 ? kSourceN : kSourceE;
        const QString pct = QStringLiteral("%");
        r.push_back(range(b, kVoltSet, QStringLiteral("Over Volt Dropout") + src, 105, 135, pct));
        r.push_back(range(b + 1, kVoltSet, QStringLiteral("Over Volt Pickup") + src, 95, 100, pct));
        r.push_back(range(b + 2, kVoltSet, QStringLiteral("Under Volt Pickup") + src, 85, 100, pct));
        r.push_back(range(b + 3, kVoltSet, QStringLiteral("Under Volt Dropout") + src, 75, 98, pct));
        r.push_back(
            range(b + 4, kVoltSet, QStringLiteral("Debounce Time") + src, 1, 99, QStringLiteral("s"), 1));
    }
    // Setpoints - Frequency, 55-64: Source N from 55, Source E from 60.
    for (int s = 0; s < 2; ++s) {
        const int b = 55 + 5 * s;
        const QString src = s == 0 ? kSourceN : kSourceE;
        const QString pct = QStringLiteral("%");
        r.push_back(range(b, kFreqSet, QStringLiteral("Over Freq Dropout") + src, 101, 105, pct));
        r.push_back(range(b + 1, kFreqSet, QStringLiteral("Over Freq Pickup") + src, 105, 120, pct));
        r.push_back(range(b + 2, kFreqSet, QStringLiteral("Under Freq Dropout") + src, 95, 99, pct));
        r.push_back(range(b + 3, kFreqSet, QStringLiteral("Under Freq Pickup") + src, 80, 95, pct));
        r.push_back(range(b + 4, kFreqSet, QStringLiteral("Freq Dropout Time") + src, 1, 150,
                          QStringLiteral("s"), 1));
    }
    // Programmable Input/Output, 65-99: output codes 55-107, input codes 115-124.
    r.push_back(range(65, kProgIO, QStringLiteral("Main Logic Board Programmable Output"), 55, 107));
    // Output k of module m is register 65 + 6(m-1) + k: module 1 output 1 is 66, and module 4
    // output 6 is 89.
    for (int m = 1; m <= 4; ++m)
        for (int k = 1; k <= 6; ++k)
            r.push_back(range(65 + (m - 1) * 6 + k, kProgIO,
                              QStringLiteral("I/O Module #%1 Output %2").arg(m).arg(k), 55, 107));
    for (int k = 1; k <= 2; ++k)
        r.push_back(range(89 + k, kProgIO, QStringLiteral("Terminal Strip Input #%1").arg(k), 115, 124));
    // Input k of module m is register 91 + 2(m-1) + k, which gives 92 to 99, right after the
    // terminal strip inputs at 90-91.
    for (int m = 1; m <= 4; ++m)
        for (int k = 1; k <= 2; ++k)
            r.push_back(range(91 + (m - 1) * 2 + k, kProgIO,
                              QStringLiteral("I/O Module #%1 Input %2").arg(m).arg(k), 115, 124));
    // System Summary, 740-741.
    r.push_back(range(740, kSysSummary, QStringLiteral("unused bits 1, 3, 6, 7 of register 740"), 0, 0, {}, 0,
                      0x00CA));
    // The angle sits in bits 9-15 (shift 9). The rule above requires bits 1, 3, 6 and 7 to be
    // zero, so bits 0, 2, 4, 5 and 8 are not checked.
    r.push_back(range(740, kSysSummary, QStringLiteral("In Phase Monitor angle"), 0, 20,
                      QStringLiteral("deg."), 0, 0xFE00));
    r.push_back(range(741, kSysSummary, QStringLiteral("I/O Modules Expected"), 0, 4));
    // Load Control Time Delays, 750-785: four columns of nine rows.
    const char* sections[] = {"Source E --> Source N, Disconnect Before Transfer",
                              "Source E --> Source N, Reconnect After Transfer",
                              "Source N --> Source E, Disconnect Before Transfer",
                              "Source N --> Source E, Reconnect After Transfer"};
    // Register 750 + i: i / 9 picks the section and i % 9 the row, where row 0 is the main board.
    // For example, i = 10 is register 760 in the second section, named "I/O Module Load Control
    // #1".
    for (int i = 0; i < 36; ++i) {
        const int row = i % 9;
        const QString name = row == 0 ? QStringLiteral("Main Logic Board Load Control")
                                      : QStringLiteral("I/O Module Load Control #%1").arg(row);
        r.push_back(of(Kind::Seconds, 750 + i, kLoadCtrl,
                       QString::fromLatin1(sections[i / 9]) + QStringLiteral(", ") + name, 0,
                       kMaxLoadDelaySeconds));
    }
    // Common Alarms, 800-844: each slot's event (the controller's; the program never changes it).
    for (int i = 0; i < 45; ++i)
        r.push_back(of(Kind::EventCode, 800 + i, kCommonAlarms, QStringLiteral("alarm slot %1 event").arg(i),
                       0, kLastEventCode));
    // Exerciser, 900-901.
    r.push_back(choice(900, kExerciser,
                       QStringLiteral("Mode (0 Manual, 1 Calendar, 2 Calendar w/ Manual Override)"),
                       {0, 1, 2}));
    r.push_back(of(Kind::Minutes, 901, kExerciser, QStringLiteral("Manual Exercise Run Time (h:mm)"), 0,
                   kMaxRunMinutes));
    // Network Interface Port, 1000-1003.
    r.push_back(range(1000, kNip, QStringLiteral("Address"), 1, 247));
    r.push_back(choice(1001, kNip, QStringLiteral("Baud Rate (code 5 = 9600, 6 = 19200)"), {5, 6}));
    r.push_back(choice(1002, kNip, QStringLiteral("fixed word 1002"), {1}));
    r.push_back(choice(1003, kNip, QStringLiteral("fixed word 1003"), {1}));
    // System Information, 1110-1164.
    r.push_back(text(1110, 10, QStringLiteral("Designation")));
    r.push_back(text(1120, 10, QStringLiteral("Load Description")));
    r.push_back(text(1130, 10, QStringLiteral("Load Branch")));
    r.push_back(text(1140, 10, QStringLiteral("Location")));
    r.push_back(text(1150, 5, QStringLiteral("ATS Serial No.")));
    r.push_back(text(1155, 5, QStringLiteral("Controller Serial No.")));
    r.push_back(text(1160, 5, QStringLiteral("Contactor Serial No.")));
    // Date / Time, 1252-1254: daylight saving.
    r.push_back(choice(1252, kDateTime,
                       QStringLiteral("Automatically adjust clock for daylight saving time (0 off, 1 on)"),
                       {0, 1}));
    r.push_back(of(Kind::Date, 1253, kDateTime, QStringLiteral("Set Clock Ahead")));
    r.push_back(of(Kind::Date, 1254, kDateTime, QStringLiteral("Set Clock Back")));
    return r;
}

// Record word of register `reg`; -1 when the record does not hold it.
int wordOf(int reg) {
    for (const auto& b : SetupRecord::kBlocks)
        if (reg >= b.start && reg < b.start + b.count) return b.firstWord + (reg - b.start);
    return -1;
}

// Returns the index of the lowest set bit, which is the shift that moves a masked field down to
// bit 0: 0x00F0 gives 4 and 0xFE00 gives 9. A mask with no bit set gives 16.
int lowestBit(quint16 mask) {
    int shift = 0;
    while (shift < 16 && !(mask & (1u << shift))) ++shift;
    return shift;
}

// Any nonzero decimals divides by 10 and prints one place, so 1200 becomes "120.0".
QString number(qint32 value, int decimals) {
    return decimals == 0 ? QString::number(value) : QString::number(value / 10.0, 'f', 1);
}

QString withUnit(const QString& text, const QString& unit) {
    return unit.isEmpty() ? text : text + u' ' + unit;
}

// A real day: the fields as the controller keeps them, not the calendar-normalised date.
bool isRealDate(quint16 word) {
    const int day = word & 0x1F;
    const int month = (word >> 5) & 0x0F;
    const int year = 2000 + (word >> 9);
    return QDate::isValid(year, month, day);
}

// Prints the same packed fields without checking them, so an invalid word still shows its stored
// fields, for example "2024-02-30".
QString dateText(quint16 word) {
    return QStringLiteral("%1-%2-%3")
        .arg(2000 + (word >> 9))
        .arg((word >> 5) & 0x0F, 2, 10, QLatin1Char('0'))
        .arg(word & 0x1F, 2, 10, QLatin1Char('0'));
}

// Accepts 0x20-0x7E and 0xA0-0xFF; bytes below 0x20 and 0x7F-0x9F fail.
bool printable(quint8 c) { return (c >= 0x20 && c <= 0x7E) || c >= 0xA0; }

}  // namespace

// The table is built on the first call and lives until the program ends, so the returned span
// stays valid. The language runs a local static's initialiser only once, even when first calls
// happen concurrently.
std::span<const Rule> rules() {
    static const std::vector<Rule> table = buildRules();
    return table;
}

QList<Violation> check(const SetupRecord::Words& words) {
    QList<Violation> out;
    // A register outside every record block reads as 0, so its rule judges the value 0.
    const auto reg = [&words](int r) -> quint16 {
        const int w = wordOf(r);
        return w < 0 ? 0 : static_cast<quint16>(words[size_t(w)]);
    };
    for (const Rule& rule : rules()) {
        const quint16 raw = reg(rule.reg);
        // Reinterprets the word as signed 16-bit: 0xFFFF becomes -1. An all-ones register
        // therefore fails a whole-register range such as 1100..6000, and the time kinds show it as
        // "-1 s" or "-1 min".
        const qint32 signedValue = static_cast<qint16>(raw);
        QString value;
        QString allowed;
        bool ok = true;
        switch (rule.kind) {
            case Kind::Range: {
                const bool whole = rule.mask == 0xFFFF;
                const qint32 v = whole ? signedValue : qint32((raw & rule.mask) >> lowestBit(rule.mask));
                ok = v >= rule.min && v <= rule.max;
                // An unused-bits rule (masked, with min and max both 0) shows its masked bits in
                // hex. For example, raw 0x0600 under mask 0xFE00 shows "0x0600", and the allowed
                // text is "0".
                value = whole || rule.min != 0 || rule.max != 0
                            ? withUnit(number(v, rule.decimals), rule.unit)
                            : QStringLiteral("0x%1").arg(raw & rule.mask, 4, 16, QLatin1Char('0'));
                // When min equals max, the allowed text is that single number without a unit.
                allowed = rule.min == rule.max
                              ? number(rule.min, rule.decimals)
                              : withUnit(number(rule.min, rule.decimals) + QStringLiteral(" to ") +
                                             number(rule.max, rule.decimals),
                                         rule.unit);
                break;
            }
            case Kind::Choice: {
                const qint32 v = signedValue;
                QStringList names;
                // ok starts false and turns true on any match. Every choice is still listed for
                // the allowed text: 500 and 600 with decimals 1 give "50.0 or 60.0 Hz".
                ok = false;
                for (int i = 0; i < rule.choiceCount; ++i) {
                    ok = ok || v == rule.choices[i];
                    names << number(rule.choices[i], rule.decimals);
                }
                value = withUnit(number(v, rule.decimals), rule.unit);
                allowed = withUnit(names.join(QStringLiteral(" or ")), rule.unit);
                break;
            }
            case Kind::Seconds:
                // The lower bound is 0 here whatever rule.min holds; only rule.max comes from the
                // rule.
                ok = signedValue >= 0 && signedValue <= rule.max;
                value = signedValue < 0 ? QString::number(signedValue) + QStringLiteral(" s")
                                        : FormatMinSec(signedValue, 0);
                allowed = QStringLiteral("00:00 to ") + FormatMinSec(rule.max, 0);
                break;
            case Kind::Minutes:
                ok = signedValue >= rule.min && signedValue <= rule.max;
                value = signedValue < 0 ? QString::number(signedValue) + QStringLiteral(" min")
                                        : FormatMinutes(signedValue);
                allowed = QStringLiteral("0:00 to ") + FormatMinutes(rule.max);
                break;
            case Kind::TimeOfDay:
                // 1439 minutes is 23:59. A word of 615 shows as "10:15", while a negative or
                // larger word shows as a raw minute count.
                ok = signedValue >= 0 && signedValue <= 1439;
                value = ok ? QStringLiteral("%1:%2")
                                 .arg(signedValue / 60, 2, 10, QLatin1Char('0'))
                                 .arg(signedValue % 60, 2, 10, QLatin1Char('0'))
                           : QString::number(signedValue) + QStringLiteral(" min");
                allowed = QStringLiteral("00:00 to 23:59");
                break;
            case Kind::Date:
                ok = isRealDate(raw);
                value = dateText(raw);
                allowed = QStringLiteral("a date from 2000-01-01 to 2127-12-31");
                break;
            case Kind::EventCode: {
                // Bit 15 is dropped before the test, so a word with bit 15 set is judged by its
                // low 15 bits only.
                const qint32 code = raw & 0x7FFF;
                ok = code >= rule.min && code <= rule.max;
                value = QString::number(code);
                allowed = QStringLiteral("an event code from %1 to %2").arg(rule.min).arg(rule.max);
                break;
            }
            case Kind::Text: {
                // Two characters per register, the first in the low byte; the text ends at a 0 byte.
                int bad = -1;
                // Character i comes from register reg + i/2, taking the low byte for even i: word
                // 0x4241 gives 0x41 as character 1 and 0x42 as character 2. The loop stops at the
                // first 0 byte, leaving later bytes unchecked, or at the first unprintable byte.
                for (int i = 0; i < 2 * rule.count && bad < 0; ++i) {
                    const quint16 w = reg(rule.reg + i / 2);
                    const auto c = static_cast<quint8>(i % 2 == 0 ? (w & 0xFF) : (w >> 8));
                    if (c == 0) break;
                    if (!printable(c)) bad = i;
                }
                ok = bad < 0;
                if (!ok) {
                    // bad is 0-based and is reported 1-based; the lambda reads the offending byte
                    // again to print it in hex.
                    value = QStringLiteral("character %1 is 0x%2")
                                .arg(bad + 1)
                                .arg(
                                    [&] {
                                        const quint16 w = reg(rule.reg + bad / 2);
                                        return bad % 2 == 0 ? (w & 0xFF) : (w >> 8);
                                    }(),
                                    2, 16, QLatin1Char('0'));
                }
                allowed = QStringLiteral("up to %1 printable characters").arg(2 * rule.count);
                break;
            }
        }
        if (ok) continue;
        // The StringTable entry at 500 + the window type names the group; when there is no entry,
        // the group reads "Window n".
        const QString group = StringTable::lookup(500 + rule.windowType)
                                  .value_or(QStringLiteral("Window %1").arg(rule.windowType));
        out.append(Violation{rule.reg, group, rule.field, value, allowed});
    }
    // The rules run in file order (the calendar first); the list is read by register, so the
    // source and setpoint fields lead and a shortened list does not show only calendar events.
    std::stable_sort(out.begin(), out.end(),
                     [](const Violation& a, const Violation& b) { return a.reg < b.reg; });
    // The stable sort keeps rules on one register in build order, so register 31's fields stay
    // Transition Mode, Mode of Operation, Supervised Transfer Mode, then the unused bits.
    return out;
}

// Each arg call fills the lowest placeholders left: group and field fill %1 and %2, reg fills %3,
// and value and allowed fill %4 and %5.
QString describe(const Violation& v) {
    return QStringLiteral("%1, %2, register %3: %4 (allowed: %5)")
        .arg(v.group, v.field)
        .arg(v.reg)
        .arg(v.value, v.allowed);
}

}  // namespace SetupFieldRules
