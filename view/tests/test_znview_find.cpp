// The window's search that selects its match: the wrap rules ("wrapScan2"
// wrap, ask, stop), a selection that is the last match, and an empty match
// right at the start.

#include "test_znview_support.h"

#include "search/searchpattern.h"
#include "view/viewcursor.h"
#include "view/viewlinemgr.h"

#include <gtest/gtest.h>

using namespace znviewtest;

namespace {

QString g_status;

struct SSearchCase {
    const char *name;
    int wrap;     // 0 wrap, 1 ask, 2 stop
    bool answer;  // the answer to the question
    const char *pattern;
    uint32_t flags;
    int line, offset;             // the caret (logical)
    int selLine, selFrom, selTo;  // a selection on one line (selLine 0: none)
    bool continuing;
    bool found;
    int fromLine, fromOffset, toLine, toOffset;  // the match selected
    const char *status;
};

}  // namespace

TEST(ZnViewFind, FindAndSelectWrapsSelectionsAndEmptyMatches)
{
    const QString text = QStringLiteral("a foo\nb\nfoo foo\nc\n");
    const SSearchCase cases[] = {
        {"forward in the first pass", 0, false, "foo", 0, 1, 0, 0, 0, 0, false, true, 1, 2, 1, 5, ""},
        {"wrap without asking", 0, false, "a f", 0, 2, 0, 0, 0, 0, false, true, 1, 0, 1, 3, ""},
        {"ask, Yes wraps", 1, true, "a f", 0, 2, 0, 0, 0, 0, false, true, 1, 0, 1, 3, ""},
        {"ask, No stops",
         1,
         false,
         "a f",
         0,
         2,
         0,
         0,
         0,
         0,
         false,
         false,
         0,
         0,
         0,
         0,
         "検索パターンにマッチしませんでした。"},
        {"no wrap stops",
         2,
         false,
         "a f",
         0,
         2,
         0,
         0,
         0,
         0,
         false,
         false,
         0,
         0,
         0,
         0,
         "検索パターンにマッチしませんでした。"},
        // A wrapped pass that finds nothing says nothing.
        {"wrapped and still nothing", 0, false, "zzz", 0, 2, 0, 0, 0, 0, false, false, 0, 0, 0, 0, ""},
        // The selection is the last match: the next one is found.
        {"selection is the last match", 2, false, "foo", 0, 3, 3, 3, 0, 3, false, true, 3, 4, 3, 7, ""},
        // An empty match right at the caret is passed over, unless continuing.
        {"empty match at the start", 2, false, "o*", 1, 3, 0, 0, 0, 0, false, true, 3, 1, 3, 3, ""},
        {"empty match when continuing", 2, false, "o*", 1, 3, 0, 0, 0, 0, true, true, 3, 0, 3, 0, ""},
    };
    SFakeAppHost host;
    host.status = [](const QString &t) { g_status = t; };
    CZnView::setAppHost(&host);
    for (const SSearchCase &c : cases) {
        SViewFixture f(text, QStringLiteral("TEXT"), QSize(400, 300));
        globals().enums[GE::wrapScan2] = quint8(c.wrap);
        const bool answer = c.answer;
        int asked = 0;
        setSearchWrapQuestion([&asked, answer] {
            ++asked;
            return answer;
        });
        CViewCore &core = f.core();
        core.cancelSelection();
        core.setCursorPos(SLayoutPos(c.line, c.offset));
        if (c.selLine > 0)
            core.selectRange(SLayoutPos(c.selLine, c.selFrom), SLayoutPos(c.selLine, c.selTo), true, false);
        CSearchPattern pattern;
        ASSERT_TRUE(pattern.setPattern(QString::fromUtf8(c.pattern), c.flags)) << c.name;
        g_status = QStringLiteral("old");
        const SLayoutPos caretBefore = core.getCursorPos();
        EXPECT_EQ(f.view->findAndSelect(pattern, true, c.continuing), c.found) << c.name;
        EXPECT_EQ(asked, c.wrap == 1 ? 1 : 0) << c.name;
        EXPECT_EQ(g_status.toStdString(), c.status) << c.name;
        if (c.found) {
            if (c.fromLine != c.toLine || c.fromOffset != c.toOffset) {
                EXPECT_EQ(core.selectionKind, SelectionStream) << c.name;
                EXPECT_EQ(core.getSelStart(), SLayoutPos(c.fromLine, c.fromOffset)) << c.name;
                EXPECT_EQ(core.getSelEnd(), SLayoutPos(c.toLine, c.toOffset)) << c.name;
            }
            EXPECT_EQ(core.getCursorPos(), SLayoutPos(c.toLine, c.toOffset)) << c.name;
        } else {
            EXPECT_EQ(core.getCursorPos(), caretBefore) << c.name;
        }
    }
    setSearchWrapQuestion(nullptr);
    CZnView::setAppHost(nullptr);
    globals().enums[GE::wrapScan2] = 0;
}
