// Output benchmark: 1,000,000 lines sent one line per call through the
// application's output sink, once with the docked output bar as the
// destination and once with an output document's view, and the same lines
// appended to a QPlainTextEdit with appendPlainText (the usual Qt way to
// show a growing log). Prints lines per second of each and our rate over
// the peer's.
//
// Usage: bench_output [lines]   (default 1000000)

#include "engine/profile.h"
#include "settings/globalsettings.h"
#include "shell/ui/mainframe.h"
#include "shell/ui/opendoc.h"
#include "shell/ui/outputbar.h"
#include "shell/ui/znapp.h"

#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

double seconds(const std::function<void()> &work)
{
    const auto t0 = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

QString lineText(int i)
{
    return QStringLiteral("src/file%1.cpp(%2): a line of tool output\n").arg(i % 97).arg(i);
}

}  // namespace

int main(int argc, char **argv)
{
    const int lines = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000000;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dir;
    CProfileStore::instance().useFiles(dir.filePath("profile.ini"), dir.filePath("registry.ini"));
    int zargc = 1;
    char arg0[] = "bench_output";
    char *zargv[] = {arg0, nullptr};
    CZnApp app(zargc, zargv);
    if (!app.initHeadless(true))
        return 1;
    installDocumentLayer(&app, app.mainFrame());
    app.mainFrame()->resize(1000, 700);
    app.mainFrame()->show();
    QCoreApplication::processEvents();
    CGlobalSettings *gs = globalSettingsInstance();

    gs->bools[GB::outputViewOrBar] = true;
    const double bar = seconds([&] {
        for (int i = 0; i < lines; ++i)
            app.appendOutput(lineText(i), false, false);
        QCoreApplication::processEvents();
    });
    const int barLines = app.outputBar()->pane()->lineMgr()->lineCount();
    app.outputBar()->clear();

    gs->bools[GB::outputViewOrBar] = false;
    const double view = seconds([&] {
        for (int i = 0; i < lines; ++i)
            app.appendOutput(lineText(i), false, false);
        QCoreApplication::processEvents();
    });

    QPlainTextEdit peer;
    peer.resize(1000, 200);
    peer.show();
    const double plain = seconds([&] {
        for (int i = 0; i < lines; ++i) {
            QString t = lineText(i);
            t.chop(1);
            peer.appendPlainText(t);
        }
        QCoreApplication::processEvents();
    });

    std::printf("lines: %d (bar pane holds %d)\n", lines, barLines);
    std::printf("sink to output bar:          %12.0f lines/s\n", lines / bar);
    std::printf("sink to output document:     %12.0f lines/s\n", lines / view);
    std::printf("QPlainTextEdit append:       %12.0f lines/s\n", lines / plain);
    std::printf("ratio bar / peer:            %12.2f\n", plain / bar);
    std::printf("ratio document / peer:       %12.2f\n", plain / view);
    return 0;
}
