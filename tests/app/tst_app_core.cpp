// The settings store, the main window's stored settings and the application object's paths.
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "app/MainWindowSettings.h"
#include "app/clsApplication.h"
#include "app/clsQTR_Registry.h"
#include "base/ComponentError.h"

namespace {

// Backslash-separated subkey for the tests; errors() writes into it directly as the INI group
// HKEY_LOCAL_MACHINE/Software/Corvanta/Field Console/1.6.1/Test.
const QString kKey = QStringLiteral("Software\\Corvanta\\Field Console\\1.6.1\\Test");

// Runs fn and returns the ComponentError it raised (fails the test when it raised none).
template <typename Fn>
std::optional<ComponentError> errorOf(Fn fn) {
    // Catches only ComponentError; any other exception leaves the call, and no exception at all
    // gives std::nullopt.
    try {
        fn();
    } catch (const ComponentError& e) {
        // The error is returned by value, so its number, source and description can be checked
        // after the handler.
        return e;
    }
    return std::nullopt;
}

}  // namespace

// init and cleanup give every test, and every data row, its own empty home directory and store
// file.
class TestAppCore : public QObject {
    Q_OBJECT

private:
    // Recreated before each test, and FC_HOME points at it.
    std::unique_ptr<QTemporaryDir> m_home;
    // The store file inside the temporary home; applicationPaths checks that the application's
    // store uses this same path.
    QString iniPath() const { return m_home->filePath(QStringLiteral("FieldConsole.ini")); }
    // With autoCreate false, a store object acts like a later run that must find keys already in
    // the file; opening a missing key then raises kErrNoSuchKey.
    std::unique_ptr<clsQTR_Registry> makeRegistry(bool autoCreate = true) const {
        auto r = std::make_unique<clsQTR_Registry>(iniPath());
        r->setAutoCreate(autoCreate);
        return r;
    }

private slots:
    // Qt Test calls this before each test function and each data row.
    void init() {
        m_home = std::make_unique<QTemporaryDir>();
        QVERIFY(m_home->isValid());
        // clsApplication takes its file paths from FC_HOME, as applicationPaths shows with
        // UserAcc.dat.
        qputenv("FC_HOME", m_home->path().toLocal8Bit());
    }
    void cleanup() {
        // Unset before the directory goes, so a later test never sees a path that no longer
        // exists.
        qunsetenv("FC_HOME");
        m_home.reset();
    }

    // Created (1) the first time, existed (2) afterwards, also for a new store object (next run) and
    // for a key that never got a value; creating a key creates the keys above it.
    void dispositionsPersist() {
        {
            auto r = makeRegistry();
            QCOMPARE(r->RootKey(), clsQTR_Registry::HKEY_LOCAL_MACHINE);
            r->setSubKey(kKey);
            // The first open creates the key, and the return value says so.
            QCOMPARE(r->OpenKey(), clsQTR_Registry::kCreatedNewKey);
            r->CloseKey();
            QCOMPARE(r->OpenKey(), clsQTR_Registry::kOpenedExistingKey);
            r->CloseKey();
            // CloseKey on a closed key raises nothing.
            r->CloseKey();  // a second close does nothing
            QVERIFY(!r->IsKeyOpen());
        }
        // A new object with autoCreate off can only open the key if the first object left it in
        // the file.
        auto next = makeRegistry(false);
        next->setSubKey(kKey);
        QCOMPARE(next->OpenKey(), clsQTR_Registry::kOpenedExistingKey);
        // The key exists but holds no values yet.
        QVERIFY(next->ValueNames().isEmpty());
        next->CloseKey();
        // Creating kKey also created its parent keys.
        next->setSubKey(QStringLiteral("Software\\Corvanta"));
        QCOMPARE(next->OpenKey(), clsQTR_Registry::kOpenedExistingKey);
        next->CloseKey();
        // Keys are per root.
        next->setRootKey(clsQTR_Registry::HKEY_CURRENT_USER);
        next->setSubKey(kKey);
        // The same subkey under HKEY_CURRENT_USER was never created, and with autoCreate off the
        // open fails.
        QCOMPARE(errorOf([&] { next->OpenKey(); })->number(), clsQTR_Registry::kErrNoSuchKey);
    }

    void valuesRoundTrip_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QVariant>("written");
        QTest::addColumn<QVariant>("read");
        const int sz = clsQTR_Registry::REG_SZ;
        const int dword = clsQTR_Registry::REG_DWORD;
        // DWORD values read back as qint32, whatever integer type was written.
        QTest::newRow("dword") << dword << QVariant(1440) << QVariant(qint32(1440));
        QTest::newRow("dword negative") << dword << QVariant(-15) << QVariant(qint32(-15));
        // INT32_MIN passed as a qint64 still fits in 32 bits.
        QTest::newRow("dword extremes")
            << dword << QVariant(qint64(-2147483648LL)) << QVariant(qint32(INT32_MIN));
        // Text holding a number is converted on a DWORD write.
        QTest::newRow("dword from text") << dword << QVariant(QStringLiteral("42")) << QVariant(qint32(42));
        QTest::newRow("dword from 16-bit")
            << dword << QVariant::fromValue(qint16(500)) << QVariant(qint32(500));
        // Halves round to even: 1234.5 gives 1234, and 1235.5 gives 1236.
        QTest::newRow("dword half to even down") << dword << QVariant(1234.5) << QVariant(qint32(1234));
        QTest::newRow("dword half to even up") << dword << QVariant(1235.5f) << QVariant(qint32(1236));
        QTest::newRow("sz") << sz << QVariant(QStringLiteral("ADMIN")) << QVariant(QStringLiteral("ADMIN"));
        QTest::newRow("sz empty") << sz << QVariant(QString()) << QVariant(QString());
        // Commas, semicolons, quotes, brackets, percent signs and slashes must survive the INI
        // file unchanged.
        QTest::newRow("sz with INI specials") << sz << QVariant(QStringLiteral("a,b;c=\"d\" [e] %f \\g/ "))
                                              << QVariant(QStringLiteral("a,b;c=\"d\" [e] %f \\g/ "));
        QTest::newRow("sz non-ASCII")
            << sz << QVariant(QStringLiteral("Jürgen Øst")) << QVariant(QStringLiteral("Jürgen Øst"));
        // The store tags values with prefixes such as "dword:" and "sz:", as the errors rows show;
        // text that merely starts with one must come back as text.
        QTest::newRow("sz that looks tagged")
            << sz << QVariant(QStringLiteral("dword:12")) << QVariant(QStringLiteral("dword:12"));
        // 255 characters is still accepted; errors() shows that 256 fails on read.
        QTest::newRow("sz 255 characters")
            << sz << QVariant(QString(255, u'x')) << QVariant(QString(255, u'x'));
        // An SZ write of a number stores its decimal text.
        QTest::newRow("sz from number") << sz << QVariant(17) << QVariant(QStringLiteral("17"));
    }
    // Values keep their type and content across store objects (runs).
    void valuesRoundTrip() {
        QFETCH(int, type);
        QFETCH(QVariant, written);
        QFETCH(QVariant, read);
        {
            // One object writes and a second one reads, so the value must come from the file.
            auto r = makeRegistry();
            r->setSubKey(kKey);
            r->OpenKey();
            r->setValue(QStringLiteral("v"), type, written);
            r->CloseKey();
        }
        auto r = makeRegistry(false);
        r->setSubKey(kKey);
        r->OpenKey();
        const QVariant value = r->Value(QStringLiteral("v"), type);
        // Compared apart from the value, because QVariant equality can hold across different
        // types.
        QCOMPARE(value.metaType(), read.metaType());
        QCOMPARE(value, read);
        // The other type does not read it.
        const int other =
            type == clsQTR_Registry::REG_SZ ? clsQTR_Registry::REG_DWORD : clsQTR_Registry::REG_SZ;
        // A value is read only under the type it was written with; any other type raises
        // kErrValueRead.
        QCOMPARE(errorOf([&] { (void)r->Value(QStringLiteral("v"), other); })->number(),
                 clsQTR_Registry::kErrValueRead);
    }

    // Value names may hold what the INI format or QSettings treat specially.
    void valueNamesAreKept() {
        auto r = makeRegistry();
        // '/' and "%2F" inside a key name could act as a separator or an escape in QSettings keys.
        r->setSubKey(QStringLiteral("Software\\odd/key%2F"));
        r->OpenKey();
        // Names with slash, backslash, percent and the empty name, all of which must stay one
        // value each.
        const QStringList names{QStringLiteral("a/b"), QStringLiteral("c\\d"),  QStringLiteral("%key"),
                                QStringLiteral("%25"), QStringLiteral("plain"), QString()};
        // Each value is its name plus "!", so every read shows the name mapped to the right value.
        for (const QString& n : names) r->setValue(n, clsQTR_Registry::REG_SZ, n + QStringLiteral("!"));
        // ValueNames promises no order, so both lists are sorted before comparing.
        QStringList listed = r->ValueNames();
        listed.sort();
        QStringList expected = names;
        expected.sort();
        QCOMPARE(listed, expected);
        for (const QString& n : names) QCOMPARE(r->Value(n, clsQTR_Registry::REG_SZ).toString(), n + "!");
        r->DeleteValue(QStringLiteral("a/b"));
        QVERIFY(!r->ValueNames().contains(QStringLiteral("a/b")));
        r->CloseKey();
        // "odd/key%2F" is one key, not two.
        r->setSubKey(QStringLiteral("Software\\odd"));
        r->setAutoCreate(false);
        QCOMPARE(errorOf([&] { r->OpenKey(); })->number(), clsQTR_Registry::kErrNoSuchKey);
    }

    void errors_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("ini");  // file contents written first (below the test key)
        QTest::addColumn<quint32>("number");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("description");
        const QString get = QStringLiteral("Value <property get> --- clsQTR_Registry");
        const QString let = QStringLiteral("Value <property let> --- clsQTR_Registry");
        const QString open = QStringLiteral("OpenKey <funct> --- clsQTR_Registry");
        const QString readFailure = QStringLiteral("Failure during value read.");
        // Adds one row: the action as verb:name, any raw INI line, then the expected number,
        // source and description.
        auto row = [](const char* name, const char* action, const char* ini, quint32 number,
                      const QString& src, const char* text) {
            QTest::newRow(name) << QString::fromLatin1(action) << QString::fromUtf8(ini) << number << src
                                << QString::fromUtf8(text);
        };
        row("read missing value", "read-dword:missing", "", 0x800403EB, get, "Failure during value read.");
        row("read missing text", "read-sz:missing", "", 0x800403EB, get, "Failure during value read.");
        row("dword that is no number", "read-dword:v", "v=dword:abc", 0x800403EB, get,
            "Failure during value read.");
        row("dword beyond 32 bits", "read-dword:v", "v=dword:4294967296", 0x800403EB, get,
            "Failure during value read.");
        // A value written without a type tag reads as text, so a DWORD read of it fails.
        row("hand-written number is text", "read-dword:v", "v=500", 0x800403EB, get,
            "Failure during value read.");
        // The 256-character value "long" is written by errors() before each row.
        row("text longer than 255", "read-sz:long", "", 0x800403EB, get, "Failure during value read.");
        // Type 3 is not implemented for either reads or writes.
        row("read type 3", "read-3:v", "v=sz:x", 0x800403EF, get, "Unimplemented registry type.");
        // Unlike the read messages, the write descriptions have no final period.
        row("write type 3", "write-3:v", "", 0x800403EF, let, "Unimplemented registry type");
        row("read without key", "read-closed:v", "v=sz:x", 0x800403EE, get, "No key opened.");
        row("write without key", "write-closed:v", "", 0x800403EE, let, "No key opened");
        row("dword write of text", "write-dword-text:v", "", 13, let, "Type mismatch");
        row("dword write beyond 32 bits", "write-dword-big:v", "", 6, let, "Overflow");
        row("open missing key", "open-missing", "", 0x800403EC, open, "Key does not exist");
        // The doubled backslash leaves an empty part in the key path.
        row("open empty key name", "open-empty-part", "", 0x800403E8, open, "Cann't open parent key.");
        row("open unknown root", "open-bad-root", "", 0x800403E8, open, "Cann't open parent key.");
        // Code 5 appears inside the description text itself.
        row("store cannot be written", "open-unwritable", "", 0x800403F1, open, "Unknown Error No. 5");
        (void)readFailure;
    }
    void errors() {
        QFETCH(QString, action);
        QFETCH(QString, ini);
        QFETCH(quint32, number);
        QFETCH(QString, source);
        QFETCH(QString, description);

        // Every row starts with kKey created and holding the 256-character "long" value.
        auto r = makeRegistry();
        r->setSubKey(kKey);
        r->OpenKey();
        r->setValue(QStringLiteral("long"), clsQTR_Registry::REG_SZ, QString(256, u'y'));
        r->CloseKey();
        // A raw QSettings writes straight into the group that kKey maps to, with no type tag
        // added.
        if (!ini.isEmpty()) {
            // A value written by hand (or by another program) into the key.
            QSettings raw(iniPath(), QSettings::IniFormat);
            raw.beginGroup(QStringLiteral("HKEY_LOCAL_MACHINE/Software/Corvanta/Field Console/1.6.1/Test"));
            // Splits at the first '=': "v=dword:abc" gives the name v and the value "dword:abc".
            const auto eq = ini.indexOf(u'=');
            raw.setValue(ini.left(eq), ini.mid(eq + 1));
            raw.endGroup();
            raw.sync();
        }
        // With a directory at the file's path, the store cannot write anything.
        if (action == QLatin1String("open-unwritable")) {
            // A directory where the file should be: nothing can be written.
            QVERIFY(QFile::remove(iniPath()));
            QVERIFY(QDir().mkpath(iniPath()));
        }
        // "read-dword:missing" gives the verb read-dword and the name missing; an action without
        // ':' gives an empty name.
        const QString verb = action.section(u':', 0, 0);
        const QString name = action.section(u':', 1);
        // Value actions need an open key; the open-* actions set up their own key, and the
        // *-closed actions leave it closed so that "No key opened" is raised.
        if (!verb.startsWith(QLatin1String("open")) && verb != QLatin1String("read-closed") &&
            verb != QLatin1String("write-closed"))
            r->OpenKey();

        // Each branch makes exactly one call that is expected to raise.
        const auto error = errorOf([&] {
            if (verb == QLatin1String("read-dword"))
                (void)r->Value(name, clsQTR_Registry::REG_DWORD);
            else if (verb == QLatin1String("read-sz") || verb == QLatin1String("read-closed"))
                (void)r->Value(name, clsQTR_Registry::REG_SZ);
            else if (verb == QLatin1String("read-3"))
                (void)r->Value(name, 3);
            else if (verb == QLatin1String("write-3"))
                r->setValue(name, 3, 1);
            else if (verb == QLatin1String("write-closed"))
                r->setValue(name, clsQTR_Registry::REG_SZ, "x");
            else if (verb == QLatin1String("write-dword-text"))
                r->setValue(name, clsQTR_Registry::REG_DWORD, QStringLiteral("twelve"));
            else if (verb == QLatin1String("write-dword-big"))
                r->setValue(name, clsQTR_Registry::REG_DWORD, qint64(3000000000LL));
            else if (verb == QLatin1String("open-missing")) {
                // Without auto-create, the missing subkey raises instead of being made.
                r->setAutoCreate(false);
                r->setSubKey(kKey + QStringLiteral("\\Missing"));
                r->OpenKey();
            } else if (verb == QLatin1String("open-empty-part")) {
                r->setSubKey(QStringLiteral("Software\\\\Corvanta"));
                r->OpenKey();
            } else if (verb == QLatin1String("open-bad-root")) {
                // A root value the store does not know.
                r->setRootKey(0x12345678u);
                r->OpenKey();
            } else if (verb == QLatin1String("open-unwritable")) {
                // A new subkey has to be created, which needs a write to the unwritable store.
                r->setSubKey(kKey + QStringLiteral("\\New"));
                r->OpenKey();
            } else
                QFAIL("unknown action");
        });
        QVERIFY2(error.has_value(), "no error raised");
        QCOMPARE(error->number(), number);
        QCOMPARE(error->source(), source);
        QCOMPARE(error->description(), description);
    }

    // A failed write leaves the value as it was; a failed open leaves no key open.
    void failuresChangeNothing() {
        auto r = makeRegistry();
        r->setSubKey(kKey);
        r->OpenKey();
        r->setValue(QStringLiteral("n"), clsQTR_Registry::REG_DWORD, 7);
        // Writing "x" as a DWORD raises an error.
        QVERIFY(errorOf([&] { r->setValue(QStringLiteral("n"), clsQTR_Registry::REG_DWORD, "x"); }));
        // The failed write left the earlier 7 in place.
        QCOMPARE(r->Value(QStringLiteral("n"), clsQTR_Registry::REG_DWORD).toInt(), 7);
        r->CloseKey();
        r->setAutoCreate(false);
        r->setSubKey(kKey + QStringLiteral("\\Nope"));
        QVERIFY(errorOf([&] { r->OpenKey(); }));
        // After the failed open, the store reports no key open.
        QVERIFY(!r->IsKeyOpen());
    }

    void applicationPaths() {
        clsApplication app;
        // The base ends with a backslash, so key names such as "Settings" are appended directly,
        // as settingsLoad does.
        QCOMPARE(clsApplication::BaseRegistrySubkey(),
                 QStringLiteral("Software\\Corvanta\\Field Console\\1.6.1\\"));
        // The user file lives directly in FC_HOME.
        QCOMPARE(clsApplication::UserInfoFullFileName(),
                 QDir(m_home->path()).filePath(QStringLiteral("UserAcc.dat")));
        QCOMPARE(app.Registry().RootKey(), clsQTR_Registry::HKEY_LOCAL_MACHINE);
        QVERIFY(app.Registry().AutoCreate());
        // The application and the test share one store file.
        QCOMPARE(app.Registry().settingsFile(), iniPath());
        // LastUser: empty before the key exists, then what was stored.
        QCOMPARE(app.ReadLastUser(), QString());
        app.StoreLastUser(QStringLiteral("ATS"));
        // A second application object must read the name back from the file.
        clsApplication next;  // the next run
        QCOMPARE(next.ReadLastUser(), QStringLiteral("ATS"));
    }

    void settingsLoad_data() {
        // Each entry is key|name|value: a plain number is written as a DWORD, and "sz:" text as
        // SZ.
        QTest::addColumn<QStringList>("stored");  // key|name|dword or key|name|sz:text
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("readRate");
        QTest::addColumn<int>("writeRate");
        QTest::addColumn<QList<int>>("placement");  // left, top, width, height; -1 = not stored

        // The defaults: port 1, both rates 500 and no placement.
        QTest::newRow("first start") << QStringList{} << 1 << 500 << 500 << QList<int>{-1, -1, -1, -1};
        QTest::newRow("all stored") << QStringList{"Start|Wnd_Left|150",
                                                   "Start|Wnd_Top|300",
                                                   "Start|Wnd_Width|9000",
                                                   "Start|Wnd_Height|6000",
                                                   "Settings|LastPortNum|3",
                                                   "Settings|LastReadScanRate|250",
                                                   "Settings|LastWriteScanRate|800"}
                                    << 3 << 250 << 800 << QList<int>{150, 300, 9000, 6000};
        // Each missing value falls back to its own default on its own.
        QTest::newRow("key missing values")
            << QStringList{"Start|Wnd_Left|150", "Settings|LastReadScanRate|40"} << 1 << 40 << 500
            << QList<int>{150, -1, -1, -1};
        // Rates below 1 fall back to 500.
        QTest::newRow("rates below 1")
            << QStringList{"Settings|LastReadScanRate|0", "Settings|LastWriteScanRate|-20"} << 1 << 500 << 500
            << QList<int>{-1, -1, -1, -1};
        // 70000 and 40000 do not fit a qint16 (at most 32767), so both fall back.
        QTest::newRow("beyond 16 bits")
            << QStringList{"Settings|LastPortNum|70000", "Settings|LastReadScanRate|40000"} << 1 << 500 << 500
            << QList<int>{-1, -1, -1, -1};
        // A value stored as text where a DWORD is expected is ignored.
        QTest::newRow("wrong type") << QStringList{"Settings|LastPortNum|sz:4", "Start|Wnd_Top|sz:10"} << 1
                                    << 500 << 500 << QList<int>{-1, -1, -1, -1};
        // Unlike the rates, port 0 is kept.
        QTest::newRow("port 0 kept") << QStringList{"Settings|LastPortNum|0"} << 0 << 500 << 500
                                     << QList<int>{-1, -1, -1, -1};
    }
    void settingsLoad() {
        QFETCH(QStringList, stored);
        QFETCH(int, port);
        QFETCH(int, readRate);
        QFETCH(int, writeRate);
        QFETCH(QList<int>, placement);
        const QString base = clsApplication::BaseRegistrySubkey();
        auto r = makeRegistry();
        for (const QString& s : stored) {
            const QStringList p = s.split(u'|');
            // Each entry opens its own subkey under base, which auto-create makes.
            r->setSubKey(base + p.at(0));
            r->OpenKey();
            if (p.at(2).startsWith(QLatin1String("sz:")))
                r->setValue(p.at(1), clsQTR_Registry::REG_SZ, p.at(2).mid(3));
            else
                r->setValue(p.at(1), clsQTR_Registry::REG_DWORD, p.at(2).toLongLong());
            r->CloseKey();
        }
        const MainWindowSettings s = MainWindowSettings::Load(*r, base);
        QCOMPARE(s.portNumber, qint16(port));
        QCOMPARE(s.readScanRate, qint16(readRate));
        QCOMPARE(s.writeScanRate, qint16(writeRate));
        // Placement fields are optional; -1 in the table stands for "not stored".
        const std::optional<qint32> fields[] = {s.placement.left, s.placement.top, s.placement.width,
                                                s.placement.height};
        for (int i = 0; i < 4; ++i) QCOMPARE(fields[i].value_or(-1), placement.at(i));
        // Load created the keys it looked at.
        r->setAutoCreate(false);
        // Load creates the keys it reads, even in the first-start row where none were stored.
        for (const QString& key : {MainWindowSettings::startKey(), MainWindowSettings::settingsKey()}) {
            r->setSubKey(base + key);
            QCOMPARE(r->OpenKey(), clsQTR_Registry::kOpenedExistingKey);
            r->CloseKey();
        }
    }

    // The automatic scan rate is its own value: only a stored 1 turns it on, and it round-trips
    // without touching the fixed rates kept for when it is off.
    void settingsAutomaticScanRate_data() {
        QTest::addColumn<QString>("stored");  // dword, sz:text, or empty: not stored
        QTest::addColumn<bool>("automatic");
        QTest::newRow("first start") << QString() << false;
        QTest::newRow("on") << QStringLiteral("1") << true;
        QTest::newRow("off") << QStringLiteral("0") << false;
        QTest::newRow("another number") << QStringLiteral("7") << false;
        QTest::newRow("wrong type") << QStringLiteral("sz:1") << false;
    }
    void settingsAutomaticScanRate() {
        QFETCH(QString, stored);
        QFETCH(bool, automatic);
        const QString base = clsApplication::BaseRegistrySubkey();
        auto r = makeRegistry();
        r->setSubKey(base + MainWindowSettings::settingsKey());
        r->OpenKey();
        // A fixed rate of 250 is stored first, to show that the automatic flag neither replaces
        // nor changes it.
        r->setValue(QStringLiteral("LastReadScanRate"), clsQTR_Registry::REG_DWORD, 250);
        if (stored.startsWith(QLatin1String("sz:")))
            r->setValue(QStringLiteral("AutoScanRate"), clsQTR_Registry::REG_SZ, stored.mid(3));
        else if (!stored.isEmpty())
            r->setValue(QStringLiteral("AutoScanRate"), clsQTR_Registry::REG_DWORD, stored.toLongLong());
        r->CloseKey();
        MainWindowSettings s = MainWindowSettings::Load(*r, base);
        QCOMPARE(s.automaticScanRate, automatic);
        QCOMPARE(s.readScanRate, qint16(250));

        // The flag is flipped and saved, then read back with a second Load.
        s.automaticScanRate = !automatic;
        s.Save(*r, base);
        const MainWindowSettings back = MainWindowSettings::Load(*r, base);
        QCOMPARE(back.automaticScanRate, !automatic);
        QCOMPARE(back.readScanRate, qint16(250));
    }

    // Save writes all seven values with their types, and the port overrides in their own key; an
    // override that is gone is removed from the store.
    // The network connection is kept beside the port number; values that cannot be used (edited by
    // hand) fall back to serial defaults.
    void settingsNetwork() {
        const QString base = clsApplication::BaseRegistrySubkey();
        auto r = makeRegistry();
        MainWindowSettings s;
        s.portNumber = 33;
        s.useNetwork = true;
        s.netAddress = QStringLiteral("192.0.2.10:4001");
        s.netFraming = QStringLiteral("mbap");
        s.netUnit = 7;
        // A save followed by a load must keep all of the network fields.
        s.Save(*r, base);
        MainWindowSettings back = MainWindowSettings::Load(*r, base);
        QCOMPARE(back.portNumber, qint16(33));
        QVERIFY(back.useNetwork);
        QCOMPARE(back.netAddress, s.netAddress);
        QCOMPARE(back.netFraming, QStringLiteral("mbap"));
        QCOMPARE(back.netUnit, 7);

        r->setSubKey(base + MainWindowSettings::settingsKey());
        r->OpenKey();
        // Hand-edited values that cannot be used: an unknown connection, an unknown framing, and a
        // unit of 300.
        r->setValue(QStringLiteral("Connection"), clsQTR_Registry::REG_SZ, QStringLiteral("modem"));
        r->setValue(QStringLiteral("NetFraming"), clsQTR_Registry::REG_SZ, QStringLiteral("udp"));
        r->setValue(QStringLiteral("NetUnit"), clsQTR_Registry::REG_DWORD, 300);
        r->CloseKey();
        back = MainWindowSettings::Load(*r, base);
        // Each bad value falls back on its own: no network, rtu framing and unit -1, while the
        // address is still kept.
        QVERIFY(!back.useNetwork);
        QCOMPARE(back.netAddress, s.netAddress);
        QCOMPARE(back.netFraming, QStringLiteral("rtu"));
        QCOMPARE(back.netUnit, -1);
    }

    void settingsSaveAndOverrides() {
        const QString base = clsApplication::BaseRegistrySubkey();
        auto r = makeRegistry();
        MainWindowSettings s;
        s.placement = {150, 300, 9000, 6000};
        s.portNumber = 33;
        s.readScanRate = 100;
        s.writeScanRate = 700;
        // Overrides map a port number to a device path.
        s.portOverrides = {{33, QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_A1B2-if00-port0")},
                           {5, QStringLiteral("/dev/pts/7")}};
        s.Save(*r, base);

        MainWindowSettings back = MainWindowSettings::Load(*r, base);
        QCOMPARE(back.portNumber, s.portNumber);
        QCOMPARE(back.readScanRate, s.readScanRate);
        QCOMPARE(back.writeScanRate, s.writeScanRate);
        QCOMPARE(back.placement.height.value_or(-1), 6000);
        QCOMPARE(back.portOverrides, s.portOverrides);

        r->setSubKey(base + QStringLiteral("Settings"));
        r->OpenKey();
        // LastPortNum is stored as a DWORD and read back as Int, though portNumber itself is a
        // qint16.
        QCOMPARE(r->Value(QStringLiteral("LastPortNum"), clsQTR_Registry::REG_DWORD).metaType().id(),
                 QMetaType::Int);
        r->CloseKey();

        // Saving without override 5 removes it from the store; the load shows only 33 left.
        s.portOverrides.remove(5);
        s.Save(*r, base);
        QCOMPARE(MainWindowSettings::Load(*r, base).portOverrides.keys(), QList<int>{33});
        s.portOverrides.clear();
        s.Save(*r, base);
        // Clearing every override and saving leaves none in the store.
        QVERIFY(MainWindowSettings::Load(*r, base).portOverrides.isEmpty());
    }
};

// Runs under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestAppCore)
#include "tst_app_core.moc"
