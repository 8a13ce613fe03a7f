/*
 * Implements IUiServices with Qt's QMessageBox and QFileDialog, translating the program's Icon,
 * Buttons and Answer enums to Qt values and back. services() hands out one process-wide
 * QtUiServices unless setServices has installed a replacement. The free message() routes through
 * services() with kProductName as the title, so every caller of it reaches the replacement.
 */
#include "base/UiServices.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>

namespace ui {
namespace {

QMessageBox::Icon toQt(Icon icon) {
    switch (icon) {
        case Icon::Critical: return QMessageBox::Critical;
        case Icon::Question: return QMessageBox::Question;
        case Icon::Exclamation: return QMessageBox::Warning;
        case Icon::Information: return QMessageBox::Information;
        case Icon::None: break;
    }
    // Icon::None, and any value outside the enum, shows no icon.
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons toQt(Buttons buttons) {
    switch (buttons) {
        case Buttons::Ok: return QMessageBox::Ok;
        case Buttons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
        case Buttons::YesNo:
        // YesNoDefaultNo has the same buttons; message() changes only its default and escape
        // button.
        case Buttons::YesNoDefaultNo: return QMessageBox::Yes | QMessageBox::No;
        case Buttons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        case Buttons::RetryCancel: return QMessageBox::Retry | QMessageBox::Cancel;
        case Buttons::AbortRetryIgnore: return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    }
    return QMessageBox::Ok;
}

Answer fromQt(int button) {
    switch (button) {
        case QMessageBox::Ok: return Answer::Ok;
        case QMessageBox::Yes: return Answer::Yes;
        case QMessageBox::No: return Answer::No;
        case QMessageBox::Retry: return Answer::Retry;
        case QMessageBox::Abort: return Answer::Abort;
        case QMessageBox::Ignore: return Answer::Ignore;
        // Cancel, and any button not listed, reads as Cancel.
        default: return Answer::Cancel;
    }
}

class QtUiServices final : public IUiServices {
public:
    Answer message(QWidget* parent, const QString& text, const QString& title, Icon icon,
                   Buttons buttons) override {
        QMessageBox box(toQt(icon), title, text, toQt(buttons), parent);
        if (buttons == Buttons::YesNoDefaultNo) {
            // Enter and Escape both answer No, so a stray key press cannot confirm.
            box.setDefaultButton(QMessageBox::No);
            box.setEscapeButton(QMessageBox::No);
        }
        return fromQt(box.exec());
    }

    void notice(QWidget* parent, const QString& text, const QString& title, Icon icon) override {
        // Returns at once: the box is non-modal and deletes itself when closed, so no caller waits
        // on it or keeps it.
        auto* box = new QMessageBox(toQt(icon), title, text, QMessageBox::Ok, parent);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::NonModal);
        box->show();
    }

    std::optional<QString> fileDialog(QWidget* parent, const FileDialogRequest& r) override {
        QFileDialog dialog(parent, r.title);
        dialog.setAcceptMode(r.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
        dialog.setFileMode(r.open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        dialog.setNameFilters(r.filters);
        // A negative or out-of-range index leaves the dialog's default filter selected.
        if (r.selectedFilter >= 0 && r.selectedFilter < r.filters.size())
            dialog.selectNameFilter(r.filters.at(r.selectedFilter));
        dialog.setDefaultSuffix(r.defaultSuffix);
        if (!r.fileName.isEmpty()) dialog.selectFile(r.fileName);
        if (!r.confirmOverwrite) dialog.setOption(QFileDialog::DontConfirmOverwrite);
        // Cancel, or accepting with no file, gives nullopt; otherwise the result is the first
        // selected file.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
        return dialog.selectedFiles().constFirst();
    }

    int execDialog(QDialog& dialog) override { return dialog.exec(); }

    void beep() override { QApplication::beep(); }
};

// Not owned. Whoever installs a replacement must keep it alive, and setServices(nullptr) returns
// to the Qt implementation.
IUiServices* g_replacement = nullptr;

}  // namespace

IUiServices& services() {
    static QtUiServices real;
    return g_replacement ? *g_replacement : real;
}

void setServices(IUiServices* replacement) { g_replacement = replacement; }

Answer message(QWidget* parent, const QString& text, Icon icon, Buttons buttons) {
    return services().message(parent, text, kProductName, icon, buttons);
}

}  // namespace ui
