// Entry point of the editor.
#include "engine/testframework.h"
#include "engine/ui/imagepicture.h"
#include "engine/ui/qttranslations.h"
#include "shell/selftestenv.h"
#include "shell/ui/displaywait.h"
#include "shell/ui/znapp.h"

#include <QApplication>
#include <cstdio>
#include <cstring>

namespace {

// Starts either the self-tests or the editor, chosen by a "-unittest" or "/unittest" argument
// before an application object exists, since the test path makes its own.
bool hasOption(int argc, char **argv, const char *name)
{
    for (int i = 1; i < argc; ++i) {
        const char *a = argv[i];
        if ((a[0] == '-' || a[0] == '/') && std::strcmp(a + 1, name) == 0)
            return true;
    }
    return false;
}

// Runs the built-in self-test suites headless and reports through stdout.
int runSelfTests(int argc, char **argv)
{
    // Has to be set before QApplication, which picks its platform plugin on construction; a value
    // already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const CSelfTestEnvironment environment;
    const int failed = runUnitTests(QString());
    // Reduced to 0 or 1, because an exit status keeps only 8 bits and 256 would read as success.
    return failed == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv)
{
    if (hasOption(argc, argv, "unittest"))
        return runSelfTests(argc, argv);

    CJapaneseQtLocale japanese;
    CZnApp app(argc, argv);
    japanese.restore();
    CDisplayWait::install();
    useQtImagePictures();
    // A false result ends the process with the application's own code, without entering the event
    // loop.
    if (!app.initInstance())
        return app.exitCode();
    const int rc = app.exec();
    return rc != 0 ? rc : app.exitInstance();
}
