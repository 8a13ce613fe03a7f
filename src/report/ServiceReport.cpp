/*
 * Turns a ServiceReportData into one HTML text and writes it as an .html file or as a PDF. Html
 * assembles the sections in a fixed order from small helpers that each return an HTML fragment,
 * escaping every text taken from the data, and a section whose data is missing gets a red note
 * instead. Write opens a QSaveFile; for a PDF it lays the same HTML out in a QTextDocument whose
 * pictures are registered as resources, then prints it page by page with a footer. The target file
 * is replaced only when the commit succeeds.
 */
#include "report/ServiceReport.h"

#include <QBuffer>
#include <QFileInfo>
#include <QLocale>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>

#include "files/SetupFields.h"

namespace ServiceReport {

namespace {

// Every text from the data or the field table goes through here, so a value such as "A<B" shows as
// typed and cannot break the markup.
QString esc(const QString& text) { return text.toHtmlEscaped(); }

// A two-column table of title and value.
QString pairs(const QList<std::pair<QString, QString>>& rows) {
    QString h = QStringLiteral("<table class=\"kv\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\">");
    for (const auto& [title, value] : rows)
        h += QStringLiteral("<tr><td class=\"k\" width=\"45%\">%1</td><td>%2</td></tr>")
                 .arg(esc(title), esc(value));
    return h + QStringLiteral("</table>");
}

QString section(const QString& title) { return QStringLiteral("<h2>%1</h2>").arg(esc(title)); }

// Shown in red through the "note" class of Html's style sheet.
QString notRead(const QString& what) {
    return QStringLiteral("<p class=\"note\">%1 could not be read from the controller.</p>").arg(esc(what));
}

// Opens a new heading and table each time the group changes between consecutive shown fields, so
// fields of one group must be adjacent in SetupFields::All() to share a table; hidden fields are
// skipped.
QString settings(const SetupRecord::Words& record) {
    QString h;
    QString group;
    for (const auto& f : SetupFields::All()) {
        if (!f.shown) continue;
        if (f.group != group) {
            if (!group.isEmpty()) h += QStringLiteral("</table>");
            group = f.group;
            h += QStringLiteral(
                     "<h3>%1</h3><table class=\"kv\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\">")
                     .arg(esc(group));
        }
        h += QStringLiteral("<tr><td class=\"k\" width=\"55%\">%1</td><td>%2</td></tr>")
                 .arg(esc(f.label), esc(SetupFields::ShownValue(f, record)));
    }
    // Closes the last table; with no shown field the result is empty.
    if (!group.isEmpty()) h += QStringLiteral("</table>");
    return h;
}

// Collects the shown values of the Common Alarms fields that begin with "Assigned: ", dropping
// those 10 characters, so "Assigned: Low battery" lists "Low battery".
QString commonAlarms(const SetupRecord::Words& record) {
    QStringList assigned;
    for (const auto& f : SetupFields::All()) {
        if (f.group != QLatin1String("Common Alarms")) continue;
        const QString v = SetupFields::ShownValue(f, record);
        if (v.startsWith(QLatin1String("Assigned: "))) assigned << v.mid(10);
    }
    if (assigned.isEmpty()) return QStringLiteral("<p>No events are assigned to the common alarm.</p>");
    QString h = QStringLiteral("<ul>");
    for (const QString& a : assigned) h += QStringLiteral("<li>%1</li>").arg(esc(a));
    return h + QStringLiteral("</ul>");
}

// A total row, then one row per outcome with its share; the C locale makes the decimal point '.',
// so 3 of 40 exchanges gives "3 (7.5 %)". With no exchanges the shares are left out, which also
// avoids dividing by zero.
QString linkStatistics(const std::array<int, kExchangeOutcomeCount>& counts) {
    int total = 0;
    for (int c : counts) total += c;
    QList<std::pair<QString, QString>> rows;
    rows.append({QStringLiteral("Exchanges"), QString::number(total)});
    for (int i = 0; i < kExchangeOutcomeCount; ++i) {
        const auto outcome = ExchangeOutcome(i);
        QString title = outcomeText(outcome);
        if (outcome == ExchangeOutcome::Exception) title = QStringLiteral("exception replies");
        // Capitalises the first letter of the outcome's text for use as a row title.
        title[0] = title[0].toUpper();
        const int n = counts[size_t(i)];
        const QString share =
            total > 0 ? QStringLiteral(" (%1 %)").arg(QLocale::c().toString(100.0 * n / total, 'f', 1))
                      : QString();
        rows.append({title, QString::number(n) + share});
    }
    return pairs(rows);
}

QString differences(const ServiceReportData& d) {
    // Dereferences both records: Html calls this only when setup and reference are both present.
    const auto diffs = SetupFields::Compare(*d.setup, *d.reference);
    QString h = QStringLiteral("<p>Controller compared with the setup file %1: %2.</p>")
                    .arg(esc(d.referenceName), esc(SetupFields::CountText(diffs.size()).toLower()));
    if (diffs.isEmpty()) return h;
    h += QStringLiteral(
        "<table class=\"grid\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\">"
        "<tr><th>Window</th><th>Field</th><th>Controller</th><th>Setup file</th></tr>");
    for (const auto& x : diffs)
        h += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td></tr>")
                 .arg(esc(x.field->group), esc(x.field->label), esc(x.a), esc(x.b));
    return h + QStringLiteral("</table>");
}

// Encodes the image as PNG in memory and returns it as a data URL, so the .html file needs no
// files beside it.
QString imageData(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
}

}  // namespace

// With embedImages false the pictures are referred to by index as picture:N, which Write registers
// in its QTextDocument under the same numbers; with it true they are inlined as data URLs.
QString Html(const ServiceReportData& d, bool embedImages) {
    QString h = QStringLiteral(
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Service Report</title>"
        "<style>"
        "body { font-family: sans-serif; font-size: 10pt; }"
        "h1 { font-size: 18pt; margin-bottom: 4px; }"
        "h2 { font-size: 13pt; margin-top: 18px; border-bottom: 1px solid #888; }"
        "h3 { font-size: 11pt; margin-top: 12px; margin-bottom: 4px; }"
        "td.k { color: #333; }"
        "table.kv td { border-bottom: 1px solid #ddd; }"
        "table.grid th { background: #e8e8e8; text-align: left; }"
        "table.grid td, table.grid th { border: 1px solid #bbb; }"
        "pre { font-family: monospace; font-size: 9pt; }"
        ".note { color: #a00; }"
        "</style></head><body>\n");
    h += QStringLiteral("<h1>Service Report</h1><p>Automatic transfer switch controller M852</p>");

    QList<std::pair<QString, QString>> visit;
    visit.append({QStringLiteral("Date"), QLocale().toString(d.created, QLocale::LongFormat)});
    visit.append({QStringLiteral("Technician"), d.technician.isEmpty() ? QStringLiteral("-") : d.technician});
    visit.append({QStringLiteral("Program"), QStringLiteral("Field Console %1").arg(d.programVersion)});
    visit.append({QStringLiteral("Connection"), d.connection});
    h += section(QStringLiteral("Visit")) + pairs(visit);

    h += section(QStringLiteral("Controller"));
    QList<std::pair<QString, QString>> identity;
    if (d.setup)
        for (const auto& f : SetupFields::All())
            if (f.group == QLatin1String("System Info"))
                identity.append({f.label, SetupFields::ShownValue(f, *d.setup)});
    // The version rows come as a group, added only when a controller version was read.
    if (!d.controllerVersion.isEmpty()) {
        identity.append({QStringLiteral("Software Version, Controller"), d.controllerVersion});
        identity.append({QStringLiteral("Software Version, PIC"), d.picVersion});
        for (int k = 0; k < d.moduleVersions.size(); ++k)
            identity.append(
                {QStringLiteral("Software Version, I/O Module #%1").arg(k + 1), d.moduleVersions.at(k)});
        identity.append({QStringLiteral("Device ID"), d.deviceId});
    }
    // The not-read note appears only when neither a System Info row nor a version was gathered.
    h += identity.isEmpty() ? notRead(QStringLiteral("The controller's identity")) : pairs(identity);

    if (d.setup && d.reference)
        h += section(QStringLiteral("Differences from the Setup File")) + differences(d);

    h += section(QStringLiteral("Settings"));
    h += d.setup ? settings(*d.setup) : notRead(QStringLiteral("The settings"));

    h += section(QStringLiteral("Common Alarms"));
    h += d.setup ? commonAlarms(*d.setup) : notRead(QStringLiteral("The common alarms"));

    h += section(QStringLiteral("Maintenance"));
    h += d.maintenance.isEmpty() ? notRead(QStringLiteral("The maintenance counters")) : pairs(d.maintenance);

    h += section(QStringLiteral("Event History"));
    if (!d.lastLoss.isEmpty()) h += QStringLiteral("<p>%1</p>").arg(esc(d.lastLoss));
    // No events but a last-loss text means the history was read and is empty; with neither, the
    // history is treated as not read.
    if (d.events.isEmpty())
        h += d.lastLoss.isEmpty() ? notRead(QStringLiteral("The event history"))
                                  : QStringLiteral("<p>The controller holds no events.</p>");
    else
        h += QStringLiteral("<pre>%1</pre>").arg(esc(d.events.join(QLatin1Char('\n'))));

    h += section(QStringLiteral("Link During the Visit")) + linkStatistics(d.exchanges);

    if (!d.pictures.isEmpty()) {
        h += section(QStringLiteral("Windows"));
        for (int i = 0; i < d.pictures.size(); ++i) {
            const auto& [caption, image] = d.pictures.at(i);
            // The index i must match the resource Write registers for the same picture.
            const QString src = embedImages ? imageData(image) : QStringLiteral("picture:%1").arg(i);
            // At most the text width (about 640 px at 96 dpi on either page size).
            const int width = qMin(image.width(), 600);
            h += QStringLiteral("<h3>%1</h3><p><img src=\"%2\" width=\"%3\"></p>")
                     .arg(esc(caption), src)
                     .arg(width);
        }
    }
    h += QStringLiteral("</body></html>\n");
    return h;
}

std::optional<Format> FormatOf(const QString& fileName) {
    // Compared in lower case, so "Visit.PDF" gives Pdf; a name with no suffix or any other suffix
    // gives nothing.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("pdf")) return Format::Pdf;
    if (suffix == QLatin1String("html") || suffix == QLatin1String("htm")) return Format::Html;
    return std::nullopt;
}

QPageSize::PageSizeId DefaultPageSize() {
    // Decided by the default locale's territory, not by any printer setting.
    const auto territory = QLocale().territory();
    return territory == QLocale::UnitedStates || territory == QLocale::Canada ? QPageSize::Letter
                                                                              : QPageSize::A4;
}

namespace {

// Lays the report's text out on the writer's pages and prints each with "Page N of M" and the report's
// date at its foot.
void printPaged(QTextDocument& doc, QPdfWriter& writer, const QString& footer) {
    QPainter painter(&writer);
    // The page inside its margins, in device pixels: at 300 dpi an A4 page with 18 mm margins is
    // about 2055 px wide.
    const QRectF page = writer.pageLayout().paintRectPixels(writer.resolution());
    // At 300 dpi this reserves 120 px below the text for the footer.
    const qreal footerHeight = writer.resolution() * 0.4;  // 0.4 in
    // The text layout's own units are points at the writer's resolution scaled down to 96 dpi.
    const qreal scale = writer.resolution() / 96.0;
    // For A4 at 300 dpi the scale is 3.125, so the body is about 2055 / 3.125 ≈ 658 layout units
    // wide.
    const QSizeF body(page.width() / scale, (page.height() - footerHeight) / scale);
    // Setting a page size makes the document paginate, so pageCount below counts pages of this
    // body height.
    doc.setPageSize(body);
    const int pages = doc.pageCount();
    QFont small = doc.defaultFont();
    small.setPointSizeF(8);
    for (int p = 0; p < pages; ++p) {
        if (p > 0) writer.newPage();
        painter.save();
        painter.scale(scale, scale);
        // Shifts page p's slice of the layout to the top, and the clip limits drawing to that
        // slice, so each PDF page shows only its own part.
        painter.translate(0, -p * body.height());
        const QRectF clip(0, p * body.height(), body.width(), body.height());
        doc.drawContents(&painter, clip);
        // Restored before the footer so the footer is drawn in unscaled device pixels.
        painter.restore();
        painter.setFont(small);
        // The footer text sits in the lower 80% of the reserved band, aligned to its bottom on
        // both sides.
        const QRectF foot(0, page.height() - footerHeight * 0.8, page.width(), footerHeight * 0.8);
        painter.drawText(foot, Qt::AlignLeft | Qt::AlignBottom, footer);
        painter.drawText(foot, Qt::AlignRight | Qt::AlignBottom,
                         QStringLiteral("Page %1 of %2").arg(p + 1).arg(pages));
    }
}

}  // namespace

bool Write(const ServiceReportData& data, const QString& fileName, Format format,
           QPageSize::PageSizeId pageSize, QString* error) {
    // QSaveFile writes to a temporary file; the target is replaced only by a successful commit, so
    // a failure leaves an existing file as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error) *error = file.errorString();
        return false;
    }
    if (format == Format::Html) {
        // Images inline, so the HTML file stands alone.
        file.write(Html(data, true).toUtf8());
    } else {
        QPdfWriter writer(&file);
        writer.setTitle(QStringLiteral("Service Report"));
        writer.setCreator(QStringLiteral("Field Console %1").arg(data.programVersion));
        // Sets the device resolution printPaged scales by (300 / 96 = 3.125).
        writer.setResolution(300);
        writer.setPageLayout(QPageLayout(QPageSize(pageSize), QPageLayout::Portrait,
                                         QMarginsF(18, 18, 18, 18), QPageLayout::Millimeter));
        QTextDocument doc;
        // The 18 mm page margins set above are the only margins; a document margin would add to
        // them.
        doc.setDocumentMargin(0);
        QFont font = doc.defaultFont();
        font.setPointSizeF(10);
        // No ligatures: text copied or searched in the PDF reads "field", not "ﬁeld".
        font.setStyleStrategy(QFont::PreferNoShaping);
        doc.setDefaultFont(font);
        // Registered before setHtml so the "picture:N" sources resolve when the layout loads them.
        for (int i = 0; i < data.pictures.size(); ++i)
            doc.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("picture:%1").arg(i)),
                            data.pictures.at(i).second);
        doc.setHtml(Html(data, false));
        // The QPainter inside printPaged ends painting when that function returns, so the PDF is
        // complete in the save file before the commit below.
        printPaged(
            doc, writer,
            QStringLiteral("Service report, %1").arg(QLocale().toString(data.created, QLocale::ShortFormat)));
    }
    if (!file.commit()) {
        if (error) *error = file.errorString();
        return false;
    }
    return true;
}

}  // namespace ServiceReport
