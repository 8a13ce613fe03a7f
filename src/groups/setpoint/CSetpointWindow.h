#pragma once

#include <QList>

#include "groups/CDisplayWindow.h"
#include "groups/setpoint/CSetpointGroup.h"

class QLabel;

// The window of a setpoint group: a column pair per source (label index 0 = N, 1 = E) and a row per
// threshold with its percentage and its absolute value, then the time in seconds; names, texts and
// the order of the rows come from the group's Kind. The absolute values come from the data object;
// until the nominal block has arrived they read 0.
class CSetpointWindow : public CDisplayWindow {
    Q_OBJECT
public:
    [[nodiscard]] bool SetupAvailable() const override { return true; }

protected:
    CSetpointWindow(const setpoint::Kind& kind, std::unique_ptr<CSetpointGroup> data, QWidget* parent);
    void UpdateDisplay() override;

private:
    void buildUi(const setpoint::Kind& kind);

    struct Shown {
        setpoint::Setpoint which;
        QLabel* value[2] = {};
        QLabel* absolute[2] = {};
    };
    QList<Shown> m_rows;
    const char16_t* m_absoluteFormat = u"0";
};
