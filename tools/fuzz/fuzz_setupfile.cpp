// Feeds arbitrary bytes to the setup data file reader, as a file on disk and as contents, and the
// record to the field rules a restore checks first. Besides the sanitizers' checks: the reader takes
// exactly the 614-byte inputs and refuses every other size with "This is not a setup data file"; the
// file and the contents read alike; a record written back gives the same bytes; and the rules agree
// with a model of their own on plain whole-register ranges (a field outside its range is reported,
// a field inside is not).

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "files/SetupFieldRules.h"
#include "files/SetupFile.h"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "fuzz_setupfile: %s\n", what);
    std::abort();
}

// Registers with a plain range in the setup dialogs: register, lowest, highest.
struct Plain {
    int reg;
    int min;
    int max;
};
constexpr Plain kPlain[] = {{30, 0, 4000},  {45, 105, 135}, {46, 95, 100},  {52, 85, 100}, {53, 75, 98},
                            {56, 105, 120}, {62, 95, 99},   {64, 1, 150},   {65, 55, 107}, {99, 115, 124},
                            {741, 0, 4},    {785, 0, 3600}, {1000, 1, 247}, {901, 0, 5999}};

int wordOf(int reg) {
    for (const auto& b : SetupRecord::kBlocks)
        if (reg >= b.start && reg < b.start + b.count) return b.firstWord + (reg - b.start);
    return -1;
}

QTemporaryDir& scratch() {
    // A memory file system when there is one: the file is written on every run.
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/fuzz_setupfile-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/fuzz_setupfile-XXXXXX"));
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const bool isSetupSize = bytes.size() == SetupRecord::kFileSize;

    SetupRecord::Words parsed{};
    try {
        parsed = SetupFile::parse(bytes, QStringLiteral("input"));
        if (!isSetupSize) fail("contents of another size were taken");
    } catch (const ComponentError& e) {
        if (isSetupSize) fail("614 bytes were refused");
        if (e.number() != SetupFile::kNotASetupFile ||
            !e.description().startsWith(QLatin1String("This is not a setup data file: ")))
            fail("a refusal without its message");
    }

    const QString path = scratch().filePath(QStringLiteral("input.sdf"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            fail("scratch file");
    }
    try {
        const SetupRecord::Words read = SetupFile::read(path);
        if (!isSetupSize) fail("a file of another size was taken");
        if (read != parsed) fail("the file and its contents read differently");
    } catch (const ComponentError& e) {
        if (isSetupSize) fail("a 614-byte file was refused");
        if (e.number() != SetupFile::kNotASetupFile) fail("a readable file refused as unreadable");
    }
    if (!isSetupSize) return 0;

    if (SetupRecord::toBytes(parsed) != bytes) fail("the record does not write back as read");
    const QList<SetupFieldRules::Violation> violations = SetupFieldRules::check(parsed);
    for (const auto& v : violations) {
        if (wordOf(v.reg) < 0) fail("a violation outside the record");
        if (v.group.isEmpty() || v.field.isEmpty() || v.allowed.isEmpty())
            fail("a violation without its names");
    }
    for (const Plain& p : kPlain) {
        const qint16 value = parsed[size_t(wordOf(p.reg))];
        const bool outside = value < p.min || value > p.max;
        bool reported = false;
        for (const auto& v : violations) reported = reported || v.reg == p.reg;
        if (outside != reported) fail("the rules disagree with the model on a plain range");
    }
    return 0;
}
