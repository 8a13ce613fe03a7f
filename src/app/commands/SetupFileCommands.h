#pragma once

#include <QObject>
#include <QString>
#include <memory>

class CMsgManager;
class CScanLoop;
class C_M852_SetupSave;
class QMdiArea;
class QProgressBar;
class SetupRestoreCommand;
class QStatusBar;
class QWidget;

// File > Save Setup... and File > Restore Setup...: the setup-save object, the file dialog for setup
// data files (*.sdf), the status bar's "blocks received" bar of a running save and the messages that
// end a save or a restore.
class SetupFileCommands : public QObject {
    Q_OBJECT
public:
    // `owner` owns the dialogs and message boxes. Without a message manager there is no setup-save
    // object and both commands do nothing.
    SetupFileCommands(CMsgManager* manager, QWidget& owner);
    ~SetupFileCommands() override;

    // A save reads the controller's blocks one scan tick at a time.
    void followScan(CScanLoop& loop);
    // Puts the progress bar (hidden until a save or restore runs) into `bar`.
    void addProgressTo(QStatusBar& bar);
    // Makes File > Restore Setup... able to run: it names the controller on `loop`'s port (and, when
    // a System Information window in `area` has read them, its designation and serial number).
    // Call after addProgressTo.
    void enableRestore(const CScanLoop& loop, const QMdiArea& area);
    // Whether the logged-in user may restore a setup (every role that may open setup dialogs).
    [[nodiscard]] static bool MayRestore();

    // File > Restore Setup...
    void RestoreSetup();
    // File > Save Setup...
    void SaveSetup();
    // The link went down or was closed: a running save ends, reported as failed with `reason`.
    void StopSave(const QString& reason);

    [[nodiscard]] C_M852_SetupSave* setupSave() const { return m_save.get(); }
    [[nodiscard]] QProgressBar* progress() const { return m_progress; }

private:
    // The setup file dialog: the chosen path, or the empty text when the user cancelled.
    [[nodiscard]] QString SetupFileName(bool open);
    void DataSaved();
    void SaveFailed(const QString& reason);
    void SaveProgress(int received, int total);

    QWidget& m_owner;
    CMsgManager* m_manager = nullptr;
    std::unique_ptr<C_M852_SetupSave> m_save;
    QProgressBar* m_progress = nullptr;  // in the status bar
    SetupRestoreCommand* m_restore = nullptr;  // child of this object
};
