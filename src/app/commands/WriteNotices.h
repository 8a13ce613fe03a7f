#pragma once

#include <QObject>
#include <QString>

class QMdiArea;
class QStatusBar;
class QWidget;

// Tells the user how every data group's write ended (a setup dialog's OK, a command): confirmed in
// the status bar; refused, unconfirmed or dropped with the link in the status bar and a non-modal
// notice naming the window the write came from.
class WriteNotices : public QObject {
    Q_OBJECT
public:
    // Follows the application object's write watch, if there is one. `owner` parents the notices.
    WriteNotices(const QMdiArea& area, QStatusBar& bar, QWidget& owner);

    // What the user wrote from: the setup dialog's caption for its group's write blocks, else the
    // window's caption (a command), else the window's name.
    [[nodiscard]] QString WriteSourceName(qint32 winId, qint32 startingReg) const;

private:
    void WriteFinished(qint32 winId, qint32 startingReg, int outcome, int exceptionCode);

    const QMdiArea& m_area;
    QStatusBar& m_bar;
    QWidget& m_owner;
};
