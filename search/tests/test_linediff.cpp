// The line diff: runs and slides of the O(NP) passes, the comparators of the
// option bits, units and words, the listing, and GNU diff as an outside
// oracle on random pairs (the distance, and `patch` rebuilding the second
// text from our listing).

#include "search/linediff.h"

#include "engine/editengine.h"
#include "engine/keypeek.h"
#include "engine/tests/peakrss.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <tuple>

namespace {

std::unique_ptr<CEditEngine> engineOf(const QString &text)
{
    return std::make_unique<CEditEngine>(text.constData(), int(text.size()));
}

QString joinLines(std::initializer_list<const char *> lines)
{
    QString s;
    for (const char *l : lines)
        s += QString::fromUtf8(l) + u'\n';
    return s;
}

std::vector<std::tuple<int, int, int>> runsOf(const SDiffMatch *m)
{
    std::vector<std::tuple<int, int, int>> v;
    for (; m; m = m->next)
        v.emplace_back(m->line1, m->line2, m->count);
    return v;
}

using Runs = std::vector<std::tuple<int, int, int>>;

struct ListGuard {
    SDiffMatch *list;
    ~ListGuard() { freeDiffMatchList(list); }
};

Runs diffTexts(const QString &a, const QString &b, int options = 0, bool *tooMany = nullptr)
{
    auto ea = engineOf(a), eb = engineOf(b);
    bool many = true;
    ListGuard g{diffDocuments(options, *ea, *eb, many)};
    if (tooMany)
        *tooMany = many;
    return runsOf(g.list);
}

QString listing(const QString &a, const QString &b, int *count = nullptr)
{
    auto ea = engineOf(a), eb = engineOf(b);
    bool many = false;
    ListGuard g{diffDocuments(0, *ea, *eb, many)};
    QString out;
    const int n = writeDocumentDiffListing(g.list, *ea, *eb, [&](QStringView s) { out += s; });
    if (count)
        *count = n;
    return out;
}

}  // namespace

TEST(LineDiff, RunsOfDeletedAndChangedBlocks)
{
    const QString a5 = joinLines({"12345", "12345", "abc", "ddddd", "xyz"});
    bool tooMany = true;
    EXPECT_EQ(diffTexts(a5, joinLines({"12345", "12345", "xyz"}), 0, &tooMany), (Runs{{1, 1, 2}, {5, 3, 1}}));
    EXPECT_FALSE(tooMany);

    const QString s = joinLines({"12345", "12345", "abc", "ddddd", "xyz", "ZZZZ", "bbb", "ZZZZZZZZ"});
    const QString r = joinLines({"12345", "12345", "xyz", "----", "ZZZZ", "aaaa", "ZZZZZZZZ"});
    const Runs sr = diffTexts(s, r);
    ASSERT_EQ(sr.size(), 4u);
    const int starts[] = {1, 5, 6, 8}, counts[] = {2, 1, 1, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(std::get<0>(sr[size_t(i)]), starts[i]);
        EXPECT_EQ(std::get<2>(sr[size_t(i)]), counts[i]);
    }
    // The shorter text first gives the same runs, sides exchanged.
    Runs rs = diffTexts(r, s);
    for (auto &t : rs)
        std::swap(std::get<0>(t), std::get<1>(t));
    EXPECT_EQ(rs, sr);
}

TEST(LineDiff, InsertedFunctionEndsWithItsOwnEmptyLine)
{
    const QString a = joinLines({"void f()", "{", "}", "", "void g()", "{", "}"});
    const QString b = joinLines({"void f()", "{", "}", "", "void h()", "{", "}", "", "void g()", "{", "}"});
    // Without the slide the insertion would be "\n void h() { }" after line 3.
    EXPECT_EQ(diffTexts(a, b), (Runs{{1, 1, 4}, {5, 9, 3}}));
    EXPECT_EQ(listing(a, b), QStringLiteral("4a5,8\r\n> void h()\n> {\n> }\n> \n"));
}

TEST(LineDiff, EmptyRanges)
{
    bool tooMany = true;
    EXPECT_TRUE(diffTexts(joinLines({"a", "b"}), QString(), 0, &tooMany).empty());
    EXPECT_FALSE(tooMany);
    EXPECT_TRUE(diffTexts(QString(), QString(), 0, &tooMany).empty());
    EXPECT_FALSE(tooMany);
    int n = -2;
    EXPECT_EQ(listing(joinLines({"a", "b"}), QString(), &n), QStringLiteral("1,2d0\r\n< a\n< b\n"));
    EXPECT_EQ(n, 1);
}

TEST(LineDiff, OptionComparators)
{
    struct Case {
        const char *a, *b;
        int options;
        bool equal;
    } cases[] = {
        {"a b", "a \t  b", DiffIgnoreBlankChange, true},
        {"a b", "ab", DiffIgnoreBlankChange, false},
        {"a b ", "a b", DiffIgnoreBlankChange, false},
        {"  a b  ", "a b", DiffIgnoreHeadTailBlanks, true},
        {"  a  b  ", "a b", DiffIgnoreHeadTailBlanks, false},
        {"  a  b  ", "a b", DiffIgnoreHeadTailBlanks | DiffIgnoreBlankChange, true},
        {"a b\tc", "abc", DiffIgnoreBlanks, true},
        {"a b\tc", "abd", DiffIgnoreBlanks, false},
        {"  ", "", DiffIgnoreBlanks, true},
        {"Hello", "hELLO", DiffIgnoreCase, true},
        {"Hello", "hELLO", 0, false},
        {"\xC3\x84", "\xC3\xA4", DiffIgnoreCase, false},  // only ASCII folds
        {"a b", "a  b", 0, false},
        {"a\r", "a", 0, true},  // CR LF against LF
        {"a\r", "a", DiffCompareLineEnds, false},
        {"a b", "a b", DiffCompareLineEnds, true},
    };
    for (const Case &c : cases) {
        auto ea = engineOf(QString::fromUtf8(c.a) + u'\n'), eb = engineOf(QString::fromUtf8(c.b) + u'\n');
        bool tooMany = true;
        const int d = diffLines(c.options, *ea, 1, 2, *eb, 1, 2, tooMany);
        EXPECT_EQ(d == 0, c.equal) << c.a << " / " << c.b << " options " << c.options;
    }
}

// The passes number lines by equivalence under the options; on random
// documents of blanks and letters in both cases the distance must equal an
// edit distance computed here with the option rules written out plainly
// (each line normalised, then compared).
TEST(LineDiff, DistanceUnderEveryOptionAgreesWithNormalisedLines)
{
    auto normal = [](QString t, int options) {
        if (options & DiffIgnoreCase)
            for (QChar &c : t)
                if (c >= u'A' && c <= u'Z')
                    c = QChar(c.unicode() + 32);
        auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
        if (options & DiffIgnoreBlanks) {
            t.removeIf(blank);
            return t;
        }
        if (options & DiffIgnoreHeadTailBlanks) {
            while (!t.isEmpty() && blank(t.front()))
                t.remove(0, 1);
            while (!t.isEmpty() && blank(t.back()))
                t.chop(1);
        }
        if (options & DiffIgnoreBlankChange) {
            QString out;
            for (QChar c : t)
                if (!blank(c) || out.isEmpty() || !blank(out.back()))
                    out += blank(c) ? QChar(u' ') : c;
            t = out;
        }
        return t;
    };
    QRandomGenerator rng(7);
    const char16_t units[] = {u'a', u'A', u'b', u' ', u'\t'};
    auto randomLines = [&](int n) {
        QStringList lines;
        for (int i = 0; i < n; ++i) {
            QString l;
            for (int k = int(rng.bounded(4)); k > 0; --k)
                l += QChar(units[rng.bounded(int(std::size(units)))]);
            lines << l;
        }
        return lines;
    };
    for (int round = 0; round < 40; ++round) {
        const QStringList la = randomLines(int(rng.bounded(1, 14))), lb = randomLines(int(rng.bounded(1, 14)));
        auto ea = engineOf(la.join(u'\n') + u'\n'), eb = engineOf(lb.join(u'\n') + u'\n');
        for (int options = 0; options < 16; ++options) {
            // D = n + m - 2 LCS over the normalised lines.
            std::vector<std::vector<int>> lcs(size_t(la.size()) + 1, std::vector<int>(size_t(lb.size()) + 1, 0));
            for (qsizetype i = 1; i <= la.size(); ++i)
                for (qsizetype j = 1; j <= lb.size(); ++j)
                    lcs[size_t(i)][size_t(j)] =
                        normal(la[i - 1], options) == normal(lb[j - 1], options)
                            ? lcs[size_t(i - 1)][size_t(j - 1)] + 1
                            : std::max(lcs[size_t(i - 1)][size_t(j)], lcs[size_t(i)][size_t(j - 1)]);
            const int expected = int(la.size() + lb.size()) - 2 * lcs.back().back();
            bool tooMany = true;
            EXPECT_EQ(diffLines(options, *ea, 1, int(la.size()) + 1, *eb, 1, int(lb.size()) + 1, tooMany), expected)
                << "round " << round << " options " << options;
            // The runs of the path pass add up to the same.
            ListGuard g{diffLineRanges(options, *ea, 1, int(la.size()) + 1, *eb, 1, int(lb.size()) + 1, tooMany)};
            int matched = 0;
            for (const SDiffMatch *m = g.list; m; m = m->next)
                matched += m->count;
            EXPECT_EQ(matched, lcs.back().back()) << "round " << round << " options " << options;
        }
    }
}

TEST(LineDiff, LastLineWithoutNewlineDiffers)
{
    EXPECT_EQ(diffTexts(QStringLiteral("a\nb"), QStringLiteral("a\nb\n")), (Runs{{1, 1, 1}}));
    EXPECT_EQ(listing(QStringLiteral("a\nb"), QStringLiteral("a\nb\n")), QStringLiteral("2c2\r\n$ b\n---\r\n> b\n"));
}

TEST(LineDiff, UnitsAndWords)
{
    bool ok = false;
    ListGuard g{diffCharStrings(QStringLiteral("int foo = 1;"), QStringLiteral("int bar = 1;"), ok)};
    EXPECT_TRUE(ok);
    EXPECT_EQ(runsOf(g.list), (Runs{{0, 0, 4}, {7, 7, 5}}));

    // A length difference over 1000 fails at once; 1000 still compares.
    ListGuard far{diffCharStrings(QString(1001, u'x'), QString(), ok)};
    EXPECT_FALSE(ok);
    ListGuard near{diffCharStrings(QString(1000, u'x') + u'y', QStringLiteral("y"), ok)};
    EXPECT_TRUE(ok);
    EXPECT_EQ(runsOf(near.list), (Runs{{1000, 0, 1}}));
    // A distance over 1000 fails in the distance pass.
    QString u, v;
    for (int i = 0; i < 600; ++i) {
        u += QChar(u'a' + i % 2);
        v += QChar(u'c' + i % 2);
    }
    ListGuard many{diffCharStrings(u, v, ok)};
    EXPECT_FALSE(ok);

    // Words: classes split words, Japanese runs take iteration marks.
    auto e = engineOf(QStringLiteral("foo(bar, 12) ガヽ ひらがなカタカナ\n"));
    std::vector<SDiffWord> words;
    collectWordRecords(words, *e, 1, 2);
    QStringList texts;
    for (const SDiffWord &w : words)
        texts << QString(w.text, w.length);
    EXPECT_EQ(texts, (QStringList{"foo", "(", "bar", ",", "12", ")", "ガヽ", "ひらがな", "カタカナ"}));
    auto f = engineOf(QStringLiteral("foo(baz, 12) ガヽ\n"));
    std::vector<SDiffWord> other;
    collectWordRecords(other, *f, 1, 2);
    ListGuard w{diffRecords(words, other, ok)};
    EXPECT_TRUE(ok);
    EXPECT_EQ(runsOf(w.list), (Runs{{0, 0, 2}, {3, 3, 4}}));
}

TEST(LineDiff, CharSlideEndsAtABlank)
{
    bool ok = false;
    // "b c " inserted: the match after "a " slides so the insertion ends
    // with a blank rather than starting with one.
    ListGuard g{diffCharStrings(QStringLiteral("a c"), QStringLiteral("a b c"), ok)};
    ASSERT_TRUE(ok);
    EXPECT_EQ(runsOf(g.list), (Runs{{0, 0, 2}, {2, 4, 1}}));
}

TEST(LineDiff, EscapeStopsTheListing)
{
    const auto previous = setKeyDownPeeker([](int key) { return key == VK_ESCAPE_KEY; });
    int n = 0;
    const QString out = listing(joinLines({"a", "b"}), joinLines({"a", "c"}), &n);
    setKeyDownPeeker(previous);
    EXPECT_EQ(n, -1);
    EXPECT_TRUE(out.isEmpty());
}

// ---- the character listing ----

namespace {

struct SCharListing {
    int count = 0;
    QString text;
};

SCharListing charListing(const QString &a, const QString &b, int width = 0)
{
    bool ok = false;
    ListGuard g{diffCharStrings(a, b, ok)};
    EXPECT_TRUE(ok);
    SCharListing r;
    r.count = writeCharDiffListing(
        a, b, g.list, [&](QStringView t) { r.text += t; }, width);
    return r;
}

QString threeLines(const char *first, const char *second, const char *marker)
{
    return QStringLiteral("\r\n< %1\r\n> %2\r\n  %3\r\n")
        .arg(QString::fromUtf8(first), QString::fromUtf8(second), QString::fromUtf8(marker));
}

}  // namespace

TEST(LineDiff, CharacterListingLinesUpBothTexts)
{
    struct Case {
        const char *a, *b;
        int count;
        const char *first, *second, *marker;
    };
    const Case cases[] = {
        {"abc", "abc", 0, "abc", "abc", "   "},
        // both sides changed: each text beside the other's width of blanks
        {"abXc", "abYc", 1, "abX c", "ab Yc", "  ^^ "},
        {"ac", "abc", 1, "a c", "abc", " ^ "},
        {"abc", "ac", 1, "abc", "a c", " ^ "},
        {"", "xy", 1, "  ", "xy", "^^"},
        // controls are named and keep the columns: in a run both lines,
        // in a difference one line with blanks on the other
        {"a\tb", "a\tc", 1, "a\\tb ", "a\\t c", "   ^^"},
        {"a\r\n", "a\n", 1, "a\\r\\n", "a  \\n", " ^^  "},
        // wide characters take two columns
        {"日本語", "日米語", 1, "日本  語", "日  米語", "  ^^^^  "},
        {"x1y2z", "x9y8z", 2, "x1 y2 z", "x 9y 8z", " ^^ ^^ "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.a);
        const SCharListing r = charListing(QString::fromUtf8(c.a), QString::fromUtf8(c.b));
        EXPECT_EQ(r.count, c.count);
        EXPECT_EQ(r.text, threeLines(c.first, c.second, c.marker));
    }
}

TEST(LineDiff, CharacterListingCutsIntoBlocksOfTheOutputWidth)
{
    // 5 columns: the prefix and three text columns a block; a wide unit is
    // never cut.
    SCharListing r = charListing(QStringLiteral("abcdefg"), QStringLiteral("abcXefg"), 5);
    EXPECT_EQ(r.count, 1);
    EXPECT_EQ(r.text,
              QStringLiteral("\r\n< abc\r\n> abc\r\n     \r\n< d e\r\n>  Xe\r\n  ^^ \r\n"
                             "< fg\r\n> fg\r\n    \r\n"));
    r = charListing(QStringLiteral("日本"), QStringLiteral("日本"), 3);
    EXPECT_EQ(r.text, QStringLiteral("\r\n< 日\r\n> 日\r\n    \r\n< 本\r\n> 本\r\n    \r\n"));
    // below three columns nothing is written, the count still comes back
    r = charListing(QStringLiteral("ab"), QStringLiteral("b"), 2);
    EXPECT_EQ(r.count, 1);
    EXPECT_TRUE(r.text.isEmpty());
}

TEST(LineDiff, EscapeStopsTheCharacterListing)
{
    const auto previous = setKeyDownPeeker([](int key) { return key == VK_ESCAPE_KEY; });
    const SCharListing r = charListing(QStringLiteral("ab"), QStringLiteral("ac"));
    setKeyDownPeeker(previous);
    EXPECT_EQ(r.count, -1);
    EXPECT_EQ(r.text, QStringLiteral("\r\n"));
}

// ---- GNU diff as an oracle ----

namespace {

bool writeFile(const QString &path, const QString &text)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    f.write(text.toUtf8());
    return true;
}

QString randomText(QRandomGenerator &rng, int lines)
{
    static const char *pool[] = {"a", "b", "c", "", "}", "{", "x = 1;", "  a", "int f()", "return 0;", "日本"};
    QString s;
    for (int i = 0; i < lines; ++i)
        s += QString::fromUtf8(pool[rng.bounded(int(std::size(pool)))]) + u'\n';
    if (!s.isEmpty() && rng.bounded(4) == 0)
        s.chop(1);  // no final newline
    return s;
}

QString edited(QRandomGenerator &rng, const QString &text)
{
    QStringList lines = text.split(u'\n');
    const bool open = !text.endsWith(u'\n');
    if (!open)
        lines.removeLast();
    const int edits = rng.bounded(6);
    for (int e = 0; e < edits; ++e) {
        const int at = lines.isEmpty() ? 0 : rng.bounded(int(lines.size()) + 1);
        switch (rng.bounded(3)) {
        case 0:
            lines.insert(at, QStringLiteral("new %1").arg(rng.bounded(3)));
            break;
        case 1:
            if (at < lines.size())
                lines.removeAt(at);
            break;
        default:
            if (at < lines.size())
                lines[at] = QStringLiteral("chg %1").arg(rng.bounded(3));
        }
    }
    QString s = lines.join(u'\n');
    if (!lines.isEmpty() && rng.bounded(5) != 0)
        s += u'\n';
    return s;
}

// Our listing in GNU's form: LF header ends, "$ " lines as a line with the
// "\ No newline at end of file" marker.
QString toGnuForm(const QString &ours)
{
    QString out;
    QChar side = u'<';
    const QStringList lines = ours.split(u'\n');
    for (int i = 0; i + 1 < lines.size() || (i < lines.size() && !lines[i].isEmpty()); ++i) {
        QString l = lines[i];
        if (!l.isEmpty() && l[0].isDigit()) {
            l.chop(1);  // the CR of "\r\n"
            side = l.contains(u'a') ? u'>' : u'<';
            out += l + u'\n';
        } else if (l == QLatin1String("---\r")) {
            side = u'>';
            out += QStringLiteral("---\n");
        } else if (l.startsWith(QLatin1String("$ "))) {
            out += side + QStringLiteral(" ") + l.mid(2) + QStringLiteral("\n\\ No newline at end of file\n");
        } else {
            out += l + u'\n';
        }
    }
    return out;
}

}  // namespace

TEST(LineDiff, AgreesWithGnuDiffOnRandomPairs)
{
    QTemporaryDir dir;
    const QString p1 = dir.filePath(QStringLiteral("one")), p2 = dir.filePath(QStringLiteral("two"));
    const QString pl = dir.filePath(QStringLiteral("listing")), po = dir.filePath(QStringLiteral("out"));
    QRandomGenerator rng(20261215);
    for (int round = 0; round < 150; ++round) {
        const QString a = randomText(rng, rng.bounded(25));
        const QString b = rng.bounded(6) == 0 ? randomText(rng, rng.bounded(25)) : edited(rng, a);
        ASSERT_TRUE(writeFile(p1, a) && writeFile(p2, b));

        QProcess diff;
        diff.start(QStringLiteral("diff"), {QStringLiteral("--minimal"), p1, p2});
        ASSERT_TRUE(diff.waitForFinished(10000));
        int gnu = 0;
        for (const QByteArray &l : diff.readAllStandardOutput().split('\n'))
            if (l.startsWith("< ") || l.startsWith("> "))
                ++gnu;

        auto ea = engineOf(a), eb = engineOf(b);
        bool tooMany = true;
        const int d = diffLines(0, *ea, 1, ea->lineCount() + 1, *eb, 1, eb->lineCount() + 1, tooMany);
        ASSERT_EQ(d, gnu) << "round " << round << "\n" << a.toStdString() << "----\n" << b.toStdString();

        int count = 0;
        const QString ours = listing(a, b, &count);
        ASSERT_TRUE(writeFile(pl, toGnuForm(ours)));
        QFile::remove(po);
        QProcess patch;
        patch.start(QStringLiteral("patch"), {QStringLiteral("-s"), QStringLiteral("-o"), po, p1, pl});
        ASSERT_TRUE(patch.waitForFinished(10000));
        QFile out(po);
        ASSERT_TRUE(out.open(QIODevice::ReadOnly)) << "round " << round;
        EXPECT_EQ(QString::fromUtf8(out.readAll()), b) << "round " << round << "\n" << ours.toStdString();
    }
}

namespace {

// A source over the lines of an engine, counting its passes.
class CEngineLineSource : public IDiffLineSource {
public:
    explicit CEngineLineSource(const CEditEngine &e) : m_e(e) {}
    bool rewind() override
    {
        m_next = 1;
        ++passes;
        return true;
    }
    // A few lines at a time, as a file is read a piece at a time.
    bool nextLines(std::vector<QStringView> &lines) override
    {
        lines.clear();
        for (int k = 0; k < 7 && m_next <= m_e.lineCount(); ++k, ++m_next) {
            int len = 0;
            const QChar *t = m_e.getLineText(m_next, len);
            lines.emplace_back(t, len);
        }
        return !lines.empty();
    }
    int passes = 0;

private:
    const CEditEngine &m_e;
    int m_next = 1;
};

// Lines for the slide rules and the line-end rules: empty lines, braces,
// repeats, all three line ends and a last line without one.
QString randomLinesWithEnds(QRandomGenerator &rng, int lines)
{
    static const char *const words[] = {"a", "b", "", "}", "  }", "x y", "a"};
    static const char *const ends[] = {"\n", "\r\n", "\r", "\n"};
    QString t;
    for (int i = 0; i < lines; ++i) {
        t += QString::fromLatin1(words[rng.bounded(int(std::size(words)))]);
        if (i + 1 < lines || rng.bounded(3) != 0)
            t += QString::fromLatin1(ends[rng.bounded(int(std::size(ends)))]);
    }
    return t;
}

}  // namespace

// The first side read from a source gives the runs, the count and the
// listing of the first side held in an engine, whichever side is longer,
// under the options the logs and the compare command use; the source is read
// once for the runs and once more for a listing.
TEST(LineDiff, SourceSideAgreesWithDocumentSide)
{
    QRandomGenerator rng(20261216);
    const int optionSets[] = {DiffCompareLineEnds, 0, DiffIgnoreHeadTailBlanks | DiffIgnoreCase, DiffIgnoreBlanks};
    for (int round = 0; round < 400; ++round) {
        const QString a = randomLinesWithEnds(rng, rng.bounded(30));
        QString b = randomLinesWithEnds(rng, rng.bounded(30));
        if (rng.bounded(3) == 0)
            b = a.left(rng.bounded(int(a.size()) + 1)) + randomLinesWithEnds(rng, rng.bounded(5));
        const int options = optionSets[round % std::size(optionSets)];
        auto ea = engineOf(a), eb = engineOf(b);
        bool tooMany = true;
        ListGuard want{diffDocuments(options, *ea, *eb, tooMany)};
        ASSERT_FALSE(tooMany);
        CEngineLineSource source(*ea);
        int lines = -1;
        bool failed = true;
        ListGuard got{diffSourceWithDocument(options, source, *eb, lines, tooMany, failed)};
        ASSERT_FALSE(tooMany || failed);
        EXPECT_EQ(lines, ea->lineCount());
        EXPECT_EQ(source.passes, 1);
        const auto context = [&] {
            return "round " + std::to_string(round) + "\n" + a.toStdString() + "----\n" + b.toStdString();
        };
        ASSERT_EQ(runsOf(got.list), runsOf(want.list)) << context();
        QString wantText, gotText;
        const int wantCount = writeDocumentDiffListing(want.list, *ea, *eb, [&](QStringView s) { wantText += s; });
        EXPECT_EQ(writeSourceDiffListing(got.list, source, lines, *eb, DiffTextSink()), wantCount);
        EXPECT_EQ(source.passes, 1);  // counting reads nothing
        EXPECT_EQ(writeSourceDiffListing(got.list, source, lines, *eb, [&](QStringView s) { gotText += s; }),
                  wantCount);
        EXPECT_EQ(gotText, wantText) << context();
    }
}

// Too many differences give up as the engine side does, and then list
// every line as changed.
TEST(LineDiff, SourceSideGivesUpLikeTheDocumentSide)
{
    QString a, b;
    for (int i = 0; i < 5000; ++i) {
        a += QStringLiteral("old %1\n").arg(i);
        b += QStringLiteral("new %1\n").arg(i);
    }
    auto ea = engineOf(a), eb = engineOf(b);
    CEngineLineSource source(*ea);
    int lines = 0;
    bool tooMany = false, failed = true;
    ListGuard got{diffSourceWithDocument(DiffCompareLineEnds, source, *eb, lines, tooMany, failed)};
    EXPECT_TRUE(tooMany);
    EXPECT_FALSE(failed);
    EXPECT_EQ(got.list, nullptr);
    QString text;
    EXPECT_EQ(writeSourceDiffListing(nullptr, source, lines, *eb, [&](QStringView s) { text += s; }), 1);
    EXPECT_TRUE(text.startsWith(QStringLiteral("1,5000c1,5000\r\n< old 0\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("< old 4999\n---\r\n> new 0\n")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("> new 4999\n")));
    EXPECT_EQ(text.count(QStringLiteral("< old")), 5000);
    EXPECT_EQ(text.count(QStringLiteral("> new")), 5000);
}

// A source compared with a long text of which no line is left (a save after
// a substitution over every line) holds a few bytes per line of each side
// and nothing that grows with the two lengths together: the line numbers of
// both sides, a small slot per class and the diagonals the passes reach
// before they give up.
TEST(LineDiff, SourceSideHoldsAFewBytesPerLine)
{
    if (!peakrss_test::canResetPeak())
        GTEST_SKIP() << "the peak resident size cannot be reset here";
    QFile thp(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
    if (thp.open(QIODevice::ReadOnly) && thp.readAll().contains("[always]"))
        GTEST_SKIP() << "every large table is rounded up to huge pages here";
    constexpr int kLines = 2000000;
    std::unique_ptr<CEditEngine> ea, eb;
    {
        QString a, b;
        a.reserve(qsizetype(kLines) * 12);
        b.reserve(qsizetype(kLines) * 12);
        for (int i = 0; i < kLines; ++i) {
            a += QStringLiteral("old %1\n").arg(i);
            b += QStringLiteral("new %1\n").arg(i);
        }
        ea = engineOf(a);
        eb = engineOf(b);
    }
    CEngineLineSource source(*ea);
    ASSERT_TRUE(peakrss_test::resetPeak());
    const long before = peakrss_test::statusKb("VmRSS:");
    int lines = 0;
    bool tooMany = false, failed = true;
    ListGuard got{diffSourceWithDocument(DiffCompareLineEnds, source, *eb, lines, tooMany, failed)};
    const long peak = peakrss_test::statusKb("VmHWM:");
    EXPECT_TRUE(tooMany);
    EXPECT_FALSE(failed);
    EXPECT_EQ(lines, kLines);
    ASSERT_GT(before, 0);
    EXPECT_LT((peak - before) * 1024, 17L * kLines) << "KB more at the peak than before, for " << kLines << " lines";
}
