#pragma once

// Drives a shown dialog as a user does, with real key and mouse events (Qt Test's event functions),
// from short step texts, so a table row can say what the user did:
//
//     "type:txtAddr=12"         click the box, select its text, type 12, then Tab
//     "paste:txtAddr=-208"      click the box, select its text, paste -208 (Ctrl+V), then Tab
//     "click:optOpen"           click a button, option or check box
//     "step:updNumROBs=-1"      N presses of the down (-N) or up (+N) arrow of a spin box, or N clicks on
//                               the down or up arrow button of an up/down control
//     "choose:cboBaudRate=9600" select the entry with that text with the arrow keys
//
// run() fails the running test (and returns false) for a step it cannot carry out, such as a control
// that does not exist.

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QRadioButton>
#include <QStringList>
#include <QTest>
#include <QToolButton>

namespace dialogdriver {

inline void settle() {
    // Twice: a box that refuses its text takes the focus back from a zero-time timer.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

inline QPoint clickPoint(const QWidget& w) {
    // A check box or option button takes clicks on its indicator and text only.
    if (qobject_cast<const QCheckBox*>(&w) || qobject_cast<const QRadioButton*>(&w))
        return {qMin(8, w.width() / 2), w.height() / 2};
    return w.rect().center();
}

// Clicks into `box`, selects its text and enters `text` by typing or by pasting, then Tab.
inline void enter(QLineEdit* box, const QString& text, bool paste) {
    QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
    settle();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    if (paste) {
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    } else {
        QTest::keyClicks(box, text);
    }
    QTest::keyClick(box, Qt::Key_Tab);
    settle();
}

inline bool step(QDialog& d, const QString& s) {
    const qsizetype colon = s.indexOf(u':');
    const QString kind = s.left(colon);
    const QString rest = s.mid(colon + 1);
    const qsizetype eq = rest.indexOf(u'=');
    const QString name = eq < 0 ? rest : rest.left(eq);
    const QString value = eq < 0 ? QString() : rest.mid(eq + 1);
    QWidget* w = d.findChild<QWidget*>(name);
    if (!w || !w->isVisible() || !w->isEnabled()) return false;  // no such control a user could use
    if (kind == QLatin1String("type") || kind == QLatin1String("paste")) {
        auto* box = qobject_cast<QLineEdit*>(w);
        if (!box) return false;
        enter(box, value, kind == QLatin1String("paste"));
    } else if (kind == QLatin1String("click")) {
        QTest::mouseClick(w, Qt::LeftButton, {}, clickPoint(*w));
    } else if (kind == QLatin1String("step")) {
        const int n = value.toInt();
        if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) {
            for (int i = 0; i < qAbs(n); ++i) QTest::keyClick(spin, n > 0 ? Qt::Key_Up : Qt::Key_Down);
        } else {
            QToolButton* arrow = nullptr;
            for (QToolButton* b : w->findChildren<QToolButton*>())
                if (b->arrowType() == (n > 0 ? Qt::UpArrow : Qt::DownArrow)) arrow = b;
            if (!arrow) return false;
            for (int i = 0; i < qAbs(n); ++i) QTest::mouseClick(arrow, Qt::LeftButton);
        }
    } else if (kind == QLatin1String("choose")) {
        auto* combo = qobject_cast<QComboBox*>(w);
        const int target = combo ? combo->findText(value) : -1;
        if (target < 0) return false;
        combo->setFocus(Qt::MouseFocusReason);
        for (int guard = 0; combo->currentIndex() != target && guard <= combo->count(); ++guard)
            QTest::keyClick(combo, combo->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
    } else {
        return false;
    }
    settle();
    return true;
}

// Carries out every step, then clicks OK (the button named cmdOK). True when every step could be
// carried out; whether OK closed the dialog is the dialog's own state afterwards.
inline bool runThenOK(QDialog& d, const QStringList& steps) {
    d.activateWindow();
    (void)QTest::qWaitForWindowActive(&d, 1000);
    settle();
    for (const QString& s : steps) {
        if (!step(d, s)) {
            QTest::qFail(qPrintable(QStringLiteral("cannot carry out the step %1").arg(s)), __FILE__,
                         __LINE__);
            return false;
        }
    }
    if (auto* ok = d.findChild<QAbstractButton*>(QStringLiteral("cmdOK")))
        QTest::mouseClick(ok, Qt::LeftButton, {}, ok->rect().center());
    settle();
    return true;
}

}  // namespace dialogdriver
