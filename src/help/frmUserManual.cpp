/*
 * Shows the installed HTML manual in a dialog of its own. IndexFile picks the first page from an
 * ordered list of folders. The constructor builds a toolbar over a QTextBrowser and loads that
 * page, or a page saying the manual is missing. Show reuses one window per owner, and find
 * searches forward with one wrap to the top.
 */
#include "help/frmUserManual.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

// Folders are tried in this order: FC_MANUAL_DIR when it is set and not empty, then manual beside
// the executable, then ../share/field-console/manual. The first folder holding a regular file
// index.html wins, and its path is returned absolute and cleaned so the .. is resolved.
QString frmUserManual::IndexFile() {
    QStringList folders;
    if (const QString dir = qEnvironmentVariable("FC_MANUAL_DIR"); !dir.isEmpty()) folders << dir;
    const QString app = QCoreApplication::applicationDirPath();
    folders << app + QStringLiteral("/manual") << app + QStringLiteral("/../share/field-console/manual");
    for (const QString& folder : folders) {
        const QFileInfo index(folder + QStringLiteral("/index.html"));
        if (index.isFile()) return QDir::cleanPath(index.absoluteFilePath());
    }
    return {};
}

frmUserManual::frmUserManual(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmUserManual"));
    setWindowTitle(QStringLiteral("Field Console User Manual"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    txtFind = new QLineEdit(this);
    txtFind->setObjectName(QStringLiteral("txtFind"));
    txtFind->setPlaceholderText(QStringLiteral("Search the manual"));
    txtFind->setClearButtonEnabled(true);
    cmdFind = new QPushButton(QStringLiteral("&Find"), this);
    cmdFind->setObjectName(QStringLiteral("cmdFind"));
    lblFound = new QLabel(this);
    lblFound->setObjectName(QStringLiteral("lblFound"));
    auto* home = new QPushButton(QStringLiteral("&Contents"), this);
    home->setObjectName(QStringLiteral("cmdContents"));
    auto* back = new QPushButton(QStringLiteral("&Back"), this);
    back->setObjectName(QStringLiteral("cmdBack"));
    txtManual = new QTextBrowser(this);
    txtManual->setObjectName(QStringLiteral("txtManual"));
    txtManual->setOpenExternalLinks(true);

    auto* bar = new QHBoxLayout;
    bar->addWidget(home);
    bar->addWidget(back);
    bar->addSpacing(12);
    bar->addWidget(txtFind, 1);
    bar->addWidget(cmdFind);
    bar->addWidget(lblFound);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(txtManual, 1);

    // The button and Enter in the search box run the same search; the result shows in lblFound and
    // the return value is dropped.
    connect(cmdFind, &QPushButton::clicked, this, [this] { find(txtFind->text()); });
    connect(txtFind, &QLineEdit::returnPressed, this, [this] { find(txtFind->text()); });
    connect(home, &QPushButton::clicked, txtManual, &QTextBrowser::home);
    connect(back, &QPushButton::clicked, txtManual, &QTextBrowser::backward);
    // Back follows the browser's history, so it starts disabled and is enabled only once there is
    // a page to go back to.
    connect(txtManual, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
    back->setEnabled(false);

    const QString index = IndexFile();
    if (index.isEmpty())
        txtManual->setHtml(QStringLiteral(
            "<h2>The user manual is not installed</h2><p>The program looks for "
            "<code>manual/index.html</code> "
            "beside the program and in <code>../share/field-console/manual</code>; set FC_MANUAL_DIR to "
            "another folder.</p>"));
    else
        txtManual->setSource(QUrl::fromLocalFile(index));
    // Sized from the font, 60 widths of M by 40 lines, so the window scales with the font.
    const int em = fontMetrics().horizontalAdvance(QLatin1Char('M'));
    resize(em * 60, fontMetrics().lineSpacing() * 40);
}

void frmUserManual::Show(QWidget* owner) {
    // Only direct children of owner are searched. A closed dialog is only hidden, so it is found
    // and shown again; with no owner, each call makes a new top-level window.
    auto* window = owner ? owner->findChild<frmUserManual*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (!window) window = new frmUserManual(owner);
    window->show();
    window->raise();
    window->activateWindow();
}

bool frmUserManual::find(const QString& text) {
    // An empty text searches nothing and leaves lblFound as it was.
    if (text.isEmpty()) return false;
    // QTextBrowser::find searches forward from the current cursor and selects the match, so
    // repeated searches step through the page.
    bool found = txtManual->find(text);
    if (!found) {
        // Wrap round to the start of the page.
        QTextCursor start = txtManual->textCursor();
        start.movePosition(QTextCursor::Start);
        txtManual->setTextCursor(start);
        found = txtManual->find(text);
    }
    // An empty label means found; the message stays until a later search succeeds.
    lblFound->setText(found ? QString() : QStringLiteral("Not found"));
    return found;
}
