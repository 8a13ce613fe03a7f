#pragma once

#include <QDateTime>
#include <QFile>
#include <QString>
#include <memory>
#include <vector>

#include "trends/TrendSample.h"

// The CSV form of the samples, shared by the Trends window's export and `field-console-cli log`:
//   time,n_volt_an,...,n_freq,e_volt_an,...,e_freq
//   2026-12-13T10:15:02.120+01:00,277.1,...
// time is local time with milliseconds and its offset from UTC; the values are volts and hertz with
// one decimal, as the Source Info window shows them; a lost reply has empty value cells. Lines end
// with "\n".
namespace trends::csv {

[[nodiscard]] QString header();
// "2026-12-13T10:15:02.120+01:00" ("+00:00" for UTC itself).
[[nodiscard]] QString timeText(const QDateTime& time);
[[nodiscard]] QString row(const QDateTime& time, const Sample& sample);
// A row with the time as local time.
[[nodiscard]] QString row(const Sample& sample);

// Writes a whole span to `fileName` through a temporary file that replaces it at the end, so a failed
// write leaves an existing file as it was. False with `error` set on failure.
bool writeFile(const QString& fileName, const std::vector<Sample>& samples, QString* error);

// A log that grows by one row at a time, flushed after each row (so `tail -f` shows it), optionally
// starting a new file every hour or day: FILE.csv becomes FILE-YYYYMMDD-HH.csv or FILE-YYYYMMDD.csv,
// named by the local time of the first row that goes into it, each with the header. "-" writes to
// standard output (no rotation).
class Log {
public:
    enum class Rotate { None, Hourly, Daily };

    Log(QString path, Rotate rotate);
    ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    // Appends one row taken at `time` (opening the next file first when rotation says so). False
    // with error() set when the file cannot be opened or written; nothing more is written then.
    bool write(const QDateTime& time, const Sample& sample);
    // The same, taken now (Clock::now()).
    bool write(const Sample& sample);
    // Writes the header of the first file before any row (so an unwritable file is known at once).
    bool open(const QDateTime& time);
    [[nodiscard]] QString error() const { return m_error; }
    // The file being written (empty before the first).
    [[nodiscard]] QString currentFile() const { return m_currentName; }

    // The name of the file that holds a row taken at `time`.
    [[nodiscard]] static QString fileNameFor(const QString& path, Rotate rotate, const QDateTime& time);

private:
    bool openFor(const QDateTime& time);
    bool put(const QString& text);

    QString m_path;
    Rotate m_rotate;
    std::unique_ptr<QFile> m_file;
    QString m_currentName;
    QString m_error;
    bool m_failed = false;
};

}  // namespace trends::csv
