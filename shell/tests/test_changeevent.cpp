// The engine's change event keeps everything that depends on the text
// current by itself: two panes over one document (wrapped at different
// widths) show the layout lines a fresh build gives, the colouring states
// equal a fresh computation and the document's modified flag follows the
// save point, for every kind of change, made through a pane or through the
// engine alone.

#include "engine/editengine.h"
#include "engine/linemgr.h"
#include "engine/linerange.h"
#include "engine/profile.h"
#include "search/enginesearch.h"
#include "search/searchpattern.h"
#include "settings/colorstate.h"
#include "settings/globalsettings.h"
#include "settings/typesettings.h"
#include "document/doctextview.h"
#include "document/zndoc.h"
#include "view/layoutpos.h"
#include "view/viewlinemgr.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

// QGuiApplication keeps references to argc and argv, so both are static and live as long as the
// application object. That object is created on the first call and never deleted; later calls
// return the same one, as Qt allows a single application object per process.
QGuiApplication *guiApp()
{
    static int argc = 1;
    static char arg0[] = "test_changeevent";
    static char *argv[] = {arg0, nullptr};
    static QGuiApplication *app = new QGuiApplication(argc, argv);
    return app;
}

SLayoutParams params()
{
    SLayoutParams p;
    p.tabWidth = 4;
    return p;
}

std::string dump(const CViewLineMgr &m)
{
    std::string out;
    const CLayoutTable &t = m.table();
    for (int i = 0; i < t.size(); ++i) {
        const SLayoutLine r = t.get(i);
        out += std::to_string(r.logicalLine) + ":" + std::to_string(r.offset) + "+" + std::to_string(r.length) + " ";
    }
    return out;
}

// Lays the same engine's text out again from nothing, with the parameters and wrap width taken
// from the given pane, so one function serves both widths. The pane itself is only read: comparing
// it cannot bring a stale layout up to date.
std::string fresh(const CViewLineMgr &m)
{
    CViewLineMgr f(m.getEngine());
    f.setLayoutParams(m.params());
    f.rebuild(true, m.getWrapWidth(), true, true);
    return dump(f);
}

// Asks for the states up to each line before reading that line's, which is why the engine is not
// const. There is one number per line, so two texts with different line counts cannot compare
// equal.
std::string states(CEditEngine &e)
{
    std::string out;
    for (int line = 1; line <= e.lineCount(); ++line) {
        computeColorStatesUpTo(e, line);
        out += std::to_string(e.getLineColorState(line)) + " ";
    }
    return out;
}

// Computes the states in a separate engine built from the text alone, with the same type settings,
// so that nothing left over in the tested engine can leak into the expected value. The states are
// forgotten while the copy still exists, as the call needs the engine.
std::string freshStates(const CEditEngine &e, CTypeSettings *ts)
{
    const QString text = e.text();
    CEditEngine copy(text.constData(), int(text.size()), ts);
    resetColorStates(copy);
    const std::string out = states(copy);
    forgetColorStates(copy);
    return out;
}

// Holds one document with five seeded lines and two layouts over its engine, the panes. The tests
// change the text by some route and then call expectCurrent without rebuilding a pane themselves,
// so a layout that is right can only have been repaired by the change.
class ChangeEventTest : public ::testing::Test {
protected:
    // The temporary directory is static so that its files stay usable for every test of the suite,
    // not just until this function returns. Pointing the profile store there keeps the tests away
    // from the user's own settings.
    static void SetUpTestSuite()
    {
        guiApp();
        static QTemporaryDir profileDir;
        CProfileStore::instance().useFiles(profileDir.filePath("profile.ini"), profileDir.filePath("registry.ini"));
    }
    void SetUp() override
    {
        ts = std::make_unique<CTypeSettings>(QStringLiteral("CPP"), &globals);
        ts->setBuiltinDefaults();
        doc = std::make_unique<CZnDoc>();
        CEditEngine &e = *doc->engine();
        e.setTypeSettings(ts.get(), false);
        e.setNewlineCode(NewlineLf);
        STextPos p(1, 0);
        e.insertAndUpdate(p,
                          QStringLiteral("int one = 1; /* a comment\n"
                                         "that goes on */ int two;\n"
                                         "\tindented words that wrap around\n"
                                         "short\n"
                                         "the last line of the text\n"));
        // The seed text must not count as an edit: with its undo step dropped and the flag
        // cleared, the document starts unmodified with nothing to undo. The number of undo steps
        // counted in the first test relies on this.
        e.undoManager()->discardFrom(0);
        doc->setModifiedFlag(false);
        resetColorStates(e);
        // Both widths are smaller than the longer seeded lines, so both panes wrap, but at
        // different places. A repair that suits one width and not the other is then caught.
        for (int w : {9, 16}) {
            auto m = std::make_unique<CViewLineMgr>(&e);
            m->setLayoutParams(params());
            m->rebuild(true, w, true, true);
            panes.push_back(std::move(m));
        }
    }
    // The order matters. The panes were built on the engine's address, so they go first; the
    // colouring states are forgotten and the type settings detached while the engine is still
    // there; the document, through which the engine is reached, goes last.
    void TearDown() override
    {
        panes.clear();
        forgetColorStates(*doc->engine());
        doc->engine()->setTypeSettings(nullptr, false);
        doc.reset();
    }
    CEditEngine &engine() { return *doc->engine(); }
    // Compares both panes, the colouring states and the modified flag with freshly made values.
    // The checks are EXPECTs, so one failure does not hide the others, and the trace names the
    // change that led to it.
    void expectCurrent(const char *what, bool modified)
    {
        SCOPED_TRACE(what);
        for (auto &m : panes)
            EXPECT_EQ(dump(*m), fresh(*m)) << "width " << m->getWrapWidth();
        EXPECT_EQ(states(engine()), freshStates(engine(), ts.get()));
        EXPECT_EQ(doc->isModified(), modified);
    }

    // The type settings are given a pointer to globals, so globals is declared first and destroyed
    // after them. The later members likewise go before those they depend on.
    CGlobalSettings globals;
    std::unique_ptr<CTypeSettings> ts;
    std::unique_ptr<CZnDoc> doc;
    std::vector<std::unique_ptr<CViewLineMgr>> panes;
};

// Runs five kinds of change one after the other on the same text, then walks back and forth
// through all of them. Each step starts from the text the previous one left, so moving or adding a
// step changes the line numbers expected further down.
TEST_F(ChangeEventTest, EveryKindOfChangeKeepsPanesColoursAndFlagCurrent)
{
    std::vector<STextChange> heard;
    CScopedSignalConnection log =
        engine().changeSignal().connect([&](const STextChange &c) { heard.push_back(c); });
    expectCurrent("start", false);

    // A typed character, through the engine alone.
    STextPos at(3, 5);
    ASSERT_TRUE(engine().insertText(at, QStringLiteral("x"), 1));
    expectCurrent("typed character", true);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].firstLine, 3);
    EXPECT_EQ(heard[0].linesRemoved, 1);
    EXPECT_EQ(heard[0].linesInserted, 1);
    EXPECT_EQ(heard[0].from, STextPos(3, 5));
    EXPECT_EQ(heard[0].to, STextPos(3, 6));
    EXPECT_EQ(heard[0].reason, ETextChangeReason::Edit);

    // A multi-line paste that opens a comment, through the narrow pane.
    heard.clear();
    SLayoutPos paste(panes[0]->layoutLineOf(4), 2);
    ASSERT_TRUE(panes[0]->insertText(paste, QStringLiteral("/* pasted\nlines\nhere ")));
    expectCurrent("multi-line paste", true);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].firstLine, 4);
    EXPECT_EQ(heard[0].linesRemoved, 1);
    EXPECT_EQ(heard[0].linesInserted, 3);

    // A line-range shift, through the engine.
    heard.clear();
    ASSERT_TRUE(shiftLines(engine(), 2, 5, false));
    expectCurrent("line-range shift", true);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].firstLine, 2);
    EXPECT_EQ(heard[0].lineDelta(), 0);

    // A replacement over several lines that closes the comment early.
    heard.clear();
    STextPos ne;
    ASSERT_TRUE(engine().replaceText(STextPos(1, 4), STextPos(2, 3), QStringLiteral("*/ long\nreplacement "), ne));
    expectCurrent("range replace", true);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].firstLine, 1);
    EXPECT_EQ(heard[0].linesRemoved, 2);
    EXPECT_EQ(heard[0].linesInserted, 2);

    // A replacement of every match in a range (one event for all of them).
    heard.clear();
    CSearchPattern pattern;
    ASSERT_TRUE(pattern.setPattern(QStringLiteral("e"), 0));
    STextPos last;
    int count = 0, delta = 0;
    // Each replacement brings a newline, so the text grows by a line per match while the work goes
    // on. Listeners must still hear a single event that covers the whole result.
    ASSERT_TRUE(replaceAllInRange(engine(),
                                  STextPos(2, 0),
                                  engine().endPosition(),
                                  last,
                                  &pattern,
                                  QStringLiteral("E\n"),
                                  nullptr,
                                  nullptr,
                                  nullptr,
                                  &count,
                                  &delta));
    EXPECT_GT(count, 2);
    expectCurrent("replace all in a range", true);
    EXPECT_EQ(heard.size(), 1u);

    // Undo every step, then redo them all: back at the save point the flag
    // clears, away from it it is set again.
    int undone = 0;
    STextPos cursor, from, to;
    while (engine().canUndo()) {
        heard.clear();
        ASSERT_TRUE(engine().undo(cursor, from, to));
        ++undone;
        // The modified flag is expected to equal canUndo: it stays set while steps remain and
        // clears with the last undo, which reaches the save point made in SetUp.
        expectCurrent("undo", engine().canUndo());
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(heard[0].reason, ETextChangeReason::Undo);
    }
    // One step each for the typed character, the paste, the shift, the range replacement and the
    // replacement of all matches, however many matches there were.
    EXPECT_EQ(undone, 5);
    while (engine().canRedo()) {
        heard.clear();
        SLayoutPos layoutCursor;
        // The redo goes through the wider pane, while the undo went through the engine, so both
        // routes are covered. The first redo already leaves the save point, hence the flag is
        // expected set each time.
        ASSERT_TRUE(panes[1]->redo(layoutCursor));
        expectCurrent("redo", true);
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(heard[0].reason, ETextChangeReason::Redo);
    }
}

// Whatever changes the text tells that it starts once, before the first
// line changes: the listener still reads the text as it was.
TEST_F(ChangeEventTest, EveryKindOfChangeTellsItsStartOnceWithTheTextAsItWas)
{
    std::vector<QString> startedWith;
    CScopedSignalConnection log =
        engine().changeStartingSignal().connect([&] { startedWith.push_back(engine().text()); });
    STextPos cursor, from, to, ne;
    // The cases share one document and run in this order: undo takes back the range replacement,
    // redo brings it back, and clearing comes last because the others need lines to work on.
    const struct {
        const char *what;
        std::function<bool()> change;
    } cases[] = {
        {"typed character", [&] { STextPos at(3, 5); return engine().insertText(at, QStringLiteral("x"), 1); }},
        {"deletion", [&] { return engine().deleteText(STextPos(1, 0), STextPos(1, 4)); }},
        {"multi-line paste",
         [&] {
             SLayoutPos paste(panes[0]->layoutLineOf(4), 2);
             return panes[0]->insertText(paste, QStringLiteral("/* pasted\nlines\nhere "));
         }},
        {"line-range shift", [&] { return shiftLines(engine(), 2, 5, false); }},
        {"range replace",
         [&] { return engine().replaceText(STextPos(1, 4), STextPos(2, 3), QStringLiteral("*/ long\nrepl "), ne); }},
        {"undo", [&] { return engine().undo(cursor, from, to); }},
        {"redo", [&] { return engine().redo(cursor, from, to); }},
        {"edits in one scope",
         [&] {
             // Two insertions share this scope, so only the first may announce a start. The
             // expected list holds just the text from before both; a second announcement would add
             // an entry that already contains the "a".
             CEngineEdit::CChangeScope scope(engine(), ETextChangeReason::Edit);
             STextPos a(1, 0), b(2, 0);
             return engine().insertText(a, QStringLiteral("a")) && engine().insertText(b, QStringLiteral("b"));
         }},
        {"a batch of lines",
         [&] {
             CEngineEdit::CChangeScope scope(engine(), ETextChangeReason::Edit);
             CEngineEdit::CBatchScope batch(engine());
             return engine().rewriteLines({SLineRewrite{1, 0, 0, 0, 1}, SLineRewrite{3, 0, 0, 1, 1}},
                                          QStringLiteral("gh"));
         }},
        {"cleared", [&] { return engine().clearText(); }},
    };
    for (const auto &c : cases) {
        const QString before = engine().text();
        startedWith.clear();
        ASSERT_TRUE(c.change()) << c.what;
        // Guards against a change that reports success but does nothing, for which the next check
        // would prove little.
        EXPECT_NE(engine().text(), before) << c.what;
        EXPECT_EQ(startedWith, std::vector<QString>{before}) << c.what;
    }
}

TEST_F(ChangeEventTest, TheMergeOfABackgroundReadRepairsEveryPane)
{
    std::vector<STextChange> heard;
    CScopedSignalConnection log =
        engine().changeSignal().connect([&](const STextChange &c) { heard.push_back(c); });
    // The text read so far ends inside a line; the read continues it.
    STextPos end = engine().endPosition();
    // Leaves a last line without a newline and with an open comment, so the merge has to continue
    // both the line and its colouring. Undo and flag are then reset and the log emptied, so that
    // only the merge is judged.
    engine().insertAndUpdate(end, QStringLiteral("an unfinished /* line"));
    engine().undoManager()->discardFrom(0);
    doc->setModifiedFlag(false);
    heard.clear();

    CLineMgrImpl store(CLineMgrImpl::GrowStep);
    for (const char *line : {" that the read finishes */ int x;\n", "and a longer line that the panes wrap\n", "end"})
        store.appendText(QString::fromLatin1(line));
    const int before = engine().lineCount();
    ASSERT_TRUE(engine().appendAllLines(store));
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].reason, ETextChangeReason::Merge);
    EXPECT_EQ(heard[0].firstLine, before);
    EXPECT_EQ(heard[0].linesRemoved, 1);
    // The unfinished line is replaced by itself joined with the first stored line, followed by the
    // two others: one line removed, three inserted, starting at the line that was last before.
    EXPECT_EQ(heard[0].linesInserted, 3);
    expectCurrent("merge", false);
}

TEST_F(ChangeEventTest, ALoadRepairsEveryPaneAndLeavesTheFlagClear)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("loaded.cpp");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("/* a file\nwith a comment */\nint main() { return 0; }\n");
    }
    std::vector<STextChange> heard;
    CScopedSignalConnection log =
        engine().changeSignal().connect([&](const STextChange &c) { heard.push_back(c); });
    ASSERT_TRUE(engine().resetAndLoad(nullptr, path, 0));
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].reason, ETextChangeReason::Reload);
    EXPECT_EQ(heard[0].firstLine, 1);
    EXPECT_EQ(heard[0].linesRemoved, 5);
    EXPECT_EQ(heard[0].linesInserted, 3);
    expectCurrent("reload", false);
}

TEST_F(ChangeEventTest, ASaveTellsTheFlagClearAfterAnEdit)
{
    std::vector<bool> told;
    QObject::connect(doc.get(), &CZnDoc::modifiedChanged, [&](bool m) { told.push_back(m); });
    STextPos at(1, 0);
    ASSERT_TRUE(engine().insertText(at, QStringLiteral("x"), 1));
    doc->setModifiedFlag(false);  // as a save does
    // Exactly one notice per transition is expected, in order: set by the insertion, cleared by
    // the call.
    EXPECT_EQ(told, (std::vector<bool>{true, false}));
    EXPECT_FALSE(doc->isModified());
}

// A text view that notes what its document asks of its overview picture.
struct SOverviewLog : QObject, IDocTextView {
    std::string asked;
    QObject *activePaneOfFrame() const override { return nullptr; }
    bool hasPartnerView() const override { return false; }
    void alignLinkedViews() override {}
    bool isLayoutedMode() const override { return false; }
    void rebuildLayoutLines() override {}
    void invalidateOverviewImage() override { asked += "whole "; }
    void invalidateOverviewLines(int first, int last) override
    {
        asked += std::to_string(first) + "-" + std::to_string(last) + " ";
    }
    void rebuildCsvBlocks(bool) override {}
    int csvBlockCount() override { return 0; }
};

// An edit that keeps the number of lines has the views draw only its lines'
// rows of their overview pictures again, the first typed character of an
// unmodified text too; every other change has them drawn whole.
TEST_F(ChangeEventTest, AnEditThatKeepsTheLinesRedrawsOnlyTheirOverviewRows)
{
    SOverviewLog view;
    doc->addView(&view);
    STextPos ne;
    STextPos cursor, from, to;
    CSearchPattern pattern;
    ASSERT_TRUE(pattern.setPattern(QStringLiteral("e"), 0));
    auto type = [&](int line, int offset, const QString &text) {
        STextPos at(line, offset);
        return engine().insertText(at, text, 1);
    };
    struct SCase {
        const char *name;
        std::function<bool()> change;
        const char *asked;
    };
    const SCase cases[] = {
        {"the first typed character", [&] { return type(3, 5, QStringLiteral("x")); }, "3-3 "},
        {"the next one", [&] { return type(3, 6, QStringLiteral("y")); }, "3-3 "},
        {"a line's text deleted", [&] { return engine().deleteText(STextPos(4, 0), STextPos(4, 5)); }, "4-4 "},
        {"two lines replaced by two",
         [&] { return engine().replaceText(STextPos(1, 4), STextPos(2, 3), QStringLiteral("a\nb"), ne); },
         "1-2 "},
        {"a newline typed", [&] { return type(2, 1, QStringLiteral("\n")); }, "whole "},
        {"a line joined", [&] { return engine().deleteText(STextPos(2, 1), STextPos(3, 0)); }, "whole "},
        {"every match of a range replaced",
         [&] {
             STextPos last;
             int count = 0, delta = 0;
             return replaceAllInRange(engine(),
                                      STextPos(1, 0),
                                      engine().endPosition(),
                                      last,
                                      &pattern,
                                      QStringLiteral("E"),
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      &count,
                                      &delta)
                    && count > 1;
         },
         "2-5 "},  // its first to its last changed line
        {"a substitution of several lines as one batch",
         [&] {
             return engine().rewriteLines({{1, 0, 1, 0, 1}, {3, 0, 1, 1, 1}}, QStringLiteral("ZZ"));
         },
         "whole "},
        {"undo", [&] { return engine().undo(cursor, from, to); }, "whole "},
        {"redo", [&] { return engine().redo(cursor, from, to); }, "whole "},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        view.asked.clear();
        ASSERT_TRUE(c.change());
        EXPECT_EQ(view.asked, c.asked);
    }
    // The view is a local object while the document lives until TearDown, so it is taken off the
    // document before it is destroyed.
    doc->removeView(&view);
}

}  // namespace
