/*
 * A password-change dialog whose OK handler works in a fixed order. It first checks that the new
 * password and its confirmation are the same, without touching the account file. It then builds a
 * fresh clsGateway on m_AccountFile and calls ChangePassword, offering Retry and Cancel while
 * another program holds the file. A change shows a success message and accepts the dialog. A wrong
 * name or old password, or any other ComponentError, leaves the dialog open. Reset runs on every
 * show, so the password boxes never keep text from an earlier showing.
 */
#include "users/frmChangePass.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <tuple>

#include "base/UiServices.h"
#include "users/AccountDialogError.h"
#include "users/AccountDialogSupport.h"
#include "users/clsGateway.h"

namespace {
const QString kTitle = QStringLiteral("Change Password");
}

// The user name box starts with currentUserName, and the user can still edit it before pressing
// OK.
frmChangePass::frmChangePass(QString accountFile, const QString& currentUserName, QWidget* parent)
    : QDialog(parent), m_AccountFile(std::move(accountFile)) {
    setObjectName(QStringLiteral("frmChangePass"));
    setWindowTitle(kTitle);

    auto* grid = new QGridLayout(this);
    txtUserName = accountdialogs::makeTextBox(this, "txtUserName", false);
    txtOldPassword = accountdialogs::makeTextBox(this, "txtOldPassword", true);
    txtNewPassword = accountdialogs::makeTextBox(this, "txtNewPassword", true);
    txtConfirmPassword = accountdialogs::makeTextBox(this, "txtConfirmPassword", true);
    accountdialogs::addRow(grid, 0, QStringLiteral("&User Name:"), txtUserName);
    accountdialogs::addRow(grid, 1, QStringLiteral("&Old Password:"), txtOldPassword);
    accountdialogs::addRow(grid, 2, QStringLiteral("&New Password:"), txtNewPassword);
    accountdialogs::addRow(grid, 3, QStringLiteral("&Confirm New Password:"), txtConfirmPassword);
    std::tie(cmdOK, cmdCancel) =
        accountdialogs::addButtons(this, grid, 4, QStringLiteral("OK"), QStringLiteral("Cancel"));

    txtUserName->setText(currentUserName);
    connect(cmdOK, &QPushButton::clicked, this, &frmChangePass::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void frmChangePass::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // This runs after the base show, so each time the dialog appears the three password boxes
    // start empty.
    Reset();
}

void frmChangePass::Reset() {
    txtOldPassword->clear();
    txtNewPassword->clear();
    txtConfirmPassword->clear();
    // The focus goes to the first box the user still has to fill: the name box when no name is
    // preset, otherwise the old password box.
    if (txtUserName->text().isEmpty())
        txtUserName->setFocus(Qt::OtherFocusReason);
    else
        txtOldPassword->setFocus(Qt::OtherFocusReason);
}

void frmChangePass::cmdOK_Click() {
    try {
        // The texts are compared exactly, so "abc" and "ABC" count as a mismatch. Two empty boxes
        // match, and the change goes ahead.
        if (txtNewPassword->text() != txtConfirmPassword->text()) {
            ui::services().message(this, QStringLiteral("The new passwords typed do not match."), kTitle,
                                   ui::Icon::Exclamation, ui::Buttons::Ok);
            Reset();
            return;
        }
        // The gateway is built anew on each click, so nothing is carried over between attempts
        // except the file name.
        clsGateway gateway;
        gateway.setUserInfoFileName(m_AccountFile);
        bool changed = false;
        // Another program holding the file: its message with Retry and Cancel, as at the login.
        // Cancel leaves the dialog open with what was typed.
        for (;;) {
            try {
                changed = gateway.ChangePassword(txtUserName->text(), txtOldPassword->text(),
                                                 txtNewPassword->text());
                break;
            } catch (const ComponentError& e) {
                // Only the lock is worth a retry here; a damaged file and every other error go to
                // the outer handler.
                if (e.number() != kAccountFileLocked) throw;
                if (ui::services().message(this, e.description(), kTitle, ui::Icon::Exclamation,
                                           ui::Buttons::RetryCancel) != ui::Answer::Retry)
                    return;
            }
        }
        // ChangePassword returns false when no record has both this name and this old password.
        if (changed) {
            ui::services().message(this, QStringLiteral("Password changed successfully."), kTitle,
                                   ui::Icon::Information, ui::Buttons::Ok);
            accept();
            return;
        }
        ui::services().message(
            this,
            QStringLiteral(
                "The user name or password is incorrect.\r\nUser names and passwords are case sensitive."),
            kTitle, ui::Icon::Exclamation, ui::Buttons::Ok);
        // The user name is kept and the passwords are cleared, so the focus lands on the old
        // password box for another try.
        Reset();
    } catch (const ComponentError& e) {
        // This handles every ComponentError except the lock, including kGatewayFileDamaged from
        // the gateway; the dialog stays open.
        ui::services().message(this, accountDialogErrorText(e, QStringLiteral("Unable to change password.")),
                               kTitle, ui::Icon::Critical, ui::Buttons::Ok);
    }
}
