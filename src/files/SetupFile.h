#pragma once

#include <QByteArray>
#include <QString>

#include "base/ComponentError.h"
#include "files/SetupRecord.h"

// Reading a setup data file for a restore: the file must be what File > Save Setup writes, a regular
// file of exactly 614 bytes. Anything else is refused before a byte of it reaches a controller: a
// FIFO or device (which could block the reader for good), a directory, a shorter or longer file.
namespace SetupFile {

inline constexpr quint32 kUnreadable = kComponentErrorBase + 221;     // missing or unreadable
inline constexpr quint32 kNotASetupFile = kComponentErrorBase + 222;  // not a regular 614-byte file

// The record of `fileName`. Throws ComponentError: kUnreadable ("PATH: reason") when it cannot be
// opened or read, kNotASetupFile ("This is not a setup data file: PATH ...") when it is not a regular
// file of exactly 614 bytes.
[[nodiscard]] SetupRecord::Words read(const QString& fileName);

// The record of a file's contents; throws kNotASetupFile unless `bytes` are exactly 614.
[[nodiscard]] SetupRecord::Words parse(const QByteArray& bytes, const QString& fileName);

}  // namespace SetupFile
