// The field-name table of the setup record: every bit of every record register belongs to exactly
// one field, the values read as the windows show them, and a compare names the fields that differ.

#include <QLocale>
#include <QtTest>
#include <set>

#include "files/SetupFields.h"
#include "files/SetupRecord.h"

namespace {

using SetupRecord::Words;

// Index of the record word holding register `reg`.
int wordOf(int reg) {
    // Walks the block table and maps a register to its word as firstWord plus its offset in the
    // block, or returns -1 when no block holds it. For example, register 910 starts the block at
    // word 0 and gives word 0, and register 24 is one past the block whose start 23 is word 84, so
    // it gives word 85.
    for (const auto& b : SetupRecord::kBlocks)
        if (reg >= b.start && reg < b.start + b.count) return b.firstWord + reg - b.start;
    return -1;
}

// The register must lie in some block. The value is cut to qint16 so that its bit pattern is kept:
// -1 becomes 0xFFFF, and 0x8021 keeps its top bit.
void put(Words& w, int reg, int value) { w[size_t(wordOf(reg))] = qint16(value); }

// Linear search on the group and label pair. It returns nullptr when no field matches, which
// callers turn into a named test failure. The match is unambiguous because coversEveryRegisterOnce
// checks that names are unique.
const SetupFields::Field* find(const QString& group, const QString& label) {
    for (const auto& f : SetupFields::All())
        if (f.group == group && f.label == label) return &f;
    return nullptr;
}

// A plausible controller setup: 480 V / 60 Hz sources and the setpoints of the window examples.
Words sample() {
    // Zero-initialised, so every register that is not put below reads 0. This matters for texts:
    // register 1110 holds 0, so the Designation text is empty.
    Words w{};
    put(w, 24, 4800);
    put(w, 25, 2080);
    // Register 26 holds the 60.0 Hz nominal that the frequency rows scale: 110 % of it gives 66.0
    // Hz.
    put(w, 26, 600);
    put(w, 27, 500);
    put(w, 28, 3);
    put(w, 29, 1);
    // 110 % of the 480 V from register 24 gives the 528 V that the voltage rows show.
    put(w, 45, 110);  // over volt dropout, Source N
    put(w, 46, 95);   // over volt pickup
    put(w, 47, 90);   // under volt pickup
    put(w, 48, 90);   // under volt dropout
    put(w, 49, 15);   // debounce 1.5 s
    put(w, 55, 102);  // over freq dropout, Source N
    put(w, 56, 110);  // over freq pickup
    // 3 seconds of engine start delay, which compare() expects to see as "00:03".
    put(w, 32, 3);
    // 755 tenths of a second, shown as "01:15.5".
    put(w, 40, 755);
    put(w, 1001, 5);
    return w;
}

}  // namespace

class TestSetupFields : public QObject {
    Q_OBJECT

private slots:
    // A fixed locale pins the number formatting, for example "50.0 Hz" and "1.5 Seconds".
    // cleanupTestCase puts the system locale back.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void cleanupTestCase() { QLocale::setDefault(QLocale::system()); }

    // Every register of the record, every bit of it, in exactly one field; every field inside the
    // record; no two fields with the same name; shown fields named.
    void coversEveryRegisterOnce() {
        // Maps each register to the mask bits claimed so far. operator[] inserts 0 for a register
        // not yet seen.
        std::map<int, quint16> covered;
        std::set<std::pair<QString, QString>> names;
        for (const auto& f : SetupFields::All()) {
            // insert's second member is false for a repeated group and label pair, and the message
            // names that pair.
            QVERIFY2(names.insert({f.group, f.label}).second, qPrintable(f.group + " | " + f.label));
            QVERIFY(!f.group.isEmpty() && !f.label.isEmpty());
            QVERIFY(f.registerCount >= 1);
            // Only single-register fields may use a partial mask. Fields that span several
            // registers must claim whole words.
            QVERIFY(f.registerCount == 1 || f.mask == 0xFFFF);
            for (int k = 0; k < f.registerCount; ++k) {
                const int reg = f.firstRegister + k;
                QVERIFY2(wordOf(reg) >= 0,
                         qPrintable(QStringLiteral("register %1 not in the record").arg(reg)));
                // Any bit already set under this field's mask means two fields claim it. The
                // message prints the shared bits in hex.
                QVERIFY2((covered[reg] & f.mask) == 0,
                         qPrintable(QStringLiteral("register %1 bits %2 twice (%3)")
                                        .arg(reg)
                                        .arg(covered[reg] & f.mask, 0, 16)
                                        .arg(f.label)));
                covered[reg] |= f.mask;
            }
        }
        // Each touched register is in the record (checked above), so reaching kWords entries means
        // every record register was touched. The check must run before the loop below, whose
        // operator[] would insert any missing register.
        QCOMPARE(int(covered.size()), SetupRecord::kWords);
        for (int word = 0; word < SetupRecord::kWords; ++word) {
            const int reg = SetupRecord::registerOfWord(word);
            // The complement of the covered mask gives the unclaimed bits. For example, covered
            // 0xFF00 reports "ff".
            QVERIFY2(covered[reg] == 0xFFFF, qPrintable(QStringLiteral("register %1 bits %2 in no field")
                                                            .arg(reg)
                                                            .arg(quint16(~covered[reg]), 0, 16)));
        }
    }

    // Values as the windows show them (the examples the windows are built to).
    void shownValues_data() {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("reg");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("shown");
        const QString td = QStringLiteral("Time Delays");
        // 63 seconds appear as minutes and seconds, "01:03".
        QTest::newRow("engine start mm:ss") << td << "Source N Eng. Start" << 32 << 63 << "01:03";
        QTest::newRow("tenths delay")
            << td << "Off to Preferred (Programmed Transition Mode)" << 40 << 755 << "01:15.5";
        // 4805 is shown as 480 V, not 481, so the last digit is dropped rather than rounded up.
        QTest::newRow("system voltage") << "Source Info"
                                        << "Source N System Voltage" << 24 << 4805 << "480 V";
        QTest::newRow("system frequency") << "Source Info"
                                          << "Source E System Frequency" << 27 << 500 << "50.0 Hz";
        // With 3 the window shows ABC, matching the row's claim that only bit 0 is read.
        QTest::newRow("rotation bit 0 only") << "Source Info"
                                             << "Expected Rotation" << 23 << 3 << "ABC";
        QTest::newRow("over volt dropout volts")
            << "Voltage Setpoints"
            << "Source N Over Volt Dropout" << 45 << 110 << "110 % of Nominal (528 V)";
        // The pickup is taken as a percentage of the dropout: 95 % of 528 V is 501.6, shown as 502
        // V.
        QTest::newRow("over volt pickup of dropout")
            << "Voltage Setpoints"
            << "Source N Over Volt Pickup" << 46 << 95 << "95 % of Dropout (502 V)";
        // The pickup comes from sample()'s register 47, 90 % of 480 V, which is 432 V. 90 % of
        // that is 388.8, shown as 389 V.
        QTest::newRow("under volt dropout")
            << "Voltage Setpoints"
            << "Source N Under Volt Dropout" << 48 << 90 << "90 % of Pickup (389 V)";
        QTest::newRow("debounce") << "Voltage Setpoints"
                                  << "Source N Debounce Time" << 49 << 15 << "1.5 Seconds";
        QTest::newRow("over freq pickup")
            << "Frequency Setpoints"
            << "Source N Over Freq Pickup" << 56 << 110 << "110 % of Nominal (66.0 Hz)";
        // The pickup is 110 % of 60.0, which is 66.0 Hz. 102 % of 66.0 is 67.32, shown as 67.3 Hz.
        QTest::newRow("over freq dropout")
            << "Frequency Setpoints"
            << "Source N Over Freq Dropout" << 55 << 102 << "102 % of Pickup (67.3 Hz)";
        // Register 740 feeds both In Phase Monitor and Commit to Transfer. The rows below read the
        // same word through each field's mask.
        QTest::newRow("in phase monitor")
            << "System Summary"
            << "In Phase Monitor" << 740 << 0x1F15 << "Enabled ( 15 deg. LEAD )";
        QTest::newRow("in phase angle 0") << "System Summary"
                                          << "In Phase Monitor" << 740 << 0 << "Disabled ( 0 deg.  )";
        QTest::newRow("commit to transfer") << "System Summary"
                                            << "Commit to Transfer" << 740 << 0x1F15 << "Enabled";
        // 0x79 in register 31 is read by four fields in the rows that follow, each through its own
        // mask.
        QTest::newRow("transition mode") << "System Summary"
                                         << "Transition Mode" << 31 << 0x79 << "Programmed";
        QTest::newRow("mode of operation") << "System Summary"
                                           << "Mode of Operation" << 31 << 0x79 << "Utility - Utility";
        QTest::newRow("supervised unknown") << "System Summary"
                                            << "Supervised Transfer Mode" << 31 << 0x79 << "DEBUG: Unknown";
        QTest::newRow("switch position") << "System Summary"
                                         << "Supervised Transfer Switch Position" << 31 << 0x79 << "Manual";
        // 75 seconds give "1:15", with no leading zero on the minutes. 3600 gives "60:00", so
        // minutes never roll over into hours.
        QTest::newRow("load control m:ss")
            << "Load Control"
            << "Source N --> Source E, Reconnect After Transfer, I/O Module Load Control #8" << 785 << 75
            << "1:15";
        QTest::newRow("load control first")
            << "Load Control"
            << "Source E --> Source N, Disconnect Before Transfer, Main Logic Board Load Control" << 750
            << 3600 << "60:00";
        QTest::newRow("exerciser mode") << "Exerciser"
                                        << "Exerciser Mode" << 900 << 5 << "Error - Mode = 5";
        // 5999 minutes give "99:59" in h:mm.
        QTest::newRow("exercise run time") << "Exerciser"
                                           << "Manual Exercise Run Time (h:mm)" << 901 << 5999 << "99:59";
        QTest::newRow("baud") << "Network Port"
                              << "Baud Rate" << 1001 << 8 << "57600";
        QTest::newRow("baud unknown") << "Network Port"
                                      << "Baud Rate" << 1001 << 12 << "Unknown (code 12)";
        // Only code 1 is On, so 2 shows Off.
        QTest::newRow("dst on only for 1")
            << "Date / Time"
            << "Automatically adjust clock for daylight saving time" << 1252 << 2 << "Off";
        QTest::newRow("dst date 2064") << "Date / Time"
                                       << "Set Clock Ahead" << 1253 << 0x8021 << "01 January 2064";
        QTest::newRow("calendar interval") << "Calendar Mode"
                                           << "Event 2 Exercise Interval" << 914 << 0x0117 << "Every Day";
        QTest::newRow("calendar loaded") << "Calendar Mode"
                                         << "Event 2 Loaded" << 914 << 0x0117 << "Yes";
        // 1439 minutes after midnight, which is 23 × 60 + 59, shows as "11:59 PM".
        QTest::newRow("calendar start time") << "Calendar Mode"
                                             << "Event 21 Start Time" << 991 << 1439 << "11:59 PM";
        QTest::newRow("calendar run time") << "Calendar Mode"
                                           << "Event 21 Run Time (hh:mm)" << 993 << 90 << "1:30";
        // A code with no event text falls back to "Event" and the number.
        QTest::newRow("module output, no text") << "Programmable Input/Output"
                                                << "I/O Module 3 Output 1" << 78 << 999 << "Event 999";
        // -1 stores 0xFFFF, and an unused word shows its raw hex.
        QTest::newRow("unused word") << "Time Delays"
                                     << "Register 34 (not used)" << 34 << -1 << "0xFFFF";
    }
    void shownValues() {
        QFETCH(QString, group);
        QFETCH(QString, label);
        QFETCH(int, reg);
        QFETCH(int, value);
        QFETCH(QString, shown);
        Words w = sample();
        // Only the row's register is overridden. Fields that scale by other registers, such as the
        // dropout-of-pickup rows, still read sample()'s values.
        put(w, reg, value);
        const auto* f = find(group, label);
        QVERIFY2(f, qPrintable(group + " | " + label));
        QCOMPARE(SetupFields::ShownValue(*f, w), shown);
    }

    // Texts (two characters a register, low byte first) and event names come from the groups.
    void textsAndEvents() {
        Words w = sample();
        // Low byte first: 0x4241 holds 'A' then 'B'. The next word's 0x43 is 'C', and its high
        // byte 0 ends the text.
        put(w, 1110, 0x4241);
        put(w, 1111, 0x0043);
        put(w, 1112, 0x4444);  // after the 0 byte: not shown
        QCOMPARE(SetupFields::ShownValue(*find("System Info", "Designation"), w), QStringLiteral("ABC"));
        // Both slots hold event 65 in the low bits. Only slot 1 has the top bit set, and that bit
        // alone selects "Assigned" rather than "Available".
        put(w, 800, qint16(0x8041));
        put(w, 801, 0x0041);
        const QString slot1 = SetupFields::ShownValue(*find("Common Alarms", "Event slot 1"), w);
        const QString slot2 = SetupFields::ShownValue(*find("Common Alarms", "Event slot 2"), w);
        QVERIFY2(slot1.startsWith("Assigned: ") && slot2.startsWith("Available: "),
                 qPrintable(slot1 + slot2));
        // mid(10) and mid(11) strip "Assigned: " and "Available: ", so both slots must name the
        // same event.
        QCOMPARE(slot1.mid(10), slot2.mid(11));
        QVERIFY(!slot1.mid(10).startsWith("Event "));  // event 65 has a text
    }

    // A compare names exactly the fields whose bits differ, with both shown values.
    void compare() {
        const Words a = sample();
        // A record compared with itself must list no field.
        QVERIFY(SetupFields::Compare(a, a).isEmpty());

        Words b = a;
        put(b, 32, 63);
        auto d = SetupFields::Compare(a, b);
        QCOMPARE(d.size(), 1);
        QCOMPARE(d.at(0).field->group, QStringLiteral("Time Delays"));
        QCOMPARE(d.at(0).field->label, QStringLiteral("Source N Eng. Start"));
        QCOMPARE(d.at(0).a, QStringLiteral("00:03"));
        QCOMPARE(d.at(0).b, QStringLiteral("01:03"));

        // One register, two fields: only the flag that changed.
        b = a;
        // Register 740 goes from 0 to 0x0010. Only the Commit to Transfer mask covers that bit, so
        // In Phase Monitor is not listed.
        put(b, 740, 0x0010);
        d = SetupFields::Compare(a, b);
        QCOMPARE(d.size(), 1);
        QCOMPARE(d.at(0).field->label, QStringLiteral("Commit to Transfer"));

        // A system voltage change shows in its own field only, though setpoint volts follow it.
        b = a;
        // The setpoint fields shown as volts would display new values, but their own bits are
        // unchanged, so compare() leaves them out.
        put(b, 24, 2080);
        d = SetupFields::Compare(a, b);
        QCOMPARE(d.size(), 1);
        QCOMPARE(d.at(0).field->label, QStringLiteral("Source N System Voltage"));

        // Bits no window shows, and two codes a window shows alike, still differ visibly.
        b = a;
        // 0x0002 falls under no shown field, so the hidden "other bits" field picks up the
        // difference.
        put(b, 740, 0x0002);
        put(b, 31, 0x0030);  // supervised mode 3: "DEBUG: Unknown", as 2 would be
        Words c = a;
        put(c, 31, 0x0020);
        // c and b both show "DEBUG: Unknown" for register 31. Compare then appends the raw word in
        // brackets so the two sides still differ visibly.
        d = SetupFields::Compare(c, b);
        QCOMPARE(d.size(), 2);
        QCOMPARE(d.at(0).field->label, QStringLiteral("Register 740, other bits"));
        QVERIFY(!d.at(0).field->shown);
        QCOMPARE(d.at(0).b, QStringLiteral("0x0002"));
        QCOMPARE(d.at(1).field->label, QStringLiteral("Supervised Transfer Mode"));
        QCOMPARE(d.at(1).a, QStringLiteral("DEBUG: Unknown [0x0020]"));
        QCOMPARE(d.at(1).b, QStringLiteral("DEBUG: Unknown [0x0030]"));

        // Bytes after a text's end.
        b = a;
        // Register 1115 lies past the empty text's end. Its raw value is appended after the empty
        // shown text, which is why the string starts with a space.
        put(b, 1115, 0x2020);
        d = SetupFields::Compare(a, b);
        QCOMPARE(d.size(), 1);
        QCOMPARE(d.at(0).a, QStringLiteral(" [register 1115: 0x0000]"));
    }
};

// Runs the slots without a GUI application, since none of them opens a window.
QTEST_GUILESS_MAIN(TestSetupFields)
#include "tst_SetupFields.moc"
