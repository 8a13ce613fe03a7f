#pragma once

#include <QDialog>
#include <optional>

#include "files/SetupRecord.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTreeWidget;

// Compare Setup: every setting of two setups (the connected controller or a setup file, and a setup
// file), grouped by the window that shows it, with both values as that window shows them. Settings
// that differ are highlighted; "Only differences" (on at first) hides the others. Export CSV... writes
// every field with both values and whether it differs.
class frmCompareSetup : public QDialog {
    Q_OBJECT
public:
    frmCompareSetup(QString nameA, QString nameB, QWidget* parent = nullptr);

    // Shows the two records (until then the window says what it is waiting for).
    void setRecords(const SetupRecord::Words& a, const SetupRecord::Words& b);
    // Shows why a record could not be had.
    void setFailure(const QString& reason);
    void setWaiting(const QString& what);

    // The CSV text Export CSV... writes: "Window,Field,A,B,Differs" then one line per field.
    [[nodiscard]] QString csv() const;

private:
    void fill();
    void exportCsv();

    QString m_nameA;
    QString m_nameB;
    std::optional<SetupRecord::Words> m_a;
    std::optional<SetupRecord::Words> m_b;
    QLabel* lblSummary;
    QCheckBox* chkOnlyDifferences;
    QTreeWidget* trvFields;
    QPushButton* cmdExport;
    QPushButton* cmdClose;
};
