#include "engine/appservices.h"
#include "engine/doc_iterator.h"
#include "engine/editengine.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

QString S(const char *s)
{
    return QString::fromUtf8(s);
}

// Type settings answered from two flags.
class CWordFlags : public CNullAppServices {
public:
    bool htmlTag = false;
    bool dollarPrefix = false;
    bool typeBool(const CTypeSettings *, const QString &name) override
    {
        if (name == QLatin1String("htmlTag"))
            return htmlTag;
        if (name == QLatin1String("dollarPrefixWord"))
            return dollarPrefix;
        return false;
    }
};

struct DocIterator : ::testing::Test {
    CWordFlags flags;
    std::unique_ptr<CEditEngine> doc;
    void SetUp() override { setAppServices(&flags); }
    void TearDown() override
    {
        doc.reset();
        setAppServices(nullptr);
    }
    void load(const QString &text) { doc = std::make_unique<CEditEngine>(text.constData(), int(text.size())); }
    doc_iterator at(int line, int offset) { return doc_iterator(doc.get(), STextPos(line, offset)); }
    // Word starts met going forward (n = 1, skipping trailing blanks on the
    // line) from the start of the first line.
    std::vector<STextPos> forwardStops()
    {
        std::vector<STextPos> stops;
        doc_iterator it = at(1, 0);
        for (int guard = 0; guard < 100 && !it.isAtEnd(); ++guard) {
            it.moveWordForward(1, false, true, false);
            stops.push_back(it.position());
        }
        return stops;
    }
    std::vector<STextPos> backwardStops(STextPos from)
    {
        std::vector<STextPos> stops;
        doc_iterator it(doc.get(), from);
        for (int guard = 0; guard < 100 && !it.isAtStart(); ++guard) {
            it.moveWordBackward(1, false);
            stops.push_back(it.position());
        }
        return stops;
    }
};

TEST_F(DocIterator, WordForwardOptions)
{
    load(S("ab  cd\nef"));
    struct C {
        STextPos from;
        bool cross, skip, atLast;
        STextPos to;
    } cases[] = {
        {{1, 0}, false, true, false, {1, 4}},   // onto "c"
        {{1, 4}, true, true, true, {2, 0}},     // over the line end onto "e"
        {{1, 4}, false, false, false, {1, 6}},  // the line-end position
        {{1, 4}, true, true, false, {1, 6}},    // crossAtLast clear
        {{1, 0}, false, false, false, {1, 2}},  // stops before the blanks
    };
    for (const C &c : cases) {
        doc_iterator it = at(c.from.line, c.from.offset);
        EXPECT_TRUE(it.moveWordForward(1, c.cross, c.skip, c.atLast));
        EXPECT_EQ(it.position(), c.to) << c.from.line << ":" << c.from.offset;
    }
    // Two words: the line end between them is crossed.
    doc_iterator it = at(1, 4);
    it.moveWordForward(2, false, false, false);
    EXPECT_EQ(it.position(), STextPos(2, 2));
}

TEST_F(DocIterator, WordBackwardCrossesLinesOnlyWhenAsked)
{
    load(S("ab  cd\nef"));
    doc_iterator it = at(2, 0);
    it.moveWordBackward(1, false);
    EXPECT_EQ(it.position(), STextPos(1, 6));
    it = at(2, 0);
    it.moveWordBackward(1, true);
    EXPECT_EQ(it.position(), STextPos(1, 4));
    it.moveWordBackward(1, true);
    EXPECT_EQ(it.position(), STextPos(1, 0));
    EXPECT_TRUE(it.isAtStart());
    // Inside a word: back to its start.
    it = at(1, 5);
    it.moveWordBackward(1, false);
    EXPECT_EQ(it.position(), STextPos(1, 4));
}

TEST_F(DocIterator, DollarPrefixJoinsTheWord)
{
    load(S("$abc def"));
    flags.dollarPrefix = true;
    EXPECT_EQ(forwardStops(), (std::vector<STextPos>{{1, 5}, {1, 8}}));
    EXPECT_EQ(backwardStops({1, 8}), (std::vector<STextPos>{{1, 5}, {1, 0}}));
    load(S("x $abc"));
    EXPECT_EQ(backwardStops({1, 6}), (std::vector<STextPos>{{1, 2}, {1, 0}}));
    flags.dollarPrefix = false;
    load(S("$abc def"));
    EXPECT_EQ(forwardStops(), (std::vector<STextPos>{{1, 1}, {1, 5}, {1, 8}}));
    EXPECT_EQ(backwardStops({1, 8}), (std::vector<STextPos>{{1, 5}, {1, 1}, {1, 0}}));
}

TEST_F(DocIterator, HtmlTagStartsAWordAtLessThan)
{
    load(S("a=<b"));
    flags.htmlTag = true;
    EXPECT_EQ(forwardStops(), (std::vector<STextPos>{{1, 1}, {1, 2}, {1, 3}, {1, 4}}));
    EXPECT_EQ(backwardStops({1, 4}), (std::vector<STextPos>{{1, 3}, {1, 2}, {1, 1}, {1, 0}}));
    flags.htmlTag = false;
    EXPECT_EQ(forwardStops(), (std::vector<STextPos>{{1, 1}, {1, 3}, {1, 4}}));
    EXPECT_EQ(backwardStops({1, 4}), (std::vector<STextPos>{{1, 3}, {1, 1}, {1, 0}}));
}

TEST_F(DocIterator, KanjiTakeTheirIterationMarks)
{
    // x, two kanji, U+309D, hiragana.
    load(S("x漢字\u309Dあい"));
    EXPECT_EQ(forwardStops(), (std::vector<STextPos>{{1, 1}, {1, 4}, {1, 6}}));
    EXPECT_EQ(backwardStops({1, 6}), (std::vector<STextPos>{{1, 4}, {1, 1}, {1, 0}}));
    // A word at the very start that is not blank-separated from the start.
    load(S(" ab"));
    EXPECT_EQ(backwardStops({1, 3}), (std::vector<STextPos>{{1, 1}, {1, 0}}));
}

TEST_F(DocIterator, SingleStepsAndEnds)
{
    load(S("a\u3081\r\nb"));
    doc_iterator it = at(1, 0);
    std::vector<int> classes;
    std::vector<STextPos> positions;
    do {
        classes.push_back(it.getChar());
        positions.push_back(it.position());
    } while (it.moveForward(1) && !it.isAtEnd());
    EXPECT_EQ(classes, (std::vector<int>{3, 8, 1, 3}));
    EXPECT_EQ(positions, (std::vector<STextPos>{{1, 0}, {1, 1}, {1, 2}, {2, 0}}));
    EXPECT_TRUE(it.isAtEnd());
    EXPECT_EQ(it.getChar(), 0);
    EXPECT_EQ(it.getCode(), 0);
    int w = 0;
    EXPECT_EQ(it.charPointer(w), nullptr);
    EXPECT_FALSE(it.moveForward(1));  // end of a text without a final line end

    it = at(1, 2);
    char16_t ch = 1;
    EXPECT_EQ(it.getChar(ch), 1);
    EXPECT_EQ(ch, 0);
    EXPECT_EQ(it.getCode(), u'\r');

    it = at(2, 0);
    EXPECT_TRUE(it.moveBackward(1));
    EXPECT_EQ(it.position(), STextPos(1, 2));
    EXPECT_TRUE(it.stepBack(5));
    EXPECT_TRUE(it.isAtStart());
    EXPECT_FALSE(it.moveBackward(1));

    load(S("a\n"));
    it = at(2, 0);
    EXPECT_TRUE(it.isAtEnd());  // the line after the final line end
    it = at(1, 1);
    EXPECT_FALSE(it.isAtEnd());
    EXPECT_EQ(it.getChar(), 1);

    load(QString());
    it = at(1, 0);
    EXPECT_TRUE(it.isAtEnd());
    EXPECT_TRUE(it.isAtStart());
    EXPECT_TRUE(it.moveWordForward(3, true, true, true));
    EXPECT_TRUE(it.moveWordBackward(3, true));
    EXPECT_EQ(it.position(), STextPos(1, 0));
}

TEST_F(DocIterator, MoveToWordStart)
{
    load(S("ab cd\nef"));
    struct C {
        STextPos from, to;
    } cases[] = {
        {{1, 3}, {1, 3}},  // already at a word start
        {{1, 4}, {1, 3}},  // inside "cd"
        {{1, 0}, {1, 0}},  // the start
        {{1, 2}, {1, 0}},  // the blank after "ab"
        {{2, 2}, {2, 0}},  // the end of the text
        {{2, 1}, {2, 0}},
    };
    for (const C &c : cases) {
        doc_iterator it = at(c.from.line, c.from.offset);
        EXPECT_TRUE(it.moveToWordStart());
        EXPECT_EQ(it.position(), c.to) << c.from.line << ":" << c.from.offset;
    }
}

}  // namespace

// One iterator keeps the lines it read: stepping over three lines and back
// (each step back asks for the line before too) reads every unit of the
// line it is on, and a copy reads the same.
TEST_F(DocIterator, StepsOverLinesBothWaysReadTheLineTheyAreOn)
{
    load(S("ab\nc\n\nde"));
    doc_iterator it = at(1, 0);
    QString forward, backward;
    do
        forward += QChar(it.getCode() ? it.getCode() : u'|');
    while (it.moveForward(1) && !it.isAtEnd());
    const STextPos last = it.position();
    it = at(last.line, last.offset);
    while (it.moveBackward(1)) {
        const doc_iterator copy(it);
        EXPECT_EQ(copy.getCode(), it.getCode());
        backward.prepend(QChar(it.getCode() ? it.getCode() : u'|'));
    }
    EXPECT_EQ(forward, S("ab\nc\n\nde"));
    EXPECT_EQ(backward, forward);
}
