/*
 * Parses the fc-snapshot command line into SnapshotOptions and drives the whole application
 * without a user. RunSnapshot logs in at the given role, connects the link to a port number or a
 * device path, and opens the requested display windows. It then waits a number of complete poll
 * cycles and saves a PNG and a JSON control dump of each window, each setup dialog that could be
 * opened now, the link monitor and the main window. With --accept, each captured dialog is then
 * opened through RunSetup, edited by SnapshotUi and confirmed with OK, and more cycles follow.
 * Each kind of failure prints to stderr and returns its own exit code (2 to 8).
 */
#include "Snapshot.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <QTimer>
#include <cstdio>

#include "WidgetDump.h"
#include "app/clsApplication.h"
#include "app/mdiMain.h"
#include "comm/CMsgManager.h"
#include "comm/CScanLoop.h"
#include "files/WindowCatalogue.h"
#include "files/clsQTR_Window.h"
#include "files/clsWndManager.h"
#include "groups/CDisplayWindow.h"
#include "groups/CSetupDialog.h"
#include "groups/DisplayWindowFactory.h"
#include "groups/InputValidation.h"

namespace {

// Only prints; each caller picks the exit code that goes with the failure.
void fail(const QString& message) { std::fprintf(stderr, "fc-snapshot: %s\n", qPrintable(message)); }

// `out` is overwritten even when parsing fails (QString::toInt gives 0 then), so callers must test
// the result before trusting `out`.
bool toInt(const QString& s, int& out) {
    bool ok = false;
    out = s.toInt(&ok);
    return ok;
}

// Both paths are appended to `written` only when both files were written; if the PNG succeeds and
// the JSON fails, the PNG stays on disk but is not listed.
bool save(const QString& dir, const QString& name, QWidget& form, QStringList& written) {
    const QString png = QDir(dir).filePath(name + ".png");
    const QString json = QDir(dir).filePath(name + ".json");
    if (!form.grab().save(png, "PNG")) {
        fail("cannot write " + png);
        return false;
    }
    QFile f(json);
    if (!f.open(QIODevice::WriteOnly) ||
        f.write(QJsonDocument(DumpControls(form)).toJson(QJsonDocument::Indented)) < 0) {
        fail("cannot write " + json);
        return false;
    }
    written << png << json;
    return true;
}

// Runs the event loop until `done` holds or `timeoutMs` passed; true when it holds.
template <typename Pred>
bool waitFor(Pred done, int timeoutMs) {
    // Waiting in 5 ms nested event loops keeps timers, serial traffic and queued signals running,
    // which is what makes `done` become true. The timeout is checked before each slice, so the
    // wait can overrun by one slice.
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs) return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// Opens the setup dialog of `w` the way the user does (RunSetup, modal), carries out the edit steps
// with real key and mouse events and clicks OK. Returns the dialog's class name, or an empty text
// (after a message) when OK was refused (an edited box is invalid), a step could not be carried out,
// or the dialog did not open; `exitCode` then says which.
QString acceptSetup(CDisplayWindow& w, SnapshotUi& ui, const QList<EditStep>& steps, int& exitCode) {
    // Checked before anything is shown, so a window without a dialog and a window whose setup is
    // not allowed now both end with exit code 7.
    QPointer<CSetupDialog> dialog = w.SetupDialog();  // the one RunSetup shows
    if (!dialog || !w.CanRunSetup()) {
        fail(QStringLiteral("%1: the setup dialog cannot be opened")
                 .arg(QString::fromLatin1(w.metaObject()->className())));
        exitCode = 7;
        return {};
    }
    const QString name = QString::fromLatin1(dialog->metaObject()->className());
    // Must come before RunSetup: its modal exec goes to SnapshotUi::execDialog, which carries out
    // the steps and clicks OK synchronously, so the outcome is complete once RunSetup returns.
    ui.expectAccept(dialog, steps);
    w.RunSetup();
    const SnapshotUi::Outcome& o = ui.outcome();
    if (!o.shown) {
        fail(name + QStringLiteral(": the dialog did not open"));
        exitCode = 7;
        return {};
    }
    // A failed step is reported first, with its own code 8, because the dialog was then cancelled
    // and the other outcome flags mean nothing.
    if (!o.stepError.isEmpty()) {
        fail(o.stepError + QStringLiteral("; nothing written"));
        exitCode = 8;
        return {};
    }
    if (o.stayedOpen) {
        fail(name +
             (o.invalid.isEmpty()
                  ? QStringLiteral(": OK left the dialog open (a question answered No); nothing written")
                  : QStringLiteral(": OK refused (invalid: %1); nothing written").arg(o.invalid)));
        exitCode = 7;
        return {};
    }
    if (!o.accepted) {
        fail(name + QStringLiteral(": OK did not close the dialog; nothing written"));
        exitCode = 7;
        return {};
    }
    return name;
}

// "NAME=VALUE" of an edit step.
bool splitStep(const QString& v, QString& name, QString& value) {
    // A result of -1 (no '=') and 0 (empty name) are both refused; an empty value is allowed. For
    // example, "txtRate=120" gives name "txtRate" and value "120", and "txtRate=" types an empty
    // text.
    const qsizetype eq = v.indexOf(u'=');
    if (eq <= 0) return false;
    name = v.left(eq);
    value = v.mid(eq + 1);
    return true;
}

}  // namespace

// Arguments are read in order, and `value` consumes the next one. The `error.isEmpty() ? ... :
// error` pattern keeps the more precise "needs a value" message that the lambda set, instead of
// the generic one.
bool ParseSnapshotOptions(const QStringList& args, SnapshotOptions& o, QString& error) {
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        auto value = [&](QString& out) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            out = args.at(++i);
            return true;
        };
        QString v;
        if (a == "--role") {
            if (!value(v) || !toInt(v, o.role) || o.role < 1 || o.role > 4) {
                error = error.isEmpty() ? "--role must be 1, 2, 3 or 4" : error;
                return false;
            }
        } else if (a == "--port") {
            if (!value(v) || !toInt(v, o.port) || o.port < 0) {
                error = error.isEmpty() ? "--port must be a port number (0 = built-in simulated controller)"
                                        : error;
                return false;
            }
        } else if (a == "--device") {
            // The lambda's message is the only error here; an empty path is taken at this point
            // and is caught by the final checks.
            if (!value(o.device)) return false;
        } else if (a == "--out") {
            if (!value(o.outDir)) return false;
        } else if (a == "--cycles") {
            if (!value(v) || !toInt(v, o.cycles) || o.cycles < 0 || o.cycles > 1000) {
                error = error.isEmpty() ? "--cycles must be 0..1000" : error;
                return false;
            }
        } else if (a == "--scan-rate") {
            if (!value(v) || !toInt(v, o.scanRate) || o.scanRate < 1 || o.scanRate > 32767) {
                error = error.isEmpty() ? "--scan-rate must be 1..32767 milliseconds" : error;
                return false;
            }
        } else if (a == "--accept") {
            o.accept = true;
        } else if (a == "--link-monitor") {
            o.linkMonitor = true;
        } else if (a == "--type" || a == "--choose") {
            EditStep step;
            step.kind = a == "--type" ? EditStep::Kind::Type : EditStep::Kind::Choose;
            if (!value(v) || !splitStep(v, step.name, step.text)) {
                error = error.isEmpty() ? a + " takes NAME=TEXT" : error;
                return false;
            }
            o.steps << step;
        } else if (a == "--click") {
            EditStep step;
            step.kind = EditStep::Kind::Click;
            if (!value(step.name) || step.name.isEmpty()) {
                error = error.isEmpty() ? "--click takes a control's name" : error;
                return false;
            }
            o.steps << step;
        } else if (a == "--step") {
            EditStep step;
            step.kind = EditStep::Kind::Step;
            QString n;
            bool ok = false;
            if (value(v) && splitStep(v, step.name, n) && (n.startsWith(u'+') || n.startsWith(u'-')))
                step.count = n.toInt(&ok);
            if (!ok || step.count == 0) {
                error = error.isEmpty() ? "--step takes NAME=+N or NAME=-N" : error;
                return false;
            }
            o.steps << step;
        } else if (a == "--answer") {
            if (!value(v) || (v != "yes" && v != "no")) {
                error = error.isEmpty() ? "--answer must be yes or no" : error;
                return false;
            }
            o.answerYes = v == "yes";
        } else if (a.startsWith("--")) {
            error = "unknown option " + a;
            return false;
        } else {
            // Any argument not starting with "--" is a window type code; repeated codes are kept
            // and each opens its own window.
            int code = -1;
            if (!toInt(a, code) || !WindowCatalogue::IsValidType(code)) {
                error = "window type codes are 0..20, not " + a;
                return false;
            }
            o.windows << code;
        }
    }
    // The checks below run after every argument has been read, and only the first failing one is
    // reported. The port test requires exactly one of the two: with neither given (-1 and empty)
    // or with both given, the two sides are equal and the run is refused.
    if (o.role == 0)
        error = "--role is required";
    else if ((o.port >= 0) == !o.device.isEmpty())
        error = "give either --port N or --device PATH";
    else if (o.outDir.isEmpty())
        error = "--out is required";
    else if (!o.steps.isEmpty() && o.windows.size() != 1)
        error = "edit steps (--type, --click, --step, --choose) need exactly one window type";
    // Edit steps are only carried out in the accept pass, so giving any step turns that pass on.
    if (!o.steps.isEmpty()) o.accept = true;
    return error.isEmpty();
}

int RunSnapshot(const SnapshotOptions& o) {
    // Every requested type is checked before the output directory or any window is created, so an
    // unknown type leaves no partial output.
    QList<int> types = o.windows;
    if (types.isEmpty()) {
        for (int c = 0; c < WindowCatalogue::kTypeCount; ++c)
            if (DisplayWindowFactory::Exists(c)) types << c;
    }
    for (int c : types) {
        if (!DisplayWindowFactory::Exists(c)) {
            fail(QStringLiteral("this build has no window of type %1").arg(c));
            return 2;
        }
    }
    if (!QDir().mkpath(o.outDir)) {
        fail("cannot create " + o.outDir);
        return 2;
    }

    clsApplication app;
    // Nobody answers boxes here: every one is answered as --answer says and printed.
    SnapshotUi snapshotUi(o.answerYes);
    ui::setServices(&snapshotUi);
    const auto restoreUi = qScopeGuard([] { ui::setServices(nullptr); });
    app.LoginAs(QStringLiteral("SNAPSHOT"), o.role);
    mdiMain main;
    main.resize(1024, 720);
    main.show();
    try {
        main.setReadScanRate(qint16(o.scanRate));
        main.setWriteScanRate(qint16(o.scanRate));
        if (o.device.isEmpty()) {
            main.setCOM_Number(qint16(o.port));
        } else {
            // A device path is reached by mapping port number 1 to it and then selecting port 1.
            main.scanLoop()->serial().setPortOverrides({{1, o.device}});
            main.setCOM_Number(1);
        }
    } catch (const std::exception& e) {
        fail(QStringLiteral("cannot select the port: %1").arg(QString::fromLocal8Bit(e.what())));
        return 3;
    }
    if (!main.ConnectLink()) {
        const QString why = main.scanLoop()->serial().lastOpenFailure().message;
        fail("cannot connect: " + (why.isEmpty() ? QStringLiteral("the port did not open") : why));
        return 3;
    }

    if (o.linkMonitor) {
        // Opened before the cycles run, so the monitor shows the traffic of the first polls.
        if (QAction* open = main.findChild<QAction*>(QStringLiteral("mnuToolsLinkMonitor"))) open->trigger();
    }

    clsWndManager* windows = main.WindowMgr();
    for (int c : types) {
        if (!windows->CreateWnd(c, 0, 0, 0)) {
            fail(QStringLiteral("cannot open the window of type %1").arg(c));
            return 4;
        }
    }
    // Cascaded only when there are several windows, so that they do not cover one another in the
    // picture.
    if (types.size() > 1) clsQTR_Window().CascadeChildWindows(main);

    // A cycle: every packet in the queue answered once.
    CMsgManager* manager = app.MsgManager();
    // `replies` counts answered requests. For example, with 2 cycles, 6 packets in the queue and 0
    // replies so far, `wanted` is 12 and the timeout is 5000 + 12 × 50 × 4 = 7400 ms at a scan
    // rate of 50. With 0 cycles, `wanted` equals `replies` and the wait returns at once.
    int replies = 0;
    QObject::connect(manager, &CMsgManager::MessageReady, &main, [&replies] { ++replies; });
    auto runCycles = [&] {
        const int wanted = replies + o.cycles * manager->queueSize();
        const int timeoutMs = 5000 + (wanted - replies) * o.scanRate * 4;
        if (waitFor([&] { return replies >= wanted; }, timeoutMs)) return true;
        fail(QStringLiteral("the controller answered %1 of %2 requests within %3 ms")
                 .arg(replies)
                 .arg(wanted)
                 .arg(timeoutMs));
        return false;
    };
    if (!runCycles()) return 5;
    QStringList written;
    QSet<QString> used;
    // Two windows of the same class give "X" and "X_2", and a third gives "X_3"; the names are
    // shared by windows and dialogs.
    auto uniqueName = [&used](QString name) {
        QString n = name;
        for (int k = 2; used.contains(n); ++k) n = name + QStringLiteral("_%1").arg(k);
        used.insert(n);
        return n;
    };
    QList<QPointer<CDisplayWindow>> withDialog;  // windows whose setup dialog was captured
    for (CDisplayWindow* w : windows->DisplayWindows()) {
        QWidget& form = *w;
        if (!save(o.outDir, uniqueName(QString::fromLatin1(w->metaObject()->className())), form, written))
            return 6;
        if (!w->SetupAvailable()) continue;
        // The dialog is captured only when the user could open it now: a guest cannot, and before
        // every block of the group has been read it would show fields that were never read.
        if (!w->CanRunSetup()) {
            fail(QStringLiteral("%1: setup not available now (guest role, or not read yet: more --cycles)")
                     .arg(QString::fromLatin1(w->metaObject()->className())));
            continue;
        }
        CSetupDialog* dialog = w->SetupDialog();
        if (!dialog) continue;
        // Kept as QPointer so the accept pass skips a window that was deleted in the meantime, and
        // revisits only windows whose dialog was captured.
        withDialog << w;
        // Filling, sizing, showing and processing events lays out the real contents before the
        // grab. Hiding afterwards lets RunSetup show the dialog modally later on.
        dialog->FillFromData(w->Data());
        dialog->adjustSize();
        dialog->show();
        QApplication::processEvents();
        const bool ok = save(o.outDir, uniqueName(QString::fromLatin1(dialog->metaObject()->className())),
                             *dialog, written);
        dialog->hide();
        if (!ok) return 6;
    }
    if (frmLinkMonitor* monitor = main.linkMonitor()) {
        QApplication::processEvents();
        if (!save(o.outDir, QStringLiteral("frmLinkMonitor"), *monitor, written)) return 6;
    }
    QApplication::processEvents();
    const QString mainPng = QDir(o.outDir).filePath("mdiMain.png");
    if (!main.grab().save(mainPng, "PNG")) {
        fail("cannot write " + mainPng);
        return 6;
    }
    written << mainPng;

    QStringList accepted;
    if (o.accept) {
        for (const QPointer<CDisplayWindow>& w : withDialog) {
            if (!w) continue;
            int code = 0;
            // The first failure stops the pass with its exit code; no later dialog is accepted and
            // no further cycles run.
            const QString name = acceptSetup(*w, snapshotUi, o.steps, code);
            if (name.isEmpty()) return code;
            accepted << name;
        }
        // The writes are one-shot packets at the end of the queue: the cycles send them and poll
        // the blocks again, so what the controller took is read back.
        if (!runCycles()) return 5;
    }
    // Paths are printed only after a complete run, so a listed file set is always a whole one.
    main.DisconnectLink();
    for (const QString& f : written) std::printf("%s\n", qPrintable(f));
    for (const QString& a : accepted) std::printf("accepted %s\n", qPrintable(a));
    return 0;
}
