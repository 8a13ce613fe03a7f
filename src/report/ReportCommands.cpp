/*
 * Carries out the File menu's Compare Setup and Service Report commands. Each starts with file
 * dialogs and message boxes, then, when the controller is connected, hands the reading to an
 * object driven by the scan loop's ticks: a C_M852_SetupSave for the compare, a ReportCollector
 * for the report. Their signals come back to lambdas that fill the compare window or call
 * finishReport. Each reader is held in a unique_ptr while it works and is released to deleteLater
 * when it signals, so busy() is true just while m_collector is set. The LinkTally made at
 * construction supplies the exchange counts each report states.
 */
#include "report/ReportCommands.h"

#include <QAction>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QStatusBar>

#include "app/ProductInfo.h"
#include "app/clsApplication.h"
#include "base/UiServices.h"
#include "comm/CMsgManager.h"
#include "comm/CScanLoop.h"
#include "files/C_M852_SetupSave.h"
#include "report/LinkTally.h"
#include "report/ReportCollector.h"
#include "report/frmCompareSetup.h"
#include "users/clsUser.h"

namespace {

// Null when there is no application instance, so every caller must allow for a missing manager.
CMsgManager* manager() {
    const clsApplication* app = clsApplication::instance();
    return app ? app->MsgManager() : nullptr;
}

// False both without a manager and with one that is not connected; both commands use it to choose
// between the live controller and files.
bool connected() {
    CMsgManager* m = manager();
    return m && m->IsConnected();
}

// Shows the text for 10 seconds in the owner's status bar; does nothing when the owner is not a
// QMainWindow, so callers need not check.
void status(QWidget* owner, const QString& text) {
    if (auto* main = qobject_cast<QMainWindow*>(owner)) main->statusBar()->showMessage(text, 10000);
}

// Shared by the compare's two setup-file dialogs and the report's reference-file dialog.
const QStringList kSetupFilters{QStringLiteral("Setup Data Files (*.sdf)"), QStringLiteral("All Files (*)")};

}  // namespace

// The tally is given the manager as it is at construction; a null manager is passed on as it is.
ReportCommands::ReportCommands(QWidget* owner, CScanLoop* loop, QMdiArea* area)
    : m_owner(owner), m_loop(loop), m_area(area), m_tally(std::make_unique<LinkTally>(manager())) {}

ReportCommands::~ReportCommands() = default;

// The report item's enabled state is set again each time the menu is about to open, so it follows
// the connection without any other signal.
void ReportCommands::addFileItems(QMenu* file) {
    auto* compare = file->addAction(QStringLiteral("Compa&re Setup..."));
    compare->setObjectName(QStringLiteral("mnuFileCompareSetup"));
    connect(compare, &QAction::triggered, this, &ReportCommands::CompareSetup);
    auto* report = file->addAction(QStringLiteral("Service Re&port..."));
    report->setObjectName(QStringLiteral("mnuFileServiceReport"));
    connect(report, &QAction::triggered, this, &ReportCommands::MakeServiceReport);
    // The report reads the controller: offered while connected and not already being made.
    connect(file, &QMenu::aboutToShow, this, [report] { report->setEnabled(connected()); });
}

// Only the first kFileSize bytes are passed to SetupRecord::fromBytes, which decides whether they
// form a record. On an open failure or a rejected record the user is told here, so callers simply
// return on nullopt.
std::optional<SetupRecord::Words> ReportCommands::readSetupFile(const QString& fileName) {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        ui::message(m_owner, QStringLiteral("Unable to read %1: %2").arg(fileName, f.errorString()),
                    ui::Icon::Exclamation);
        return std::nullopt;
    }
    const QByteArray bytes = f.read(SetupRecord::kFileSize);
    auto words = SetupRecord::fromBytes(bytes);
    if (!words)
        ui::message(m_owner,
                    QStringLiteral("%1 is not a setup file: it holds %2 bytes, a setup file %3.")
                        .arg(fileName)
                        .arg(bytes.size())
                        .arg(SetupRecord::kFileSize),
                    ui::Icon::Exclamation);
    return words;
}

// File B is picked first; A is the live controller when connected with a scan loop, otherwise a
// second file. Cancelling either dialog, or an unreadable file, ends the command with no window.
void ReportCommands::CompareSetup() {
    ui::FileDialogRequest request;
    request.title = QStringLiteral("Compare Setup - Setup File");
    request.defaultSuffix = QStringLiteral("sdf");
    request.filters = kSetupFilters;
    const auto nameB = ui::services().fileDialog(m_owner, request);
    if (!nameB || nameB->isEmpty()) return;
    const auto b = readSetupFile(*nameB);
    if (!b) return;

    // Both are needed: the live read is driven by the loop's ticks.
    const bool live = connected() && m_loop;
    QString nameA = QStringLiteral("Controller");
    std::optional<SetupRecord::Words> a;
    if (!live) {
        request.title = QStringLiteral("Compare Setup - Second Setup File");
        const auto other = ui::services().fileDialog(m_owner, request);
        if (!other || other->isEmpty()) return;
        a = readSetupFile(*other);
        if (!a) return;
        nameA = QFileInfo(*other).fileName();
    }
    // One compare window at a time: the previous one is closed, and with WA_DeleteOnClose it
    // deletes itself, which clears the QPointer.
    if (m_compare) m_compare->close();
    auto* window = new frmCompareSetup(nameA, QFileInfo(*nameB).fileName(), m_owner);
    window->setAttribute(Qt::WA_DeleteOnClose);
    m_compare = window;
    if (a) {
        window->setRecords(*a, *b);
    } else {
        // The controller's settings, read as Save Setup reads them, by an object of this command's
        // own (a save in progress is not disturbed: each object takes only the replies it waits for).
        m_compareB = *b;
        // B is kept in m_compareB because the lambdas below run after this method has returned.
        window->setWaiting(QStringLiteral("Reading the controller's settings..."));
        m_liveRead = std::make_unique<C_M852_SetupSave>(manager());
        connect(m_loop, &CScanLoop::ticked, m_liveRead.get(), &C_M852_SetupSave::OnScanTick);
        // m_compare is a QPointer, so a window closed before the reply is skipped; release() hands
        // the reader to deleteLater because it is the sender of the signal being handled.
        connect(m_liveRead.get(), &C_M852_SetupSave::SetupRead, this, [this] {
            if (m_compare) m_compare->setRecords(m_liveRead->Record(), m_compareB);
            m_liveRead.release()->deleteLater();
        });
        connect(m_liveRead.get(), &C_M852_SetupSave::SaveFailed, this, [this](const QString& reason) {
            if (m_compare)
                m_compare->setFailure(QStringLiteral("The controller's settings could not be read: ") +
                                      reason);
            m_liveRead.release()->deleteLater();
        });
        // Started only after both signals are connected, so a reply or failure emitted during this
        // call still reaches them.
        m_liveRead->ReadSetup();
    }
    window->show();
}

void ReportCommands::MakeServiceReport() {
    // A report whose link went down gets no more replies: it is given up when the next one starts.
    if (busy() && !connected()) m_collector.reset();
    if (busy()) {
        ui::message(m_owner, QStringLiteral("The service report is still being read from the controller."),
                    ui::Icon::Information);
        return;
    }
    // A scan loop is needed as well, because the collector reads on its ticks.
    if (!connected() || !m_loop) {
        ui::message(
            m_owner,
            QStringLiteral("Connect to the controller first: the report reads its settings, maintenance "
                           "counters and event history."),
            ui::Icon::Exclamation);
        return;
    }
    ui::FileDialogRequest request;
    request.open = false;
    request.title = QStringLiteral("Service Report");
    request.fileName =
        QStringLiteral("service-report-%1.pdf").arg(QDate::currentDate().toString(Qt::ISODate));
    request.defaultSuffix = QStringLiteral("pdf");
    request.filters = {QStringLiteral("PDF Files (*.pdf)"), QStringLiteral("HTML Files (*.html)")};
    const auto file = ui::services().fileDialog(m_owner, request);
    if (!file || file->isEmpty()) return;
    // Checked here because the user can type any suffix; finishReport relies on this check when it
    // dereferences FormatOf.
    if (!ServiceReport::FormatOf(*file)) {
        ui::message(m_owner, QStringLiteral("A service report is a .pdf or an .html file."),
                    ui::Icon::Exclamation);
        return;
    }

    // Cleared before the questions so nothing from an earlier report is carried into this one.
    m_report = ServiceReportData{};
    if (ui::message(m_owner,
                    QStringLiteral("Compare the controller's settings with a setup file in the report?"),
                    ui::Icon::Question, ui::Buttons::YesNo) == ui::Answer::Yes) {
        ui::FileDialogRequest ref;
        ref.title = QStringLiteral("Service Report - Setup File");
        ref.defaultSuffix = QStringLiteral("sdf");
        ref.filters = kSetupFilters;
        const auto refName = ui::services().fileDialog(m_owner, ref);
        // Cancelling the reference dialog still makes the report, without its differences section;
        // an unreadable reference ends the command, readSetupFile having told the user.
        if (refName && !refName->isEmpty()) {
            m_report.reference = readSetupFile(*refName);
            if (!m_report.reference) return;
            m_report.referenceName = QFileInfo(*refName).fileName();
        }
    }
    m_reportFile = *file;
    m_report.created = QDateTime::currentDateTime();
    m_report.programVersion = QLatin1String(ProductInfo::kVersionText);
    if (const clsApplication* app = clsApplication::instance(); app && app->CurrentUser())
        m_report.technician = app->CurrentUser()->Name();
    const qint16 port = m_loop->serial().COM_Number();
    // Port 0 stands for the built-in simulated controller; any other number reads, for example,
    // "port 3".
    m_report.connection = port == 0 ? QStringLiteral("built-in simulated controller (port 0)")
                                    : QStringLiteral("port %1").arg(port);

    // Both outcomes go through finishReport, which releases the collector, so busy() turns false
    // either way.
    m_collector = std::make_unique<ReportCollector>(manager(), m_loop, 3);
    connect(m_collector.get(), &ReportCollector::Finished, this, [this] { finishReport(true, {}); });
    connect(m_collector.get(), &ReportCollector::Failed, this,
            [this](const QString& r) { finishReport(false, r); });
    status(m_owner, QStringLiteral("Service report: reading the controller..."));
    m_collector->start();
}

// On failure the status message is replaced by an empty one and nothing is written; on success the
// collector's data, the tally's counts and pictures of the visible display windows are added
// before writing.
void ReportCommands::finishReport(bool ok, const QString& reason) {
    // Called from the collector's signal: it is deleted once this returns.
    ReportCollector* collector = m_collector.release();
    // deleteLater deletes only once control is back in the event loop, so collector stays usable
    // for fill() below.
    collector->deleteLater();
    if (!ok) {
        status(m_owner, QString());
        ui::message(m_owner, QStringLiteral("Unable to make the service report: %1.").arg(reason),
                    ui::Icon::Exclamation);
        return;
    }
    collector->fill(m_report);
    m_report.exchanges = m_tally->counts();
    // m_area is a QPointer, so a destroyed area gives no pictures; hidden subwindows and those
    // without a widget are left out.
    if (m_area)
        for (QMdiSubWindow* sub : m_area->subWindowList())
            if (sub->widget() && sub->isVisible())
                m_report.pictures.append({sub->widget()->windowTitle(), sub->widget()->grab().toImage()});
    QString error;
    // FormatOf has a value here: MakeServiceReport refused any file name it does not accept.
    if (!ServiceReport::Write(m_report, m_reportFile, *ServiceReport::FormatOf(m_reportFile),
                              ServiceReport::DefaultPageSize(), &error)) {
        status(m_owner, QString());
        ui::message(m_owner, QStringLiteral("Unable to write %1: %2").arg(m_reportFile, error),
                    ui::Icon::Exclamation);
        return;
    }
    status(m_owner, QStringLiteral("Service report saved: %1").arg(m_reportFile));
    ui::message(m_owner, QStringLiteral("Service report saved to %1.").arg(m_reportFile),
                ui::Icon::Information);
}
