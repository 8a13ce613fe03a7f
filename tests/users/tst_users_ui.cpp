// The login loop and the two account dialogs, driven headless through the scripted UI services.

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

#include "AccountBytes.h"
#include "ScriptedUiServices.h"
#include "users/AccountFile.h"
#include "users/clsGateway.h"
#include "users/clsUser.h"
#include "users/frmChangePass.h"
#include "users/frmChangeUser.h"
#include "users/frmLogin.h"

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#endif

using namespace accountbytes;
using Kind = ScriptedUiServices::Kind;

namespace {

// Expected text of the login's and the password dialog's wrong-name-or-password message, compared
// character for character, so the CRLF between the two sentences must match what the code under
// test builds.
const QString kIncorrect =
    QStringLiteral("The user name or password is incorrect.\r\nUser names and passwords are case sensitive.");

// Finds a line edit by its objectName; callers dereference the result at once, so every name
// passed here must match a child of the dialog.
QLineEdit* box(QWidget& w, const char* name) { return w.findChild<QLineEdit*>(QString::fromLatin1(name)); }

// Gives an empty name when nothing has focus, so a focus check then fails as a plain mismatch
// instead of reaching through a null widget.
QString focusName(QWidget& w) { return w.focusWidget() ? w.focusWidget()->objectName() : QString(); }

// "text|title|icon" of each message box shown, for one comparison against a table column.
QStringList shownMessages(const ScriptedUiServices& ui) {
    // Uses the same "text|title|icon" shape as msg() below, so a recorded list can be compared
    // with a table column in one QCOMPARE.
    QStringList out;
    for (const auto& m : ui.messages())
        out << QStringLiteral("%1|%2|%3").arg(m.text, m.title).arg(int(m.icon));
    return out;
}

// Builds one expected entry in exactly the format shownMessages() produces, e.g. text "A", title
// "B" and an icon whose value is 2 give "A|B|2".
QString msg(const QString& text, const QString& title, ui::Icon icon) {
    return QStringLiteral("%1|%2|%3").arg(text, title).arg(int(icon));
}

// Forwards to the scripted services and first runs a step whenever a message box comes up, as if
// something happened elsewhere (another copy of the program let go of the file) before the user
// answers it.
class MessageHook final : public ui::IUiServices {
public:
    // Installs itself as the global UI services in the constructor, so every call made while the
    // hook lives passes through it; it must be created after the scripted services it wraps and
    // end before them.
    MessageHook(ScriptedUiServices& inner, std::function<void()> onMessage)
        : m_inner(inner), m_onMessage(std::move(onMessage)) {
        ui::setServices(this);
    }
    // Hands the global services back to the wrapped scripted object rather than clearing them, so
    // calls made after the hook ends still reach the script.
    ~MessageHook() override { ui::setServices(&m_inner); }
    // Copying is removed because each copy would install itself and restore the global again in
    // its own destructor.
    MessageHook(const MessageHook&) = delete;
    MessageHook& operator=(const MessageHook&) = delete;

    ui::Answer message(QWidget* parent, const QString& text, const QString& title, ui::Icon icon,
                       ui::Buttons buttons) override {
        // The step runs before the scripted answer is returned, so a holder released here is
        // already gone when the code under test acts on the Retry it receives.
        m_onMessage();
        return m_inner.message(parent, text, title, icon, buttons);
    }
    // The remaining services are forwarded unchanged; only message boxes trigger the step.
    std::optional<QString> fileDialog(QWidget* parent, const ui::FileDialogRequest& request) override {
        return m_inner.fileDialog(parent, request);
    }
    int execDialog(QDialog& dialog) override { return m_inner.execDialog(dialog); }
    void beep() override { m_inner.beep(); }
    void notice(QWidget* parent, const QString& text, const QString& title, ui::Icon icon) override {
        m_inner.notice(parent, text, title, icon);
    }

private:
    ScriptedUiServices& m_inner;
    std::function<void()> m_onMessage;
};

// Waits until the dialog is the active window so focus checks see real focus; a failed QVERIFY
// here records the failure but returns only from this helper.
void showActive(QDialog& dialog) {
    dialog.show();
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
}

}  // namespace

class tst_UsersUi : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function; all of them share one temporary folder, so the account file
    // is removed to make each test start without one.
    void init() {
        QVERIFY(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("UserAcc.dat"));
        QFile::remove(m_path);
    }

    // Each attempt is "name|password" or "cancel". Every dialog must come up with the caller's
    // preset (never an earlier attempt's name) and the focus where the preset puts it.
    void loginLoop_data() {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QStringList>("attempts");
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint32>("role");
        QTest::addColumn<QStringList>("messages");
        // The blank-name message is expected only after an attempt with an empty name, as in the
        // second row.
        const QString blank =
            msg(QStringLiteral("The user name can not be blank."), ui::kProductName, ui::Icon::Exclamation);
        const QString incorrect = msg(kIncorrect, ui::kProductName, ui::Icon::Exclamation);

        // GUEST with an empty password is accepted at the first attempt and gets role 4, with no
        // message shown.
        QTest::newRow("guest with empty password")
            << "" << QStringList{"GUEST|"} << true << "GUEST" << 4 << QStringList{};
        // The first attempt has an empty name, so one blank-name message is shown before the
        // second dialog accepts ATS with role 1.
        QTest::newRow("blank name, then ATS")
            << "" << QStringList{"|R517", "ATS|R517"} << true << "ATS" << 1 << QStringList{blank};
        // Names are compared with case, so "guest" is refused; the cancel that follows leaves the
        // name empty and the role 0.
        QTest::newRow("lower-case guest, then cancel")
            << "" << QStringList{"guest|", "cancel"} << false << "" << 0 << QStringList{incorrect};
        // The second dialog must again show the preset ADMIN, not the name typed in the failed
        // attempt, and SU then logs in with role 2.
        QTest::newRow("preset kept after a wrong password")
            << "ADMIN" << QStringList{"ADMIN|bxzq", "SU|KWdmo"} << true << "SU" << 2
            << QStringList{incorrect};
        // Cancelling the first dialog gives no login, no message and leaves the outputs at empty
        // and 0.
        QTest::newRow("cancel at once") << "SU" << QStringList{"cancel"} << false << "" << 0 << QStringList{};
    }
    void loginLoop() {
        QFETCH(QString, preset);
        QFETCH(QStringList, attempts);
        QFETCH(QStringList, messages);

        ScriptedUiServices ui;
        // Each entry is "preset text/name of the focused box", taken before the handler types
        // anything.
        QStringList seen;  // preset text and focus of each dialog shown
        for (const QString& attempt : attempts) {
            // One handler is queued per attempt, in order; the attempt is captured by value
            // because the handler runs later, inside RunLogin, after this loop has ended.
            ui.queueDialog(QStringLiteral("frmLogin"), [attempt, &seen](QDialog& d) {
                seen << box(d, "txtUserName")->text() + QLatin1Char('/') + focusName(d);
                if (attempt == QLatin1String("cancel")) return ScriptedUiServices::click(d, "cmdCancel");
                // section(0,0) is the text before the first '|' and section(1) everything after
                // it, so "GUEST|" gives the name GUEST and an empty password.
                ScriptedUiServices::setText(d, "txtUserName", attempt.section(QLatin1Char('|'), 0, 0));
                ScriptedUiServices::setText(d, "txtPassword", attempt.section(QLatin1Char('|'), 1));
                return ScriptedUiServices::click(d, "cmdOK");
            });
        }
        // Each expected message gets an Ok answer keyed by its text, the part before the first
        // '|'.
        for (const QString& m : messages) ui.queueMessage(ui::Answer::Ok, m.section(QLatin1Char('|'), 0, 0));

        clsGateway gateway;
        gateway.setUserInfoFileName(m_path);
        QString name;
        qint32 role = 0;
        QTEST(gateway.RunLogin(name, role, preset), "loggedIn");
        QTEST(name, "name");
        QTEST(role, "role");
        // Both the texts and their order must match, so an extra or missing message fails here.
        QCOMPARE(shownMessages(ui), messages);
        // Every queued dialog and answer must have been used, which shows the loop made exactly as
        // many attempts as the row lists.
        QVERIFY(ui.allConsumed());

        // For example, preset "ADMIN" expects every dialog to read "ADMIN/txtPassword", and an
        // empty preset expects "/txtUserName".
        const QString expectedSeen =
            preset + QLatin1Char('/') +
            (preset.isEmpty() ? QStringLiteral("txtUserName") : QStringLiteral("txtPassword"));
        // Builds a list of attempts.size() copies of the same expected entry, one per dialog
        // shown.
        QCOMPARE(seen, QStringList(QList<QString>(attempts.size(), expectedSeen)));
        // init() removed the file, so even a cancelled login leaves the default accounts on disk.
        QCOMPARE(read(m_path), defaultFile());  // a first start creates the defaults before asking
    }

    // What the login finds on disk and leaves there (the login itself is cancelled).
    void accountFileAtLogin_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        const QByteArray d = defaultFile();
        // "<missing>" is the value read() gives for an absent file, so here no file is written
        // before the login.
        QTest::newRow("missing: created with the defaults") << QByteArray("<missing>") << d;
        // Records are 12 bytes and GUEST is the first default record; mid(12) drops it, and the
        // login is expected to append those same 12 bytes at the end.
        QTest::newRow("no role 4: GUEST appended") << d.mid(12) << d.mid(12) + d.left(12);
        QTest::newRow("has a guest: untouched") << d << d;
        // A record with role 4 counts as the guest whatever its name, so the file is left as it
        // is.
        QTest::newRow("guest role under another name: untouched")
            << records({{h("Viewer"), 0, 4}}) << records({{h("Viewer"), 0, 4}});
    }
    void accountFileAtLogin() {
        QFETCH(QByteArray, before);
        // The "<missing>" row writes nothing, so the login must create the file itself.
        if (before != "<missing>") write(m_path, before);
        ScriptedUiServices ui;
        ui.queueDialog(QStringLiteral("frmLogin"),
                       [](QDialog& d) { return ScriptedUiServices::click(d, "cmdCancel"); });
        clsGateway gateway;
        gateway.setUserInfoFileName(m_path);
        QString name;
        qint32 role = 0;
        QVERIFY(!gateway.RunLogin(name, role, QString()));
        // Creating the file or adding a guest is silent: no message box comes up before the
        // cancelled dialog.
        QVERIFY(ui.messages().isEmpty());
        QVERIFY(ui.allConsumed());
        QTEST(read(m_path), "after");
    }

    // A file that is not whole records is damaged: never written to, the login names it and how to
    // recover, and the program stops (no login dialog). A password change refuses it too.
    void damagedAccountFile_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("what");
        const QByteArray d = defaultFile();
        // An empty file is damaged as well, with its own wording instead of the byte count.
        QTest::newRow("empty") << QByteArray() << "it is empty";
        QTest::newRow("5 bytes") << QByteArray("abcde")
                                 << "its 5 bytes are not a whole number of 12-byte account records";
        // The defaults are four 12-byte records, 48 bytes; adding the first 7 bytes gives 55, and
        // 55 leaves a remainder of 7 when divided by 12, so the last record is incomplete.
        QTest::newRow("defaults and a torn record")
            << d + d.left(7) << "its 55 bytes are not a whole number of 12-byte account records";
    }
    void damagedAccountFile() {
        QFETCH(QByteArray, file);
        QFETCH(QString, what);
        write(m_path, file);
        // The path is shown with native separators, and the same report is expected from both the
        // login and the password dialog.
        const QString report =
            QStringLiteral(
                "The User Info File %1 is damaged: %2. It has been left as it is.\r\n"
                "Restore a copy of it, or remove it to get the default accounts at the next start "
                "(then change their passwords at once).")
                .arg(QDir::toNativeSeparators(m_path), what);
        {
            // Each block has its own scripted services, so the second part starts with an empty
            // record of messages.
            ScriptedUiServices ui;
            ui.queueMessage(ui::Answer::Ok);
            clsGateway gateway;
            gateway.setUserInfoFileName(m_path);
            QString name;
            qint32 role = 0;
            // Only one Ok is queued; the login ends after the report without asking for a name.
            QVERIFY(!gateway.RunLogin(name, role, QString()));
            QCOMPARE(shownMessages(ui),
                     QStringList{msg(report + QStringLiteral("\r\nField Console can not continue."),
                                     ui::kProductName, ui::Icon::Critical)});
            // No dialog was run at all, which shows the program stops before the login dialog.
            QVERIFY(ui.callsOf(Kind::ExecDialog).isEmpty());
        }
        // The damaged bytes are read back unchanged after the login.
        QCOMPARE(read(m_path), file);
        {
            ScriptedUiServices ui;
            ui.queueMessage(ui::Answer::Ok);
            // The password values typed below do not matter; the dialog must refuse the file
            // before checking them.
            frmChangePass dialog(m_path, QStringLiteral("ADMIN"));
            showActive(dialog);
            box(dialog, "txtOldPassword")->setText(QStringLiteral("Bxzq"));
            box(dialog, "txtNewPassword")->setText(QStringLiteral("n"));
            box(dialog, "txtConfirmPassword")->setText(QStringLiteral("n"));
            ScriptedUiServices::click(dialog, "cmdOK");
            QCOMPARE(ui.messages().size(), 1);
            // The dialog's message is only required to contain the report, and its full text is
            // printed if it does not.
            QVERIFY2(ui.messages().constFirst().text.contains(report),
                     qPrintable(ui.messages().constFirst().text));
            // The dialog stays open after the refusal.
            QVERIFY(dialog.isVisible());
        }
        QCOMPARE(read(m_path), file);
    }

    // A password change while another program holds the file: the lock's message with Retry and
    // Cancel, as at the login. Retry after the holder let go changes it; Cancel keeps the dialog.
    void changePasswordWhileHeld_data() {
        // "release" is answered with Retry like "retry", but the hook first lets go of the lock.
        QTest::addColumn<QStringList>(
            "answers");  // "retry" (still held), "release" (let go, retry), "cancel"
        QTest::addColumn<bool>("changed");
        QTest::newRow("cancel") << QStringList{"cancel"} << false;
        QTest::newRow("retry while held, then cancel") << QStringList{"retry", "cancel"} << false;
        QTest::newRow("released, retry") << QStringList{"release"} << true;
    }
    void changePasswordWhileHeld() {
        QFETCH(QStringList, answers);
        QFETCH(bool, changed);
        write(m_path, defaultFile());
        // Opening the file in Update mode here holds it, so the dialog finds it locked until this
        // holder is reset.
        std::unique_ptr<AccountFile> holder = AccountFile::open(m_path, AccountFile::Mode::Update);
        ScriptedUiServices scripted;
        const QString locked = QStringLiteral("Another process has the UIF locked.");
        for (const QString& a : answers)
            scripted.queueMessage(a == QLatin1String("cancel") ? ui::Answer::Cancel : ui::Answer::Retry,
                                  locked);
        // After a successful change one more message, the success notice, is expected after all
        // the lock messages.
        if (changed) scripted.queueMessage(ui::Answer::Ok, QStringLiteral("Password changed successfully."));
        // Counts message boxes shown; when the box at that position is a "release" answer, the
        // holder is dropped before Retry is returned, and the guard skips the success message that
        // follows the answers.
        int shown = 0;
        MessageHook hook(scripted, [&] {
            if (shown < answers.size() && answers.at(shown) == QLatin1String("release")) holder.reset();
            ++shown;
        });
        frmChangePass dialog(m_path, QStringLiteral("ATS"));
        showActive(dialog);
        box(dialog, "txtOldPassword")->setText(QStringLiteral("R517"));
        box(dialog, "txtNewPassword")->setText(QStringLiteral("n3w"));
        box(dialog, "txtConfirmPassword")->setText(QStringLiteral("n3w"));
        ScriptedUiServices::click(dialog, "cmdOK");
        QVERIFY(scripted.allConsumed());
        QCOMPARE(scripted.unexpectedCalls(), 0);
        // Lock messages from this dialog carry its own title and Retry/Cancel buttons, unlike the
        // login's, which carry the product name.
        for (int i = 0; i < answers.size(); ++i) {
            QCOMPARE(scripted.messages().at(i).buttons, ui::Buttons::RetryCancel);
            QCOMPARE(scripted.messages().at(i).title, QStringLiteral("Change Password"));
        }
        QCOMPARE(dialog.isVisible(), !changed);
        // When nothing was changed the dialog keeps what was typed, unlike the rejected attempts
        // in changePassword, which clear the password boxes.
        if (!changed) QCOMPARE(box(dialog, "txtOldPassword")->text(), QStringLiteral("R517"));
        // The holder is released before the lookup so the check can open the file.
        holder.reset();
        qint32 hash = 0, role = 0;
        UserAccountFile file;
        file.setUserInfoFileName(m_path);
        // The lookup is keyed by the hash of the name and returns the stored password hash and
        // role.
        QVERIFY(file.UserLookup(UserAccountFile::Hash(QStringLiteral("ATS")), hash, role));
        QCOMPARE(hash, UserAccountFile::Hash(changed ? QStringLiteral("n3w") : QStringLiteral("R517")));
    }

    // No file and none can be made: the message says where and why, and no login is offered.
    void accountFileCannotBeCreated() {
        // A plain file named like the folder that should hold the account file, so the folder
        // cannot be created.
        write(m_dir.filePath(QStringLiteral("plain")), "x");  // a file where the folder belongs
        ScriptedUiServices ui;
        ui.queueMessage(ui::Answer::Ok);
        clsGateway gateway;
        gateway.setUserInfoFileName(m_dir.filePath(QStringLiteral("plain/UserAcc.dat")));
        QString name;
        qint32 role = 0;
        QVERIFY(!gateway.RunLogin(name, role, QString()));
        // The message names the folder, in native separators, and the reason the folder could not
        // be created, with a critical icon and no login dialog after it.
        QCOMPARE(shownMessages(ui),
                 QStringList{msg(QStringLiteral("Can not find/create the User Info File\r\nThe folder %1 can "
                                                "not be created: Not a directory.")
                                     .arg(QDir::toNativeSeparators(m_dir.filePath(QStringLiteral("plain")))),
                                 ui::kProductName, ui::Icon::Critical)});
        QVERIFY(ui.callsOf(Kind::ExecDialog).isEmpty());
    }

    // The account file is held by another copy of the program, when the login starts or while the
    // typed name is checked. Each answer is "cancel", "retry" (still held) or "release" (the
    // holder lets go while the box is up, then Retry). Retry repeats the step that failed; the
    // name and password typed are checked again without a new dialog.
    void accountFileHeldAtLogin_data() {
        // "start" holds the file before RunLogin; "check" takes the lock inside the dialog
        // handler, just before OK is clicked.
        QTest::addColumn<QString>("heldFrom");  // "start" or "check"
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<int>("dialogs");
        QTest::newRow("at start, cancel") << "start" << QStringList{"cancel"} << false << 0;
        // The first Retry finds the file still held; the second comes after the release, and only
        // then is one login dialog shown.
        QTest::newRow("at start, retry twice") << "start" << QStringList{"retry", "release"} << true << 1;
        // One dialog only: Retry repeats the check of the name already typed without showing the
        // dialog again.
        QTest::newRow("at the check, retry") << "check" << QStringList{"release"} << true << 1;
        // Still one dialog, since Cancel on the repeated check ends the login without asking
        // again.
        QTest::newRow("at the check, retry then cancel")
            << "check" << QStringList{"retry", "cancel"} << false << 1;
    }
    void accountFileHeldAtLogin() {
        QFETCH(QString, heldFrom);
        QFETCH(QStringList, answers);
        write(m_path, defaultFile());
        // Left empty unless the file is held from the start; a "check" row fills it inside the
        // dialog handler.
        std::unique_ptr<AccountFile> holder;
        if (heldFrom == QLatin1String("start")) holder = AccountFile::open(m_path, AccountFile::Mode::Update);

        ScriptedUiServices scripted;
        const QString locked = QStringLiteral("Another process has the UIF locked.");
        for (const QString& a : answers)
            scripted.queueMessage(a == QLatin1String("cancel") ? ui::Answer::Cancel : ui::Answer::Retry,
                                  locked);
        QFETCH(int, dialogs);
        for (int i = 0; i < dialogs; ++i) {
            // Captures by reference are valid because RunLogin, which runs the handler, returns
            // before this test function ends.
            scripted.queueDialog(QStringLiteral("frmLogin"), [&](QDialog& d) {
                ScriptedUiServices::setText(d, "txtUserName", QStringLiteral("ADMIN"));
                ScriptedUiServices::setText(d, "txtPassword", QStringLiteral("Bxzq"));
                if (heldFrom == QLatin1String("check"))
                    holder = AccountFile::open(m_path, AccountFile::Mode::Update);
                return ScriptedUiServices::click(d, "cmdOK");
            });
        }
        int shown = 0;
        // Same counting as in the password test: the answer at the current position decides
        // whether the holder lets go before Retry is returned.
        MessageHook hook(scripted, [&] {
            if (shown < answers.size() && answers.at(shown) == QLatin1String("release")) holder.reset();
            ++shown;
        });

        clsGateway gateway;
        gateway.setUserInfoFileName(m_path);
        QString name;
        qint32 role = 0;
        QTEST(gateway.RunLogin(name, role, QString()), "loggedIn");
        QFETCH(bool, loggedIn);
        // ADMIN has role 3 in the defaults; a login that fails leaves the role at 0.
        QCOMPARE(role, loggedIn ? 3 : 0);
        QVERIFY(scripted.allConsumed());
        QCOMPARE(scripted.unexpectedCalls(), 0);
        // Every message shown in this test is the lock message with the product title and
        // Retry/Cancel.
        for (const auto& m : scripted.messages()) {
            QCOMPARE(m.text, locked);
            QCOMPARE(m.title, ui::kProductName);
            QCOMPARE(m.buttons, ui::Buttons::RetryCancel);
        }
        QCOMPARE(scripted.callsOf(Kind::ExecDialog).size(), dialogs);
        // After the holder is closed the file still holds exactly the defaults, so neither the
        // lock nor the retries wrote to it.
        holder.reset();
        QCOMPARE(read(m_path), defaultFile());
    }

#ifdef Q_OS_UNIX
    // A file this user may not read: its own message with Retry and Cancel. A file this user may only
    // read: logins work, and a password change says that it failed and why.
    void fileWithoutAccess() {
        // The superuser is not stopped by file permissions, so the denial this test needs would
        // never occur.
        if (::geteuid() == 0) QSKIP("the superuser may read and write any file");
        write(m_path, defaultFile());
        // The path is inserted here without native separators, unlike the damaged-file and folder
        // messages.
        const QString denied = QStringLiteral("Path/File access error (%1: Permission denied)").arg(m_path);
        ScriptedUiServices ui;
        clsGateway gateway;
        gateway.setUserInfoFileName(m_path);
        QString name;
        qint32 role = 0;

        // With no permissions at all the file cannot be opened; Retry brings the same message
        // again, then Cancel ends the login with no dialog.
        QVERIFY(QFile::setPermissions(m_path, QFileDevice::Permissions{}));
        ui.queueMessage(ui::Answer::Retry, denied);
        ui.queueMessage(ui::Answer::Cancel, denied);
        QVERIFY(!gateway.RunLogin(name, role, QString()));
        QCOMPARE(ui.messages().size(), 2);
        QCOMPARE(ui.messages().constLast().buttons, ui::Buttons::RetryCancel);
        QVERIFY(ui.callsOf(Kind::ExecDialog).isEmpty());

        // Clears what the scripted services hold so the checks below see only the second part.
        ui.clear();
        // Read-only for the owner: reading the accounts is enough for a login.
        QVERIFY(QFile::setPermissions(m_path, QFile::ReadOwner));
        ui.queueDialog(QStringLiteral("frmLogin"), [](QDialog& d) {
            ScriptedUiServices::setText(d, "txtUserName", QStringLiteral("ATS"));
            ScriptedUiServices::setText(d, "txtPassword", QStringLiteral("R517"));
            return ScriptedUiServices::click(d, "cmdOK");
        });
        // The default file already has a guest, so the login needs no write and succeeds as ATS
        // with role 1.
        QVERIFY(gateway.RunLogin(name, role, QString()));
        QCOMPARE(role, 1);

        ui.queueMessage(ui::Answer::Ok);
        frmChangePass dialog(m_path, QStringLiteral("ATS"));
        showActive(dialog);
        box(dialog, "txtOldPassword")->setText(QStringLiteral("R517"));
        box(dialog, "txtNewPassword")->setText(QStringLiteral("n"));
        box(dialog, "txtConfirmPassword")->setText(QStringLiteral("n"));
        ScriptedUiServices::click(dialog, "cmdOK");
        // The change fails with error 75 followed by the same permission message the login showed.
        QCOMPARE(ui.messages().constLast().text,
                 QStringLiteral("Error #75\r\n%1\r\nUnable to change password.").arg(denied));
        QVERIFY(dialog.isVisible());
        QVERIFY(ui.allConsumed());
        // Gives the owner write access back before the file is read for the final comparison.
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(read(m_path), defaultFile());
    }

    // A guest account that cannot be added is reported, and the login goes on.
    void guestCannotBeAdded() {
        // The defaults without their first 12-byte record, the GUEST, so the login tries to append
        // one.
        const QByteArray withoutGuest = defaultFile().mid(12);
        write(m_path, withoutGuest);
        ScriptedUiServices ui;
        ui.queueMessage(ui::Answer::Ok);
        ui.queueDialog(QStringLiteral("frmLogin"), [](QDialog& d) {
            ScriptedUiServices::setText(d, "txtUserName", QStringLiteral("ATS"));
            ScriptedUiServices::setText(d, "txtPassword", QStringLiteral("R517"));
            return ScriptedUiServices::click(d, "cmdOK");
        });
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        // SIGXFSZ is ignored so a write past the size limit fails with an error instead of ending
        // the test process.
        auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit full = saved;
        // The limit equals the current size, 36 bytes, so appending the 12-byte guest record
        // cannot be written.
        full.rlim_cur = rlim_t(withoutGuest.size());  // the disk is full
        setrlimit(RLIMIT_FSIZE, &full);
        clsGateway gateway;
        gateway.setUserInfoFileName(m_path);
        QString name;
        qint32 role = 0;
        const bool loggedIn = gateway.RunLogin(name, role, QString());
        // Limit and handler are restored right after the login, before any check that could end
        // the test early and leave them in place.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);

        // The failed append is reported with an Exclamation icon and the login still goes on: ATS
        // gets role 1 and the file stays at its 36 bytes.
        QVERIFY(loggedIn);
        QCOMPARE(role, 1);
        QCOMPARE(shownMessages(ui),
                 QStringList{msg(QStringLiteral("Can not create GUEST account in User Info File"),
                                 ui::kProductName, ui::Icon::Exclamation)});
        QCOMPARE(read(m_path), withoutGuest);
    }
#endif

    void loginDialogFocus_data() {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QString>("focus");
        QTest::newRow("preset name") << "SU"
                                     << "txtPassword";
        QTest::newRow("no preset") << ""
                                   << "txtUserName";
    }
    void loginDialogFocus() {
        QFETCH(QString, preset);
        frmLogin dialog;
        // The preset is set before the dialog is shown, since it decides which box gets the focus.
        dialog.SetDefaultUserName(preset);
        showActive(dialog);
        QTEST(focusName(dialog), "focus");
        // The password box masks what is typed.
        QCOMPARE(box(dialog, "txtPassword")->echoMode(), QLineEdit::Password);

        // Clicking into the name box selects the whole name, whatever the click position.
        QLineEdit* name = box(dialog, "txtUserName");
        // The focus is moved away first, so the click below brings focus into the name box.
        box(dialog, "txtPassword")->setFocus();
        // The click lands 2 pixels from the left edge, so selecting the whole name cannot come
        // from the click position.
        QTest::mouseClick(name, Qt::LeftButton, {}, QPoint(2, name->height() / 2));
        // QTRY_COMPARE keeps processing events until the selection matches, so a selection made
        // after the click's own events is still seen; with no preset the expected selection is
        // empty.
        QTRY_COMPARE(name->selectedText(), preset);
        QCOMPARE(focusName(dialog), QStringLiteral("txtUserName"));
    }

    void loginDialogTexts() {
        frmLogin dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Login"));
        // The "&" marks the keyboard mnemonic letter of each label.
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("lblUserName"))->text(),
                 QStringLiteral("&User Name:"));
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("lblPassword"))->text(),
                 QStringLiteral("&Password:"));
        QCOMPARE(dialog.findChild<QPushButton*>(QStringLiteral("cmdOK"))->text(), QStringLiteral("OK"));
        QCOMPARE(dialog.findChild<QPushButton*>(QStringLiteral("cmdCancel"))->text(),
                 QStringLiteral("Cancel"));
    }

    void changePassword_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("oldPassword");
        QTest::addColumn<QString>("newPassword");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QString>("focusAfter");  // where a rejected attempt leaves the focus
        QTest::addColumn<QByteArray>("after");
        const QString title = QStringLiteral("Change Password");
        const QByteArray d = defaultFile();
        // ATS is the second record, bytes 12 to 23; only it is replaced, with the new password
        // hash and role 1 kept, and the other records stay byte for byte.
        QTest::newRow("changed") << "ATS"
                                 << "R517"
                                 << "Volt9"
                                 << "Volt9"
                                 << msg(QStringLiteral("Password changed successfully."), title,
                                        ui::Icon::Information)
                                 << true << ""
                                 << d.left(12) + records({{h("ATS"), h("Volt9"), 1}}) + d.mid(24);
        // The dialog is opened for ATS but the name box is edited to SU, so the change applies to
        // the typed name, the third record at bytes 24 to 35.
        QTest::newRow("another account's password")
            << "SU"
            << "KWdmo"
            << "x"
            << "x" << msg(QStringLiteral("Password changed successfully."), title, ui::Icon::Information)
            << true << "" << d.left(24) + records({{h("SU"), h("x"), 2}}) + d.mid(36);
        // A confirmation differing only in case is refused, and the focus goes back to the
        // old-password box.
        QTest::newRow("confirmation differs in case")
            << "ATS"
            << "R517"
            << "Volt9"
            << "volt9"
            << msg(QStringLiteral("The new passwords typed do not match."), title, ui::Icon::Exclamation)
            << false << "txtOldPassword" << d;
        // The old password differs only in case and is refused with the login's
        // incorrect-name-or-password text under this dialog's title.
        QTest::newRow("wrong old password")
            << "ATS"
            << "r517"
            << "Volt9"
            << "Volt9" << msg(kIncorrect, title, ui::Icon::Exclamation) << false << "txtOldPassword" << d;
        // An emptied name gives the same message as a wrong password, but the focus goes to the
        // name box.
        QTest::newRow("user name emptied")
            << ""
            << "R517"
            << "Volt9"
            << "Volt9" << msg(kIncorrect, title, ui::Icon::Exclamation) << false << "txtUserName" << d;
    }
    void changePassword() {
        QFETCH(QString, user);
        QFETCH(QString, message);
        QFETCH(bool, closed);
        write(m_path, defaultFile());
        ScriptedUiServices ui;
        // Each row expects exactly one message, so one Ok is queued.
        ui.queueMessage(ui::Answer::Ok);

        frmChangePass dialog(m_path, QStringLiteral("ATS"));
        showActive(dialog);
        // The dialog opens with the given user name filled in and the focus on the old password.
        QCOMPARE(box(dialog, "txtUserName")->text(), QStringLiteral("ATS"));
        QCOMPARE(focusName(dialog), QStringLiteral("txtOldPassword"));
        box(dialog, "txtUserName")->setText(user);
        QFETCH(QString, oldPassword);
        QFETCH(QString, newPassword);
        QFETCH(QString, confirm);
        box(dialog, "txtOldPassword")->setText(oldPassword);
        box(dialog, "txtNewPassword")->setText(newPassword);
        box(dialog, "txtConfirmPassword")->setText(confirm);
        ScriptedUiServices::click(dialog, "cmdOK");

        QCOMPARE(shownMessages(ui), QStringList{message});
        QCOMPARE(dialog.isVisible(), !closed);
        // The result is Accepted only when the change succeeded and the dialog closed.
        QCOMPARE(dialog.result() == QDialog::Accepted, closed);
        QTEST(read(m_path), "after");
        // After a rejection the three password boxes are cleared while the typed user name is
        // kept.
        if (!closed) {
            for (const char* name : {"txtOldPassword", "txtNewPassword", "txtConfirmPassword"})
                QVERIFY2(box(dialog, name)->text().isEmpty(), name);
            QCOMPARE(box(dialog, "txtUserName")->text(), user);
            QTEST(focusName(dialog), "focusAfter");
        }
    }

    // A failure of the file is reported with its number, and the dialog keeps what was typed.
    void changePasswordWithoutFile() {
        // No file is written here, and init() removed any earlier one, so the path does not exist.
        ScriptedUiServices ui;
        ui.queueMessage(ui::Answer::Ok);
        frmChangePass dialog(m_path, QStringLiteral("ATS"));
        showActive(dialog);
        box(dialog, "txtOldPassword")->setText(QStringLiteral("R517"));
        box(dialog, "txtNewPassword")->setText(QStringLiteral("n"));
        box(dialog, "txtConfirmPassword")->setText(QStringLiteral("n"));
        ScriptedUiServices::click(dialog, "cmdOK");
        QCOMPARE(shownMessages(ui),
                 QStringList{
                     msg(QStringLiteral("Error #-2147221402\r\nUser Info File does not exist in application "
                                        "directory.\r\nUnable to change password."),
                         QStringLiteral("Change Password"), ui::Icon::Critical)});
        QVERIFY(dialog.isVisible());
        QCOMPARE(box(dialog, "txtOldPassword")->text(), QStringLiteral("R517"));
        // The dialog did not create the file; read() still reports it missing.
        QCOMPARE(read(m_path), QByteArray("<missing>"));
    }

    void changeUserName_data() {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("newName");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QString>("nameAfter");     // the current user's name afterwards
        QTest::addColumn<QStringList>("lastUser");  // names stored for the next login
        QTest::addColumn<QByteArray>("after");
        const QString title = QStringLiteral("Change User Name");
        const QString done =
            msg(QStringLiteral("User name changed successfully."), title, ui::Icon::Information);
        const QByteArray d = defaultFile();
        // The ATS record gets the new name's hash while its password hash and role stay, and the
        // new name is handed to the callback once.
        QTest::newRow("renamed") << "ATS"
                                 << "Tech"
                                 << "Tech" << done << true << "Tech" << QStringList{"Tech"}
                                 << d.left(12) + records({{h("Tech"), h("R517"), 1}}) + d.mid(24);
        const QString taken = msg(QStringLiteral("The new user name is already in use by another account."),
                                  title, ui::Icon::Exclamation);
        // GUEST comes first in the file: every ADMIN login would reach the guest record.
        QTest::newRow("guest to ADMIN refused") << "GUEST"
                                                << "ADMIN"
                                                << "ADMIN" << taken << false << "GUEST" << QStringList{} << d;
        // SU already belongs to another account, so the rename is refused and nothing is stored or
        // written.
        QTest::newRow("to a name another account has refused")
            << "ATS"
            << "SU"
            << "SU" << taken << false << "ATS" << QStringList{} << d;
        // A confirmation differing only in case is refused.
        QTest::newRow("confirmation differs in case")
            << "ATS"
            << "Tech"
            << "tech"
            << msg(QStringLiteral("The new user names typed do not match."), title, ui::Icon::Exclamation)
            << false << "ATS" << QStringList{} << d;
        // A blank new name is refused before any lookup.
        QTest::newRow("empty name refused")
            << "ATS"
            << ""
            << "" << msg(QStringLiteral("The new user name can not be blank."), title, ui::Icon::Exclamation)
            << false << "ATS" << QStringList{} << d;
        // A current name missing from the file is a critical error; the file, the user and the
        // stored names are left unchanged.
        QTest::newRow("current name not in the file")
            << "Nobody"
            << "Tech"
            << "Tech"
            << msg(QStringLiteral("Error #-2147221401\r\nInternal Error - Unable to locate current user's "
                                  "name.\r\nUnable to change usernames."),
                   title, ui::Icon::Critical)
            << false << "Nobody" << QStringList{} << d;
    }
    void changeUserName() {
        QFETCH(QString, current);
        QFETCH(QString, newName);
        QFETCH(QString, confirm);
        QFETCH(QString, message);
        QFETCH(bool, closed);
        write(m_path, defaultFile());
        ScriptedUiServices ui;
        ui.queueMessage(ui::Answer::Ok);
        clsUser user;
        user.setName(current);
        user.setRole(1);
        QStringList stored;

        // The callback collects each name the dialog hands over for the next login; only the
        // successful rename row expects one.
        frmChangeUser dialog(m_path, user, [&stored](const QString& name) { stored << name; });
        showActive(dialog);
        // The label shows the current user's name, and the focus starts in the new-name box.
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("lblCurrentName"))->text(), current);
        QCOMPARE(focusName(dialog), QStringLiteral("txtName"));
        box(dialog, "txtName")->setText(newName);
        box(dialog, "txtNameConf")->setText(confirm);
        ScriptedUiServices::click(dialog, "cmdOK");

        QCOMPARE(shownMessages(ui), QStringList{message});
        QCOMPARE(dialog.isVisible(), !closed);
        // The user object is renamed only on success; every refused row expects the old name.
        QTEST(user.Name(), "nameAfter");
        QTEST(stored, "lastUser");
        QTEST(read(m_path), "after");
        // Rows ending in an error number are not checked here; other refused attempts must clear
        // both boxes and return the focus to the new-name box.
        if (!closed && !message.contains(QLatin1String("Error #"))) {
            QVERIFY(box(dialog, "txtName")->text().isEmpty());
            QVERIFY(box(dialog, "txtNameConf")->text().isEmpty());
            QCOMPARE(focusName(dialog), QStringLiteral("txtName"));
        }
    }

private:
    // One temporary folder for the whole test object, valid for all test functions; init() resets
    // the file inside it.
    QTemporaryDir m_dir;
    QString m_path;
};

QTEST_MAIN(tst_UsersUi)
#include "tst_users_ui.moc"
