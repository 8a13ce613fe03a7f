#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QLabel;
class QStatusBar;
class clsUser;

// The status bar's "User ADMIN, role 3": who is logged in and with which rights, so a technician
// handing the computer over sees at once whose session it is (and a guest why setup is not offered).
class UserStatus : public QObject {
    Q_OBJECT
public:
    explicit UserStatus(QStatusBar& bar, QObject* parent = nullptr);

    // Shows `user` (after the login and after Change User Name); nothing when null.
    void show(const clsUser* user);
    [[nodiscard]] QLabel* label() const { return m_label; }

    // "User ADMIN, role 3"; the guest role reads "role 4, view only".
    [[nodiscard]] static QString text(const QString& name, qint32 role);

private:
    QPointer<QLabel> m_label;
};
