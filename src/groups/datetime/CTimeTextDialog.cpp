/*
 * Implements the run-time text rules. TimeText::IsValid parses and range-checks "h:mm" or plain
 * minutes, and InstallKeyFilter limits typing to digits and one ':'. validateTimeText hands
 * IsValid to the base dialog's validateText, with the range shown as h:mm text.
 */
#include "groups/datetime/CTimeTextDialog.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "base/UiServices.h"
#include "groups/InputValidation.h"
#include "groups/SharedRoutines.h"

namespace {

// An empty part counts as invalid, so "", ":30" and "5:" all fail.
bool allDigits(QStringView s) {
    if (s.isEmpty()) return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9') return false;
    return true;
}

}  // namespace

namespace TimeText {

bool IsValid(const QString& text, qint32 minMinutes, qint32 maxMinutes) {
    const QString t = text.trimmed();
    const QStringList parts = t.split(u':');
    if (parts.size() > 2) return false;
    qint64 minutes = 0;
    for (const QString& p : parts) {
        // Six digits a part keep the sum far inside 32 bits, where ParseTimeText reads it the same.
        if (!allDigits(p) || p.size() > 6) return false;
        // Each part shifts the total by 60, so "1:30" gives 90, the same as "90" alone. The part
        // after ':' is not limited to 59: "1:75" gives 135.
        minutes = minutes * 60 + p.toLongLong();
    }
    return minutes >= minMinutes && minutes <= maxMinutes;
}

void InstallKeyFilter(QLineEdit* box) {
    CNumericKeyFilter::install(box, QStringLiteral(":"), QStringLiteral(":"));
}

}  // namespace TimeText

CTimeTextDialog::CTimeTextDialog(QWidget* parent) : CSetupDialog(parent) {}

void CTimeTextDialog::validateTimeText(QLineEdit* box, qint32 minMinutes, qint32 maxMinutes) {
    validateText(
        box,
        [minMinutes, maxMinutes](const QString& text) {
            return TimeText::IsValid(text, minMinutes, maxMinutes);
        },
        QStringLiteral("%1 - %2").arg(FormatMinutes(minMinutes), FormatMinutes(maxMinutes)));
}
