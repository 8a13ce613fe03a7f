#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class C_M852_SetupSave;
class QProgressBar;
class QWidget;

// File > Restore Setup...: the file, its checks, the two questions and the outcome, as a careful
// technician would have it.
//
//  1. The file dialog; cancelled: nothing.
//  2. The file must be a setup data file (SetupFile::read); otherwise "Unable to restore setup." with
//     the reason, and nothing is written.
//  3. Fields outside what the setup dialogs accept (SetupFieldRules) are listed and the user is asked
//     "Write anyway?", No the default.
//  4. "Write the setup in FILE into the controller on PORT ...?", No the default, naming the file and
//     the controller (its designation and serial number when a System Information window has read
//     them).
//  5. The writes, with "Restoring setup: N of 12 blocks confirmed" in the status bar, and at the end
//     one message: "Setup restored: 12 of 12 blocks confirmed." or the blocks not confirmed.
// Only roles that may open setup dialogs get here (MayRestore); the main window disables the menu
// item for the others.
class SetupRestoreCommand : public QObject {
    Q_OBJECT
public:
    struct Host {
        QWidget* owner = nullptr;                 // parent of the message boxes
        QProgressBar* progress = nullptr;         // the status bar's setup progress bar
        std::function<QString()> chooseFile;      // the file dialog: a path, or empty when cancelled
        std::function<QString()> controllerName;  // "COM1 (Designation ATS-1, Controller Serial No. C19)"
        std::function<bool()> isConnected;
        std::function<qint32()> role;  // the current user's role
    };

    SetupRestoreCommand(C_M852_SetupSave& setup, Host host, QObject* parent = nullptr);

    // Runs the command.
    void Run();
    // Whether a user of `role` may restore a setup: every role that may open setup dialogs.
    [[nodiscard]] static bool MayRestore(qint32 role) { return role != 4; }

private:
    void onProgress(int confirmed, int total);
    void onFinished();
    void refuse(const QString& reason);

    C_M852_SetupSave& m_setup;
    Host m_host;
};
