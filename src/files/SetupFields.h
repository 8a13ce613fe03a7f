#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include "files/SetupRecord.h"

// The names of the settings a setup record holds: for every register of the setup data file, the
// window that shows it (its title), the field as that window or its setup dialog labels it, and the
// value as the window shows it. The setup compare, the service report and any export name settings
// from this one table.
//
// A field covers one or more whole registers (a text of ten registers), or some bits of one register
// (the option flags of register 740). Every bit of every record register belongs to exactly one
// field: bits no window shows (register 34, the spare bits of register 740) are fields too, marked
// not shown, so that a compare still finds a difference there. Their value is the raw word in hex.
namespace SetupFields {

struct Field {
    QString group;      // window title: "Time Delays"
    QString label;      // "Source N Eng. Start"
    int firstRegister;  // 1-based, as StartingReg
    int registerCount;  // 1, or the length of a text
    quint16 mask;       // bits of a one-register field; 0xFFFF for whole registers
    bool shown;         // false for bits no window or dialog shows
};

// Every field, grouped window by window in the order the report lists them, within a window in the
// order its rows are laid out.
[[nodiscard]] const QList<Field>& All();

// The field's value as its window shows it, taken from `record` ("00:03", "480 V", "Enabled ( 15
// deg. LEAD )"). A value can depend on other registers (a voltage setpoint's volts on the system
// voltage); what it shows is always this field's setting.
[[nodiscard]] QString ShownValue(const Field& field, const SetupRecord::Words& record);

// The field's bits of `record` (for a several-register field, whether any of its words differ is
// what matters: see Compare).
[[nodiscard]] bool SameBits(const Field& field, const SetupRecord::Words& a, const SetupRecord::Words& b);

// One field whose registers differ between two records, with both values as shown. When both shown
// texts come out equal though the bits differ (two codes a window shows alike), each text carries
// the raw word in brackets, so the two lines never read the same.
struct Difference {
    const Field* field;
    QString a;
    QString b;
};
[[nodiscard]] QList<Difference> Compare(const SetupRecord::Words& a, const SetupRecord::Words& b);

// "No fields differ", "1 field differs", "3 fields differ".
[[nodiscard]] QString CountText(qsizetype differences);

// The record word of register `reg`, which must be one of the record's.
[[nodiscard]] qint16 Word(const SetupRecord::Words& record, int reg);

}  // namespace SetupFields
