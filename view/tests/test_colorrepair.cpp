// Colouring states follow multi-line edits, undo and redo made through the
// layout lines (the engine's change signal reports single-line changes only).

#include "view/viewharness.h"

#include "engine/editengine.h"
#include "settings/colorstate.h"
#include "settings/globalsettings.h"
#include "settings/typesettings.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

namespace {

QGuiApplication *guiApp()
{
    static int argc = 1;
    static char arg0[] = "test_colorrepair";
    static char *argv[] = {arg0, nullptr};
    static QGuiApplication *app = new QGuiApplication(argc, argv);
    return app;
}

int stateOf(CEditEngine &e, int line)
{
    computeColorStatesUpTo(e, line);
    return e.getLineColorState(line);
}

TEST(ColorRepair, MultiLineEditUndoAndRedoKeepStatesCurrent)
{
    guiApp();
    CGlobalSettings globals;
    CTypeSettings ts(QStringLiteral("CPP"), &globals);
    ts.setBuiltinDefaults();

    for (const bool wrapped : {false, true}) {
        SCOPED_TRACE(wrapped ? "wrapped" : "not wrapped");
        CViewHarness h(QStringLiteral("|int a;\nint b;\nint c;\nint d;\n"));
        if (wrapped)
            h.wrap(40);
        h.engine().setTypeSettings(&ts, false);
        resetColorStates(h.engine());
        for (int line = 1; line <= 4; ++line)
            ASSERT_EQ(stateOf(h.engine(), line), 0) << line;
        const int plain = stateOf(h.engine(), 4);

        // An opening comment typed with a newline: a multi-line insert.
        ASSERT_TRUE(h.type(QStringLiteral("/*\n")));
        const int inComment = stateOf(h.engine(), 5);
        {
            // What a fresh pass over the same text gives.
            CEditEngine fresh(h.engine().text().constData(), int(h.engine().text().size()), &ts);
            resetColorStates(fresh);
            EXPECT_EQ(stateOf(fresh, 5), inComment) << h.engine().text().toStdString();
        }
        EXPECT_NE(inComment, plain);

        ASSERT_TRUE(h.undo());
        EXPECT_EQ(h.engine().getLineColorState(4), plain);

        ASSERT_TRUE(h.redo());
        EXPECT_EQ(stateOf(h.engine(), 5), inComment);
        h.engine().setTypeSettings(nullptr, false);
    }
}

}  // namespace
