#pragma once

#include <QDialog>
#include <QList>
#include <functional>

class CDataGroup;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// Base of every setup dialog (SU_M852_*): filled from its data object, edited, and on OK copied
// back into the data object, which then queues its write.
//
// A group builds its controls into body() and implements Fill() and Commit(). Text boxes registered
// with validateRange() or validateText() are checked once the user has edited them: when they are
// left (light red and the focus stays while the text is invalid) and again before OK, so OK never
// commits an invalid edit. A box the user has not edited is never checked: a controller value outside
// the dialog's range is shown amber, with a tooltip naming the value and the range, and the group
// writes it back as read (isEdited() tells the group which boxes were edited). Moving the focus to
// Cancel validates nothing, so Cancel always closes the dialog, with the mouse as with the keyboard.
// The dialog is modal; its owner (the display window) unloads it after OK or Cancel.
class CSetupDialog : public QDialog {
    Q_OBJECT
public:
    // Keeps `data` for OK and sets every control from its current fields.
    void FillFromData(CDataGroup& data);

    [[nodiscard]] QPushButton* cmdOK() const { return m_cmdOK; }
    [[nodiscard]] QPushButton* cmdCancel() const { return m_cmdCancel; }

protected:
    explicit CSetupDialog(QWidget* parent = nullptr);

    // Sets the controls from `data` (the group's own class).
    virtual void Fill(CDataGroup& data) = 0;
    // Copies the controls into `data` through its typed properties. What to do with a text that
    // cannot be converted is the group's decision; anything thrown keeps the dialog open with a
    // message.
    virtual void Commit(CDataGroup& data) = 0;

    // Where the group puts its controls (above the OK/Cancel row).
    [[nodiscard]] QWidget* body() const { return m_body; }

    // `box` must hold a number in [min, max]; checked by ValidateRange when the box is left and on OK.
    void validateRange(QLineEdit* box, double min, double max);
    // `box` must hold a text that `valid` accepts (a time text, a value that fits its register);
    // checked, coloured and kept in focus exactly like a range rule. `range` names what is accepted
    // ("00:00 - 60:00") in the tooltip of a controller value outside it.
    void validateText(QLineEdit* box, std::function<bool(const QString&)> valid, const QString& range = {});

    // True once the user changed the text of `box` (typing, pasting, cutting, a step of its up/down
    // control) since the dialog was filled.
    [[nodiscard]] bool isEdited(const QLineEdit* box) const;
    // For controls that change a box's text on the user's behalf (an up/down control).
    void markEdited(QLineEdit* box);
    // The controller's value as the tooltip of an untouched out-of-range box names it; by default
    // the box's filled text.
    [[nodiscard]] virtual QString heldText(const QLineEdit* box) const;
    // Called from Commit: OK then writes nothing (the group's rules found nothing to write).
    void skipWrite() { m_skipWrite = true; }

    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void cmdOK_Click();
    void cmdCancel_Click();

private:
    struct RangeRule {
        QLineEdit* box;
        std::function<bool(const QString&)> valid;
        QString range;
        bool edited = false;
    };
    [[nodiscard]] RangeRule* ruleFor(const QObject* box);
    [[nodiscard]] const RangeRule* ruleFor(const QObject* box) const;
    static bool Check(const RangeRule& rule);
    void showHeld(const RangeRule& rule);

    QWidget* m_body = nullptr;
    QPushButton* m_cmdOK = nullptr;
    QPushButton* m_cmdCancel = nullptr;
    CDataGroup* m_Data = nullptr;
    QList<RangeRule> m_rules;
    bool m_skipWrite = false;
};
