#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <array>
#include <memory>

#include "trends/TrendSampler.h"
#include "trends/TrendSettings.h"

class CMsgManager;
class LinkWatch;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class TrendChartView;

// Tools > Trends...: the voltages and frequencies of both sources over time, with the pickup and
// dropout points of the setpoint groups and the controller's events. A tool window of the main
// window, not a display window: no screen file lists it. It samples while it is open (see
// TrendSampler for what it polls and when); closing it ends the recording.
//
// It follows the newest sample over the chosen span (1 min to 24 h) until the user pauses it or
// zooms (wheel, drawn box); Resume goes back to following. Redrawing is coalesced to at most one per
// kRedrawMs, so a fast link costs one decimation per redraw, not one per sample.
class frmTrends : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRedrawMs = 100;

    frmTrends(CMsgManager* manager, LinkWatch* watch, QWidget* parent = nullptr);
    ~frmTrends() override;

    // The main window's command: shows the owner's Trends window, creating it the first time.
    static frmTrends* showFor(QWidget* owner);

    [[nodiscard]] trends::TrendSampler& sampler() { return *m_sampler; }
    [[nodiscard]] TrendChartView& chart() { return *m_chart; }
    [[nodiscard]] const TrendSettings& settings() const { return m_settings; }
    [[nodiscard]] bool following() const { return m_following; }

    // Redraws at once (normally coalesced by the redraw timer).
    void redrawNow();
    // Asks for a file name (UI services) and writes the visible span: CSV rows, or the chart as PNG.
    // False when cancelled or the file cannot be written (the user is told). The CSV file is written
    // on a thread of its own from a copy of the span (24 h are 864,000 rows): true means it was
    // started, and csvExported() tells how it ended (a failure is also shown to the user).
    bool ExportCsv();
    bool ExportPng();

signals:
    void csvExported(bool ok, const QString& path);

private:
    void scheduleRedraw();
    void setFollowing(bool on);
    void updateStatus();
    [[nodiscard]] bool stale() const;
    void saveSettings();

    std::unique_ptr<trends::TrendSampler> m_sampler;
    QPointer<LinkWatch> m_watch;
    TrendSettings m_settings;
    TrendChartView* m_chart;
    std::array<QCheckBox*, trends::kChannelCount> m_channel{};
    QCheckBox* m_setpoints;
    QCheckBox* m_events;
    QComboBox* m_span;
    QPushButton* m_pause;
    QPushButton* m_exportCsv;
    QLabel* m_status;
    QTimer m_redraw;
    bool m_following = true;
    qint64 m_t0 = 0;
    qint64 m_t1 = 0;
};
