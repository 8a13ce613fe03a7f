#pragma once

#include <QChartView>
#include <QColor>
#include <QList>
#include <array>

#include "trends/TrendBuffer.h"
#include "trends/TrendSampler.h"

class QChart;
class QDateTimeAxis;
class QValueAxis;
class TrendPlotItem;

// The Trends window's chart: Qt Charts draws the frame, the time axis below, volts on the left and
// hertz on the right, and the box zoom; the lines themselves, the setpoint lines and the event marks
// are painted by one item of our own on top of the plot area. Qt Charts' line series draw a straight
// line through every point (a NaN is dropped, not a break), and a line across an outage is exactly
// what this window must never show.
//
// show() takes a span [t0, t1] and decimates the buffer to the plot area's width in pixel columns.
class TrendChartView : public QChartView {
    Q_OBJECT
public:
    explicit TrendChartView(QWidget* parent = nullptr);
    ~TrendChartView() override;

    struct Content {
        const trends::TrendBuffer* buffer = nullptr;
        trends::TrendBuffer::Channels channels;
        QList<trends::TrendSampler::Setpoint> setpoints;  // those to draw
        QList<trends::TrendSampler::Event> events;        // those to draw
        bool stale = false;
    };
    // Draws [t0, t1] (ms since the epoch). Unless the user zoomed the value axes with a box, both are
    // fitted to what is shown, setpoint lines included.
    void show(const Content& content, qint64 t0, qint64 t1);
    // Back to fitted value axes.
    void resetValueZoom();

    [[nodiscard]] qint64 shownFrom() const { return m_t0; }
    [[nodiscard]] qint64 shownTo() const { return m_t1; }
    // The decimated lines now drawn, per channel.
    [[nodiscard]] const std::array<trends::TrendBuffer::Polyline, trends::kChannelCount>& lines() const;
    [[nodiscard]] static QColor channelColor(int channel);
    // The text hover shows for a point of the plot area (empty outside it or with no sample near).
    [[nodiscard]] QString hoverText(const QPointF& viewPos) const;

signals:
    // The user zoomed (wheel or box) to [t0, t1]: the window stops following the newest sample.
    void zoomed(qint64 t0, qint64 t1);

protected:
    void wheelEvent(QWheelEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void redraw();
    void fitValueAxes();
    void takeAxesAfterZoom();

    QChart* m_chart;
    QDateTimeAxis* m_time;
    QValueAxis* m_volts;
    QValueAxis* m_hertz;
    TrendPlotItem* m_plot;
    Content m_content;
    qint64 m_t0 = 0;
    qint64 m_t1 = 1;
    bool m_valueZoom = false;
    bool m_redrawing = false;
    int m_columns = 0;  // pixel columns the lines were decimated for
};
