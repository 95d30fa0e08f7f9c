// Built-in suite of the miscellaneous helpers. Path cases follow the Linux
// path policy: "/" only, case-sensitive names, no drives.

#include "engine/znmisc_test.h"

#include "engine/pathabbrev.h"
#include "engine/pathquery.h"
#include "engine/pathutil.h"
#include "engine/strie.h"
#include "engine/strutil.h"
#include "engine/testframework.h"

#include <map>
#include <memory>

namespace {

// The map is a static inside the function so that it is built on first use: registrars are static
// objects in other source files, and one may run before this file's own statics are set up.
std::multimap<int, ZnMiscExtensionProc> &extensions()
{
    static std::multimap<int, ZnMiscExtensionProc> registry;
    return registry;
}

// Entries of equal key keep the order they were inserted in, so the procs of a step run in
// registration order. With none registered for the step the range is empty and nothing runs.
void runExtensions(CTestCase &tc, ZnMiscStep step)
{
    const auto range = extensions().equal_range(int(step));
    for (auto it = range.first; it != range.second; ++it)
        it->second(tc);
}

// These macros expect a CTestCase named tc in scope. The line handed on is the number written in
// the call, not __LINE__, so a check keeps its number when code above it moves.
#define ZM_FILE testSourceName(__FILE__)
#define ZM_TRUE(line, a) tc.checkTrue((a), ZM_FILE, (line))
#define ZM_STR(line, e, a) tc.checkEqualStr((e), (a), ZM_FILE, (line))

}  // namespace

// A null proc is dropped here, which lets runExtensions call each entry without testing it.
SZnMiscExtensionRegistrar::SZnMiscExtensionRegistrar(ZnMiscStep step, ZnMiscExtensionProc proc)
{
    if (proc)
        extensions().emplace(int(step), proc);
}

bool znmiscTest()
{
    CTestCase tc(QStringLiteral("znmisc"));
    ZM_TRUE(25, true);
    ZM_TRUE(32, true);

    // Prefix tests: n = 0 compares the whole prefix, n = 2 its first two units.
    ZM_TRUE(38, startsWith(u"abc", u"ab", 0));
    ZM_TRUE(39, startsWith(u"ab", u"ab", 0));
    ZM_TRUE(40, !startsWith(u"a", u"ab", 0));
    ZM_TRUE(41, !startsWith(u"ax", u"ab", 0));
    ZM_TRUE(42, !startsWith(u"aBx", u"ab", 0));
    ZM_TRUE(43, startsWithNoCase(u"abc", u"ab", 0));
    ZM_TRUE(44, startsWithNoCase(u"ab", u"ab", 0));
    ZM_TRUE(45, !startsWithNoCase(u"a", u"ab", 0));
    ZM_TRUE(46, !startsWithNoCase(u"ax", u"ab", 0));
    ZM_TRUE(47, startsWithNoCase(u"aBx", u"ab", 0));
    // With n = 2 the "c" of the prefix plays no part, so "ab" passes although it is shorter than
    // "abc", while "a" still fails for want of a second unit.
    ZM_TRUE(48, startsWith(u"abc", u"abc", 2));
    ZM_TRUE(49, startsWith(u"ab", u"abc", 2));
    ZM_TRUE(50, !startsWith(u"a", u"abc", 2));
    ZM_TRUE(51, !startsWith(u"ax", u"abc", 2));
    ZM_TRUE(52, !startsWith(u"aBx", u"abc", 2));
    ZM_TRUE(53, startsWithNoCase(u"abc", u"abc", 2));
    ZM_TRUE(54, startsWithNoCase(u"ab", u"abc", 2));
    ZM_TRUE(55, !startsWithNoCase(u"a", u"abc", 2));
    ZM_TRUE(56, !startsWithNoCase(u"ax", u"abc", 2));
    ZM_TRUE(57, startsWithNoCase(u"aBx", u"abc", 2));

    // Range prefix tests: the range ends inside a string that goes on.
    {
        // At length 1 the unit after the range is "b", so a test that read on to the NUL would
        // find "ab" and wrongly succeed; the false entries below catch that.
        const char16_t *lower = u"abc";
        const char16_t *mixed = u"aBc";
        struct SRangeCase {
            const char16_t *text;
            int length;
            bool exact;
            bool noCase;
        };
        const SRangeCase cases[] = {
            {lower, 3, true, true},
            {lower, 2, true, true},
            {lower, 1, false, false},
            {lower, 0, false, false},
            {mixed, 3, false, true},
            {mixed, 2, false, true},
            {mixed, 1, false, false},
            {mixed, 0, false, false},
        };
        struct SPrefix {
            const char16_t *prefix;
            int n;
            int firstLine;
        };
        // "ab" whole and the first two units of "abc" ask the same question, so one table serves
        // both. Each prefix takes 16 numbers, eight exact and then eight without case: 61 to 76,
        // then 77 to 92. A case added to the table would make the two runs overlap unless the
        // second start moves too.
        for (const SPrefix &p : {SPrefix{u"ab", 0, 61}, SPrefix{u"abc", 2, 77}}) {
            int line = p.firstLine;
            for (const SRangeCase &c : cases) {
                const bool r = rangeStartsWith(c.text, c.text + c.length, p.prefix, p.n);
                // The macro uses its line argument once, so the increment happens once for each
                // check.
                ZM_TRUE(line++, r == c.exact);
            }
            for (const SRangeCase &c : cases) {
                const bool r = rangeStartsWithNoCase(c.text, c.text + c.length, p.prefix, p.n);
                ZM_TRUE(line++, r == c.noCase);
            }
        }
    }

    // Path equality: a trailing separator and a leading "./" do not count;
    // names are case-sensitive and "\" is part of a name.
    ZM_TRUE(95, isSamePath(QStringLiteral("/zuno"), QStringLiteral("/zuno/")));
    ZM_TRUE(96, !isSamePath(QStringLiteral("/zuno"), QStringLiteral("/ZUNO")));
    ZM_TRUE(97, isSamePath(QStringLiteral("zuno.cpp"), QStringLiteral("./zuno.cpp")));
    ZM_TRUE(98, !isSamePath(QStringLiteral("zuno.cpp"), QStringLiteral(".\\zuno.cpp")));

    // Full paths.
    {
        struct SFullCase {
            int line;
            const char *path;
            const char *base;
            const char *expected;
        };
        // Each ".." takes one name off the base: two of them turn "/foo2/bar2/fuga2" into "/foo2".
        // A base ending in "/" gets no second separator. In the last case "\" separates nothing,
        // so "..\hoge.txt" is a single name and is appended unchanged.
        const SFullCase cases[] = {
            {104, "hoge.txt", "/foo", "/foo/hoge.txt"},
            {106, "../hoge.txt", "/foo1/bar1", "/foo1/hoge.txt"},
            {108, "../../hoge.txt", "/foo2/bar2/fuga2", "/foo2/hoge.txt"},
            {110, "hoge.txt", "/foo/", "/foo/hoge.txt"},
            {112, "./../hoge.txt", "/foo1/bar1", "/foo1/hoge.txt"},
            {114, "..\\hoge.txt", "/foo2", "/foo2/..\\hoge.txt"},
        };
        for (const SFullCase &c : cases) {
            QString out;
            makeFullPath(out, QString::fromUtf8(c.path), QString::fromUtf8(c.base));
            ZM_STR(c.line, QString::fromUtf8(c.expected), out);
        }
    }

    runExtensions(tc, ZnMiscStep::Romaji);

    // Word lists to regular expressions: each group builds a new trie; R is
    // the full rendering, N the searching form.
    {
        // A step adds its word to the trie of the steps before it, unless fresh starts another. A
        // null expected only inserts; its line is 0 because no check uses it.
        struct STrieStep {
            int line;
            bool fresh;
            const char *word;
            bool full;
            const char *expected;
        };
        // Order matters, as alternatives come out in the order their branches were first inserted.
        // A word that ends where another goes on makes the rest optional: "新年" and then "新年会" give
        // "新年会?". The searching form gathers single-unit endings into a class placed ahead of
        // longer ones, as in "大([会学]|移動)". It also stops at the shortest word: once "大" is in,
        // "大会" and "大学" add nothing. In the last group "カ" and "ケ" cut off their longer words in
        // the same way, leaving "[カケ]".
        const STrieStep steps[] = {
            {294, true, "心根", true, "心根"},
            {296, false, "新値", true, "(心根|新値)"},
            {298, false, "新ネタ", true, "(心根|新(値|ネタ))"},
            {0, false, "信念", true, nullptr},
            {0, false, "新年", true, nullptr},
            {302, false, "新年会", true, "(心根|新(値|ネタ|年会?)|信念)"},
            {308, true, "新年", true, "新年"},
            {310, false, "新値", true, "新(年|値)"},
            {316, true, "新年", true, "新年"},
            {318, false, "新年会", true, "新年会?"},
            {324, true, "新値", true, "新値"},
            {326, false, "新ネタ", true, "新(値|ネタ)"},
            {328, false, "新年", true, "新(値|ネタ|年)"},
            {330, false, "新年会", true, "新(値|ネタ|年会?)"},
            {336, true, "新年度", true, "新年度"},
            {338, false, "新年会", true, "新年(度|会)"},
            {340, false, "新値", true, "新(年(度|会)|値)"},
            {346, true, "患者", true, "患者"},
            {348, false, "患者会", true, "患者会?"},
            {350, false, "患者数", true, "患者(会|数)?"},
            {356, true, "大会", true, "大会"},
            {358, false, "大", true, "大会?"},
            {360, false, "大学", true, "大(会|学)?"},
            {366, true, "新年", false, "新年"},
            {368, false, "新値", false, "新[年値]"},
            {384, true, "大会", false, "大会"},
            {386, false, "大", false, "大"},
            {388, false, "大学", false, "大"},
            {394, true, "大会", false, "大会"},
            {396, false, "大移動", false, "大(会|移動)"},
            {398, false, "大学", false, "大([会学]|移動)"},
            {0, true, "カ", false, nullptr},
            {0, false, "カーン", false, nullptr},
            {0, false, "ケルド", false, nullptr},
            {0, false, "ケスコルド", false, nullptr},
            {407, false, "ケ", false, "[カケ]"},
        };
        std::unique_ptr<STrie> trie;
        for (const STrieStep &st : steps) {
            // The test for a null trie keeps the insert below valid even if the first step were
            // not marked fresh.
            if (st.fresh || !trie)
                trie = std::make_unique<STrie>();
            // The insert comes before the check, so expected describes the trie with this step's
            // word already in it.
            trie->insert(QString::fromUtf8(st.word));
            if (st.expected)
                ZM_STR(st.line, QString::fromUtf8(st.expected), st.full ? trie->regexText() : trie->nodeRegexText());
        }
    }

    // Shortening a path for display.
    {
        struct SAbbrevCase {
            int line;
            int maximum;
            bool keepName;
            const char *expected;
        };
        // The path has 24 units and its name 8. Below 8 keepName decides between an empty result
        // and the whole name, which then exceeds the maximum. "/.../" and the name need 13, so 12
        // gives the name alone. Directories come back from the right as they fit: "C" at 15,
        // "DEBUGS" at 22. At 23 the result is still the one of 22, since the full path needs 24.
        const SAbbrevCase cases[] = {
            {413, 1, false, ""},
            {415, 1, true, "TESWIN.C"},
            {417, 7, false, ""},
            {419, 7, true, "TESWIN.C"},
            {421, 8, false, "TESWIN.C"},
            {423, 8, true, "TESWIN.C"},
            {425, 12, true, "TESWIN.C"},
            {427, 13, true, "/.../TESWIN.C"},
            {429, 14, true, "/.../TESWIN.C"},
            {431, 15, true, "/.../C/TESWIN.C"},
            {433, 21, true, "/.../C/TESWIN.C"},
            {435, 22, true, "/.../DEBUGS/C/TESWIN.C"},
            {437, 23, true, "/.../DEBUGS/C/TESWIN.C"},
            {439, 24, true, "/MYAPP/DEBUGS/C/TESWIN.C"},
        };
        for (const SAbbrevCase &c : cases) {
            // The path is built anew for each case because abbreviatePath shortens it in place.
            QString path = QStringLiteral("/MYAPP/DEBUGS/C/TESWIN.C");
            abbreviatePath(path, c.maximum, c.keepName, true);
            ZM_STR(c.line, QString::fromUtf8(c.expected), path);
        }
        QString longPath =
            QStringLiteral("/abcdefghijklm/abcdefg/abcdefghijk/abcde/ほげほげほげほげ/あほげほげほげほげ/"
                           "ほげほげほげほげほげほげほげほげほげ.aaa");
        // The name nearly fills or exceeds the 20 allowed, leaving no room for "/.../" before it,
        // so it is expected alone and uncut.
        abbreviatePath(longPath, 20, true, true);
        ZM_STR(443, QStringLiteral("ほげほげほげほげほげほげほげほげほげ.aaa"), longPath);
    }
    // The result says only that the steps were run through; the outcome of each check is handed to
    // tc.
    return true;
}

ZN_UNIT_SUITE(ZnMisc, "znmisc", znmiscTest);
