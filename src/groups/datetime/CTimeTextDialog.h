#pragma once

#include "groups/CSetupDialog.h"

class QLineEdit;

// Run-time text boxes ("h:mm", hours not limited) of the exerciser and calendar dialogs.
namespace TimeText {

// True when `text` is whole minutes or hours ":" minutes (one ":" at most, digits on both sides) and
// its value in minutes, as ParseTimeText(text, 0) reads it, lies in [minMinutes, maxMinutes].
[[nodiscard]] bool IsValid(const QString& text, qint32 minMinutes, qint32 maxMinutes);

// Keystroke filter: digits, Backspace and one ":" pass (a second ":" is refused); keys that type
// nothing (arrows, Tab, Enter) and Ctrl shortcuts (copy, paste, cut) pass; anything else is dropped
// with a beep. Pasted text that typing could not produce is refused whole, with a beep.
void InstallKeyFilter(QLineEdit* box);

}  // namespace TimeText

// A setup dialog with run-time boxes, checked like every box of CSetupDialog: once edited, an invalid
// text turns light red on leaving and keeps the focus, and OK does nothing while one is invalid; an
// untouched box holding a controller value outside the range is amber and goes back as read.
class CTimeTextDialog : public CSetupDialog {
    Q_OBJECT
protected:
    explicit CTimeTextDialog(QWidget* parent = nullptr);

    // `box` must hold a run time of minMinutes..maxMinutes minutes.
    void validateTimeText(QLineEdit* box, qint32 minMinutes, qint32 maxMinutes);
};
