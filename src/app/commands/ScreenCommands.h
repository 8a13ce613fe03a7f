#pragma once

#include <QObject>
#include <QString>
#include <memory>

class CDisplayWindow;
class QMdiArea;
class QMenu;
class QWidget;
class clsQTR_Window;
class clsScreenFiles;
class clsWndManager;

// The screen: the display windows in the main window's area, the screen file (*.scn) they were
// opened from or saved to, and whether they changed since. Builds the window manager and the screen
// procedures on that area and carries out the File menu's screen commands, the Window menu and the
// Edit menu (which works on the focused field of a display window).
class ScreenCommands : public QObject {
    Q_OBJECT
public:
    // `owner` (the main window) owns the dialogs and message boxes and holds `area`.
    ScreenCommands(QMdiArea& area, QWidget& owner);
    ~ScreenCommands() override;

    [[nodiscard]] clsWndManager* windows() const { return m_windows.get(); }
    [[nodiscard]] clsScreenFiles* files() const { return m_files.get(); }
    // The display window that is current in the area, if any.
    [[nodiscard]] CDisplayWindow* activeWindow() const;

    // Display windows mark the screen changed when they load and when they unload.
    void SetScreenChanged() { m_changed = true; }
    [[nodiscard]] bool ScreenChanged() const { return m_changed; }
    void setScreenChanged(bool changed) { m_changed = changed; }
    [[nodiscard]] const QString& ScreenFileName() const { return m_fileName; }
    void setScreenFileName(const QString& name) { m_fileName = name; }

    // File > Open Screen..., Save Screen, Save Screen As...
    void Open();
    void Save();
    void SaveAs();
    // Window > New..., Close, Close All, Setup..., Arrange Icons, Cascade.
    void NewWindow();
    void CloseWindow();
    void CloseAll();
    void RunSetup();
    void Arrange();
    void Cascade();
    // Lists the open display windows in `list`, the current one checked; choosing one activates it.
    void fillWindowList(QMenu& list);
    // Edit > Cut, Copy, Paste, and their opening rule.
    void Cut();
    void Copy();
    void Paste();
    void updateEditMenu();

private:
    QMdiArea& m_area;
    QWidget& m_owner;
    bool m_changed = false;
    QString m_fileName;
    std::unique_ptr<clsQTR_Window> m_windowTools;
    std::unique_ptr<clsWndManager> m_windows;
    std::unique_ptr<clsScreenFiles> m_files;
};
