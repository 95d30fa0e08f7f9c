/*
 * Picks the updater's front end and hands control to runUpdater. One display test decides both the
 * application class and the interface: QApplication with message boxes, or QCoreApplication with
 * terminal streams. The application object must exist before the arguments are read or a box is
 * shown.
 */
#include "updater/ui/updaterapp.h"

#include "engine/ui/qttranslations.h"
#include "updater/updaterprogram.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>

#include <memory>

namespace {

const QString kTitle = QStringLiteral("znupdate");

}  // namespace

void CMessageBoxUpdaterUi::message(const QString &text)
{
    QMessageBox::information(nullptr, kTitle, text, QMessageBox::Ok);
}

IUpdaterUi::EAnswer CMessageBoxUpdaterUi::ask(const QString &text)
{
    const auto b = QMessageBox::question(
        nullptr, kTitle, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    // Closing the box with Escape counts as Cancel, as does any result other than Yes or No.
    return b == QMessageBox::Yes ? Yes : b == QMessageBox::No ? No : Cancel;
}

bool updaterHasDisplay()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    // Prefixes are compared because Qt allows options after the platform name, as in
    // "offscreen:...".
    if (platform.startsWith("offscreen") || platform.startsWith("minimal"))
        return false;
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

int runUpdaterMain(int argc, char **argv)
{
    const bool display = updaterHasDisplay();
    std::unique_ptr<QCoreApplication> app;
    if (display) {
        app = std::make_unique<QApplication>(argc, argv);
        installQtJapaneseTranslations();
    } else
        app = std::make_unique<QCoreApplication>(argc, argv);
    QStringList args = QCoreApplication::arguments();
    // The first entry is the program's own path.
    if (!args.isEmpty())
        args.removeFirst();
    CUpdaterSystem system;
    if (display) {
        CMessageBoxUpdaterUi ui;
        return runUpdater(args, ui, system);
    }
    CTerminalUpdaterUi ui(stdin, stdout);
    return runUpdater(args, ui, system);
}
