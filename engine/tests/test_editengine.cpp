/*
 * Drives CEditEngine through building, reading, editing, undo and redo, and compares what it holds
 * with expected tables, a second engine or a plain string. Helpers turn an engine into a list of
 * its lines, check how the text is cut into lines and log the one-line change signal. Positions
 * are pairs of a line counted from 1 and an offset counted from 0 in UTF-16 units, and line
 * lengths include the line end. Most edit tests follow one order: build, edit, compare, then undo
 * and redo and compare again, because the undo records depend on the state the edit left.
 */
#include "engine/appservices.h"
#include "engine/appservices_fake.h"
#include "engine/editengine.h"
#include "engine/fileload.h"
#include "engine/linerange.h"
#include "engine/loadstate.h"
#include "random_positions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <functional>
#include <iterator>

#include <QMap>
#include <random>
#include <vector>

namespace {

// The constructor cuts lines at LF only, so text with a lone CR comes out as one long line here. A
// test that needs a CR to end a line has to use engineOfLines() or type the text in with
// insertText().
std::unique_ptr<CEditEngine> engineOf(const QString &text)
{
    return std::make_unique<CEditEngine>(text.constData(), int(text.size()));
}

// Lines are asked for from 1 to lineCount() and keep their line ends, so two results differ when
// the same text is cut differently, which comparing text() cannot show. An empty engine gives an
// empty list, not a list with one empty string.
std::vector<QString> linesOf(const CEditEngine &e)
{
    std::vector<QString> out;
    for (int i = 1; i <= e.lineCount(); ++i)
        out.push_back(e.lineString(i));
    return out;
}

// Every line but the last ends with one newline (CR LF, LF or CR) and no
// line holds CR or LF anywhere else.
::testing::AssertionResult wellFormed(const CEditEngine &e)
{
    for (int i = 1; i <= e.lineCount(); ++i) {
        const QString s = e.lineString(i);
        // An empty text has zero lines, so a record without any characters is an error even as the
        // last line.
        if (s.isEmpty())
            return ::testing::AssertionFailure() << "line " << i << " is empty";
        // The whole trailing run of CR and LF is taken off first and then judged as one piece. For
        // "a\r\r\n" content stops at 1 and the run is three units long, which is none of the
        // accepted line ends; "\n\r" fails in the same way.
        int content = int(s.size());
        while (content > 0 && (s[content - 1] == u'\r' || s[content - 1] == u'\n'))
            --content;
        const QString nl = s.mid(content);
        if (!(nl.isEmpty() || nl == QLatin1String("\r\n") || nl == QLatin1String("\n") || nl == QLatin1String("\r")))
            return ::testing::AssertionFailure() << "line " << i << " has newline run of " << nl.size();
        // Only the last line may go without a line end; without one on an inner line, two records
        // would really be a single line of text.
        if (nl.isEmpty() && i != e.lineCount())
            return ::testing::AssertionFailure() << "inner line " << i << " lacks a newline";
        // With the trailing run gone, a CR or LF found here lies inside the line. "ab\rcd\r" kept
        // as one line fails at index 2, so this check does not suit engines built by the
        // constructor from text with lone CRs.
        for (int k = 0; k < content; ++k)
            if (s[k] == u'\r' || s[k] == u'\n')
                return ::testing::AssertionFailure() << "line " << i << " holds a line break at " << k;
    }
    // A text with no lines counts as ending with a newline, since the next append then starts a
    // line of its own.
    if (e.endsWithNewline()
        != (e.lineCount() == 0 || e.lineString(e.lineCount()).endsWith(u'\n')
            || e.lineString(e.lineCount()).endsWith(u'\r')))
        return ::testing::AssertionFailure() << "endsWithNewline is wrong";
    return ::testing::AssertionSuccess();
}

// Collects what textChangedSignal() reports, in order. The handler holds this, so a log has to
// stay where it was made: a copy or a move would leave the handler writing into the first object.
// Tests create it after building the engine, so only later edits are counted.
struct SignalLog {
    struct Entry {
        STextPos start;
        int removed;
        int inserted;
    };
    std::vector<Entry> entries;
    // Declared after entries on purpose: members are built in order and destroyed in reverse, so
    // the list exists before the handler can run and outlives the connection.
    CScopedSignalConnection conn;
    explicit SignalLog(CEditEngine &e)
        : conn(e.textChangedSignal().connect([this](const STextPos &s, int r, int i) {
              entries.push_back({s, r, i});
          }))
    {
    }
};

// ---- construction and reading ----

TEST(EditEngineRead, NewEngineIsEmpty)
{
    CEditEngine e;
    EXPECT_EQ(e.lineCount(), 0);
    EXPECT_TRUE(e.endsWithNewline());
    EXPECT_EQ(e.endPosition(), STextPos(1, 0));
    // Filled beforehand so that the check below proves a failed getText() empties its output
    // instead of leaving it alone.
    QString out = QStringLiteral("x");
    EXPECT_FALSE(e.getText(STextPos(1, 0), STextPos(5, 0), out));
    EXPECT_TRUE(out.isEmpty());
    EXPECT_EQ(e.newlineCode(), NewlineUnknown);
    EXPECT_EQ(e.newlineString(), QStringLiteral("\n"));
    EXPECT_FALSE(e.isModified());
    EXPECT_EQ(e.lastEditPos(), STextPos(0, 0));
    for (const STextPos &m : e.marks())
        EXPECT_EQ(m.line, 0);
}

// What a reader keeps by the change count (a view's row keys) may outlive
// the engine: an engine made in its place, even at the same address, never
// shows a value the other showed, and every change of the lines, in place
// or not, gives a value not seen before.
TEST(EditEngineRead, ChangeCountsAreNeverSharedBetweenEngines)
{
    // Outlives all the rounds, so a value is compared with those of engines already destroyed, not
    // only with earlier ones of the same engine.
    std::vector<quint64> seen;
    auto fresh = [&seen](quint64 value) {
        EXPECT_NE(value, 0u);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), value), 0) << value;
        seen.push_back(value);
    };
    for (int round = 0; round < 3; ++round) {
        // The engine dies at the end of each round, which lets the allocator hand the same address
        // to the next one. A count that started over in each engine would repeat a value here.
        auto e = std::make_unique<CEditEngine>();
        fresh(e->lineChangeSerial());
        STextPos at(1, 0);
        ASSERT_TRUE(e->insertText(at, QStringLiteral("abc\n")));
        fresh(e->lineChangeSerial());
        STextPos end;
        // Three characters replace three, so neither the line count nor the length of the line
        // changes. Only the count can tell a reader that the content is different.
        ASSERT_TRUE(e->replaceText(STextPos(1, 0), STextPos(1, 3), QStringLiteral("xyz"), end));
        fresh(e->lineChangeSerial());
        // Reading must not move the count, or keys kept by a reader would go stale without any
        // change.
        const quint64 still = e->lineChangeSerial();
        QString text;
        e->getText(STextPos(1, 0), STextPos(2, 0), text);
        EXPECT_EQ(e->lineChangeSerial(), still);
    }
}

// After one operation the engine tells which lines it left as they were
// and where they are now; after two, nothing (the second's range is not
// in the first's numbering).
TEST(EditEngineRead, LinesKeptSinceAChangeCountFollowTheOperation)
{
    struct SCase {
        const char *name;
        std::function<void(CEditEngine &)> edit;
        // Per line 1 … 6 as it stood: its number now, 0 for changed.
        std::vector<int> now;
    };
    const std::vector<SCase> cases = {
        {"a word written over one as long, in place",
         [](CEditEngine &e) {
             STextPos end;
             ASSERT_TRUE(e.replaceText(STextPos(3, 0), STextPos(3, 2), QStringLiteral("xy"), end));
         },
         {1, 2, 0, 4, 5, 6}},
        {"two lines put in before line 2",
         [](CEditEngine &e) {
             STextPos at(2, 0);
             ASSERT_TRUE(e.insertText(at, QStringLiteral("new\nnew\n")));
         },
         {1, 4, 5, 6, 7, 8}},
        {"lines 2 and 3 joined to line 4",
         [](CEditEngine &e) { ASSERT_TRUE(e.deleteText(STextPos(2, 1), STextPos(4, 0))); },
         {1, 0, 0, 0, 3, 4}},
        {"undo of a change of line 5", [](CEditEngine &e) {
             // The replacement and its undo are two operations. The text is the same as at the
             // start, yet no line is reported as kept, because only one step back can be followed.
             STextPos end, cursor, from, to;
             ASSERT_TRUE(e.replaceText(STextPos(5, 0), STextPos(5, 1), QStringLiteral("Z"), end));
             ASSERT_TRUE(e.undo(cursor, from, to));
         },
         {0, 0, 0, 0, 0, 0}},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        CEditEngine e;
        STextPos at(1, 0);
        ASSERT_TRUE(e.insertText(at, QStringLiteral("one\ntwo\nthree\nfour\nfive\nsix\n")));
        const quint64 before = e.lineChangeSerial();
        // With no change since the count was taken, each line is kept under its own number. This
        // also shows that the later misses come from the edit.
        for (int line = 1; line <= 6; ++line) {
            int same = line;
            EXPECT_TRUE(e.lineKeptSince(before, same));
            EXPECT_EQ(same, line);
        }
        c.edit(e);
        ASSERT_NE(e.lineChangeSerial(), before);
        for (int line = 1; line <= 6; ++line) {
            SCOPED_TRACE(line);
            // The argument works both ways: it goes in as the line's number at the time of the
            // count and comes back as its number now. It is compared only when the call returns
            // true; after false its value means nothing to this test.
            int now = line;
            const bool kept = e.lineKeptSince(before, now);
            EXPECT_EQ(kept, c.now[size_t(line - 1)] != 0);
            if (kept) {
                EXPECT_EQ(now, c.now[size_t(line - 1)]);
            }
        }
    }
}

TEST(EditEngineRead, BuildsFromTextWithEachNewlineCode)
{
    struct Case {
        const char *name;
        QString text;
        std::vector<QString> lines;
        bool endsWithNewline;
        STextPos end;
    };
    const std::vector<Case> cases = {
        {"CR LF", QStringLiteral("ab\r\ncd\r\n"), {"ab\r\n", "cd\r\n"}, true, STextPos(3, 0)},
        {"LF", QStringLiteral("ab\ncd\nef"), {"ab\n", "cd\n", "ef"}, false, STextPos(3, 2)},
        // CR is not a cut point while building: the whole text is one line.
        {"CR", QStringLiteral("ab\rcd\r"), {"ab\rcd\r"}, true, STextPos(2, 0)},
        {"mixed", QStringLiteral("x\r\ny"), {"x\r\n", "y"}, false, STextPos(2, 1)},
        {"empty line", QStringLiteral("\n\n"), {"\n", "\n"}, true, STextPos(3, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto e = engineOf(c.text);
        EXPECT_EQ(linesOf(*e), c.lines);
        EXPECT_EQ(e->endsWithNewline(), c.endsWithNewline);
        EXPECT_EQ(e->endPosition(), c.end);
        EXPECT_EQ(e->text(), c.text);
        QString all;
        // The end position may lie on a line that has no record, (3,0) for two lines, and
        // getText() still has to accept it as the end of a range.
        EXPECT_TRUE(e->getText(STextPos(1, 0), e->endPosition(), all));
        EXPECT_EQ(all, c.text);
        for (int i = 1; i <= e->lineCount(); ++i) {
            int len = 0;
            const QChar *p = e->getLineText(i, len);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(QString(p, len), c.lines[size_t(i - 1)]);
            EXPECT_EQ(e->lineLength(i), len);
        }
        // Starts at 3 to show that a line outside the text sets the length to 0 as well as
        // returning a null pointer; a caller that looks only at the length then reads nothing.
        int len = 3;
        EXPECT_EQ(e->getLineText(e->lineCount() + 1, len), nullptr);
        EXPECT_EQ(len, 0);
        EXPECT_EQ(e->lineLength(0), 0);
    }
}

TEST(EditEngineRead, LinesBuiltWithAppendsReadBackByLinePositionAndWhole)
{
    // The three newline codes as lines (the loader cuts CR lines itself).
    CEditEngine e;
    // appendLineText() takes each string as one line without cutting it, which is how the lone CR
    // after "three" becomes a line end here.
    for (const char *s : {"one\r\n", "two\n", "three\r", "four"})
        ASSERT_TRUE(e.appendLineText(QString::fromLatin1(s)));
    EXPECT_EQ(e.lineCount(), 4);
    EXPECT_EQ(e.text(), QStringLiteral("one\r\ntwo\nthree\rfour"));
    QString out;
    int lines = 0;
    ASSERT_TRUE(e.getText(STextPos(1, 3), STextPos(3, 2), out, false, &lines));
    EXPECT_EQ(out, QStringLiteral("\r\ntwo\nth"));
    EXPECT_EQ(lines, 3);
    // With the flag set, LF and lone CR become CR LF while an existing CR LF is not doubled.
    // Nothing is added after "four", which has no line end.
    ASSERT_TRUE(e.getText(STextPos(1, 1), STextPos(4, 4), out, true));
    EXPECT_EQ(out, QStringLiteral("ne\r\ntwo\r\nthree\r\nfour"));
    // A line past the end is not reported as empty, so a loop that runs until a line is not empty
    // stops there.
    EXPECT_TRUE(e.isLineEmpty(5) == false);
}

TEST(EditEngineRead, LineContentLeavesOutEveryTrailingLineEnd)
{
    // Each line as appended (one line each, not cut), and its content.
    struct Case {
        const char *line;
        const char *content;
    } cases[] = {
        {"one\r\n", "one"},
        {"two\n", "two"},
        {"three\r", "three"},
        {"a\r\r\n", "a"},  // several trailing CR and LF all go
        {"b\n\r", "b"},
        {"\r\n", ""},
        {"c\rd\n", "c\rd"},  // a CR inside the line stays
        {"last", "last"},    // the last line has no line end
    };
    CEditEngine e;
    for (const Case &c : cases)
        ASSERT_TRUE(e.appendLineText(QString::fromLatin1(c.line)));
    ASSERT_EQ(e.lineCount(), int(std::size(cases)));
    for (int line = 1; line <= e.lineCount(); ++line) {
        const Case &c = cases[line - 1];
        const QString content = QString::fromLatin1(c.content);
        // The view must not be null even for the line "\r\n", whose content is empty. A null view
        // is kept for line numbers outside the text, so callers can tell the two apart.
        EXPECT_FALSE(e.lineContent(line).isNull()) << line;
        EXPECT_EQ(e.lineContent(line).toString(), content) << line;
        EXPECT_EQ(e.lineContentLength(line), int(content.size())) << line;
        // Both outputs start with values no line here would give, so the checks fail if the call
        // leaves either of them unset.
        int length = 0, contentLength = -1;
        const QChar *t = e.getLineText(line, length, contentLength);
        EXPECT_EQ(t, e.lineContent(line).data()) << line;
        EXPECT_EQ(length, int(std::strlen(c.line))) << line;
        EXPECT_EQ(contentLength, int(content.size())) << line;
    }
    // Outside the text: a null view, no text and no content.
    for (const int line : {0, e.lineCount() + 1}) {
        EXPECT_TRUE(e.lineContent(line).isNull()) << line;
        EXPECT_EQ(e.lineContentLength(line), 0) << line;
        int length = 3, contentLength = 3;
        EXPECT_EQ(e.getLineText(line, length, contentLength), nullptr) << line;
        EXPECT_EQ(length, 0) << line;
        EXPECT_EQ(contentLength, 0) << line;
    }
}

TEST(EditEngineRead, AppendTextCutsLinesAndContinuesTheLastOne)
{
    CEditEngine e;
    ASSERT_TRUE(e.appendLineText(QStringLiteral("head")));
    // "head" has no line end, so the piece up to the first LF is added to that record and not
    // started as a line. One line plus two LFs gives three lines, not four.
    const QString more = QStringLiteral(" tail\nsecond\nthird");
    ASSERT_TRUE(e.appendText(more.constData(), int(more.size())));
    EXPECT_EQ(e.text(), QStringLiteral("head tail\nsecond\nthird"));
    EXPECT_EQ(e.lineCount(), 3);
    // A null pointer with length 0 is accepted as a successful append that changes nothing.
    ASSERT_TRUE(e.appendText(nullptr, 0));
    EXPECT_EQ(e.lineCount(), 3);
}

TEST(EditEngineRead, GetTextCases)
{
    auto e = engineOf(QStringLiteral("abc\ndef\n"));
    struct Case {
        STextPos from, to;
        bool crlf;
        bool ok;
        QString text;
        int lines;
    };
    const std::vector<Case> cases = {
        {{1, 1}, {2, 2}, false, true, QStringLiteral("bc\nde"), 2},
        {{1, 1}, {2, 2}, true, true, QStringLiteral("bc\r\nde"), 2},
        {{1, 1}, {9, 0}, false, true, QStringLiteral("bc\ndef\n"), 2},
        {{1, 3}, {2, 0}, false, true, QStringLiteral("\n"), 1},
        // The rest of a line with its line end, as a line's yank takes it.
        {{1, 1}, {2, 0}, false, true, QStringLiteral("bc\n"), 1},
        {{1, 1}, {2, 0}, true, true, QStringLiteral("bc\r\n"), 1},
        {{2, 0}, {3, 0}, false, true, QStringLiteral("def\n"), 1},
        {{1, 0}, {1, 4}, true, true, QStringLiteral("abc\r\n"), 1},
        {{1, 4}, {2, 1}, false, false, QString(), 0},  // from after the newline
        {{2, 1}, {2, 1}, false, false, QString(), 0},  // empty range
        {{2, 1}, {1, 1}, false, false, QString(), 0},  // reversed
        {{1, 0}, {2, 4}, false, false, QString(), 0},  // end past the last newline
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.from.line << ":" << c.from.offset << "-" << c.to.line << ":" << c.to.offset);
        QString out;
        int lines = 0;
        EXPECT_EQ(e->getText(c.from, c.to, out, c.crlf, &lines), c.ok);
        EXPECT_EQ(out, c.text);
        // A refused range leaves the text empty, and that is checked above; the line count has a
        // defined value only after success.
        if (c.ok) {
            EXPECT_EQ(lines, c.lines);
        }
    }
}

TEST(EditEngineRead, NewlinesCountsAndSettings)
{
    CEditEngine e;
    e.setNewlineCode(NewlineLf);
    QString t = QStringLiteral("a\rb\r\nc\n");
    e.convertNewlines(t);
    EXPECT_EQ(t, QStringLiteral("a\nb\nc\n"));
    e.setNewlineCode(NewlineCr);
    // The CR LF counts as one line end and the LF after it as another, so two CRs result.
    // Converting unit by unit would give three.
    t = QStringLiteral("x\r\n\ny");
    e.convertNewlines(t);
    EXPECT_EQ(t, QStringLiteral("x\r\ry"));

    auto c = engineOf(QStringLiteral("a b\r\n"));
    int nonBlank = 0, all = 0;
    // The result is two bytes for each UTF-16 unit with line ends included: 5 units give 10 here,
    // and the 4 units of the next text give 8. The count of all characters leaves the line end
    // out, so it is 3.
    EXPECT_EQ(c->countCharacters(nonBlank, all), 10);
    EXPECT_EQ(all, 3);
    EXPECT_EQ(nonBlank, 2);
    auto w = engineOf(QStringLiteral("\t\u3000x\n"));
    // The tab and the ideographic space U+3000 both count as blank, which leaves only "x".
    EXPECT_EQ(w->countCharacters(nonBlank, all), 8);
    EXPECT_EQ(nonBlank, 1);

    CFakeAppServices fake;
    CAppServicesScope scope(&fake);
    // The engine reads this setting while it is being built, so each value has to be in place
    // before the next engine is made. Changing it later would not alter the engines above.
    fake.globalEnums[QStringLiteral("defaultCharCode")] = 5;  // "UTF-8"
    CEditEngine utf8;
    EXPECT_EQ(utf8.charCode(), CharCodeUtf8);
    EXPECT_FALSE(utf8.hasBom());
    fake.globalEnums[QStringLiteral("defaultCharCode")] = 3;  // "UTF-16 LE"
    CEditEngine utf16;
    EXPECT_TRUE(utf16.hasBom());
    // Without a stored setting a new text is UTF-8 with LF line ends.
    fake.globalEnums.clear();
    CEditEngine plain;
    EXPECT_EQ(plain.charCode(), CharCodeUtf8);
    EXPECT_EQ(plain.newlineString(), QStringLiteral("\n"));
    fake.globalEnums[QStringLiteral("defaultCharCode")] = 0;  // "SJIS"
    CEditEngine sjis;
    EXPECT_EQ(sjis.charCode(), CharCodeSjis);
    EXPECT_FALSE(sjis.hasBom());

    // Being read-only does not block editing by itself. The global option has to be set too, and
    // it is looked up at the time of the call, as the answer changes for the same engine once the
    // option is on.
    sjis.setReadOnly(true);
    EXPECT_TRUE(sjis.isEditable());
    fake.globalBools[QStringLiteral("noEditReadOnlyFile")] = true;
    EXPECT_FALSE(sjis.isEditable());
    sjis.setReadOnly(false);
    // A delayed read blocks editing on its own, whatever the read-only flag says, so that flag is
    // cleared first to test this one alone.
    sjis.setDelayedReadBusy(true);
    EXPECT_FALSE(sjis.isEditable());
    sjis.setDelayedReadBusy(false);
}

TEST(EditEngineRead, TypeSettingsComeFromTheServicesAndOwnedOnesAreFreed)
{
    CFakeAppServices fake;
    CAppServicesScope scope(&fake);
    int a = 0, b = 0, c = 0, d = 0;  // stand-ins: the engine only keeps the pointers
    // Four distinct addresses are all that is needed, since the test compares pointers and never
    // reads through them. The fake likewise only notes which pointers were given back.
    auto *byName = reinterpret_cast<CTypeSettings *>(&a);
    auto *byDefault = reinterpret_cast<CTypeSettings *>(&b);
    auto *own1 = reinterpret_cast<CTypeSettings *>(&c);
    auto *own2 = reinterpret_cast<CTypeSettings *>(&d);
    fake.types[QStringLiteral("Default")] = byName;
    fake.types[QString()] = byDefault;
    {
        CEditEngine named;
        EXPECT_EQ(named.typeSettings(), byName);
        CEditEngine unnamed(nullptr);
        EXPECT_EQ(unnamed.typeSettings(), byDefault);
        // Takes the same settings pointer as the other engine but does not own it, so destroying
        // this engine must not free settings that the other one still uses.
        CEditEngine like(CEditEngine::shareSettingsWith, named);
        EXPECT_EQ(like.typeSettings(), byName);
        EXPECT_FALSE(like.typeSettingsOwned());

        named.lineTable().appendText(QStringLiteral("x\n"));
        // A level is stored first so that the next check shows a change of type resetting it to
        // 31. Levels worked out under the old settings must not survive into the new ones.
        named.lineRecord(1)->setHeadingLevel(3);
        named.setTypeSettings(own1, true);
        EXPECT_EQ(named.lineRecord(1)->headingLevel(), 31);
        // Setting new settings over owned ones gives the old ones back at once, not when the
        // engine ends. The first change freed nothing, because the settings found by name were not
        // owned.
        named.setTypeSettings(own2, true);
        ASSERT_EQ(fake.destroyed.size(), 1u);
        EXPECT_EQ(fake.destroyed[0], own1);
    }
    // Exactly two pointers were given back. The settings found by name or shared between engines
    // are not among them, so ownership follows the flag passed to setTypeSettings().
    ASSERT_EQ(fake.destroyed.size(), 2u);  // the owned settings go with the engine
    EXPECT_EQ(fake.destroyed[1], own2);
}

TEST(EditEngineRead, LineFlagAccessorsOutsideTheText)
{
    auto e = engineOf(QStringLiteral("a\nb\n"));
    EXPECT_EQ(e->getLineColorState(1), 256);
    // Outside the text the getters return fixed values, 0 for the color state and 255 for the
    // substate, and the setter below does nothing. Callers can therefore run one line past the end
    // without checking first.
    EXPECT_EQ(e->getLineColorState(3), 0);
    EXPECT_EQ(e->getLineColorSubState(3), 255);
    e->setLineColorState(3, 5);  // ignored
    e->setLineDiffMark(2, 4);
    e->setLineColorSubState(2, 3);
    EXPECT_EQ(e->getLineDiffMark(2), 4);
    EXPECT_EQ(e->getLineColorSubState(2), 3);
    e->setLineGlobalCmdMarked(1, true);
    EXPECT_TRUE(e->isLineGlobalCmdMarked(1));
    EXPECT_FALSE(e->isLineGlobalCmdMarked(2));
    // Clears only the diff marks. The color substate set on the same line has to stay at 3, which
    // shows that the two are kept apart within the record.
    e->resetDiffMarks();
    EXPECT_EQ(e->getLineDiffMark(2), 0);
    EXPECT_EQ(e->getLineColorSubState(2), 3);
    e->lineRecord(1)->setHeadingLevel(2);
    e->invalidateHeadingLevels();
    EXPECT_EQ(e->lineRecord(1)->headingLevel(), 31);
    // Text given to the constructor counts as changed until clearChangeMarks() is called, so a
    // test of marks left by an edit has to clear them first.
    EXPECT_TRUE(e->isLineChanged(1));
    e->clearChangeMarks();
    EXPECT_FALSE(e->isLineChanged(1));
}

TEST(EditEngineRead, ClearTextKeepsUndoAndCountsAChange)
{
    auto e = engineOf(QStringLiteral("a\nb\n"));
    STextPos p(1, 0);
    // An edit comes first so that clearText() has a modified flag to drop and an undo record to
    // leave in place.
    e->insertText(p, QStringLiteral("x"));
    const int before = e->changeCount();
    EXPECT_TRUE(e->clearText());
    EXPECT_EQ(e->lineCount(), 0);
    EXPECT_FALSE(e->isModified());
    // The count rises by exactly one although two lines go away: it counts operations, not lines.
    EXPECT_EQ(e->changeCount(), before + 1);
    EXPECT_TRUE(e->canUndo());
    EXPECT_EQ(e->lineTable().allocSize, 341);
}

// ---- editing ----

TEST(EditEngineEdit, InsertCases)
{
    struct Case {
        const char *name;
        QString before;
        STextPos at;
        QString text;
        bool ok;
        std::vector<QString> lines;
        STextPos end;
        int signals;
    };
    // A signal is expected only when the edit stays within one line; a change in the number of
    // lines expects 0. Putting "x\r" before the LF of "ab\n" sends one, since the CR joins that LF
    // and there is still one line, with the end at (1,4) between the two. A position between CR
    // and LF is moved before the CR, so an LF put there gives "ab\n" and "\r\n". A start far past
    // the end, (7,3), appends.
    const std::vector<Case> cases = {
        {"inside a line", "ab\n", {1, 1}, "x", true, {"axb\n"}, {1, 2}, 1},
        {"split a line", "ab\n", {1, 1}, "\n", true, {"a\n", "b\n"}, {2, 0}, 0},
        {"at the end position", "a\n", {2, 0}, "y", true, {"a\n", "y"}, {2, 1}, 1},
        {"after the last newline", "ab\n", {1, 3}, "z", false, {"ab\n"}, {1, 3}, 0},
        {"past the end appends", "a", {7, 3}, "b\nc", true, {"ab\n", "c"}, {2, 1}, 0},
        {"end of a last line", "ab", {1, 2}, "c", true, {"abc"}, {1, 3}, 1},
        {"several lines mid-line", "ab\ncd\n", {1, 1}, "1\n2\n3", true, {"a1\n", "2\n", "3b\n", "cd\n"}, {3, 1}, 0},
        {"lines at a line start", "ab\ncd\n", {2, 0}, "x\ny", true, {"ab\n", "x\n", "ycd\n"}, {3, 1}, 0},
        {"whole lines at a line start", "ab\ncd\n", {2, 0}, "x\r\n", true, {"ab\n", "x\r\n", "cd\n"}, {3, 0}, 0},
        {"into an empty engine", "", {1, 0}, "p\nq", true, {"p\n", "q"}, {2, 1}, 0},
        // A CR typed before an LF joins it into one CR LF line end.
        {"CR before LF", "ab\n", {1, 2}, "x\r", true, {"abx\r\n"}, {1, 4}, 1},
        // Inserting at the LF of a CR LF goes before the CR.
        {"at the LF of CR LF", "ab\r\ncd\r\n", {1, 3}, "x", true, {"abx\r\n", "cd\r\n"}, {1, 3}, 1},
        {"line break at the LF of CR LF", "ab\r\n", {1, 3}, "\n", true, {"ab\n", "\r\n"}, {2, 0}, 0},
        {"empty text", "ab\n", {1, 0}, "", false, {"ab\n"}, {1, 0}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto e = engineOf(c.before);
        SignalLog log(*e);
        // insertText() moves the position it is given to the end of the inserted text, so it gets
        // a copy and the table row stays as written.
        STextPos pos = c.at;
        EXPECT_EQ(e->insertText(pos, c.text), c.ok);
        EXPECT_EQ(linesOf(*e), c.lines);
        EXPECT_TRUE(wellFormed(*e));
        if (c.ok) {
            EXPECT_EQ(pos, c.end);
            EXPECT_EQ(e->lastEditPos(), c.end);
            EXPECT_TRUE(e->isModified());
        } else {
            EXPECT_FALSE(e->isModified());
            EXPECT_FALSE(e->canUndo());
        }
        EXPECT_EQ(int(log.entries.size()), c.signals);
    }
}

TEST(EditEngineEdit, SignalCarriesStartAndCounts)
{
    auto e = engineOf(QStringLiteral("abc\nxy\n"));
    SignalLog log(*e);
    STextPos p(1, 1);
    e->insertText(p, QStringLiteral("x"));
    e->deleteText(STextPos(1, 1), STextPos(1, 2));
    STextPos ne;
    // A replacement within a line sends one signal with both counts, 2 removed and 3 inserted, and
    // not a deletion followed by an insertion. By now the line is "abc" again, so "ab" becomes
    // "xyz" and the line reads "xyzc".
    e->replaceText(STextPos(1, 0), STextPos(1, 2), QStringLiteral("xyz"), ne);
    ASSERT_EQ(log.entries.size(), 3u);
    EXPECT_EQ(log.entries[0].start, STextPos(1, 1));
    EXPECT_EQ(log.entries[0].removed, 0);
    EXPECT_EQ(log.entries[0].inserted, 1);
    EXPECT_EQ(log.entries[1].start, STextPos(1, 1));
    EXPECT_EQ(log.entries[1].removed, 1);
    EXPECT_EQ(log.entries[1].inserted, 0);
    EXPECT_EQ(log.entries[2].start, STextPos(1, 0));
    EXPECT_EQ(log.entries[2].removed, 2);
    EXPECT_EQ(log.entries[2].inserted, 3);
    EXPECT_EQ(ne, STextPos(1, 3));
    EXPECT_EQ(e->lineString(1), QStringLiteral("xyzc\n"));
    // Multi-line changes and undo stay silent.
    e->deleteText(STextPos(1, 2), STextPos(2, 1));
    // A listener that relies on this signal alone misses undo, redo and edits across lines: the
    // log still has three entries after all of them.
    STextPos c, f, t;
    e->undo(c, f, t);
    e->redo(c, f, t);
    EXPECT_EQ(log.entries.size(), 3u);
}

TEST(EditEngineEdit, DeleteCases)
{
    struct Case {
        const char *name;
        QString before;
        STextPos from, to;
        bool ok;
        std::vector<QString> lines;
        QString removed;
        int signals;
    };
    // Offsets count the line end, so on "ab\n" the range (1,2) to (1,3) is just the newline and
    // removing it joins the next line. Taking only the CR of a CR LF leaves an LF and keeps both
    // lines, hence the one signal. An end past the text is cut back: (1,1) to (9,9) leaves "a".
    const std::vector<Case> cases = {
        {"inside a line", "abc\n", {1, 1}, {1, 2}, true, {"ac\n"}, "b", 1},
        {"whole first line", "a\nb\n", {1, 0}, {2, 0}, true, {"b\n"}, "a\n", 0},
        {"across lines", "ab\ncd\n", {1, 2}, {2, 1}, true, {"abd\n"}, "\nc", 0},
        // A one-line delete that reaches the newline joins the next line.
        {"to the end of a line", "ab\ncd\n", {1, 1}, {1, 3}, true, {"acd\n"}, "b\n", 0},
        {"only the newline", "ab\ncd\n", {1, 2}, {1, 3}, true, {"abcd\n"}, "\n", 0},
        {"CR LF newline", "ab\r\ncd\r\n", {1, 2}, {1, 4}, true, {"abcd\r\n"}, "\r\n", 0},
        {"from the LF of CR LF", "ab\r\ncd\r\n", {1, 3}, {1, 4}, true, {"abcd\r\n"}, "\r\n", 0},
        {"only the CR of CR LF", "ab\r\ncd\n", {1, 2}, {1, 3}, true, {"ab\n", "cd\n"}, "\r", 1},
        {"a multi-line end at a line end", "ab\ncd\nef\n", {1, 1}, {2, 3}, true, {"aef\n"}, "b\ncd\n", 0},
        {"newline of the last line", "ab\n", {1, 2}, {1, 3}, true, {"ab"}, "\n", 0},
        {"to far past the end", "ab\ncd\n", {1, 1}, {9, 9}, true, {"a"}, "b\ncd\n", 0},
        {"whole text", "ab\ncd", {1, 0}, {2, 2}, true, {}, "ab\ncd", 0},
        {"empty range", "ab\n", {1, 1}, {1, 1}, false, {"ab\n"}, "", 0},
        {"reversed", "ab\n", {1, 2}, {1, 1}, false, {"ab\n"}, "", 0},
        {"from outside", "ab\n", {3, 0}, {4, 0}, false, {"ab\n"}, "", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto e = engineOf(c.before);
        // Kept because undo must restore exactly this text, including the kind of each line end.
        const QString before = e->text();
        SignalLog log(*e);
        EXPECT_EQ(e->deleteText(c.from, c.to), c.ok);
        EXPECT_EQ(linesOf(*e), c.lines);
        EXPECT_TRUE(wellFormed(*e));
        EXPECT_EQ(int(log.entries.size()), c.signals);
        if (!c.ok)
            continue;
        EXPECT_TRUE(e->isModified());
        // Only the row that starts at the LF of a CR LF meets this condition. The start moves back
        // from (1,3) to (1,2) so that the pair is removed whole, and the last edit position shows
        // the moved start.
        EXPECT_EQ(e->lastEditPos(), c.from.offset == 3 && c.before.contains(u'\r') ? STextPos(1, 2) : c.from);
        // One edit was made, so index 0 holds its record. The cast gives null if the deletion was
        // stored as another kind of item, and the text in it is what undo will put back.
        const auto *item = dynamic_cast<const CUndoItemDeleteText *>(e->undoManager()->itemAt(0));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text, c.removed);
        STextPos cur, f, t;
        ASSERT_TRUE(e->undo(cur, f, t));
        EXPECT_EQ(e->text(), before);
        EXPECT_FALSE(e->isModified());
    }
}

// Edits inside one line next to a line that ends with a lone CR: the lines
// after them are the text cut after every line end, joined where an LF
// comes to follow the CR.
TEST(EditEngineEdit, OneLineEditsKeepTheSplitNextToALoneCr)
{
    struct Case {
        const char *name;
        QString before;
        STextPos from, to;  // from == to: text put in at from
        QString text;
        std::vector<QString> lines;
    };
    // Removing "x" from "a\r", "x\n" lets the CR meet the LF, and the two lines become the single
    // "a\r\n". Before a CR LF nothing joins, because the CR is followed by another CR, and the
    // lines stay "a\r" and "\r\n". The insertion rows follow the same rule: a lone LF joins the
    // CR, while "x\n" and "\r\n" do not.
    const std::vector<Case> cases = {
        {"a line's whole content before its LF", "a\rx\n", {2, 0}, {2, 1}, {}, {"a\r\n"}},
        {"a line's whole content before its CR LF", "a\rx\r\n", {2, 0}, {2, 1}, {}, {"a\r", "\r\n"}},
        {"part of a line's content", "a\rxy\n", {2, 0}, {2, 1}, {}, {"a\r", "y\n"}},
        {"the first line's whole content", "ab\n", {1, 0}, {1, 2}, {}, {"\n"}},
        {"a whole line at a line start", "a\rb\n", {2, 0}, {2, 0}, "x\n", {"a\r", "x\n", "b\n"}},
        {"an LF alone at a line start", "a\rb\n", {2, 0}, {2, 0}, "\n", {"a\r\n", "b\n"}},
        {"a CR LF alone at a line start", "a\rb\n", {2, 0}, {2, 0}, "\r\n", {"a\r", "\r\n", "b\n"}},
        {"a character at a line start", "a\rb\n", {2, 0}, {2, 0}, "x", {"a\r", "xb\n"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Typed in, so that the lone CR ends a line of its own.
        auto e = engineOf(QString());
        STextPos start(1, 0);
        // Compared with engineOf(), insertText() does cut after a lone CR, and the wellFormed()
        // check below confirms it before the edit under test runs.
        ASSERT_TRUE(e->insertText(start, c.before));
        ASSERT_TRUE(wellFormed(*e));
        const QString before = e->text();
        if (c.from == c.to) {
            STextPos at = c.from;
            ASSERT_TRUE(e->insertText(at, c.text));
        } else {
            ASSERT_TRUE(e->deleteText(c.from, c.to));
        }
        EXPECT_EQ(linesOf(*e), c.lines);
        EXPECT_TRUE(wellFormed(*e));
        STextPos cur, f, t;
        ASSERT_TRUE(e->undo(cur, f, t));
        EXPECT_EQ(e->text(), before);
        EXPECT_TRUE(wellFormed(*e));
    }
}

TEST(EditEngineEdit, ReplaceCases)
{
    struct Case {
        const char *name;
        QString before;
        STextPos from, to;
        QString text;
        std::vector<QString> lines;
        STextPos newEnd;
        QString removed;
    };
    // In the second row (1,1) to (2,1) covers "b\nc"; with "Q" in its place the line reads "aQd\n"
    // and the new end is (1,2). An empty range is accepted here as a plain insertion and an empty
    // text as a plain deletion, whereas insertText() and deleteText() refuse empty input.
    const std::vector<Case> cases = {
        {"one line", "ab\n", {1, 0}, {1, 2}, "xyz", {"xyz\n"}, {1, 3}, "ab"},
        {"lines by one", "ab\ncd\n", {1, 1}, {2, 1}, "Q", {"aQd\n"}, {1, 2}, "b\nc"},
        {"one by lines", "ab\n", {1, 1}, {1, 2}, "1\n2", {"a1\n", "2\n"}, {2, 1}, "b"},
        {"pure insert", "ab\n", {1, 1}, {1, 1}, "-", {"a-b\n"}, {1, 2}, ""},
        {"pure delete", "ab\n", {1, 0}, {1, 1}, "", {"b\n"}, {1, 0}, "a"},
        {"through the newline", "ab\ncd\n", {1, 1}, {1, 3}, "X", {"aXcd\n"}, {1, 2}, "b\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto e = engineOf(c.before);
        const QString before = e->text();
        STextPos newEnd;
        QString removed;
        ASSERT_TRUE(e->replaceText(c.from, c.to, c.text, newEnd, &removed));
        EXPECT_EQ(linesOf(*e), c.lines);
        EXPECT_TRUE(wellFormed(*e));
        EXPECT_EQ(newEnd, c.newEnd);
        EXPECT_EQ(e->lastEditPos(), c.newEnd);
        EXPECT_EQ(removed, c.removed);
        const QString after = e->text();
        STextPos cur, f, t;
        // One undo has to take back both the removal and the insertion, and one redo has to repeat
        // both. If they were two steps, the text here would be halfway between.
        ASSERT_TRUE(e->undo(cur, f, t));
        EXPECT_EQ(e->text(), before);
        ASSERT_TRUE(e->redo(cur, f, t));
        EXPECT_EQ(e->text(), after);
    }
}

// Sorting and reversing move the directive entries with their lines, and
// undo and redo move them back: after each step the index equals a fresh
// scan of the text.
TEST(EditEngineEdit, ReorderingKeepsTheDirectiveIndex)
{
    CEditEngine e;
    for (const char *s : {"zeta\n", "#if A\n", "beta\n", "  #endif\n", "alpha\n", "#else\n", "gamma\n"})
        e.appendLineText(QString::fromLatin1(s));
    // Reads the index the engine keeps up to date with each edit, while the next helper works out
    // the same list from the text. Any line the engine forgot to move shows up as a difference.
    auto indexed = [&] {
        std::vector<int> v;
        for (const SDirectiveEntry &d : e.directiveLines())
            v.push_back(d.line);
        return v;
    };
    auto scanned = [&] {
        std::vector<int> v;
        for (int l = 1; l <= e.lineCount(); ++l) {
            int len = 0;
            const QChar *t = e.getLineText(l, len);
            if (isConditionalDirective(t, len))
                v.push_back(l);
        }
        return v;
    };
    // Run in order on the same engine, so each step starts from the arrangement the last one left
    // and an error in the index would carry over. The text has seven lines; the 8 lies one past
    // the last.
    const std::vector<std::function<void()>> steps = {
        [&] { sortLines(e, true, 1, 8); },
        [&] { reverseLines(e, 2, 7); },
        [&] { sortLines(e, false, 3, 8); },
    };
    for (const auto &step : steps) {
        step();
        EXPECT_EQ(indexed(), scanned()) << e.text().toStdString();
    }
    STextPos c, f, t;
    while (e.undo(c, f, t))
        EXPECT_EQ(indexed(), scanned()) << e.text().toStdString();
    EXPECT_EQ(indexed(), (std::vector<int>{2, 4, 6}));
    while (e.redo(c, f, t))
        EXPECT_EQ(indexed(), scanned()) << e.text().toStdString();
}

TEST(EditEngineEdit, LineLevelOperationsKeepTheDirectiveIndex)
{
    CEditEngine e;
    for (int i = 1; i <= 8; ++i) {
        const bool directive = i == 3 || i == 7;
        e.appendLineText(directive ? QStringLiteral("#if X\n") : QStringLiteral("line\n"));
    }
    auto lines = [&] {
        std::vector<int> v;
        for (const SDirectiveEntry &d : e.directiveLines())
            v.push_back(d.line);
        return v;
    };
    EXPECT_EQ(lines(), (std::vector<int>{3, 7}));
    e.insertLine(4, QStringLiteral("#endif\n"));
    EXPECT_EQ(lines(), (std::vector<int>{3, 5, 8}));
    QString removed, old;
    e.removeLine(4, removed);
    EXPECT_EQ(lines(), (std::vector<int>{3, 4, 7}));
    // Replacing the text of a directive line with plain text has to drop its entry without
    // shifting the entries below, as the number of lines is the same.
    e.setLineText(3, QStringLiteral("plain\n"), old);
    EXPECT_EQ(lines(), (std::vector<int>{4, 7}));
    STextPos p(1, 0);
    e.insertText(p, QStringLiteral("  #  ifdef A\n"));
    EXPECT_EQ(lines(), (std::vector<int>{1, 5, 8}));

    struct Case {
        const char *text;
        bool directive;
    };
    // Blanks are allowed before the # and between it and the word. The word must match in lower
    // case and as a whole, so "#IF" and "# ifx" do not count, and neither does "#include", which
    // is a directive but not a conditional one.
    for (const Case &c : std::vector<Case>{{"  # ifdef X", true},
                                           {"#include <a>", false},
                                           {"#IF 1", false},
                                           {"\t#endif", true},
                                           {"#elif", true},
                                           {"# ifx", false},
                                           {"x#if", false}}) {
        const QString s = QString::fromLatin1(c.text);
        EXPECT_EQ(isConditionalDirective(s.constData(), int(s.size())), c.directive) << c.text;
    }
}

TEST(EditEngineEdit, LineLevelChangesCountAndEmptyTheBracketCache)
{
    auto e = engineOf(QStringLiteral("a\nb\n"));
    // The pair is put into the cache by hand, so the list being empty after the insertion can only
    // come from the edit.
    e->addBracketPair(STextPos(1, 0), STextPos(2, 0));
    const int before = e->changeCount();
    STextPos p(1, 1);
    e->insertText(p, QStringLiteral("x"));
    EXPECT_TRUE(e->bracketPairs().empty());
    EXPECT_GT(e->changeCount(), before);
}

// Lines as the loader cuts them (CR is a line end of its own).
std::unique_ptr<CEditEngine> engineOfLines(const std::vector<const char *> &lines)
{
    // Each string becomes one line exactly as given, so a line may end with a lone CR. engineOf()
    // would run such a line together with the next.
    auto e = std::make_unique<CEditEngine>();
    for (const char *l : lines)
        e->appendLineText(QString::fromLatin1(l));
    return e;
}

TEST(EditEngineEdit, ACrAndAnLfThatMeetBecomeOneLineEnd)
{
    struct Case {
        const char *name;
        std::vector<const char *> before;
        int op;  // 0 insert at `from`, 1 delete from … to
        STextPos from, to;
        QString text;
        std::vector<QString> lines;
    };
    const std::vector<Case> cases = {
        {"LF typed after a CR line", {"a\r", "b\n"}, 0, {2, 0}, {}, "\nz", {"a\r\n", "zb\n"}},
        {"CR typed before an LF line", {"ab\n", "\n", "c\n"}, 0, {2, 0}, {}, "x\r", {"ab\n", "x\r\n", "c\n"}},
        {"LF appended to a CR line", {"a\r"}, 0, {2, 0}, {}, "\nq", {"a\r\n", "q"}},
        {"a deletion leaves an LF line after a CR line",
         {"a\r", "b\n", "c\n"},
         1,
         {2, 0},
         {2, 1},
         "",
         {"a\r\n", "c\n"}},
        {"a deletion joins a CR to an LF", {"a\r", "b\n", "\n"}, 1, {2, 0}, {3, 0}, "", {"a\r\n"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto e = engineOfLines(c.before);
        const std::vector<QString> before = linesOf(*e);
        if (c.op == 0) {
            STextPos p = c.from;
            ASSERT_TRUE(e->insertText(p, c.text));
        } else {
            ASSERT_TRUE(e->deleteText(c.from, c.to));
        }
        EXPECT_EQ(linesOf(*e), c.lines);
        EXPECT_TRUE(wellFormed(*e));
        const std::vector<QString> after = linesOf(*e);
        STextPos cur, f, t;
        ASSERT_TRUE(e->undo(cur, f, t));
        // Lines are compared and not the whole text: "a\r\n" as one line and "a\r" followed by
        // "\n" are the same text, and undo has to bring back the original cut.
        EXPECT_EQ(linesOf(*e), before);
        ASSERT_TRUE(e->redo(cur, f, t));
        EXPECT_EQ(linesOf(*e), after);
    }
}

TEST(EditEngineEdit, MergedLinesContinueALastLineWithoutNewline)
{
    struct Case {
        const char *name;
        QString text;
        std::vector<QString> lines;
    };
    for (const Case &c : std::vector<Case>{{"after a newline", "ab\n", {"ab\n", "#if X\n", "y"}},
                                           {"continuing", "ab", {"ab#if X\n", "y"}}}) {
        SCOPED_TRACE(c.name);
        auto e = engineOf(c.text);
        // A separate line table plays the part of a reader that has cut its own lines. Its last
        // line has no line end, and the engine must take that over, as the endsWithNewline() check
        // shows.
        CLineMgrImpl reader(341);
        reader.appendText(QStringLiteral("#if X\n"));
        reader.appendText(QStringLiteral("y"));
        ASSERT_TRUE(e->appendAllLines(reader));
        EXPECT_EQ(linesOf(*e), c.lines);
        EXPECT_FALSE(e->endsWithNewline());
        EXPECT_TRUE(wellFormed(*e));
        // The lines are moved, not copied: the reader's table is empty afterwards. With nothing to
        // move, as in the last case, the call returns false.
        EXPECT_EQ(reader.lineCount(), 0);
    }
    auto e = engineOf(QStringLiteral("a\n"));
    CLineMgrImpl empty(341);
    EXPECT_FALSE(e->appendAllLines(empty));
}

TEST(EditEngineEdit, LargeInsertionInTheMiddleAndItsUndo)
{
    auto e = engineOf(QStringLiteral("head\ntail\n"));
    QString big;
    for (int i = 0; i < 5000; ++i)
        big += QStringLiteral("row %1\n").arg(i);
    // The position splits "tail" into "ta" and "il". The first row is added to "ta", and "il\n" is
    // pushed down to a line of its own. The inserted text ends with a line end, so the lines grow
    // by exactly 5000 to 5002 and the caret ends at (5002,0).
    STextPos p(2, 2);
    ASSERT_TRUE(e->insertText(p, big));
    EXPECT_EQ(e->lineCount(), 5002);
    EXPECT_EQ(e->lineString(2), QStringLiteral("tarow 0\n"));
    EXPECT_EQ(e->lineString(5002), QStringLiteral("il\n"));
    EXPECT_EQ(p, STextPos(5002, 0));
    STextPos c, f, t;
    ASSERT_TRUE(e->undo(c, f, t));
    EXPECT_EQ(e->text(), QStringLiteral("head\ntail\n"));
}

// An insert of many lines puts them in as one run of the line table (they
// borrow the inserted text: no line gets a text of its own) and its undo
// takes them out as one: the text, its lines, the caret, the change marks,
// the directive index and a mark below must be those of the same text put
// in a few lines at a time, at the start of a line, inside one, at the end
// and where a CR and an LF meet at either end; undo and redo come back to
// the texts before and after, and the text kept for the lines is not kept
// again on each redo.
TEST(EditEngineEdit, ManyLinesGoInAsOneRunAndOutAsOne)
{
    // Builds 300 lines that alternate between CR LF and LF, with one directive as the eighth. The
    // last one ends with LF, so a row that adds "rest" or "x\r" to it controls what meets the text
    // after the insertion.
    QString many;
    for (int i = 0; i < 300; ++i)
        many +=
            i == 7 ? QStringLiteral("#if A\n") : QStringLiteral("m%1").arg(i) + QLatin1String(i % 2 ? "\n" : "\r\n");
    struct Row {
        const char *name;
        std::vector<const char *> before;
        STextPos at;
        QString text;
    };
    const std::vector<Row> rows = {
        {"inside a line", {"head\n", "#endif\n", "tail\n"}, {2, 3}, many + QStringLiteral("rest")},
        {"at the start of a line", {"head\n", "tail\n"}, {2, 0}, many},
        {"at the start with a rest", {"head\n", "tail\n"}, {1, 0}, many + QStringLiteral("x")},
        {"an LF after a CR line", {"a\r", "b\n"}, {2, 0}, QStringLiteral("\n") + many},
        {"a CR before an LF line", {"ab\n", "\n", "c\n"}, {2, 0}, many + QStringLiteral("x\r")},
        {"a CR before the line's own LF", {"ab\n", "cd\n"}, {1, 2}, many + QStringLiteral("x\r")},
        {"after the last line", {"a\n", "b"}, {2, 1}, many + QStringLiteral("end")},
        {"after a last line end", {"a\n"}, {2, 0}, many},
        {"into an empty text", {}, {1, 0}, many},
    };
    // Two digits for each line, changed since load and changed since save, so a comparison of two
    // strings covers the marks of all lines at once.
    auto changeMarks = [](const CEditEngine &x) {
        QString m;
        for (int l = 1; l <= x.lineCount(); ++l)
            m += QStringLiteral("%1%2 ")
                     .arg(int(x.lineRecord(l)->changedSinceLoad()))
                     .arg(int(x.lineRecord(l)->changedSinceSave()));
        return m;
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        auto e = engineOfLines(row.before), ref = engineOfLines(row.before);
        for (CEditEngine *x : {e.get(), ref.get()}) {
            x->clearChangeMarks();
            x->setLocalMark(0, STextPos(std::max(1, x->lineCount()), 0));
        }
        const QString textBefore = e->text();
        const std::vector<QString> linesBefore = linesOf(*e);
        auto directives = [](const CEditEngine &x) {
            std::vector<int> v;
            for (const SDirectiveEntry &d : x.directiveLines())
                v.push_back(d.line);
            return v;
        };
        const std::vector<int> directivesBefore = directives(*e);
        std::vector<STextChange> changes;
        CScopedSignalConnection conn = e->changeSignal().connect([&](const STextChange &c) { changes.push_back(c); });

        STextPos p = row.at;
        ASSERT_TRUE(e->insertText(p, row.text));
        // The reference: five lines at a time, each piece where the last ended.
        STextPos q = row.at;
        for (qsizetype from = 0; from < row.text.size();) {
            qsizetype to = from;
            // Measures up to five lines from the current place, stopping early at the end of the
            // text. Pieces this small go in line by line, which the comparison of own lines
            // further down relies on.
            for (int lines = 0; lines < 5 && to < row.text.size(); ++lines)
                to += lineLengthAt(row.text.constData() + to, row.text.constData() + row.text.size());
            ASSERT_TRUE(ref->insertText(q, row.text.mid(from, to - from)));
            from = to;
        }
        // A third opinion besides the two engines, since both could be wrong in the same way. The
        // offset is the length of the lines before the position plus its own offset: in the first
        // row 5 for "head\n" plus 3 gives 8.
        QString model = textBefore;
        qsizetype at = 0;
        for (int l = 1; l < row.at.line; ++l)
            at += linesBefore[size_t(l - 1)].size();
        model.insert(at + row.at.offset, row.text);
        EXPECT_EQ(e->text(), model);
        EXPECT_EQ(linesOf(*e), linesOf(*ref));
        EXPECT_TRUE(wellFormed(*e));
        EXPECT_EQ(p, q);
        EXPECT_EQ(changeMarks(*e), changeMarks(*ref));
        EXPECT_EQ(directives(*e), directives(*ref));
        EXPECT_EQ(e->marks()[0], ref->marks()[0]);
        // The reference must hold at least 290 more lines with a text of their own than the run
        // does. The ten short of 300 leave room for lines that are joined or rebuilt at the edges.
        EXPECT_LE(e->lineTable().use().ownLines, ref->lineTable().use().ownLines - 290);
        EXPECT_TRUE(e->isConsistent());
        ASSERT_EQ(changes.size(), 1u);
        EXPECT_EQ(changes[0].lineDelta(), e->lineCount() - int(linesBefore.size()));
        EXPECT_EQ(changes[0].reason, ETextChangeReason::Edit);
        const std::vector<QString> linesAfter = linesOf(*e);
        const QString marksAfter = changeMarks(*e);
        const std::vector<int> directivesAfter = directives(*e);

        // The marks a line-by-line undo leaves (a CR line joined to an LF
        // stays marked).
        STextPos rc, rf, rt;
        // Empty body on purpose: each call takes back one of the small insertions until none is
        // left.
        while (ref->undo(rc, rf, rt)) {
        }
        ASSERT_EQ(ref->text(), textBefore);
        // Taken from the reference after its undo and not from the cleared marks at the start,
        // because joining and splitting a line can leave a mark behind and the run has to match
        // that.
        const QString marksUndone = changeMarks(*ref);
        ASSERT_EQ(linesOf(*ref), linesBefore);
        // Counted after the first insertion. Three rounds of undo and redo may add one buffer in
        // total, so a redo that kept the text again each time would go over the limit in the final
        // check.
        const size_t kept = loadState(*e).chunkBuffers.size();
        for (int round = 0; round < 3; ++round) {
            STextPos c, f, t;
            changes.clear();
            ASSERT_TRUE(e->undo(c, f, t));
            EXPECT_EQ(e->text(), textBefore);
            EXPECT_EQ(linesOf(*e), linesBefore);
            EXPECT_EQ(changeMarks(*e), marksUndone);
            EXPECT_EQ(directives(*e), directivesBefore);
            EXPECT_EQ(e->marks()[0], STextPos(std::max(1, int(linesBefore.size())), 0));
            EXPECT_EQ(c, row.at);
            EXPECT_EQ(changes.size(), 1u);
            ASSERT_TRUE(e->redo(c, f, t));
            EXPECT_EQ(linesOf(*e), linesAfter);
            EXPECT_EQ(changeMarks(*e), marksAfter);
            EXPECT_EQ(directives(*e), directivesAfter);
            EXPECT_EQ(c, p);
            EXPECT_TRUE(e->isConsistent());
        }
        EXPECT_LE(loadState(*e).chunkBuffers.size(), kept + 1);
    }
}

// Random edits through the change API, compared with a plain string.
class RandomEditModel {
public:
    // The seed fixes the whole sequence, as the standard defines the output of this generator.
    // Adding or reordering draws changes the later steps, so a failure repeats only with the same
    // calls.
    explicit RandomEditModel(unsigned seed) : rng(seed) {}

    // Adds the lengths of the lines before the position, line ends included, to get an index into
    // the model string. After a first line of 12 units, (2,3) gives 15. A position on the line
    // after the last adds up all lines, which is the end of the text.
    int absOf(const CEditEngine &e, const STextPos &p) const
    {
        int a = 0;
        for (int l = 1; l < p.line && l <= e.lineCount(); ++l)
            a += e.lineLength(l);
        return a + p.offset;
    }

    STextPos randomPos(const CEditEngine &e) { return ::randomPos(e, rng); }
    STextPos randomPosNear(const CEditEngine &e, const STextPos &p) { return ::randomPosNear(e, p, rng); }

    QString randomText()
    {
        // CR, LF and CR LF are separate pieces, so random texts can bring a CR and an LF together
        // within one insertion or at its edges, where lines have to be joined.
        static const QString pieces[] = {QStringLiteral("a"),
                                         QStringLiteral("b"),
                                         QStringLiteral("\n"),
                                         QStringLiteral("\r\n"),
                                         QStringLiteral("\r"),
                                         QStringLiteral("あ"),
                                         QStringLiteral("cd")};
        QString t;
        const int n = 1 + int(rng() % 5);
        for (int i = 0; i < n; ++i)
            t += pieces[rng() % 7];
        return t;
    }

    std::mt19937 rng;
};

TEST(EditEngineEdit, RandomEditsMatchAStringModelAndStayWellFormed)
{
    RandomEditModel m(2024);
    auto e = std::make_unique<CEditEngine>();
    STextPos start(1, 0);
    ASSERT_TRUE(e->insertText(start, QStringLiteral("first line\r\nsecond\nthird\rfourth\n")));
    // Four lines show that the CR after "third" ended a line, as typed text is cut there too.
    ASSERT_EQ(e->lineCount(), 4);
    QString model = e->text();
    int signalCount = 0;
    CScopedSignalConnection c = e->textChangedSignal().connect([&](const STextPos &, int, int) { ++signalCount; });
    for (int step = 0; step < 4000; ++step) {
        // Gives -1 to 2, so about half the steps insert, a quarter delete and a quarter replace.
        // The text therefore grows over the run instead of staying near empty.
        const int op = int(m.rng() % 4) - 1;
        if (op <= 0) {
            STextPos p = m.randomPos(*e);
            // Worked out before the edit, since insertText() moves the position to the end of the
            // new text.
            const int a = m.absOf(*e, p);
            const QString t = m.randomText();
            ASSERT_TRUE(e->insertText(p, t)) << step;
            model.insert(a, t);
            // Holds even when the insertion joins or splits a CR LF: the moved position must still
            // lie exactly the inserted length further on in the text.
            EXPECT_EQ(m.absOf(*e, p), a + t.size()) << step;
        } else {
            STextPos f = m.randomPos(*e), t = m.randomPosNear(*e, f);
            if (t < f)
                std::swap(f, t);
            const int a = m.absOf(*e, f), b = m.absOf(*e, t);
            if (op == 1) {
                // deleteText() refuses an empty range, so such a step is skipped. replaceText()
                // accepts one, and the branch below lets it through.
                if (f == t)
                    continue;
                ASSERT_TRUE(e->deleteText(f, t)) << step;
                model.remove(a, b - a);
            } else {
                const QString text = m.randomText();
                STextPos ne;
                ASSERT_TRUE(e->replaceText(f, t, text, ne)) << step;
                model.replace(a, b - a, text);
            }
        }
        // Checked after every edit with an assertion that stops the test, so the step number
        // reported is the one that went wrong and not a later effect of it.
        ASSERT_EQ(e->text(), model) << "step " << step;
        ASSERT_TRUE(wellFormed(*e)) << "step " << step;
    }
    // Guards against a run that passes because it did little: enough edits within a line must have
    // been signalled and the text must have grown.
    EXPECT_GT(signalCount, 100);
    EXPECT_GT(e->lineCount(), 50);
    // Every step undone (the first text's insertion too) empties the text,
    // and every step redone gives the last text back.
    STextPos cur, f, t;
    while (e->canUndo())
        ASSERT_TRUE(e->undo(cur, f, t));
    EXPECT_EQ(e->text(), QString());
    EXPECT_TRUE(wellFormed(*e));
    while (e->canRedo())
        ASSERT_TRUE(e->redo(cur, f, t));
    EXPECT_EQ(e->text(), model);
    EXPECT_TRUE(wellFormed(*e));
}

}  // namespace

// Lines appended as a run give what appendChars() of each line gives: the
// text, change marks, the directive index and the one change told, after
// an empty text, a last line with and without a line end, and with a last
// piece without one.
TEST(EditEngine, AppendedRunEqualsLineByLineAppends)
{
    struct Row {
        const char *name;
        const char *before;
        std::vector<const char *> lines;
    };
    // In the third row the last line is "ha", so the first piece "lf\n" completes it to "half\n"
    // and only two lines are added. A run has to handle that first piece apart from the rest.
    const std::vector<Row> rows = {
        {"into an empty text", "", {"#if A\n", "x\n", "#endif\n"}},
        {"after a line end", "one\n#ifdef B\n", {"two\r\n", "#else\r\n", "three\n"}},
        {"joining a last line without a line end", "one\nha", {"lf\n", "#elif C\n", "end"}},
        {"a last piece without a line end", "a\n", {"b\n", "c"}},
        {"one line", "a\n", {"#endif\n"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QString before = QString::fromUtf8(row.before);
        QString all;
        // One entry for each piece, in UTF-16 units with its line end. The run gets the whole text
        // and this list, so the lengths must add up to the size of the text.
        std::vector<qint32> lengths;
        for (const char *l : row.lines) {
            const QString s = QString::fromUtf8(l);
            all += s;
            lengths.push_back(qint32(s.size()));
        }
        auto run = engineOf(before), single = engineOf(before);
        std::vector<STextChange> runChanges, singleChanges;
        run->changeSignal().connect([&](const STextChange &c) { runChanges.push_back(c); });
        single->changeSignal().connect([&](const STextChange &c) { singleChanges.push_back(c); });
        {
            // The change is told once the scope closes, so each engine has a block of its own. For
            // the other engine this gathers several appendChars() calls into the single change
            // compared at the end.
            CEditEngine::CChangeScope scope(*run, ETextChangeReason::Load);
            // The text is declared before both engines and so outlives them, which keeps lines
            // that point into it valid until the end.
            run->appendBorrowedLines(all.constData(), lengths);
        }
        {
            CEditEngine::CChangeScope scope(*single, ETextChangeReason::Load);
            const QChar *t = all.constData();
            for (qint32 n : lengths) {
                single->appendChars(t, int(n));
                t += n;
            }
        }
        EXPECT_EQ(run->text(), single->text());
        // Tells apart two equal results from two correct ones: without it both ways of appending
        // could go wrong together.
        EXPECT_EQ(run->text(), before + all);
        EXPECT_EQ(run->lineCount(), single->lineCount());
        EXPECT_EQ(run->endsWithNewline(), single->endsWithNewline());
        // Bounded by both line counts, so a difference in them is reported by the check above and
        // does not lead to asking for a record that is not there.
        for (int line = 1; line <= run->lineCount() && line <= single->lineCount(); ++line) {
            EXPECT_EQ(run->lineRecord(line)->changedSinceLoad(), single->lineRecord(line)->changedSinceLoad()) << line;
            EXPECT_EQ(run->lineRecord(line)->changedSinceSave(), single->lineRecord(line)->changedSinceSave()) << line;
        }
        ASSERT_EQ(run->directiveLines().size(), single->directiveLines().size());
        for (size_t i = 0; i < run->directiveLines().size(); ++i)
            EXPECT_EQ(run->directiveLines()[i].line, single->directiveLines()[i].line);
        ASSERT_EQ(runChanges.size(), 1u);
        ASSERT_EQ(singleChanges.size(), 1u);
        EXPECT_EQ(runChanges[0].firstLine, singleChanges[0].firstLine);
        EXPECT_EQ(runChanges[0].linesRemoved, singleChanges[0].linesRemoved);
        EXPECT_EQ(runChanges[0].linesInserted, singleChanges[0].linesInserted);
        EXPECT_EQ(runChanges[0].from, singleChanges[0].from);
        EXPECT_EQ(runChanges[0].to, singleChanges[0].to);
    }
}
