/*
 * Turns samples into CSV text: writeFile saves a whole span through a QSaveFile, and Log appends
 * one row at a time. Log::write() calls open(), which keeps the current file or lets openFor()
 * flush it and open the next one. Every byte goes through put(). Any failure sets m_failed, after
 * which open(), and so write(), refuse everything.
 */
#include "trends/TrendCsv.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>
#include <QTimeZone>
#include <cstdio>

#include "base/Clock.h"
#include "groups/NumberFormat.h"

namespace trends::csv {

QString header() {
    QString h = QStringLiteral("time");
    for (int c = 0; c < kChannelCount; ++c) h += u',' + columnName(c);
    return h;
}

QString timeText(const QDateTime& time) {
    // An offset of -18000 s gives 300 minutes, printed as "-05:00"; 19800 s gives 330 minutes,
    // printed as "+05:30". The sign comes from offset itself, because minutes is taken from its
    // absolute value.
    const int offset = time.offsetFromUtc();  // seconds east of UTC
    const int minutes = std::abs(offset) / 60;
    return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + (offset < 0 ? u'-' : u'+') +
           QStringLiteral("%1:%2")
               .arg(minutes / 60, 2, 10, QLatin1Char('0'))
               .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString row(const QDateTime& time, const Sample& sample) {
    QString line = timeText(time);
    line.reserve(line.size() + kChannelCount * 7);
    for (int c = 0; c < kChannelCount; ++c) {
        line += u',';
        // A lost sample still gets every comma, so its row has the header's column count, with
        // empty value cells.
        if (!sample.lost) line += NumberFormat::Format(value(sample.raw[std::size_t(c)]), u"0.0");
    }
    return line;
}

QString row(const Sample& sample) { return row(QDateTime::fromMSecsSinceEpoch(sample.timeMs), sample); }

bool writeFile(const QString& fileName, const std::vector<Sample>& samples, QString* error) {
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error) *error = file.errorString();
        return false;
    }
    QByteArray chunk = header().toUtf8() + '\n';
    for (const Sample& s : samples) {
        chunk += row(s).toUtf8();
        chunk += '\n';
        // Bytes go to the file in chunks of about 64 KiB rather than per row. A short write stops
        // the loop, and the failed write is left for commit() to report.
        if (chunk.size() > (1 << 16)) {
            if (file.write(chunk) != chunk.size()) break;
            chunk.clear();
        }
    }
    if (!chunk.isEmpty()) file.write(chunk);
    if (!file.commit()) {
        if (error) *error = file.errorString();
        return false;
    }
    return true;
}

Log::Log(QString path, Rotate rotate) : m_path(std::move(path)), m_rotate(rotate) {
    if (m_path == QLatin1String("-")) m_rotate = Rotate::None;
}

Log::~Log() {
    if (m_file) m_file->flush();
}

QString Log::fileNameFor(const QString& path, Rotate rotate, const QDateTime& time) {
    if (rotate == Rotate::None || path == QLatin1String("-")) return path;
    QString base = path;
    // The extension is matched in any case and always written back in lower case. A path without
    // it keeps its whole name and gains ".csv".
    if (base.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive)) base.chop(4);
    const QString stamp =
        time.toString(rotate == Rotate::Hourly ? QStringLiteral("yyyyMMdd-HH") : QStringLiteral("yyyyMMdd"));
    return base + u'-' + stamp + QStringLiteral(".csv");
}

bool Log::open(const QDateTime& time) {
    if (m_failed) return false;
    // Rotation happens here: the name is recomputed from each row's time, and only a change of
    // name (a new hour or day) reopens the file.
    if (m_file && m_currentName == fileNameFor(m_path, m_rotate, time)) return true;
    return openFor(time);
}

bool Log::openFor(const QDateTime& time) {
    const QString name = fileNameFor(m_path, m_rotate, time);
    if (m_file) {
        // The old file must take its last rows before the switch; if it cannot, the whole log
        // fails.
        if (!m_file->flush()) {
            m_error = QStringLiteral("cannot write %1: %2").arg(m_currentName, m_file->errorString());
            m_failed = true;
            return false;
        }
        m_file->close();
    }
    m_file = std::make_unique<QFile>();
    bool ok;
    if (name == QLatin1String("-")) {
        ok = m_file->open(stdout, QIODevice::WriteOnly, QFileDevice::DontCloseHandle);
    } else {
        m_file->setFileName(name);
        // A rotated file that exists already (the log was restarted within the hour) is continued;
        // the one file of an unrotated log is started afresh.
        const bool append = m_rotate != Rotate::None && QFileInfo::exists(name) && QFileInfo(name).size() > 0;
        ok = m_file->open(QIODevice::WriteOnly | (append ? QIODevice::Append : QIODevice::Truncate));
        // A continued file already has its header, so none is written again.
        if (ok && append) {
            m_currentName = name;
            return true;
        }
    }
    if (!ok) {
        m_error = QStringLiteral("cannot open %1: %2").arg(name, m_file->errorString());
        m_failed = true;
        m_file.reset();
        return false;
    }
    m_currentName = name;
    // A new or truncated file starts with the header; a failed header write fails the log.
    return put(header() + u'\n');
}

bool Log::put(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    // Flushing after every write makes each row visible at once. A short write or a failed flush
    // marks the log failed for good.
    if (m_file->write(bytes) != bytes.size() || !m_file->flush()) {
        m_error = QStringLiteral("cannot write %1: %2").arg(m_currentName, m_file->errorString());
        m_failed = true;
        return false;
    }
    return true;
}

bool Log::write(const QDateTime& time, const Sample& sample) {
    if (!open(time)) return false;
    return put(row(time, sample) + u'\n');
}

bool Log::write(const Sample& sample) { return write(Clock::now(), sample); }

}  // namespace trends::csv
