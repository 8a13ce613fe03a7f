/*
 * Keeps numeric text boxes to what could have been typed into them, and colours boxes by whether
 * their text is valid. CNumericKeyFilter::install puts two layers on a box: a key filter that
 * refuses single keystrokes, and a validator that refuses whole edits, such as a paste or a drop,
 * whose result typing could not produce. A global counter, raised by ProgrammaticText scopes, lets
 * the program set any text while filling a dialog and silences the refusal beep.
 */
#include "groups/InputValidation.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>
#include <QValidator>

#include "base/UiServices.h"
#include "groups/SharedRoutines.h"

void SetBackColor(QWidget* control, const QColor& color) {
    if (!control) return;
    QPalette p = control->palette();
    p.setColor(QPalette::Base, color);
    control->setPalette(p);
}

QColor BackColor(const QWidget* control) {
    return control ? control->palette().color(QPalette::Base) : QColor();
}

// Returns true ("cancel") when the text is not a number in [min, max]. A null box counts as valid.
bool ValidateRange(QLineEdit* box, double min, double max) {
    if (!box) return true;
    const bool valid = IsNumberInRange(box->text(), min, max);
    SetBackColor(box, valid ? kValidBackColor : kInvalidBackColor);
    return !valid;
}

// Digits always pass, and any other character must be in `extra`. A character in `once` may appear
// only one time: in "1.2.3" with once ".", the first dot fails because another follows. Empty text
// passes.
bool IsTypeable(const QString& text, const QString& extra, const QString& once) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c >= u'0' && c <= u'9') continue;
        if (!extra.contains(c)) return false;
        if (once.contains(c) && text.indexOf(c, i + 1) >= 0) return false;
    }
    return true;
}

namespace {

// `shorter` is `longer` with one run of characters taken out (Backspace, Delete, cut).
bool IsDeletion(const QString& longer, const QString& shorter) {
    // head is the common prefix, and tail the common suffix within what is left of `shorter`;
    // together they must cover all of it. Example: "1234" to "124" gives head 2 and tail 1, so 3
    // equals the size and it is a deletion.
    if (shorter.size() >= longer.size()) return false;
    qsizetype head = 0;
    while (head < shorter.size() && shorter.at(head) == longer.at(head)) ++head;
    qsizetype tail = 0;
    while (tail < shorter.size() - head &&
           shorter.at(shorter.size() - 1 - tail) == longer.at(longer.size() - 1 - tail))
        ++tail;
    return head + tail == shorter.size();
}

// The nesting depth of live ProgrammaticText scopes; while it is above zero every text is
// accepted.
int g_programmatic = 0;

// Refuses an edit whose result typing could not produce. QLineEdit undoes a refused edit and raises
// inputRejected, so pasted or dropped text is kept out whole, exactly as its keys would have been.
// Texts the program sets while filling a dialog are taken as they are (ProgrammaticText).
class TypedTextValidator final : public QValidator {
public:
    TypedTextValidator(QString extra, QString once, QLineEdit* box)
        : QValidator(box), m_extra(std::move(extra)), m_once(std::move(once)) {
        // Holds the text from before the edit, so validate can tell unchanged or shortened text
        // from an insertion.
        connect(box, &QLineEdit::textChanged, this, [this](const QString& text) { m_current = text; });
        connect(box, &QLineEdit::inputRejected, this, [] {
            if (g_programmatic == 0) ui::services().beep();
        });
    }

    State validate(QString& input, int&) const override {
        // A pure deletion is accepted even when what remains holds characters typing could not
        // produce.
        if (g_programmatic > 0 || input == m_current || IsTypeable(input, m_extra, m_once) ||
            IsDeletion(m_current, input))
            return Acceptable;
        return Invalid;
    }

private:
    QString m_extra;
    QString m_once;
    QString m_current;  // the box's text before the edit being judged
};

}  // namespace

CNumericKeyFilter::CNumericKeyFilter(QString extra, QString once, QObject* parent)
    : QObject(parent), m_extra(std::move(extra)), m_once(std::move(once)) {}

CNumericKeyFilter* CNumericKeyFilter::install(QLineEdit* box, const QString& extra, const QString& once) {
    auto* filter = new CNumericKeyFilter(extra, once, box);
    box->installEventFilter(filter);
    box->setValidator(new TypedTextValidator(extra, once, box));
    return filter;
}

bool CNumericKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const QString text = key->text();
    // Keys with no text and Ctrl shortcuts pass on to the box.
    if (text.isEmpty() || (key->modifiers() & Qt::ControlModifier)) return false;
    const QChar c = text.at(0);
    if (c == u'\b' || c.unicode() < 0x20 || c.unicode() == 0x7F) return false;  // Backspace, Enter, Esc...
    if (c >= u'0' && c <= u'9') return false;
    if (m_extra.contains(c)) {
        const auto* box = qobject_cast<const QLineEdit*>(watched);
        if (!box || !m_once.contains(c)) return false;
        QString rest = box->text();
        // Selected text being replaced does not count: in "5.2" with ".2" selected, rest is "5",
        // so typing "." passes.
        if (box->hasSelectedText()) rest.remove(box->selectionStart(), box->selectedText().size());
        if (!rest.contains(c)) return false;
    }
    // Reached for a character not in `extra`, or a second `once` character; the key is swallowed.
    ui::services().beep();
    return true;
}

// A counter rather than a flag, so that nested scopes stay programmatic until the outermost one
// ends.
ProgrammaticText::ProgrammaticText() { ++g_programmatic; }
ProgrammaticText::~ProgrammaticText() { --g_programmatic; }
