#pragma once

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QPageSize>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <utility>

#include "comm/LinkExchange.h"
#include "files/SetupRecord.h"

// The service report left with the customer at the end of a visit: who, when and with what; the
// controller's identity; every setting as its window shows it; the maintenance counters; the event
// history; the common alarms; how the link behaved; and, against a reference setup file, what
// differs. One HTML text is the source of both outputs: a file of its own (.html) or, laid out by
// QTextDocument, a PDF in A4 or Letter with page numbers.
struct ServiceReportData {
    QDateTime created;
    QString programVersion;
    QString technician;
    QString connection;  // "/dev/ttyUSB0", "COM3", "built-in simulated controller"

    // Identity, as the System Info window shows it (the seven texts come from the setup record).
    QString controllerVersion;
    QString picVersion;
    QStringList moduleVersions;  // I/O modules 1-4
    QString deviceId;

    std::optional<SetupRecord::Words> setup;  // the controller's settings

    QList<std::pair<QString, QString>> maintenance;  // title, value as shown
    QStringList events;                              // as the Event History window lists them
    QString lastLoss;                                // "Last loss of preferred source: ..."

    // Exchanges of the visit by outcome (index: ExchangeOutcome).
    std::array<int, kExchangeOutcomeCount> exchanges{};

    std::optional<SetupRecord::Words> reference;  // a setup file to compare with
    QString referenceName;

    QList<std::pair<QString, QImage>> pictures;  // window pictures (the program's report)
};

namespace ServiceReport {

enum class Format { Pdf, Html };

// The report as an HTML document. With `embedImages` the pictures are inline data (a file of its
// own); otherwise they refer to "picture:N" resources (for a QTextDocument).
[[nodiscard]] QString Html(const ServiceReportData& data, bool embedImages);

// The format a file name asks for: .pdf or .html/.htm (case-insensitive); nothing for any other.
[[nodiscard]] std::optional<Format> FormatOf(const QString& fileName);

// The page size a locale prints on: Letter in the United States and Canada, A4 elsewhere.
[[nodiscard]] QPageSize::PageSizeId DefaultPageSize();

// Writes the report. A PDF needs a QGuiApplication. False with a message in *error when the file
// cannot be written (an existing file is then left as it was).
bool Write(const ServiceReportData& data, const QString& fileName, Format format, QPageSize::PageSizeId page,
           QString* error);

}  // namespace ServiceReport
