// Screenshots of the text window for a person to look at: run with
// ZN_SCREENSHOT_DIR set, under a real display server (xvfb-run), e.g.
//   ZN_SCREENSHOT_DIR=docs QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x800x24"
//       build/view/view_test_znview_shots
// Without the variable the test does nothing.

#include "settings/globalsettings_store.h"
#include "test_znview_support.h"

#include <QDir>
#include <QPixmap>

#include <gtest/gtest.h>

using namespace znviewtest;

namespace {

// Shows the fixture's window, lets it settle and saves a grab of it as name in the folder
// ZN_SCREENSHOT_DIR names. ASSERT_TRUE returns from this helper only, so after a failed save the
// test is marked failed but goes on to the next picture.
void shoot(SViewFixture &f, const QString &name)
{
    f.view->setWindowTitle(name);
    f.view->show();
    f.view->activateWindow();
    f.view->setFocus();
    // Showing, activating and focusing are answered through later events, and handling those can
    // post more, so several rounds run before the grab.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    const QString dir = qEnvironmentVariable("ZN_SCREENSHOT_DIR");
    const QPixmap pix = f.view->grab();
    // QPixmap::save takes the image format from the suffix of name and does not create folders:
    // the directory has to exist, or the save returns false.
    ASSERT_TRUE(pix.save(QDir(dir).filePath(name))) << name.toStdString();
}

}  // namespace

TEST(ZnViewShots, Screenshots)
{
    // Holds for an unset and for an empty variable, and comes before app() so that a skipped run
    // makes no QApplication here.
    if (qEnvironmentVariableIsEmpty("ZN_SCREENSHOT_DIR"))
        GTEST_SKIP() << "ZN_SCREENSHOT_DIR not set";
    app();
    // The keyword lists of the built-in types.
    CSettingsStore::instance().setProgramDir(QFileInfo(QString::fromUtf8(__FILE__)).absolutePath()
                                             + QStringLiteral("/../../settings/tests/golden"));
    {
        const QString cpp = QStringLiteral("#include <stdio.h>\n"
                                           "\n"
                                           "/* 挨拶を表示する */\n"
                                           "static int greet(const char *name, int count)\n"
                                           "{\n"
                                           "\tfor (int i = 0; i < count; ++i)\n"
                                           "\t\tprintf(\"こんにちは、%s さん\\n\", name);\n"
                                           "\treturn count * 2 + 0x10; // 戻り値\n"
                                           "}\n"
                                           "\n"
                                           "int main(void)\n"
                                           "{\n"
                                           "\treturn greet(\"世界\", 3);\n"
                                           "}\n");
        // Each picture has its own block, so one window is gone before the next is made. The last
        // argument turns the line numbers on.
        SViewFixture f(cpp, QStringLiteral("CPP"), QSize(640, 340), true);
        f.ts->bools[TB::viewTab] = true;
        // Lines count from 1 and offsets from 0: (7, 3) is the printf line, behind its two tabs
        // and the 'p'.
        f.core().setCursorPos(SLayoutPos(7, 3));
        shoot(f, QStringLiteral("view-cpp.png"));
    }
    {
        const QString txt = QStringLiteral("吾輩は猫である。名前はまだ無い。\n"
                                           "どこで生れたかとんと見当がつかぬ。\n"
                                           "何でも薄暗いじめじめした所でニャーニャー泣いていた事だけは記憶している。\n"
                                           "半角ｶﾀｶﾅ and ASCII text mixed 全角　空白\n");
        SViewFixture f(txt, QStringLiteral("TXT"), QSize(640, 200), true);
        f.core().selectRange(SLayoutPos(1, 4), SLayoutPos(3, 10), true, false);
        shoot(f, QStringLiteral("view-japanese.png"));
    }
    {
        // No newline ends this text, so its only line is also the one that meets the end of the
        // text.
        const QString txt = QStringLiteral("最後の行には改行がない\x01\x1b"
                                           "制御文字\tタブ");
        SViewFixture f(txt, QStringLiteral("TXT"), QSize(640, 120), true);
        f.core().setCursorPos(SLayoutPos(1, 3));
        f.view->setViMode(EViMode::Command);
        shoot(f, QStringLiteral("view-eof.png"));
    }
}
