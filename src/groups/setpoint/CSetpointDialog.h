#pragma once

#include <QList>

#include "groups/CSetupDialog.h"
#include "groups/setpoint/CSetpointGroup.h"

class QLabel;
class QLineEdit;

// The setup dialog of a setpoint group: a frame per source (control index 0 = N, 1 = E) with a row
// per threshold (its percentage, range-checked by the dialog's rules, a live absolute value and the
// range as a hint) and a row for the time; names, texts, ranges and the order of the rows come from
// the group's Kind. The live value is computed from the texts as they are typed: a threshold in
// percent of the nominal value, or in percent of another threshold. OK copies the four percentages
// (whole numbers, half to even) and the time into the data object.
class CSetpointDialog : public CSetupDialog {
    Q_OBJECT
protected:
    CSetpointDialog(const setpoint::Kind& kind, QWidget* parent);

    void Fill(CDataGroup& data) override;
    void Commit(CDataGroup& data) override;

private:
    using Setpoint = setpoint::Setpoint;
    struct Edited {
        setpoint::Row row;
        QLineEdit* box[2] = {};
        QLabel* live[2] = {};
    };
    void buildUi();
    [[nodiscard]] const Edited& edited(Setpoint which) const;
    void updateLiveLabels(int source);

    const setpoint::Kind& m_kind;
    QList<Edited> m_rows;
    bool m_built[2] = {};
    double m_nominal[2] = {};
};
