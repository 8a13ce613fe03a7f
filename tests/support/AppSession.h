#pragma once

// End-to-end harness, program side: the real program (application object, logged-in user, main
// window with its scan loop on a real QSerialPort) connected to a simulated controller of
// EndToEnd.h. Links against fc_ui.
//
//     E2E_REQUIRE_SIMULATOR();
//     e2e::Simulator sim;
//     QVERIFY2(sim.start({"--set", "2=2345"}), qPrintable(sim.errorString()));
//     e2e::AppSession s(sim, 2);                      // TECH, role 2, scan every 40 ms
//     QVERIFY(s.connectAndOpen({3}));                  // the link, then the Source Info window
//     CDisplayWindow* w = s.window(3);
//     QVERIFY(s.waitFresh(w));                         // every block of its group decoded
//     QCOMPARE(s.label(w, "lblSysVolt_2"), QStringLiteral("480"));
//     const qsizetype mark = sim.log().mark();
//     ScriptedUiServices ui;
//     e2e::AppSession::queueOk(ui, "SU_M852_SourceInfo", [](QDialog& d) {
//         ScriptedUiServices::setText(d, "txtSysVoltage_0", "208");
//     });
//     w->RunSetup();
//     QVERIFY(ui.allConsumed());
//     QVERIFY(s.waitWrites(1, mark));                  // on the scan loop's ticks, then 8 ticks more
//     QCOMPARE(sim.log().writesSince(mark).size(), 1);
//
// AppSession(sim, role, scanMs, user)  FC_HOME in a temporary folder, US English the default locale
//                      (the windows' dates and numbers compare as texts; the one before comes back
//                      with the session's end), the user logged in, the main window shown with both
//                      scan rates at scanMs and port 1 mapped to the device; not yet connected.
// open(type)           a display window of that type (nullptr when it cannot be made).
// connectAndOpen(types)  connects the link, then opens a window of each type; false when one fails.
// window(id)           the open display window of that WinID.
// label(window, name)  the text of a label of a window ("" when there is none).
// waitFresh(window)    waits on DataRefreshed until every block of the window's group is decoded.
// waitTicks(n)         waits for n ticks of the scan loop.
// waitWrites(n, mark)  waits, tick by tick, until the simulator has logged n writes since mark, then
//                      8 ticks more (in which a test checks nothing else was written); false when
//                      the writes or the ticks did not come.
// queueOk(ui, dialog, fill)  queues a setup dialog: `fill` edits it, then OK is clicked.

#include <QLabel>
#include <QLocale>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <functional>
#include <initializer_list>
#include <memory>

#include "EndToEnd.h"
#include "ScriptedUiServices.h"
#include "app/clsApplication.h"
#include "app/mdiMain.h"
#include "comm/CScanLoop.h"
#include "files/clsWndManager.h"
#include "groups/CDataGroup.h"
#include "groups/CDisplayWindow.h"

namespace e2e {

class AppSession {
public:
    AppSession(Simulator& sim, int role, int scanMs = 40, const QString& user = QStringLiteral("TECH"))
        : m_sim(sim) {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        qputenv("FC_HOME", m_home.path().toLocal8Bit());
        m_app = std::make_unique<clsApplication>();
        m_app->LoginAs(user, role);
        m_main = std::make_unique<mdiMain>();
        m_main->show();
        m_main->setReadScanRate(qint16(scanMs));
        m_main->setWriteScanRate(qint16(scanMs));
        m_main->scanLoop()->serial().setPortOverrides({{1, sim.devicePath()}});
        m_main->setCOM_Number(1);
    }
    ~AppSession() {
        m_main.reset();  // the windows and the scan loop before the application object
        m_app.reset();
        QLocale::setDefault(m_locale);
    }
    AppSession(const AppSession&) = delete;
    AppSession& operator=(const AppSession&) = delete;

    [[nodiscard]] mdiMain& main() { return *m_main; }
    [[nodiscard]] clsApplication& app() { return *m_app; }

    CDisplayWindow* open(int type) {
        if (!m_main->WindowMgr()->CreateWnd(type, 0, 0, 0)) return nullptr;
        return window(type);
    }
    bool connectAndOpen(std::initializer_list<int> types) {
        if (!m_main->ConnectLink()) return false;
        for (int type : types)
            if (!open(type)) return false;
        return true;
    }
    [[nodiscard]] CDisplayWindow* window(int id) const {
        for (CDisplayWindow* w : m_main->WindowMgr()->DisplayWindows())
            if (w->WinID() == id) return w;
        return nullptr;
    }
    [[nodiscard]] static QString label(const CDisplayWindow* w, const char* name) {
        const auto* l = w ? w->findChild<QLabel*>(QLatin1String(name)) : nullptr;
        return l ? l->text() : QString();
    }
    [[nodiscard]] QString label(int id, const char* name) const { return label(window(id), name); }

    bool waitFresh(const CDisplayWindow* w, int timeoutMs = 10000) {
        if (!w) return false;
        QDeadlineTimer deadline(timeoutMs);
        while (!w->Data().IsFresh()) {
            QSignalSpy refreshed(&w->Data(), &CDataGroup::DataRefreshed);
            if (deadline.hasExpired() || !refreshed.wait(int(qMax<qint64>(1, deadline.remainingTime()))))
                return w->Data().IsFresh();
        }
        return true;
    }
    bool waitTicks(int n, int timeoutMs = 10000) {
        QSignalSpy ticks(m_main->scanLoop(), &CScanLoop::ticked);
        QDeadlineTimer deadline(timeoutMs);
        while (ticks.size() < n)
            if (deadline.hasExpired() || !ticks.wait(int(qMax<qint64>(1, deadline.remainingTime()))))
                return false;
        return true;
    }

    bool waitWrites(qsizetype n, qsizetype mark = 0, int settleTicks = 8, int timeoutMs = 10000) {
        QSignalSpy ticks(m_main->scanLoop(), &CScanLoop::ticked);
        QDeadlineTimer deadline(timeoutMs);
        while (m_sim.log().writesSince(mark).size() < n)
            if (deadline.hasExpired() || !ticks.wait(int(qMax<qint64>(1, deadline.remainingTime()))))
                return false;
        return waitTicks(settleTicks, timeoutMs);
    }

    static void queueOk(ScriptedUiServices& ui, const char* dialog, std::function<void(QDialog&)> fill = {}) {
        ui.queueDialog(QLatin1String(dialog), [fill = std::move(fill)](QDialog& d) {
            if (fill) fill(d);
            return ScriptedUiServices::click(d, "cmdOK");
        });
    }

private:
    const QLocale m_locale;  // the default locale before the session
    Simulator& m_sim;
    QTemporaryDir m_home;
    std::unique_ptr<clsApplication> m_app;
    std::unique_ptr<mdiMain> m_main;
};

}  // namespace e2e
