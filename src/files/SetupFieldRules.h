#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>
#include <span>

#include "files/SetupRecord.h"

// The rules a setup record must meet before it is written into a controller: for every settings
// field of the setup data file, the range or the choices the setup dialogs accept, named as the
// windows name the field (the group is the window's name, the field its label there).
//
// A file is only a raw image of 307 registers with no header or checksum, so these rules are what
// tells a setup file from any other 614 bytes: a random or zero-filled file breaks dozens of them.
// Fields no dialog limits (the calendar's highlight bit, registers 34-35, the alarm assignment bit)
// are not checked. Ranges whose percentages refer to another setpoint (dropout "% of pickup") carry
// the pickup/dropout relation themselves.
namespace SetupFieldRules {

enum class Kind : quint8 {
    Range,      // (register & mask) >> shift within min..max, shown with `decimals` decimals
    Choice,     // one of choices[0..choiceCount-1]
    Seconds,    // whole seconds within 0..max, shown mm:ss
    Minutes,    // a run time in minutes within min..max, shown h:mm
    TimeOfDay,  // minutes after midnight, 0..1439, shown hh:mm
    Date,       // a PackedDate word naming a real day (2000-2127)
    Text,       // `count` registers of text: printable Latin-1 characters up to the first 0 byte
    EventCode,  // an event code (bits 0-14) with an event text
};

struct Rule {
    qint16 reg;    // 1-based register number
    qint16 count;  // registers (Text), else 1
    quint16 mask;  // the register's bits that hold the field
    Kind kind;
    qint32 min;
    qint32 max;
    quint8 decimals;     // Range / Choice: register / 10^decimals is the value shown
    qint32 choices[4];   // Choice
    quint8 choiceCount;  // Choice
    int windowType;      // the window (0-20) whose name is the group
    QString field;       // the field's label in that window
    QString unit;        // "%", "V", "Hz", "s", "A" or empty
};

// Every rule, by register (calendar events, then the other blocks in file order).
[[nodiscard]] std::span<const Rule> rules();

// One field of a record that breaks its rule.
struct Violation {
    int reg;
    QString group;    // "Setpoints - Voltage"
    QString field;    // "Over Volt Dropout (Source N)"
    QString value;    // the file's value as the window would show it: "200 %"
    QString allowed;  // "105 to 135 %"
};

// The fields of `words` that break their rules, by register.
[[nodiscard]] QList<Violation> check(const SetupRecord::Words& words);

// "Setpoints - Voltage, Over Volt Dropout (Source N), register 45: 200 % (allowed: 105 to 135 %)"
[[nodiscard]] QString describe(const Violation& v);

}  // namespace SetupFieldRules
