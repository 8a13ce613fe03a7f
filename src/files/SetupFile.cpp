/*
 * Turns a file name into a setup record only if the file is a regular file of exactly
 * SetupRecord::kFileSize bytes, and throws ComponentError otherwise. read checks the path before
 * opening, then reads at most one byte past the expected size. It hands the bytes to parse, which
 * repeats the size check and converts them with SetupRecord::fromBytes.
 */
#include "files/SetupFile.h"

#include <QFile>
#include <QFileInfo>

namespace SetupFile {

namespace {

// The source that every ComponentError thrown here carries, including parse's.
const QString kSource = QStringLiteral("SetupFile::read");

[[noreturn]] void notASetupFile(const QString& fileName, const QString& why) {
    throw ComponentError(kNotASetupFile, kSource,
                         QStringLiteral("This is not a setup data file: %1 %2").arg(fileName, why));
}

}  // namespace

SetupRecord::Words parse(const QByteArray& bytes, const QString& fileName) {
    if (bytes.size() != SetupRecord::kFileSize)
        notASetupFile(fileName, QStringLiteral("holds %1 bytes; a setup data file holds exactly %2.")
                                    .arg(bytes.size())
                                    .arg(SetupRecord::kFileSize));
    return *SetupRecord::fromBytes(bytes);
}

SetupRecord::Words read(const QString& fileName) {
    const QFileInfo info(fileName);
    if (!info.exists())
        throw ComponentError(kUnreadable, kSource,
                             QStringLiteral("%1: No such file or directory").arg(fileName));
    // Checked before the file is opened: opening a FIFO waits for a writer that may never come.
    if (info.isDir()) notASetupFile(fileName, QStringLiteral("is a folder."));
    if (!info.isFile())
        notASetupFile(fileName, QStringLiteral("is not a regular file (a device or a pipe)."));
    // The size is checked before opening, so a wrong-sized file is refused unread.
    if (info.size() != SetupRecord::kFileSize)
        notASetupFile(fileName, QStringLiteral("holds %1 bytes; a setup data file holds exactly %2.")
                                    .arg(info.size())
                                    .arg(SetupRecord::kFileSize));
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw ComponentError(kUnreadable, kSource,
                             QStringLiteral("%1: %2").arg(fileName, file.errorString()));
    // A sequential device is refused even after the path checks above have passed.
    if (file.isSequential())
        notASetupFile(fileName, QStringLiteral("is not a regular file (a device or a pipe)."));
    // One byte more than a setup file: a file that grew since it was looked at is refused too.
    const QByteArray bytes = file.read(SetupRecord::kFileSize + 1);
    if (file.error() != QFileDevice::NoError)
        throw ComponentError(kUnreadable, kSource,
                             QStringLiteral("%1: %2").arg(fileName, file.errorString()));
    // parse tests the bytes actually read, so getting fewer bytes or kFileSize + 1 bytes both
    // throw kNotASetupFile.
    return parse(bytes, fileName);
}

}  // namespace SetupFile
