// vi cases checked against vim: vimdiff/expected.txt holds the text after
// each case as vim leaves it (made by vimdiff/make_expected.py from
// vimdiff/cases.txt); every case runs here with the undo and redo check.
// Where this editor deliberately differs from vim, the row is in the table
// of differences below with both results.

#include "vitable.h"

#include "edit/viengine.h"
#include "settings/globalsettings.h"

#include <QFile>
#include <QTextStream>

namespace {

struct SVimRow {
    std::string before, keys, after;
};

std::vector<SVimRow> readExpected()
{
    std::vector<SVimRow> rows;
    for (const SExpectedRow &r : readExpectedRows(QStringLiteral(ZN_SOURCE_DIR "/edit/tests/vimdiff/expected.txt")))
        rows.push_back({r.before.toStdString(), r.keys.toStdString(), r.after.toStdString()});
    return rows;
}

}  // namespace

TEST(ViVimDiff, CasesReadAlikeEndAsInVim)
{
    const std::vector<SVimRow> rows = readExpected();
    ASSERT_GE(rows.size(), 40u);
    for (const SVimRow &r : rows) {
        CViHarness h;
        checkViCase(h, SViCase{r.before.c_str(), r.keys.c_str(), r.after.c_str()});
    }
}

// Deliberate differences, one row each: what this editor does, and what
// vim does with the same keys.
TEST(ViVimDiff, KnownDifferences)
{
    struct SDiff {
        const char *before, *keys, *ours, *vim, *why;
    };
    const SDiff rows[] = {
        {"|ab cd ef", "vvd", "| cd ef", "|ab cd ef", "a second v selects words (vim leaves visual mode)"},
        {"foo food |foo", "g*", "|foo food foo", "foo |food foo", "g* searches backward with word bounds"},
        {"|a.b axb a.b", "vll*", "a.b axb |a.b", "a.b axb a.|b", "* searches the selected text"},
        {"|x abc ABC", "/ABC/i<CR>", "x |abc ABC", "|x abc ABC", "search lines take option suffixes"},
        {"|a\nb", "m ", "|a\nb", "|a\nb", "m followed by a space removes the marks at the caret"},
    };
    for (const SDiff &d : rows) {
        CViHarness h;
        h.settings().bools[GB::viSearchOpt] = 1;
        SCOPED_TRACE(d.why);
        checkViCase(h, SViCase{d.before, d.keys, d.ours});
    }
}
