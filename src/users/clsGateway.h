#pragma once

#include <QString>
#include <QtGlobal>

#include "users/UserAccountFile.h"

// The account gateway: makes sure the user account file exists (with the default accounts and a
// guest account), runs the login dialog until a name and password match or the user cancels, and
// renames accounts and changes passwords for the account dialogs. Every prompt and message goes
// through ui::services().
//
//     clsGateway gateway;
//     gateway.setUserInfoFileName(path);
//     QString name; qint32 role = 0;
//     if (gateway.RunLogin(name, role, lastUser)) ...
class clsGateway {
public:
    [[nodiscard]] const QString& UserInfoFileName() const { return m_File.UserInfoFileName(); }
    void setUserInfoFileName(const QString& path) { m_File.setUserInfoFileName(path); }

    // Shows the login dialog (preset with presetName) until a user logs in (true: name exactly as
    // typed, role of the account) or cancels (false). Also false, after a message that says why,
    // when the account file can be neither found nor created, or is damaged (its size is not a
    // whole number of records): a damaged file is never written to. When the account file fails (locked
    // by another copy, unreadable, a device error) its message is shown with Retry and Cancel:
    // Retry repeats the failed step with what was typed, Cancel returns false.
    [[nodiscard]] bool RunLogin(QString& sUserName, qint32& UserRole, const QString& sDefaultUserName);

    // Both refuse a damaged account file (kGatewayFileDamaged, nothing written) and report a file
    // held by another program as kAccountFileLocked, "Another process has the UIF locked.", as the
    // login's look-ups do, so the dialog can offer Retry.
    [[nodiscard]] bool ChangeUserName(const QString& sUserName, const QString& sNewUserName);
    [[nodiscard]] bool ChangePassword(const QString& sUserName, const QString& sOldPassword,
                                      const QString& sNewPassword);

    // The login dialog's LoginAttempted: remembers what was typed.
    void LoginWnd_LoginAttempted(const QString& sUserName, const QString& sPassword);

private:
    [[nodiscard]] bool ensureAccountFile();
    // Throws kGatewayFileDamaged when the file is damaged.
    void requireIntact(const char* member) const;
    // One login dialog; true when OK was pressed (the typed texts are in m_UserName, m_Password).
    [[nodiscard]] bool showLoginDialog(const QString& sDefaultUserName);

    UserAccountFile m_File;
    bool m_LoginAttempted = false;
    QString m_UserName;
    QString m_Password;
};
