#pragma once
// The application of a script test: the script layer wired once, its output
// collected into the string the test passes, and a wait for the run's end.

#include "apptestutil.h"
#include "script/ui/scriptrun.h"
#include "shell/ui/scriptwiring.h"

#include <QTest>

inline CZnApp *scriptTestApp(const char *name, QString *output)
{
    static QString *sink = nullptr;
    CZnApp *a = testApp(name, 900, 600);
    static bool wired = false;
    if (!wired) {
        wired = true;
        installScriptLayer(a, a->mainFrame());
    }
    sink = output;
    a->outputSink = [](const QString &text, bool, bool) {
        if (sink)
            *sink += text;
    };
    return a;
}

// Waits for the running script to end, polling every 10 ms.
inline bool waitScriptIdle(int polls)
{
    for (int k = 0; k < polls && currentScriptRun(); ++k)
        QTest::qWait(10);
    return currentScriptRun() == nullptr;
}
