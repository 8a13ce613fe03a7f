/*
 * Saves the open display windows' positions and states to a screen file, reads a screen file back
 * into new windows, and asks about saving before any action that would discard a changed screen.
 * Save and Save As both run through trySave, which catches every exception and turns it into a
 * SaveResult, so SaveScreen, SaveScreenAs and OfferToSaveScreen each decide how to report a
 * failure. A file is read in full before any window is closed, so a file that cannot be read
 * leaves the open windows as they are. The changed flag and the file name are kept by the host
 * when it supplies callbacks, and otherwise in this object's own fields.
 */
#include "files/clsScreenFiles.h"

#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSaveFile>
#include <exception>

#include "base/StringTable.h"
#include "base/UiServices.h"
#include "base/ComponentError.h"
#include "files/ScreenFile.h"
#include "files/clsWndManager.h"
#include "groups/CDisplayWindow.h"

namespace {

// Visual Basic's numbers for file errors, kept as the errors' own numbers.
constexpr quint32 kErrFileNotFound = 53;
// Used both when a screen file cannot be opened for writing or committed, and when reading an
// opened file fails.
constexpr quint32 kErrPathAccess = 75;

// Uses the built-in English text when the string table has no entry for the id.
QString text(int id, const char* fallback) {
    return StringTable::lookup(id).value_or(QString::fromLatin1(fallback));
}

// A ComponentError gives its own description; any other exception gives its what() text, decoded
// in the local 8-bit encoding.
QString describe(const std::exception& e) {
    if (const auto* c = dynamic_cast<const ComponentError*>(&e)) return c->description();
    return QString::fromLocal8Bit(e.what());
}

// Open and Save As share this request; only the mode and the title differ.
ui::FileDialogRequest screenDialog(bool open) {
    ui::FileDialogRequest r;
    r.open = open;
    r.title = open ? text(50, "Open Screen") : text(51, "Save Screen As");
    r.defaultSuffix = QStringLiteral("scn");
    r.filters = {QStringLiteral("Screen Files (*.scn)"), QStringLiteral("All Files (*.*)")};
    r.selectedFilter = 0;
    // Save As replaces an existing file without asking.
    r.confirmOverwrite = false;
    return r;
}

}  // namespace

clsScreenFiles::clsScreenFiles(Host host, QObject* parent)
    : QObject(parent), m_host(std::move(host)), m_owner(m_host.owner), m_windows(m_host.windows) {}

clsScreenFiles::~clsScreenFiles() = default;

// When the host supplies a getter, its value is used and m_ownChanged is ignored; the file name
// and both setters split the same way.
bool clsScreenFiles::ScreenChanged() const {
    return m_host.screenChanged ? m_host.screenChanged() : m_ownChanged;
}

void clsScreenFiles::SetScreenChanged() { setScreenChanged(true); }

void clsScreenFiles::setScreenChanged(bool changed) {
    if (m_host.setScreenChanged)
        m_host.setScreenChanged(changed);
    else
        m_ownChanged = changed;
}

QString clsScreenFiles::ScreenFileName() const {
    return m_host.screenFileName ? m_host.screenFileName() : m_ownFileName;
}

void clsScreenFiles::setScreenFileName(const QString& name) {
    if (m_host.setScreenFileName)
        m_host.setScreenFileName(name);
    else
        m_ownFileName = name;
}

// One entry for each display window that has an MDI frame, in load order. Each frame's pixel
// position becomes twips at the area's logical DPI, or at 96 when there is no area or it reports
// zero: a frame at x = 120 at 96 dpi is stored as 120 * 1440 / 96 = 1800 twips.
void clsScreenFiles::WriteScreenFile() {
    const QString path = ScreenFileName();
    QList<ScreenFile::Entry> entries;
    if (m_windows) {
        QMdiArea* area = m_windows->mdiArea();
        const int dpiX = area && area->logicalDpiX() > 0 ? area->logicalDpiX() : 96;
        const int dpiY = area && area->logicalDpiY() > 0 ? area->logicalDpiY() : 96;
        for (CDisplayWindow* w : m_windows->DisplayWindows()) {
            QMdiSubWindow* sub = clsWndManager::SubWindowOf(w);
            if (!sub) continue;
            ScreenFile::Entry e;
            e.winId = w->WinID();
            e.top = clsWndManager::PixelsToTwips(sub->y(), dpiY);
            e.left = clsWndManager::PixelsToTwips(sub->x(), dpiX);
            // These are the state codes CreateWnd accepts. Minimized is tested first, so a frame
            // reporting both states is stored as 1.
            e.state = sub->isMinimized() ? 1 : sub->isMaximized() ? 2 : 0;
            entries.append(e);
        }
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw ComponentError(kErrPathAccess, QStringLiteral("mdiMain::WriteScreenFile"),
                             QStringLiteral("Error opening ") + path + u'\n' + file.errorString());
    const QByteArray contents = ScreenFile::Write(entries);
    // A short write and a failed commit both throw. The flag is cleared only after the commit, so
    // a failed save leaves the screen marked as changed.
    if (file.write(contents) != contents.size() || !file.commit())
        throw ComponentError(kErrPathAccess, QStringLiteral("mdiMain::WriteScreenFile"),
                             QStringLiteral("Error writing ") + path + u'\n' + file.errorString());
    setScreenChanged(false);
}

// A name is asked for when askName is set or when there is no name yet. The chosen name is stored
// before the write, so it stays the current name even if the write then fails.
clsScreenFiles::SaveResult clsScreenFiles::trySave(bool askName, QString* error) {
    try {
        if (askName || ScreenFileName().isEmpty()) {
            const std::optional<QString> path = ui::services().fileDialog(m_owner, screenDialog(false));
            // A cancelled dialog and an empty path both end here, and the stored name is left as
            // it was.
            if (!path || path->isEmpty()) return SaveResult::Cancelled;
            setScreenFileName(*path);
        }
        WriteScreenFile();
        return SaveResult::Saved;
    } catch (const std::exception& e) {
        if (error) *error = describe(e);
        return SaveResult::Failed;
    }
}

clsScreenFiles::SaveResult clsScreenFiles::SaveScreen() {
    QString error;
    const SaveResult r = trySave(false, &error);
    if (r == SaveResult::Failed)
        ui::message(m_owner, text(31, "Attempt to save screen failed.") + u'\n' + error,
                    ui::Icon::Exclamation);
    return r;
}

clsScreenFiles::SaveResult clsScreenFiles::SaveScreenAs() {
    QString error;
    const SaveResult r = trySave(true, &error);
    if (r == SaveResult::Failed)
        ui::message(m_owner, text(31, "Attempt to save screen failed.") + u'\n' + error,
                    ui::Icon::Exclamation);
    return r;
}

// Works on a snapshot in reverse, so the last loaded window closes first. A frame is closed, and
// CreateWnd marks frames delete-on-close; a window without a frame is closed directly.
void clsScreenFiles::CloseAllDisplayWindows() {
    if (!m_windows) return;
    QList<CDisplayWindow*> windows = m_windows->DisplayWindows();
    for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
        if (QMdiSubWindow* sub = clsWndManager::SubWindowOf(*it))
            sub->close();
        else
            (*it)->close();
    }
}

void clsScreenFiles::LoadScreenFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ComponentError(kErrFileNotFound, QStringLiteral("mdiMain::OpenScreenFile"),
                             path + u'\n' + file.errorString());
    // At most kMaxFileSize bytes are read, so anything longer is cut off before parsing.
    const QByteArray contents = file.read(kMaxFileSize);
    if (file.error() != QFileDevice::NoError)
        throw ComponentError(kErrPathAccess, QStringLiteral("mdiMain::OpenScreenFile"),
                             path + u'\n' + file.errorString());
    file.close();
    // Set after a good read but before any window is made, so the file becomes the current screen
    // even when none of its lines yields a window.
    setScreenFileName(path);

    CloseAllDisplayWindows();
    int opened = 0;
    // Only windows that were actually created count toward kMaxWindows; lines that fail do not use
    // up the limit.
    for (const ScreenFile::ReadEntry& e : ScreenFile::Read(contents)) {
        if (opened >= kMaxWindows) break;
        // A line whose window cannot be made (unknown code, bad state) is passed over.
        if (m_windows && m_windows->CreateWnd(e.winId, e.top, e.left, e.state)) ++opened;
    }
    // Comes last because closing the old windows marks the screen as changed (see
    // CloseAllCommand).
    setScreenChanged(false);
}

// Returns false on cancel. Read errors propagate, and OpenScreenCommand reports them.
bool clsScreenFiles::OpenScreenFile() {
    const std::optional<QString> path = ui::services().fileDialog(m_owner, screenDialog(true));
    if (!path || path->isEmpty()) return false;
    LoadScreenFile(*path);
    return true;
}

void clsScreenFiles::OpenScreenCommand() {
    if (!OfferToSaveScreen(QStringLiteral("Open a new screen anyway?"))) return;
    try {
        OpenScreenFile();
    } catch (const std::exception& e) {
        ui::message(m_owner, QStringLiteral("Unable to open screen file.") + u'\n' + describe(e),
                    ui::Icon::Exclamation);
    }
}

void clsScreenFiles::CloseAllCommand() {
    // Afterwards the screen counts as changed exactly when windows were closed (their unloading marks
    // it); when nothing was closed the flag keeps its value.
    if (!OfferToSaveScreen(QStringLiteral("Close all windows anyway?"))) return;
    CloseAllDisplayWindows();
}

bool clsScreenFiles::QueryClose() { return OfferToSaveScreen(text(32, "Do you want to exit anyway?")); }

bool clsScreenFiles::OfferToSaveScreen(const QString& goOnAnyway) {
    // The question asked before a changed screen is thrown away (Open Screen, Close All, exit): Yes
    // saves, No goes on without saving, Cancel stops. A cancelled Save As stops too; a failed save asks
    // whether to go on anyway. With no display window open there is nothing to save (the File menu
    // disables Save then too): a Yes would write an empty screen over the saved layout.
    if (!ScreenChanged()) return true;
    // Even when the screen is marked as changed, no question is asked when the manager has no
    // window open.
    if (m_windows && m_windows->NumWindowsOpen() == 0) return true;
    const ui::Answer a = ui::message(m_owner, text(30, "Do you want to save the current screen?"),
                                     ui::Icon::Question, ui::Buttons::YesNoCancel);
    if (a == ui::Answer::Cancel) return false;
    if (a == ui::Answer::No) return true;
    // No error text is collected here; a failure instead asks whether to go on. On exit, a failed
    // save asks "Attempt to save screen failed." and then "Do you want to exit anyway?", and Yes
    // lets the exit go ahead.
    const SaveResult r = trySave(false, nullptr);
    if (r == SaveResult::Saved) return true;
    if (r == SaveResult::Cancelled) return false;
    return ui::message(m_owner, text(31, "Attempt to save screen failed.") + u'\n' + goOnAnyway,
                       ui::Icon::Exclamation, ui::Buttons::YesNo) == ui::Answer::Yes;
}
