#pragma once
// Shared fixture of the text window tests: an application, type settings
// with a fixed font size, and a window over an engine of given text.

#include "engine/editengine.h"
#include "settings/globalsettings.h"
#include "settings/typesettings.h"
#include "view/ui/znview.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QString>

#include <functional>
#include <memory>

namespace znviewtest {

inline QApplication *app()
{
    static int argc = 1;
    static char arg0[] = "test_znview";
    static char *argv[] = {arg0, nullptr};
    static QApplication *a = new QApplication(argc, argv);
    return a;
}

inline CGlobalSettings &globals()
{
    static CGlobalSettings *g = new CGlobalSettings();
    return *g;
}

inline bool haveJapaneseMonoFont()
{
    app();
    return QFontDatabase::families().contains(QStringLiteral("Noto Sans Mono CJK JP"));
}

inline QString goldenDir()
{
    // A relative source path is relative to the build directory, the parent
    // of the test program's folder (ctest runs it from elsewhere).
    QString file = QString::fromUtf8(__FILE__);
    if (QFileInfo(file).isRelative())
        file = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).absoluteFilePath(file);
    return QFileInfo(file).absolutePath() + QStringLiteral("/golden");
}

// A window over its own engine and type settings.
struct SViewFixture {
    std::unique_ptr<CTypeSettings> ts;
    std::unique_ptr<CEditEngine> engine;
    std::unique_ptr<CZnView> view;

    // shown false: the window is made and sized but not shown.
    explicit SViewFixture(const QString &text, const QString &type = QStringLiteral("CPP"),
                          QSize size = QSize(320, 160), bool lineNumbers = false, bool shown = true)
    {
        app();
        ts = std::make_unique<CTypeSettings>(type, &globals());
        ts->setBuiltinDefaults();
        ts->strings[TS::fontFace] = QStringLiteral("Noto Sans Mono CJK JP");
        ts->ints[TI::fontSize] = 9;
        ts->ints[TI::lineSpace] = 0;
        ts->bools[TB::number] = lineNumbers;
        ts->setDpi(96);
        engine = std::make_unique<CEditEngine>(ts.get());
        if (!text.isEmpty()) {
            STextPos p(1, 0);
            engine->insertAndUpdate(p, text, true);  // as loaded: no change marks
        }
        view = std::make_unique<CZnView>();
        view->setEngine(engine.get());
        view->setActiveView(true);
        // The viewport gets exactly the size asked for.
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setFrameShape(QFrame::NoFrame);
        view->resize(size);
        if (shown)
            view->show();
    }

    QString text() const { return engine->text(); }
    CViewCore &core() { return view->viewCore(); }
};

// The program around the views, as far as a test fills it in: each call
// goes to the function the test set (unset: the interface's default).
struct SFakeAppHost : IZnViewAppHost {
    std::function<void(const QString &)> status;
    std::function<bool(CZnView &)> pendingExCommand;
    std::function<bool()> pageTurnRequest;
    void showStatus(const QString &text) override
    {
        if (status)
            status(text);
    }
    bool runPendingExCommand(CZnView &view) override { return pendingExCommand && pendingExCommand(view); }
    bool takePageTurnRequest() override { return pageTurnRequest && pageTurnRequest(); }
};

struct SFakeFrameHost : IZnViewFrameHost {
    std::function<bool(int)> command;
    std::function<qint64(EViewMsg, const SViewParams &)> message;
    int overviewWidth = 0;
    bool runViewCommand(int id) override { return command && command(id); }
    qint64 viewMessage(EViewMsg m, const SViewParams &p) override { return message ? message(m, p) : 0; }
    int overviewColumnWidth() const override { return overviewWidth; }
};

}  // namespace znviewtest
