/*
 * Provides the user-interface services for an unattended run, printing each event on standard
 * output. message() and answerBox() answer message boxes according to the yes/no setting, file
 * dialogs are cancelled, and execDialog routes every modal dialog. A message box is answered, the
 * one setup dialog armed by expectAccept is driven by acceptDialog, and any other dialog is
 * rejected without being shown. acceptDialog performs the steps through apply() with real mouse
 * and key events, clicks OK, and records the result in the outcome that the caller reads once the
 * modal call has returned.
 */
#include "SnapshotUi.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <cstdio>

#include "groups/CSetupDialog.h"
#include "groups/InputValidation.h"

namespace {

// Flushed per line so the printed log is complete up to any point where the run stops.
void say(const QString& line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// A message's lines on one output line.
QString oneLine(QString text) {
    // "\r\n" is replaced first; replacing "\n" first would leave stray "\r" characters. For
    // example, "A\r\nB" becomes "A / B".
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" / "));
    text.replace(u'\n', QStringLiteral(" / "));
    return text;
}

QString answerName(ui::Answer a) {
    switch (a) {
        case ui::Answer::Ok:
            return QStringLiteral("OK");
        case ui::Answer::Cancel:
            return QStringLiteral("Cancel");
        case ui::Answer::Yes:
            return QStringLiteral("Yes");
        case ui::Answer::No:
            return QStringLiteral("No");
        case ui::Answer::Retry:
            return QStringLiteral("Retry");
        case ui::Answer::Abort:
            return QStringLiteral("Abort");
        case ui::Answer::Ignore:
            return QStringLiteral("Ignore");
    }
    // Reached only for a value outside the enumerators.
    return QStringLiteral("?");
}

void settle() {
    // Twice: a box that refuses its text takes the focus back from a zero-time timer.
    QApplication::processEvents();
    QApplication::processEvents();
}

// Where a click lands: a check box or option button takes clicks on its indicator and text only, so
// aim at the indicator rather than the middle of a control the layout may have stretched.
QPoint clickPoint(const QWidget& w) {
    if (qobject_cast<const QCheckBox*>(&w) || qobject_cast<const QRadioButton*>(&w))
        return {qMin(8, w.width() / 2), w.height() / 2};
    return w.rect().center();
}

QString kindName(const QWidget& w) { return QString::fromLatin1(w.metaObject()->className()); }

}  // namespace

// The outcome is reset so that, if the dialog never shows, the caller sees `shown` false rather
// than a previous result. As a QPointer, `m_target` stops matching once the dialog is deleted.
void SnapshotUi::expectAccept(CSetupDialog* dialog, QList<EditStep> steps) {
    m_target = dialog;
    m_steps = std::move(steps);
    m_outcome = {};
}

ui::Answer SnapshotUi::message(QWidget*, const QString& text, const QString& title, ui::Icon,
                               ui::Buttons buttons) {
    ui::Answer a = ui::Answer::Ok;
    // An OK-only box is always answered OK. AbortRetryIgnore gives Ignore for yes, so the program
    // carries on, and Abort for no.
    switch (buttons) {
        case ui::Buttons::Ok:
            a = ui::Answer::Ok;
            break;
        case ui::Buttons::OkCancel:
            a = m_yes ? ui::Answer::Ok : ui::Answer::Cancel;
            break;
        case ui::Buttons::YesNo:
        case ui::Buttons::YesNoDefaultNo:
        case ui::Buttons::YesNoCancel:
            a = m_yes ? ui::Answer::Yes : ui::Answer::No;
            break;
        // Retry would ask again and again while the cause stays; nobody can remove it here.
        case ui::Buttons::RetryCancel:
            a = ui::Answer::Cancel;
            break;
        case ui::Buttons::AbortRetryIgnore:
            a = m_yes ? ui::Answer::Ignore : ui::Answer::Abort;
            break;
    }
    say(QStringLiteral("box \"%1\": %2 -> %3").arg(title, oneLine(text), answerName(a)));
    return a;
}

std::optional<QString> SnapshotUi::fileDialog(QWidget*, const ui::FileDialogRequest& request) {
    say(QStringLiteral("file dialog \"%1\" -> Cancel").arg(request.title));
    return std::nullopt;
}

void SnapshotUi::beep() { say(QStringLiteral("beep")); }

// A notice waits for nobody: printed as it would be shown.
void SnapshotUi::notice(QWidget*, const QString& text, const QString& title, ui::Icon) {
    say(QStringLiteral("notice \"%1\": %2").arg(title, oneLine(text)));
}

void SnapshotUi::answerBox(QMessageBox& box) {
    QAbstractButton* chosen = nullptr;
    // The first button whose role matches the setting wins. Failing that, the escape button is
    // used, then the default button, and with neither the box is rejected.
    for (QAbstractButton* b : box.buttons()) {
        const auto role = box.buttonRole(b);
        const bool yes = role == QMessageBox::YesRole || role == QMessageBox::AcceptRole;
        const bool no = role == QMessageBox::NoRole || role == QMessageBox::RejectRole;
        if ((m_yes && yes) || (!m_yes && no)) {
            chosen = b;
            break;
        }
    }
    if (!chosen) chosen = box.escapeButton() ? box.escapeButton() : box.defaultButton();
    say(QStringLiteral("box \"%1\": %2 -> %3")
            .arg(box.windowTitle(), oneLine(box.text()),
                 chosen ? chosen->text().remove(u'&') : QStringLiteral("(closed)")));
    if (chosen)
        chosen->click();
    else
        box.reject();
}

// A message box is answered by clicking a button, and whatever result that click left on it is
// returned.
int SnapshotUi::execDialog(QDialog& dialog) {
    if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
        answerBox(*box);
        return box->result();
    }
    // Matched by address, so only the armed dialog is driven; every other dialog is answered
    // Rejected without being shown.
    if (m_target && &dialog == m_target.data()) {
        acceptDialog(*m_target);
        return dialog.result();
    }
    say(QStringLiteral("dialog %1 -> Cancel").arg(kindName(dialog)));
    dialog.setResult(QDialog::Rejected);
    return QDialog::Rejected;
}

void SnapshotUi::acceptDialog(CSetupDialog& dialog) {
    m_outcome = {};
    m_outcome.shown = true;
    // The guard is needed because a step or OK may delete the dialog. The result is preset to
    // Rejected so that a dialog closed by anything but OK never counts as accepted.
    const QPointer<CSetupDialog> guard(&dialog);
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    dialog.activateWindow();
    (void)QTest::qWaitForWindowActive(&dialog, 1000);
    settle();
    // Stops at the first failing step and rejects the dialog, so the modal call returns and the
    // caller sees `stepError`.
    for (const EditStep& step : std::as_const(m_steps)) {
        if (!guard || !dialog.isVisible()) {
            m_outcome.stepError = QStringLiteral("the dialog closed before the step on %1").arg(step.name);
            return;
        }
        const QString error = apply(dialog, step);
        if (!error.isEmpty()) {
            m_outcome.stepError = error;
            if (guard) dialog.reject();
            return;
        }
        settle();
    }
    if (!guard || !dialog.isVisible()) {
        m_outcome.stepError = QStringLiteral("the dialog closed before OK");
        return;
    }
    // A real mouse click runs the same OK handler, validation included, as a user's click does.
    QTest::mouseClick(dialog.cmdOK(), Qt::LeftButton);
    settle();
    if (!guard) return;
    // A dialog still open after OK is searched for line edits painted in the invalid color. If
    // none are found, it stayed open for another reason, such as a question answered No.
    if (dialog.isVisible()) {
        QStringList invalid;
        for (QLineEdit* box : dialog.findChildren<QLineEdit*>())
            if (BackColor(box) == kInvalidBackColor) invalid << box->objectName();
        m_outcome.stayedOpen = true;
        m_outcome.invalid = invalid.join(u',');
        dialog.reject();
        return;
    }
    m_outcome.accepted = dialog.result() == QDialog::Accepted;
}

QString SnapshotUi::apply(QWidget& dialog, const EditStep& step) {
    const QString where = kindName(dialog);
    QWidget* w = dialog.findChild<QWidget*>(step.name);
    // Presence, visibility and enabled state are checked before the kind, because no real input
    // can reach a missing, hidden or disabled control.
    if (!w) return QStringLiteral("%1 has no control named %2").arg(where, step.name);
    if (!w->isVisible()) return QStringLiteral("%1: %2 is hidden").arg(where, step.name);
    if (!w->isEnabled()) return QStringLiteral("%1: %2 is disabled").arg(where, step.name);

    switch (step.kind) {
        case EditStep::Kind::Type: {
            auto* box = qobject_cast<QLineEdit*>(w);
            if (!box)
                return QStringLiteral("%1: %2 is a %3, not a text box").arg(where, step.name, kindName(*w));
            // The click gives the box focus, Ctrl+A selects its text so the typed text replaces
            // it, and Tab moves the focus away so that handlers run on leaving the box.
            QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
            QApplication::processEvents();
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);  // select the whole text
            QTest::keyClicks(box, step.text);
            QTest::keyClick(box, Qt::Key_Tab);
            return {};
        }
        case EditStep::Kind::Click: {
            auto* button = qobject_cast<QAbstractButton*>(w);
            if (!button)
                return QStringLiteral("%1: %2 is a %3, not a button").arg(where, step.name, kindName(*w));
            QTest::mouseClick(button, Qt::LeftButton, {}, clickPoint(*button));
            return {};
        }
        case EditStep::Kind::Step: {
            const int presses = qAbs(step.count);
            if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) {
                // The click at x = 4 lands in the text area rather than on the arrows, so it only
                // gives focus; each Up or Down key then steps the value once.
                QTest::mouseClick(spin, Qt::LeftButton, {}, QPoint(4, spin->height() / 2));
                for (int i = 0; i < presses; ++i)
                    QTest::keyClick(spin, step.count > 0 ? Qt::Key_Up : Qt::Key_Down);
                return {};
            }
            // An up/down control: a pair of arrow buttons.
            QToolButton* arrow = nullptr;
            // If several tool buttons carry the wanted arrow, the last one found is used.
            for (QToolButton* b : w->findChildren<QToolButton*>())
                if (b->arrowType() == (step.count > 0 ? Qt::UpArrow : Qt::DownArrow)) arrow = b;
            if (!arrow)
                return QStringLiteral("%1: %2 is a %3, not a spin box or up/down control")
                    .arg(where, step.name, kindName(*w));
            for (int i = 0; i < presses; ++i) {
                QTest::mouseClick(arrow, Qt::LeftButton);
                QApplication::processEvents();
            }
            return {};
        }
        case EditStep::Kind::Choose: {
            if (auto* combo = qobject_cast<QComboBox*>(w)) {
                const int target = combo->findText(step.text);
                if (target < 0) {
                    QStringList entries;
                    for (int i = 0; i < combo->count(); ++i) entries << combo->itemText(i);
                    return QStringLiteral("%1: %2 has no entry \"%3\" (entries: %4)")
                        .arg(where, step.name, step.text, entries.join(QStringLiteral(", ")));
                }
                // The arrow keys move the selection as a user's would, skipping disabled entries.
                combo->setFocus(Qt::MouseFocusReason);
                QApplication::processEvents();
                // The loop runs at most count + 1 times and stops early when a key does not move
                // the selection, as at the end of the list. For example, going from index 0 to
                // target 3 takes three Down presses when no entry is skipped.
                for (int guard = 0; combo->currentIndex() != target && guard <= combo->count(); ++guard) {
                    const int before = combo->currentIndex();
                    QTest::keyClick(combo, combo->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
                    if (combo->currentIndex() == before) break;
                }
                if (combo->currentIndex() != target)
                    return QStringLiteral("%1: the entry \"%2\" of %3 cannot be selected")
                        .arg(where, step.text, step.name);
                return {};
            }
            if (auto* list = qobject_cast<QListWidget*>(w)) {
                // Only an exact text match counts; the first match is scrolled into view and
                // clicked at its center.
                const QList<QListWidgetItem*> found = list->findItems(step.text, Qt::MatchExactly);
                if (found.isEmpty())
                    return QStringLiteral("%1: %2 has no entry \"%3\"").arg(where, step.name, step.text);
                list->scrollToItem(found.constFirst());
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                  list->visualItemRect(found.constFirst()).center());
                return {};
            }
            return QStringLiteral("%1: %2 is a %3, not a drop-down or list")
                .arg(where, step.name, kindName(*w));
        }
    }
    // Reached only for a kind outside the enumerators.
    return QStringLiteral("unknown step");
}

