/*
 * A dialog that renames the logged-in user. It shows the current name in a label and takes the new
 * name twice. On OK it refuses a mismatch or a blank name, then asks a fresh clsGateway to rename
 * the account named in the label, with Retry and Cancel while the file is locked. After the file
 * changes, it updates the caller's clsUser, the label and, through the optional storeLastUser
 * callback, the remembered name, and then accepts. A name that is already taken sends the user
 * back to choose again. Any other error, including an account that cannot be found, is shown as
 * critical and leaves the dialog open.
 */
#include "users/frmChangeUser.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <tuple>

#include "base/UiServices.h"
#include "users/AccountDialogError.h"
#include "users/AccountDialogSupport.h"
#include "users/clsGateway.h"
#include "users/clsUser.h"

namespace {
const QString kTitle = QStringLiteral("Change User Name");
// This dialog raises this number itself when the gateway finds no account with the label's name.
// It sits between kGatewayFileMissing and kGatewayNameTaken.
constexpr quint32 kCurrentUserNotFound = kComponentErrorBase + 103;  // 0x80040067
}  // namespace

// m_CurrentUser is a reference, so the caller's clsUser must outlive the dialog. storeLastUser may
// be empty and is checked before each call.
frmChangeUser::frmChangeUser(QString accountFile, clsUser& currentUser,
                             std::function<void(const QString&)> storeLastUser, QWidget* parent)
    : QDialog(parent),
      m_AccountFile(std::move(accountFile)),
      m_CurrentUser(currentUser),
      m_StoreLastUser(std::move(storeLastUser)) {
    setObjectName(QStringLiteral("frmChangeUser"));
    setWindowTitle(kTitle);

    auto* grid = new QGridLayout(this);
    lblCurrentName = new QLabel(this);
    lblCurrentName->setObjectName(QStringLiteral("lblCurrentName"));
    lblCurrentName->setTextFormat(Qt::PlainText);  // a name is never markup
    grid->addWidget(new QLabel(QStringLiteral("Current User Name:"), this), 0, 0);
    grid->addWidget(lblCurrentName, 0, 1);
    txtName = accountdialogs::makeTextBox(this, "txtName", false);
    txtNameConf = accountdialogs::makeTextBox(this, "txtNameConf", false);
    accountdialogs::addRow(grid, 1, QStringLiteral("&New User Name:"), txtName);
    accountdialogs::addRow(grid, 2, QStringLiteral("&Confirm New User Name:"), txtNameConf);
    std::tie(cmdOK, cmdCancel) =
        accountdialogs::addButtons(this, grid, 3, QStringLiteral("OK"), QStringLiteral("Cancel"));

    // The label holds the name that the rename searches for, so it must keep matching an account
    // in the file.
    lblCurrentName->setText(m_CurrentUser.Name());
    connect(cmdOK, &QPushButton::clicked, this, &frmChangeUser::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void frmChangeUser::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Reset();
}

void frmChangeUser::Reset() {
    txtName->clear();
    txtNameConf->clear();
    txtName->setFocus(Qt::OtherFocusReason);
}

void frmChangeUser::cmdOK_Click() {
    try {
        if (txtName->text() != txtNameConf->text()) {
            ui::services().message(this, QStringLiteral("The new user names typed do not match."), kTitle,
                                   ui::Icon::Exclamation, ui::Buttons::Ok);
            Reset();
            return;
        }
        // The login refuses a blank name, so an account renamed to "" could never be used again.
        if (txtNameConf->text().isEmpty()) {
            ui::services().message(this, QStringLiteral("The new user name can not be blank."), kTitle,
                                   ui::Icon::Exclamation, ui::Buttons::Ok);
            Reset();
            return;
        }
        // The confirmation box is read here; it equals txtName after the check above.
        const QString newName = txtNameConf->text();
        clsGateway gateway;
        gateway.setUserInfoFileName(m_AccountFile);
        bool changed = false;
        // Another program holding the file: its message with Retry and Cancel, as at the login.
        for (;;) {
            try {
                // The old name comes from the label, not from m_CurrentUser. The two agree because
                // both are set together here and after a rename.
                changed = gateway.ChangeUserName(lblCurrentName->text(), newName);
                break;
            } catch (const ComponentError& e) {
                if (e.number() != kAccountFileLocked) throw;
                if (ui::services().message(this, e.description(), kTitle, ui::Icon::Exclamation,
                                           ui::Buttons::RetryCancel) != ui::Answer::Retry)
                    return;
            }
        }
        // The failure is thrown rather than shown, so the outer handler reports it as a critical
        // error and the dialog stays open.
        if (!changed)
            throw ComponentError(kCurrentUserNotFound, QStringLiteral("frmChangeUser::cmdOK_Click()"),
                                 QStringLiteral("Internal Error - Unable to locate current user's name."));
        // The file changes first and only then the in-memory state: the user object, the label,
        // and last the callback, which gets the new name.
        m_CurrentUser.setName(newName);
        lblCurrentName->setText(newName);
        if (m_StoreLastUser) m_StoreLastUser(newName);
        ui::services().message(this, QStringLiteral("User name changed successfully."), kTitle,
                               ui::Icon::Information, ui::Buttons::Ok);
        accept();
    } catch (const ComponentError& e) {
        // Not a failure of the file but of the choice: say so plainly and let the user pick again.
        if (e.number() == kGatewayNameTaken) {
            ui::services().message(this, e.description(), kTitle, ui::Icon::Exclamation, ui::Buttons::Ok);
            Reset();
            return;
        }
        // This covers a damaged file and the missing account above; the dialog stays open with
        // what was typed.
        ui::services().message(this, accountDialogErrorText(e, QStringLiteral("Unable to change usernames.")),
                               kTitle, ui::Icon::Critical, ui::Buttons::Ok);
    }
}
