#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QTextBrowser;

// Help > User Manual (F1): the HTML user manual installed with the program, in a window of its own
// with a search box. Find looks for the text from the cursor on and wraps round to the start.
class frmUserManual : public QDialog {
    Q_OBJECT
public:
    explicit frmUserManual(QWidget* parent = nullptr);

    // The manual's first page: "manual/index.html" beside the program, or, for an installation on
    // Linux, under ../share/field-console/; the folder in FC_MANUAL_DIR when that is set. Empty when
    // none is found.
    [[nodiscard]] static QString IndexFile();

    // Shows the manual window of `owner` (one per owner, made on first use) and brings it to front.
    static void Show(QWidget* owner);

    // Looks for `text` from the current position; true when found.
    bool find(const QString& text);

private:
    QLineEdit* txtFind;
    QPushButton* cmdFind;
    QLabel* lblFound;
    QTextBrowser* txtManual;
};
