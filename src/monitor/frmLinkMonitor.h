#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>

#include "monitor/BlockTableModel.h"
#include "monitor/ExchangeTableModel.h"

class CMsgManager;
class QComboBox;
class QLabel;
class QMdiArea;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;

// Tools > Link Monitor...: every exchange of the message manager while the window is open (the last
// 10,000, newest at the bottom), filtered by outcome, paused, cleared or saved as CSV; below it one
// row per polled block. A tool window of the main window, not a display window: it has no data
// group, sends nothing and is not part of a screen file. It observes the manager only while it
// exists, so with the monitor closed the engine does no work for it.
class frmLinkMonitor : public QWidget {
    Q_OBJECT
public:
    explicit frmLinkMonitor(CMsgManager* manager, QWidget* parent = nullptr);
    ~frmLinkMonitor() override;

    [[nodiscard]] ExchangeTableModel& exchanges() { return m_exchanges; }
    [[nodiscard]] BlockTableModel& blocks() { return m_blocks; }
    // The rows shown (after the outcome filter).
    [[nodiscard]] QSortFilterProxyModel& shown() const { return *m_filter; }

    // Asks for a file name (through the UI services) and writes the rows shown as CSV; false when
    // cancelled or the file cannot be written (the user is told).
    bool SaveAsCsv();

    // Where a window of `size` goes so that it covers neither the display windows (`occupied`, their
    // union; empty when none is open: then the top left of the window area, `areaTopLeft`) nor, where
    // the screen leaves room, the main window (`frame`): right of the display windows, else below
    // them, else right of, below or left of the main window, else the screen's bottom right corner.
    // All in screen coordinates; the result keeps the whole window on `screen` (its top left, for a
    // window larger than the screen).
    [[nodiscard]] static QPoint placeBeside(const QRect& occupied, const QPoint& areaTopLeft,
                                            const QRect& frame, const QSize& size, const QRect& screen);
    // Moves this window beside the display windows of `area` in `mainWindow` (see placeBeside).
    void moveBeside(const QWidget& mainWindow, const QMdiArea& area);

private:
    void applyFilter(int choice);
    void updateCounts();

    QPointer<CMsgManager> m_manager;
    ExchangeTableModel m_exchanges;
    BlockTableModel m_blocks;
    QSortFilterProxyModel* m_filter;
    QTableView* m_exchangeView;
    QTableView* m_blockView;
    QPushButton* m_pause;
    QComboBox* m_outcome;
    QLabel* m_counts;
};
