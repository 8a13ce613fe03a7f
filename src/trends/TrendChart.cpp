/*
 * Draws the Trends chart. TrendChartView owns a QChart with a time axis at the bottom, a volts
 * axis on the left and a hertz axis on the right. A TrendPlotItem paints the lines, setpoints and
 * events over the plot area itself, in place of chart series. show() stores the content and time
 * span; redraw() decimates the buffer to one pass per pixel column, sets the time axis, fits the
 * value axes unless they were zoomed, and copies all ranges into the item for paint(). The wheel,
 * a drawn box and a right click change the time span and emit zoomed(); hovering shows the nearest
 * sample and nearby events in a tooltip.
 */
#include "trends/TrendChart.h"

#include <QChart>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QValueAxis>
#include <QWheelEvent>
#include <cmath>

#include "groups/NumberFormat.h"

using namespace trends;

namespace {

// Two families of colours, one per source: Source N blues and greens, Source E reds and browns.
constexpr QRgb kColors[kChannelCount] = {
    0x1f77b4, 0x2ca02c, 0x17becf, 0x0b3c8c, 0x3d7a1f, 0x0e7c86, 0x6a3d9a,
    0xd62728, 0xff7f0e, 0xbcbd22, 0x8c2d19, 0xa0522d, 0xe377c2, 0x7f7f7f,
};

// Example: a 10-minute span gives HH:mm; a span over 26 hours adds the day and month.
QString spanFormat(qint64 spanMs) {
    if (spanMs <= 2 * 60 * 1000) return QStringLiteral("HH:mm:ss");
    if (spanMs <= 26LL * 3600 * 1000) return QStringLiteral("HH:mm");
    return QStringLiteral("dd/MM HH:mm");
}

}  // namespace

// Paints the lines, the setpoint lines and the event marks inside the plot area.
class TrendPlotItem : public QGraphicsItem {
public:
    // The item is a child of the chart. A z value of 10 puts it above chart items with a lower z.
    explicit TrendPlotItem(QChart* chart) : QGraphicsItem(chart), m_chart(chart) { setZValue(10); }

    std::array<TrendBuffer::Polyline, kChannelCount> lines;
    TrendChartView::Content content;
    // The defaults keep t1 - t0 and hi - lo nonzero for map().
    qint64 t0 = 0, t1 = 1;
    double v0 = 0, v1 = 1, h0 = 0, h1 = 1;

    QRectF boundingRect() const override { return m_chart->plotArea(); }

    // Maps time linearly across the plot area and maps the value up from the bottom edge, on the
    // volts or the hertz range.
    QPointF map(double t, double y, bool hertz) const {
        const QRectF a = m_chart->plotArea();
        const double lo = hertz ? h0 : v0, hi = hertz ? h1 : v1;
        return {a.left() + (t - double(t0)) / double(t1 - t0) * a.width(),
                a.bottom() - (y - lo) / (hi - lo) * a.height()};
    }

    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override {
        const QRectF area = m_chart->plotArea();
        if (area.width() < 2 || area.height() < 2 || t1 <= t0) return;
        p->save();
        p->setClipRect(area);
        p->setRenderHint(QPainter::Antialiasing, true);
        const QFontMetricsF fm(p->font());

        // Setpoints: dashed and labelled. Both sources' lines at the same
        // value (the usual case) are drawn once, labelled "N, E".
        QList<std::pair<const TrendSampler::Setpoint*, QString>> drawn;
        for (const auto& s : std::as_const(content.setpoints)) {
            bool merged = false;
            for (auto& d : drawn) {
                // Setpoints merge only when frequency, name and value are exactly equal.
                if (d.first->frequency == s.frequency && d.first->name == s.name &&
                    d.first->value == s.value) {
                    d.second = QStringLiteral("N, E");
                    merged = true;
                }
            }
            if (!merged) drawn.append({&s, QString(s.source ? u'E' : u'N')});
        }
        for (const auto& [s, sources] : std::as_const(drawn)) {
            const QColor c = TrendChartView::channelColor(s->frequency ? (s->source ? EFreq : NFreq)
                                                                       : (s->source ? EVoltCA : NVoltCA));
            QPen pen(c, 1, Qt::DashLine);
            pen.setCosmetic(true);
            p->setPen(pen);
            const double y = map(0, s->value, s->frequency).y();
            // A setpoint outside the current value range draws neither line nor label.
            if (y < area.top() || y > area.bottom()) continue;
            p->drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
            const QString label = sources + u' ' + s->name + u' ' + NumberFormat::Format(s->value, u"0.0") +
                                  (s->frequency ? QStringLiteral(" Hz") : QStringLiteral(" V"));
            const double w = fm.horizontalAdvance(label);
            // Volts labelled at the right end, hertz at the left, so lines of the two axes that lie
            // close together keep their labels apart.
            p->drawText(QPointF(s->frequency ? area.left() + 4 : area.right() - w - 4, y - 3), label);
        }

        // Events: a dotted vertical mark with its text written upwards beside it, when there is room.
        double lastTextX = -1e9;
        for (const auto& e : std::as_const(content.events)) {
            const double t = double(e.time.toMSecsSinceEpoch());
            if (t < double(t0) || t > double(t1)) continue;
            const double x = map(t, 0, false).x();
            QPen pen(QColor(90, 90, 90), 1, Qt::DotLine);
            pen.setCosmetic(true);
            p->setPen(pen);
            p->drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
            // A label is skipped when its mark is closer than a text line's height to the last
            // labelled mark; the mark itself is still drawn.
            if (x - lastTextX < fm.height() + 2) continue;  // marks too close: hover shows their texts
            lastTextX = x;
            p->save();
            // The origin is moved to the mark's bottom and rotated so the text runs upward beside
            // the mark.
            p->translate(x - 3, area.bottom() - 4);
            p->rotate(-90);
            p->setPen(QColor(60, 60, 60));
            p->drawText(QPointF(0, 0), fm.elidedText(e.text, Qt::ElideRight, area.height() - 8));
            p->restore();
        }

        // The lines: each segment on its own, so nothing is drawn across a lost reply.
        for (int c = 0; c < kChannelCount; ++c) {
            const auto& line = lines[std::size_t(c)];
            if (line.points.isEmpty()) continue;
            QColor color = TrendChartView::channelColor(c);
            // Stale content is drawn faded and dashed.
            if (content.stale) color.setAlpha(90);
            QPen pen(color, 1.5);
            pen.setCosmetic(true);
            if (content.stale) pen.setStyle(Qt::DashLine);
            p->setPen(pen);
            const bool hz = isFrequency(c);
            QPolygonF poly;
            for (qsizetype k = 0; k < line.segmentStarts.size(); ++k) {
                const qsizetype begin = line.segmentStarts[k];
                const qsizetype end =
                    k + 1 < line.segmentStarts.size() ? line.segmentStarts[k + 1] : line.points.size();
                poly.clear();
                for (qsizetype i = begin; i < end; ++i)
                    poly.append(map(line.points[i].x(), line.points[i].y(), hz));
                // A segment of one point is drawn as a dot.
                if (poly.size() == 1) {
                    p->drawPoint(poly.first());
                } else {
                    p->drawPolyline(poly);
                }
            }
        }
        if (content.stale) {
            const QString text = QStringLiteral("No current replies: values are stale");
            p->setPen(QColor(160, 0, 0));
            p->drawText(area.adjusted(6, 4, -6, -4), Qt::AlignTop | Qt::AlignLeft, text);
        }
        p->restore();
    }

    void changed() {
        // boundingRect() follows the plot area, which may have moved since the last paint.
        prepareGeometryChange();
        update();
    }

private:
    QChart* m_chart;
};

TrendChartView::TrendChartView(QWidget* parent)
    : QChartView(parent),
      m_chart(new QChart),
      m_time(new QDateTimeAxis),
      m_volts(new QValueAxis),
      m_hertz(new QValueAxis) {
    setObjectName(QStringLiteral("chtTrends"));
    m_chart->legend()->hide();
    m_chart->setMargins(QMargins(4, 4, 4, 4));
    m_chart->setBackgroundRoundness(0);
    m_time->setTitleText(QStringLiteral("Time"));
    m_volts->setTitleText(QStringLiteral("Volts"));
    m_hertz->setTitleText(QStringLiteral("Hertz"));
    m_volts->setLabelFormat(QStringLiteral("%.0f"));
    m_hertz->setLabelFormat(QStringLiteral("%.1f"));
    m_time->setTickCount(7);
    m_chart->addAxis(m_time, Qt::AlignBottom);
    m_chart->addAxis(m_volts, Qt::AlignLeft);
    m_chart->addAxis(m_hertz, Qt::AlignRight);
    // The box zoom works through a series attached to the axes; this one holds no points.
    auto* anchor = new QLineSeries;
    m_chart->addSeries(anchor);
    anchor->attachAxis(m_time);
    anchor->attachAxis(m_volts);
    setChart(m_chart);
    m_plot = new TrendPlotItem(m_chart);
    setRenderHint(QPainter::Antialiasing, true);
    setRubberBand(QChartView::RectangleRubberBand);
    setMouseTracking(true);
    // The plot area changes with the axes' label widths, which a redraw itself may change: the lines
    // are decimated again (later, outside the redraw) only when the number of pixel columns changed.
    connect(
        m_chart, &QChart::plotAreaChanged, this,
        [this] {
            // The connection is queued, so this runs after the redraw that moved the plot area.
            // That avoids recursion, and the lines are decimated again only when the pixel width
            // changed.
            if (int(m_chart->plotArea().width()) != m_columns)
                redraw();
            else
                m_plot->changed();
        },
        Qt::QueuedConnection);
}

TrendChartView::~TrendChartView() = default;

QColor TrendChartView::channelColor(int channel) {
    // An out-of-range channel gets the nearest valid colour.
    return QColor::fromRgb(kColors[std::clamp(channel, 0, kChannelCount - 1)]);
}

const std::array<TrendBuffer::Polyline, kChannelCount>& TrendChartView::lines() const {
    return m_plot->lines;
}

void TrendChartView::show(const Content& content, qint64 t0, qint64 t1) {
    m_content = content;
    m_t0 = t0;
    // The span is at least 1 ms.
    m_t1 = std::max(t1, t0 + 1);
    redraw();
}

void TrendChartView::resetValueZoom() {
    m_valueZoom = false;
    redraw();
}

void TrendChartView::redraw() {
    // Guards against re-entry while a redraw is still running.
    if (m_redrawing) return;
    m_redrawing = true;
    // One column per pixel of plot width, at least 1.
    const int columns = std::max(1, int(m_chart->plotArea().width()));
    m_columns = columns;
    m_plot->content = m_content;
    m_plot->t0 = m_t0;
    m_plot->t1 = m_t1;
    if (m_content.buffer)
        m_plot->lines = m_content.buffer->decimate(m_t0, m_t1, columns, m_content.channels);
    else
        m_plot->lines = {};
    // Signals from the time axis are blocked while its format and range are set.
    const QSignalBlocker block(m_time);
    m_time->setFormat(spanFormat(m_t1 - m_t0));
    m_time->setRange(QDateTime::fromMSecsSinceEpoch(m_t0), QDateTime::fromMSecsSinceEpoch(m_t1));
    // Value axes zoomed by the user keep their ranges until resetValueZoom().
    if (!m_valueZoom) fitValueAxes();
    m_plot->v0 = m_volts->min();
    m_plot->v1 = m_volts->max();
    m_plot->h0 = m_hertz->min();
    m_plot->h1 = m_hertz->max();
    m_plot->changed();
    m_redrawing = false;
}

void TrendChartView::fitValueAxes() {
    double vmin = 1e300, vmax = -1e300, hmin = 1e300, hmax = -1e300;
    for (int c = 0; c < kChannelCount; ++c) {
        for (const QPointF& pt : std::as_const(m_plot->lines[std::size_t(c)].points)) {
            double& lo = isFrequency(c) ? hmin : vmin;
            double& hi = isFrequency(c) ? hmax : vmax;
            lo = std::min(lo, pt.y());
            hi = std::max(hi, pt.y());
        }
    }
    // Setpoints count toward the fitted range, so their dashed lines stay in view.
    for (const auto& s : std::as_const(m_content.setpoints)) {
        double& lo = s.frequency ? hmin : vmin;
        double& hi = s.frequency ? hmax : vmax;
        lo = std::min(lo, s.value);
        hi = std::max(hi, s.value);
    }
    auto fit = [](QValueAxis* axis, double lo, double hi, double minSpan, double defLo, double defHi) {
        // With no points and no setpoints, the default range is used: 0 to 500 V or 45 to 65 Hz.
        if (lo > hi) {
            lo = defLo;
            hi = defHi;
        }
        double span = std::max(hi - lo, minSpan);
        const double mid = (lo + hi) / 2;
        // Adds 8 % of the span on each side. Example: volts 228 to 232 widen to the 10 V minimum
        // around 230, giving 224.2 to 235.8 before applyNiceNumbers rounds the range.
        lo = mid - span / 2 - span * 0.08;
        hi = mid + span / 2 + span * 0.08;
        axis->setRange(lo, hi);
        axis->applyNiceNumbers();
    };
    fit(m_volts, vmin, vmax, 10.0, 0.0, 500.0);
    fit(m_hertz, hmin, hmax, 1.0, 45.0, 65.0);
}

void TrendChartView::takeAxesAfterZoom() {
    // QChart zoomed every axis; the time axis tells the window what to show from now on.
    const qint64 t0 = m_time->min().toMSecsSinceEpoch();
    const qint64 t1 = m_time->max().toMSecsSinceEpoch();
    // Values stay as zoomed until resetValueZoom().
    m_valueZoom = true;
    m_t0 = t0;
    m_t1 = std::max(t1, t0 + 1);
    redraw();
    emit zoomed(m_t0, m_t1);
}

void TrendChartView::wheelEvent(QWheelEvent* event) {
    const QRectF area = m_chart->plotArea();
    const QPointF pos = event->position();
    if (!area.contains(pos) || event->angleDelta().y() == 0) {
        QChartView::wheelEvent(event);
        return;
    }
    // Zoom the time axis around the pointer: a notch in shows 80 % of the span, a notch out 125 %.
    const double factor = std::pow(0.8, event->angleDelta().y() / 120.0);
    // The time under the pointer.
    const double at = double(m_t0) + (pos.x() - area.left()) / area.width() * double(m_t1 - m_t0);
    // The span stays between 1 second and 31 days.
    const double span = std::clamp(double(m_t1 - m_t0) * factor, 1000.0, 31.0 * 24 * 3600 * 1000);
    // The time under the pointer keeps its fraction of the width, so it stays under the pointer.
    const double left = (at - double(m_t0)) / double(m_t1 - m_t0);
    m_t0 = qint64(at - span * left);
    m_t1 = m_t0 + qint64(span);
    redraw();
    emit zoomed(m_t0, m_t1);
    event->accept();
}

void TrendChartView::mouseReleaseEvent(QMouseEvent* event) {
    // The axis range before and after the base handler tells whether a zoom happened.
    const qint64 before0 = m_time->min().toMSecsSinceEpoch(), before1 = m_time->max().toMSecsSinceEpoch();
    QChartView::mouseReleaseEvent(event);  // a drawn box (or a right click: zoom out) zooms the axes
    if (m_time->min().toMSecsSinceEpoch() != before0 || m_time->max().toMSecsSinceEpoch() != before1)
        takeAxesAfterZoom();
}

void TrendChartView::mouseMoveEvent(QMouseEvent* event) {
    QChartView::mouseMoveEvent(event);
    // No tooltip while a button is held, for example while a zoom box is drawn.
    if (event->buttons() != Qt::NoButton) return;
    const QString text = hoverText(event->position());
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(event->globalPosition().toPoint(), text, this);
}

void TrendChartView::resizeEvent(QResizeEvent* event) {
    QChartView::resizeEvent(event);
    redraw();
}

QString TrendChartView::hoverText(const QPointF& viewPos) const {
    const QRectF area = m_chart->plotArea();
    const QPointF scenePos = mapToScene(viewPos.toPoint());
    if (!area.contains(scenePos) || !m_content.buffer || m_content.buffer->isEmpty()) return {};
    const TrendBuffer& b = *m_content.buffer;
    const double perPixel = double(m_t1 - m_t0) / area.width();
    const qint64 t = m_t0 + qint64((scenePos.x() - area.left()) * perPixel);
    // The sample nearest the pointer, within three pixels.
    qsizetype i = b.lowerBound(t);
    // lowerBound gives the first sample at or after t. The sample before it is used when t is past
    // the end, or when that sample is closer to t.
    if (i >= b.size() || (i > 0 && t - b.timeAt(i - 1) < b.timeAt(i) - t)) --i;
    // The sample must lie within three pixels' worth of time. The + 1 keeps a tolerance when a
    // pixel is less than 1 ms.
    if (i < 0 || std::llabs(b.timeAt(i) - t) > qint64(3 * perPixel) + 1) {
        i = -1;
    }
    QStringList lines;
    if (i >= 0) {
        const Sample s = b.at(i);
        lines << QDateTime::fromMSecsSinceEpoch(s.timeMs).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        if (s.lost) {
            lines << QStringLiteral("no reply");
        } else {
            for (int c = 0; c < kChannelCount; ++c) {
                if (!m_content.channels.test(std::size_t(c))) continue;
                lines << QStringLiteral("%1: %2 %3")
                             .arg(longLabel(c), NumberFormat::Format(value(s.raw[std::size_t(c)]), u"0.0"),
                                  isFrequency(c) ? QStringLiteral("Hz") : QStringLiteral("V"));
            }
        }
    }
    // Events within three pixels.
    for (const auto& e : m_content.events) {
        const qint64 et = e.time.toMSecsSinceEpoch();
        // Events use the same three-pixel tolerance. All events within it are listed, including
        // those whose marks had no room for a label.
        if (std::llabs(et - t) <= qint64(3 * perPixel) + 1)
            lines << e.time.toString(QStringLiteral("HH:mm")) + QStringLiteral("  ") + e.text;
    }
    return lines.join(u'\n');
}
