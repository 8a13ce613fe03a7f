/*
 * Keeps a permanent status-bar label with the user's name and role, hidden until show() gets a
 * user and hidden again on null.
 */
#include "app/UserStatus.h"

#include <QLabel>
#include <QStatusBar>

#include "users/clsUser.h"

UserStatus::UserStatus(QStatusBar& bar, QObject* parent) : QObject(parent), m_label(new QLabel(&bar)) {
    m_label->setObjectName(QStringLiteral("lblUser"));
    m_label->setToolTip(QStringLiteral("The user logged in and the role of the account"));
    // Apart from the refresh time beside it.
    m_label->setContentsMargins(m_label->fontMetrics().horizontalAdvance(QStringLiteral("xxx")), 0, 0, 0);
    bar.addPermanentWidget(m_label);
    m_label->hide();
}

QString UserStatus::text(const QString& name, qint32 role) {
    return role == kGuestRole ? QStringLiteral("User %1, role %2, view only").arg(name).arg(role)
                              : QStringLiteral("User %1, role %2").arg(name).arg(role);
}

void UserStatus::show(const clsUser* user) {
    // The bar owns the label; the QPointer turns null once the bar deletes it, and show then does
    // nothing.
    if (!m_label) return;
    if (!user) {
        m_label->clear();
        m_label->hide();
        return;
    }
    m_label->setText(text(user->Name(), user->Role()));
    m_label->show();
}
