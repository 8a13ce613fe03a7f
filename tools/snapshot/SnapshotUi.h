#pragma once

#include <QList>
#include <QPointer>
#include <QString>

#include "base/UiServices.h"

class CSetupDialog;
class QMessageBox;
class QWidget;

// One edit step of fc-snapshot, carried out on a setup dialog with real key and mouse events.
struct EditStep {
    enum class Kind {
        Type,    // click the text box, select its text, type `text`, then Tab
        Click,   // click a button, option or check box
        Step,    // `count` presses of the up (> 0) or down (< 0) arrow of a spin box or up/down control
        Choose,  // select the entry `text` of a drop-down or list
    };
    Kind kind = Kind::Click;
    QString name;  // the control's objectName
    QString text;
    int count = 0;
};

// The user-interface services of an fc-snapshot run: nobody sits at the screen, so every message box
// is answered at once (yes or no, as --answer says) and printed on standard output with its answer,
// file dialogs are cancelled, and beeps are printed. A setup dialog handed over with expectAccept()
// gets its edit steps and then a click on OK when the program shows it; any other modal dialog is
// closed as by Cancel. So --accept never waits for a box that nobody can answer.
class SnapshotUi final : public ui::IUiServices {
public:
    explicit SnapshotUi(bool answerYes) : m_yes(answerYes) {}

    // The next time `dialog` is shown modally: carry out `steps`, then click OK.
    void expectAccept(CSetupDialog* dialog, QList<EditStep> steps);

    struct Outcome {
        bool shown = false;       // the dialog was shown
        bool accepted = false;    // OK closed it
        bool stayedOpen = false;  // OK did not close it
        QString invalid;          // then: the boxes shown invalid (comma-separated), if any
        QString stepError;        // a step could not be carried out (the dialog was cancelled)
    };
    [[nodiscard]] const Outcome& outcome() const { return m_outcome; }

    ui::Answer message(QWidget* parent, const QString& text, const QString& title, ui::Icon icon,
                       ui::Buttons buttons) override;
    std::optional<QString> fileDialog(QWidget* parent, const ui::FileDialogRequest& request) override;
    int execDialog(QDialog& dialog) override;
    void beep() override;
    void notice(QWidget* parent, const QString& text, const QString& title, ui::Icon icon) override;

private:
    void answerBox(QMessageBox& box);
    // Carries out one step; an empty text when it was, otherwise why not.
    QString apply(QWidget& dialog, const EditStep& step);
    void acceptDialog(CSetupDialog& dialog);

    bool m_yes;
    QPointer<CSetupDialog> m_target;
    QList<EditStep> m_steps;
    Outcome m_outcome;
};
