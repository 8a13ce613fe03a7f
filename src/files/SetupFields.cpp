/*
 * Builds a table of every setup-record field once, pairing each Field with a formatter that turns
 * the record's words into the text its window shows. Lookups, value texts and two-record compares
 * are all answered from that table. Each add... function sets a group title on a Builder and
 * appends its fields in display order, and table() runs these functions in a fixed sequence inside
 * a static initializer. Every formatter reads registers through Word, which finds a register's
 * record word through SetupRecord::kBlocks. Compare first masks each field's bits with SameBits,
 * then formats both sides with ShownValue, and appends raw hex when the two texts match.
 */
#include "files/SetupFields.h"

#include <functional>
#include <vector>

#include "groups/NumberFormat.h"
#include "groups/SharedRoutines.h"
#include "groups/calendar/C_M852_Calendar.h"
#include "groups/cfault/C_M852_CFault.h"
#include "groups/datetime/PackedDate.h"
#include "groups/nip/C_M852_NIP.h"
#include "groups/plantex/C_M852_PlantEx.h"
#include "groups/sysinfo/C_M852_SysInfo.h"
#include "groups/syssummary/C_M852_SysSummary.h"
#include "groups/timedelay/C_M852_TimeDelay.h"
#include "groups/timedelay/TimeDelayNames.h"

namespace SetupFields {

namespace {

using Words = SetupRecord::Words;
using Format = std::function<QString(const Words&)>;

// Two parallel lists that Builder keeps the same length: ShownValue finds a field's index in
// fields and calls the formatter at that same index.
struct Table {
    QList<Field> fields;
    std::vector<Format> formats;  // formats[i] shows fields[i]
};

// Maps a 1-based register to its record word by finding the block whose register range holds it
// and counting on from that block's firstWord. If a block starts at 740, register 742 is that
// block's firstWord plus 2. Returns -1 when no block holds the register.
int wordIndex(int reg) {
    for (const auto& b : SetupRecord::kBlocks)
        if (reg >= b.start && reg < b.start + b.count) return b.firstWord + (reg - b.start);
    return -1;
}

// Formats the word as unsigned, padded to four digits, with only the digits upper-cased: -1
// becomes "0xFFFF" and 202 becomes "0x00CA".
QString hexWord(qint16 w) {
    return QStringLiteral("0x") + QStringLiteral("%1").arg(quint16(w), 4, 16, QLatin1Char('0')).toUpper();
}

// 0 is Source N; any other number is Source E.
QString sourceName(int s) { return s == 0 ? QStringLiteral("Source N") : QStringLiteral("Source E"); }

QString yesNo(bool on) { return on ? QStringLiteral("Yes") : QStringLiteral("No"); }

// Appends to one Table and stamps each field with the current group title. Every append pushes a
// Field and its formatter together, so the two lists stay index-aligned.
class Builder {
public:
    explicit Builder(Table& t) : m_t(t) {}

    // The title applies to every field added until the next call.
    void group(const QString& title) { m_group = title; }

    // A whole-register field (or a run of registers).
    void add(const QString& label, int reg, Format f, int count = 1) {
        // Whole registers use mask 0xFFFF and are shown; count is more than 1 only for a run of
        // text registers.
        m_t.fields.append({m_group, label, reg, count, 0xFFFF, true});
        m_t.formats.push_back(std::move(f));
    }
    // Some bits of one register.
    void bits(const QString& label, int reg, quint16 mask, Format f) {
        m_t.fields.append({m_group, label, reg, 1, mask, true});
        m_t.formats.push_back(std::move(f));
    }
    // Bits or registers no window shows: the raw word.
    void hidden(const QString& label, int reg, quint16 mask) {
        // The field is not shown. Its formatter captures reg and mask by value and shows the
        // masked word in hex, so 0x1234 under mask 0xFF00 shows "0x1200".
        m_t.fields.append({m_group, label, reg, 1, mask, false});
        m_t.formats.push_back(
            [reg, mask](const Words& w) { return hexWord(qint16(quint16(Word(w, reg)) & mask)); });
    }

private:
    Table& m_t;
    QString m_group;
};

// The voltage and frequency setpoint rows: the percentage, its unit text and the absolute value the
// window shows beside it.
struct Setpoint {
    const char* title;
    const char* unit;
    int offset;  // register offset within the source's five
};

// Registers 24-25 hold each source's system voltage in tenths (4800 is 480 V), 26-27 its frequency
// in tenths (600 is 60.0 Hz), and 28-29 its phase count. Bit 0 of register 23 picks ABC (1) or CBA
// (0).
void addSourceInfo(Builder& b) {
    b.group(QStringLiteral("Source Info"));
    for (int s = 0; s < 2; ++s)
        b.add(sourceName(s) + QStringLiteral(" System Voltage"), 24 + s, [s](const Words& w) {
            return NumberFormat::Format(Word(w, 24 + s) / 10.0, u"0") + QStringLiteral(" V");
        });
    for (int s = 0; s < 2; ++s)
        b.add(sourceName(s) + QStringLiteral(" System Frequency"), 26 + s, [s](const Words& w) {
            return NumberFormat::Format(Word(w, 26 + s) / 10.0, u"0.0") + QStringLiteral(" Hz");
        });
    for (int s = 0; s < 2; ++s)
        b.add(sourceName(s) + QStringLiteral(" Phases"), 28 + s,
              [s](const Words& w) { return NumberFormat::Format(Word(w, 28 + s), u"0"); });
    b.bits(QStringLiteral("Expected Rotation"), 23, 0x0001,
           [](const Words& w) { return (Word(w, 23) & 1) ? QStringLiteral("ABC") : QStringLiteral("CBA"); });
    // Covers the remaining fifteen bits of register 23, so a difference there still counts.
    b.hidden(QStringLiteral("Expected Rotation, other bits"), 23, 0xFFFE);
}

void addSysSummary(Builder& b) {
    b.group(QStringLiteral("System Summary"));
    // Makes a formatter for one bit of register 740; each bits() call below pairs it with the mask
    // of that same bit.
    auto flag = [](int bit) {
        return [bit](const Words& w) { return C_M852_SysSummary::EnabledText((Word(w, 740) >> bit) & 1); };
    };
    b.bits(QStringLiteral("Commit to Transfer"), 740, 0x0010, flag(4));
    b.bits(QStringLiteral("Ext. Eng. Time Delay"), 740, 0x0001, flag(0));
    b.bits(QStringLiteral("Peak Shave Delay Bypass"), 740, 0x0020, flag(5));
    // Angle in bits 9-15 read signed; lead (1) or lag (0) in bit 8, in phase (-1) at angle 0.
    b.bits(QStringLiteral("In Phase Monitor"), 740, 0xFF04, [](const Words& w) {
        // The word is signed and qint16(0xFE00) is -512, so the AND keeps bits 9-15 along with the
        // sign, and the division by 512 is exact, giving -64 to 63. For example, 0x1F04 yields
        // angle 15, leadLag 1 (bit 8 set), and bit 2 set, which is passed as the monitor flag.
        const qint16 v = Word(w, 740);
        const qint16 angle = qint16((v & qint16(0xFE00)) / 512);
        const qint32 leadLag = angle == 0 ? -1 : ((v & 0x100) ? 1 : 0);
        return C_M852_SysSummary::InPhaseMonitorText(v & 4, angle, leadLag);
    });
    // These are the bits of 740 outside the other masks (0x0001, 0x0010, 0x0020, 0xFF04); together
    // the five masks cover all sixteen bits.
    b.hidden(QStringLiteral("Register 740, other bits"), 740, 0x00CA);
    b.add(QStringLiteral("I/O Modules Expected"), 741,
          [](const Words& w) { return QString::number(Word(w, 741)); });
    b.add(QStringLiteral("Rated Current"), 30, [](const Words& w) { return QString::number(Word(w, 30)); });
    // Register 31 packs four codes: bits 0-1 transition mode, 2-3 mode of operation, 4-5
    // supervised transfer mode and 6 switch position. For example, 0x0009 gives mode 2 and
    // transition mode 1.
    b.bits(QStringLiteral("Mode of Operation"), 31, 0x000C,
           [](const Words& w) { return C_M852_SysSummary::ModeOfOpText((Word(w, 31) & 12) / 4); });
    b.bits(QStringLiteral("Transition Mode"), 31, 0x0003,
           [](const Words& w) { return C_M852_SysSummary::TransitionModeText(Word(w, 31) & 3); });
    b.bits(QStringLiteral("Supervised Transfer Mode"), 31, 0x0030,
           [](const Words& w) { return C_M852_SysSummary::SupTransModeText((Word(w, 31) & 48) / 16); });
    b.bits(QStringLiteral("Supervised Transfer Switch Position"), 31, 0x0040,
           [](const Words& w) { return C_M852_SysSummary::SupSwitchPosText((Word(w, 31) & 64) / 64); });
    // Bits 7-15 of register 31, left over from the four codes above.
    b.hidden(QStringLiteral("Register 31, other bits"), 31, 0xFF80);
}

void addVoltSet(Builder& b) {
    b.group(QStringLiteral("Voltage Setpoints"));
    // Registers per source: 45 over dropout, 46 over pickup, 47 under pickup, 48 under dropout, 49
    // debounce (Source E from 50). The absolute values use the unrounded system voltage.
    const Setpoint rows[] = {{"Under Volt Pickup", "% of Nominal", 2},
                             {"Under Volt Dropout", "% of Pickup", 3},
                             {"Over Volt Dropout", "% of Nominal", 0},
                             {"Over Volt Pickup", "% of Dropout", 1}};
    for (int s = 0; s < 2; ++s) {
        // Source N uses registers 45-49 and Source E uses 50-54.
        const int base = 45 + 5 * s;
        for (const Setpoint& r : rows) {
            const int reg = base + r.offset;
            const QString unit = QLatin1String(r.unit);
            b.add(sourceName(s) + u' ' + QLatin1String(r.title), reg, [s, base, reg, unit](const Words& w) {
                const double nominal = Word(w, 24 + s) / 10.0;
                double volts = 0;
                // The offset within the five registers picks the formula. With 4800 in register 24
                // and Source N registers 45-48 at 110, 95, 90, 90: over dropout is 528 V, over
                // pickup is 95 % of that (501.6 V), under pickup is 432 V and under dropout is 90
                // % of that (388.8 V).
                switch (reg - base) {
                    case 0:
                        volts = nominal * Word(w, base) / 100.0;
                        break;
                    case 1:
                        volts = nominal * Word(w, base) / 100.0 * Word(w, base + 1) / 100.0;
                        break;
                    case 2:
                        volts = nominal * Word(w, base + 2) / 100.0;
                        break;
                    default:
                        volts = nominal * Word(w, base + 2) / 100.0 * Word(w, base + 3) / 100.0;
                        break;
                }
                return NumberFormat::Format(Word(w, reg), u"0") + u' ' + unit + u' ' +
                       NumberFormat::Format(volts, u"(0 V)");
            });
        }
        // Debounce is stored in tenths of a second, so 15 shows 1.5 Seconds.
        b.add(sourceName(s) + QStringLiteral(" Debounce Time"), base + 4, [base](const Words& w) {
            return NumberFormat::Format(Word(w, base + 4) / 10.0, u"0.0") + QStringLiteral(" Seconds");
        });
    }
}

void addFreqSet(Builder& b) {
    b.group(QStringLiteral("Frequency Setpoints"));
    // Registers per source: 55 over dropout, 56 over pickup, 57 under dropout, 58 under pickup, 59
    // dropout time (Source E from 60).
    const Setpoint rows[] = {{"Under Freq Pickup", "% of Nominal", 3},
                             {"Under Freq Dropout", "% of Pickup", 2},
                             {"Over Freq Pickup", "% of Nominal", 1},
                             {"Over Freq Dropout", "% of Pickup", 0}};
    for (int s = 0; s < 2; ++s) {
        // Source N uses registers 55-59 and Source E uses 60-64.
        const int base = 55 + 5 * s;
        for (const Setpoint& r : rows) {
            const int reg = base + r.offset;
            const QString unit = QLatin1String(r.unit);
            b.add(sourceName(s) + u' ' + QLatin1String(r.title), reg, [s, base, reg, unit](const Words& w) {
                const double nominal = Word(w, 26 + s) / 10.0;
                const double overPick = nominal * Word(w, base + 1) / 100.0;
                const double underPick = nominal * Word(w, base + 3) / 100.0;
                double hz = 0;
                // Both pickups are computed first because each dropout is a percentage of its
                // pickup. With 600 in register 26 and registers 55-58 at 98, 110, 98, 90: over
                // pickup is 66.0 Hz, over dropout 64.68 Hz, under pickup 54.0 Hz and under dropout
                // 52.92 Hz.
                switch (reg - base) {
                    case 0:
                        hz = overPick * Word(w, base) / 100.0;
                        break;
                    case 1:
                        hz = overPick;
                        break;
                    case 2:
                        hz = underPick * Word(w, base + 2) / 100.0;
                        break;
                    default:
                        hz = underPick;
                        break;
                }
                return NumberFormat::Format(Word(w, reg), u"0") + u' ' + unit + u' ' +
                       NumberFormat::Format(hz, u"(0.0 Hz)");
            });
        }
        b.add(sourceName(s) + QStringLiteral(" Freq Dropout Time"), base + 4, [base](const Words& w) {
            return NumberFormat::Format(Word(w, base + 4) / 10.0, u"0.0") + QStringLiteral(" Seconds");
        });
    }
}

void addTimeDelays(Builder& b) {
    b.group(QStringLiteral("Time Delays"));
    // One row per delay in C_M852_TimeDelay's numbering; that class supplies both the register and
    // the value text, and a delay kept in tenths gets the programmed-heading suffix on its label.
    for (int d = 0; d < C_M852_TimeDelay::kDelayCount; ++d) {
        const auto delay = C_M852_TimeDelay::Delay(d);
        const int reg = C_M852_TimeDelay::Register(delay);
        QString label = QLatin1String(TimeDelayNames::kEntries[d].title);
        if (C_M852_TimeDelay::InTenths(delay))
            label += QStringLiteral(" (%1)").arg(QLatin1String(TimeDelayNames::kProgrammedHeading));
        b.add(label, reg,
              [delay, reg](const Words& w) { return C_M852_TimeDelay::TextOf(delay, Word(w, reg)); });
    }
    // Registers 34 and 35 belong to no delay row, so whole-word hidden fields keep them in
    // compares.
    b.hidden(QStringLiteral("Register 34 (not used)"), 34, 0xFFFF);
    b.hidden(QStringLiteral("Register 35 (not used)"), 35, 0xFFFF);
}

void addLoadCtrl(Builder& b) {
    b.group(QStringLiteral("Load Control"));
    // Index 0-17: Source E --> Source N, 18-35: Source N --> Source E; within each, nine disconnect
    // delays then nine reconnect delays; the window shows N --> E first.
    for (int first : {18, 0}) {
        const QString section =
            first == 18 ? QStringLiteral("Source N --> Source E") : QStringLiteral("Source E --> Source N");
        for (int column = 0; column < 2; ++column) {
            const QString heading = column == 0 ? QStringLiteral("Disconnect Before Transfer")
                                                : QStringLiteral("Reconnect After Transfer");
            for (int row = 0; row < 9; ++row) {
                // For example, first 18, column 1, row 3 gives register 780, "Source N --> Source
                // E, Reconnect After Transfer, I/O Module Load Control #3". The three loops cover
                // registers 750-785 once each.
                const int reg = 750 + first + 9 * column + row;
                const QString what = row == 0 ? QStringLiteral("Main Logic Board Load Control")
                                              : QStringLiteral("I/O Module Load Control #%1").arg(row);
                b.add(QStringLiteral("%1, %2, %3").arg(section, heading, what), reg,
                      [reg](const Words& w) { return FormatMinutes(Word(w, reg)); });
            }
        }
    }
}

void addProgIO(Builder& b) {
    b.group(QStringLiteral("Programmable Input/Output"));
    // Makes a formatter that shows the event code held in one register.
    auto event = [](int reg) {
        return [reg](const Words& w) { return C_M852_CFault::EventText(Word(w, reg)); };
    };
    b.add(QStringLiteral("Main Logic Board Terminal Strip Input #1"), 90, event(90));
    b.add(QStringLiteral("Main Logic Board Terminal Strip Input #2"), 91, event(91));
    b.add(QStringLiteral("Main Logic Board Programmable Output"), 65, event(65));
    for (int m = 1; m <= 4; ++m) {
        for (int k = 1; k <= 2; ++k) {
            // Module inputs run two per module from 92 (module 3 input 2 is 97), and outputs run
            // six per module from 66 (module 2 output 6 is 77). Rows go module by module, inputs
            // before outputs.
            const int reg = 92 + (m - 1) * 2 + (k - 1);
            b.add(QStringLiteral("I/O Module %1 Input %2").arg(m).arg(k), reg, event(reg));
        }
        for (int k = 1; k <= 6; ++k) {
            const int reg = 66 + (m - 1) * 6 + (k - 1);
            b.add(QStringLiteral("I/O Module %1 Output %2").arg(m).arg(k), reg, event(reg));
        }
    }
}

void addCommonAlarms(Builder& b) {
    b.group(QStringLiteral("Common Alarms"));
    // Bit 15: the slot's event is assigned to the common alarm; bits 0-14: the event code. The setup
    // dialog lists each slot's event under "Assigned Events" or "Available Events".
    for (int i = 0; i < C_M852_CFault::kSlots; ++i) {
        const int reg = 800 + i;
        b.add(QStringLiteral("Event slot %1").arg(i + 1), reg, [reg](const Words& w) {
            // 0x8005 shows "Assigned: " plus the text of event 5; 0x0005 shows "Available: " with
            // the same event.
            const quint16 v = quint16(Word(w, reg));
            return (v & 0x8000 ? QStringLiteral("Assigned: ") : QStringLiteral("Available: ")) +
                   C_M852_CFault::EventText(v & 0x7FFF);
        });
    }
}

void addExerciser(Builder& b) {
    b.group(QStringLiteral("Exerciser"));
    b.add(QStringLiteral("Exerciser Mode"), 900,
          [](const Words& w) { return C_M852_PlantEx::ModeText(Word(w, 900)); });
    b.add(QStringLiteral("Manual Exercise Run Time (h:mm)"), 901,
          [](const Words& w) { return FormatMinutes(Word(w, 901)); });
}

void addCalendar(Builder& b) {
    b.group(QStringLiteral("Calendar Mode"));
    for (int n = 1; n <= C_M852_Calendar::kEvents; ++n) {
        // Each event has four registers from 910: flags, start time, start date and run time, so
        // event 3 starts at 918. Rows follow the window, so the date comes before the start time
        // even though its register comes after.
        const int base = 910 + 4 * (n - 1);
        const QString event = QStringLiteral("Event %1 ").arg(n);
        b.bits(event + QStringLiteral("Enabled"), base, 0x0001,
               [base](const Words& w) { return yesNo(Word(w, base) & 1); });
        b.add(event + QStringLiteral("Next Start Date"), base + 2, [base](const Words& w) {
            return PackedDate::FormatDate(PackedDate::Decode(Word(w, base + 2)),
                                          QStringLiteral("ddd, d MMMM yyyy"));
        });
        b.add(event + QStringLiteral("Start Time"), base + 1, [base](const Words& w) {
            return PackedDate::FormatTimeAmPm(PackedDate::TimeOfDay(Word(w, base + 1)));
        });
        b.add(event + QStringLiteral("Run Time (hh:mm)"), base + 3,
              [base](const Words& w) { return FormatMinutes(Word(w, base + 3)); });
        b.bits(event + QStringLiteral("Loaded"), base, 0x0002,
               [base](const Words& w) { return yesNo(Word(w, base) & 2); });
        // Bits 2-3 and 4-7 go to PeriodText along with the decoded start date; flags 0x0024 pass 1
        // and 2.
        b.bits(event + QStringLiteral("Exercise Interval"), base, 0x00FC, [base](const Words& w) {
            const qint16 flags = Word(w, base);
            return C_M852_Calendar::PeriodText((flags >> 2) & 3, (flags >> 4) & 15,
                                               PackedDate::Decode(Word(w, base + 2)));
        });
        // Bit 8 marks the row bold; the program writes it as 0. Bits 9-15 are not used.
        b.hidden(event + QStringLiteral("Highlight and other bits"), base, 0xFF00);
    }
}

void addNetworkPort(Builder& b) {
    b.group(QStringLiteral("Network Port"));
    b.add(QStringLiteral("Address"), 1000, [](const Words& w) { return QString::number(Word(w, 1000)); });
    b.add(QStringLiteral("Baud Rate"), 1001,
          [](const Words& w) { return C_M852_NIP::BaudRateText(Word(w, 1001)); });
    // Both written as 1 by the setup dialog.
    b.hidden(QStringLiteral("Register 1002 (not used)"), 1002, 0xFFFF);
    b.hidden(QStringLiteral("Register 1003 (not used)"), 1003, 0xFFFF);
}

void addSysInfo(Builder& b) {
    b.group(QStringLiteral("System Info"));
    struct Text {
        const char* label;
        int reg;
        int count;
    };
    const Text texts[] = {{"Designation", 1110, 10},        {"Load Description", 1120, 10},
                          {"Load Branch", 1130, 10},        {"Location", 1140, 10},
                          {"ATS Serial No.", 1150, 5},      {"Controller Serial No.", 1155, 5},
                          {"Contactor Serial No.", 1160, 5}};
    for (const Text& t : texts) {
        // The copies let the lambda capture plain ints. count also goes to add, so the field spans
        // the whole text and SameBits compares every word of it. The texts lie back to back from
        // 1110 to 1164.
        const int reg = t.reg;
        const int count = t.count;
        b.add(
            QLatin1String(t.label), reg,
            [reg, count](const Words& w) {
                std::vector<qint16> regs;
                // Gathers the text's words in register order for unpacking.
                for (int k = 0; k < count; ++k) regs.push_back(Word(w, reg + k));
                return C_M852_SysInfo::ShownText(C_M852_SysInfo::UnpackText(regs));
            },
            count);
    }
}

void addDateTime(Builder& b) {
    b.group(QStringLiteral("Date / Time"));
    // The setup dialog's daylight-saving settings; the controller adjusts its clock only for 1.
    b.add(QStringLiteral("Automatically adjust clock for daylight saving time"), 1252,
          [](const Words& w) { return Word(w, 1252) == 1 ? QStringLiteral("On") : QStringLiteral("Off"); });
    b.add(QStringLiteral("Set Clock Ahead"), 1253, [](const Words& w) {
        return PackedDate::FormatDate(PackedDate::Decode(Word(w, 1253)), QStringLiteral("dd MMMM yyyy"));
    });
    b.add(QStringLiteral("Set Clock Back"), 1254, [](const Words& w) {
        return PackedDate::FormatDate(PackedDate::Decode(Word(w, 1254)), QStringLiteral("dd MMMM yyyy"));
    });
}

const Table& table() {
    // A function-local static, built on the first call and shared after that; the order of the
    // calls here is the order All() returns.
    static const Table t = [] {
        Table t;
        Builder b(t);
        addSourceInfo(b);
        addSysSummary(b);
        addVoltSet(b);
        addFreqSet(b);
        addTimeDelays(b);
        addLoadCtrl(b);
        addProgIO(b);
        addCommonAlarms(b);
        addExerciser(b);
        addCalendar(b);
        addNetworkPort(b);
        addSysInfo(b);
        addDateTime(b);
        return t;
    }();
    return t;
}

}  // namespace

qint16 Word(const SetupRecord::Words& record, int reg) {
    const int i = wordIndex(reg);
    // A register outside the record stops a debug build here; otherwise it reads as 0.
    Q_ASSERT(i >= 0);
    return i >= 0 ? record[size_t(i)] : qint16(0);
}

const QList<Field>& All() { return table().fields; }

QString ShownValue(const Field& field, const SetupRecord::Words& record) {
    const Table& t = table();
    // The index is the field's place in the fields list, so field must be a reference into All(),
    // not a copy. The formatter at that index then produces the text.
    const auto i = &field - t.fields.constData();
    if (i < 0 || i >= t.fields.size()) return {};
    return t.formats[size_t(i)](record);
}

bool SameBits(const Field& field, const SetupRecord::Words& a, const SetupRecord::Words& b) {
    // Compares each register of the field under its mask. Multi-register fields always carry
    // 0xFFFF, so every word of a text counts.
    for (int k = 0; k < field.registerCount; ++k) {
        const int reg = field.firstRegister + k;
        if ((quint16(Word(a, reg)) & field.mask) != (quint16(Word(b, reg)) & field.mask)) return false;
    }
    return true;
}

QString CountText(qsizetype n) {
    if (n == 0) return QStringLiteral("No fields differ");
    return n == 1 ? QStringLiteral("1 field differs") : QStringLiteral("%1 fields differ").arg(n);
}

QList<Difference> Compare(const SetupRecord::Words& a, const SetupRecord::Words& b) {
    QList<Difference> out;
    // Fields are visited in All()'s order, so the differences come out in window order too.
    for (const Field& f : All()) {
        if (SameBits(f, a, b)) continue;
        Difference d{&f, ShownValue(f, a), ShownValue(f, b)};
        // Texts can match despite differing bits, for instance in a hidden field's masked-off...
        // no: in two codes that a window shows alike.
        if (d.a == d.b) {
            // Name the first word that differs, with its raw value on each side.
            int reg = f.firstRegister;
            while (reg < f.firstRegister + f.registerCount - 1 && Word(a, reg) == Word(b, reg)) ++reg;
            const QString where = f.registerCount > 1 ? QStringLiteral("register %1: ").arg(reg) : QString();
            // For a one-register bit field the bracket holds the whole word, not only the masked
            // bits.
            d.a += QStringLiteral(" [%1%2]").arg(where, hexWord(Word(a, reg)));
            d.b += QStringLiteral(" [%1%2]").arg(where, hexWord(Word(b, reg)));
        }
        out.append(d);
    }
    return out;
}

}  // namespace SetupFields
