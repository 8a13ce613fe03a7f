#pragma once

#include <QDialog>
#include <QString>

class QPlainTextEdit;
class QPushButton;

// The program's own system information, for computers without the Windows system-information tool
// (About > System Info... on Linux): operating system, Qt, the serial devices with their stable
// names, where the account file and settings live, and the program's version. A Copy button puts the
// text on the clipboard for a support request; System Monitor... starts the desktop's own tool when
// one is installed.
class frmSystemInfo : public QDialog {
    Q_OBJECT
public:
    explicit frmSystemInfo(QWidget* parent = nullptr);

    // The text the window shows, one "Title: value" line each, sections separated by a blank line.
    [[nodiscard]] static QString Text();

private:
    QPlainTextEdit* txtInfo;
    QPushButton* cmdCopy;
    QPushButton* cmdMonitor;
    QPushButton* cmdClose;
};
