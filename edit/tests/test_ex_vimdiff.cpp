// Ex command lines checked against vim: exvimdiff/expected.txt holds the
// text each command line leaves in vim (made by exvimdiff/make_expected.py
// from exvimdiff/cases.txt); every case runs here and one undo step must
// give the text before back. Where this editor deliberately reads a command
// line otherwise, the row is in the table of differences with both results.

#include "vitable.h"

#include "edit/editops.h"

#include <QFile>

namespace {

// Runs a command line on the text; the text it leaves.
QString runEx(CViHarness &h, const QString &before, const QString &command)
{
    h.setText(before);
    h.keys(QStringLiteral(":") + command + QStringLiteral("\r"));
    return h.text();
}

}  // namespace

TEST(ExVimDiff, CommandLinesEndAsInVim)
{
    const std::vector<SExpectedRow> rows =
        readExpectedRows(QStringLiteral(ZN_SOURCE_DIR "/edit/tests/exvimdiff/expected.txt"));
    ASSERT_GE(rows.size(), 40u);
    for (const SExpectedRow &r : rows) {
        SCOPED_TRACE(r.keys.toStdString());
        CViHarness h;
        EXPECT_EQ(runEx(h, r.before, r.keys).toStdString(), r.after.toStdString());
        if (withoutBar(r.before.toUtf8().constData()) != r.after) {
            EXPECT_TRUE(CEditOps(&h, &h.core(), &h.vi()).undo());
            EXPECT_EQ(h.text(), withoutBar(r.before.toUtf8().constData()));
        }
    }
}

// Deliberate differences, one row each: the text this editor leaves, the
// text vim leaves, and why.
TEST(ExVimDiff, KnownDifferences)
{
    struct SDiff {
        const char *before, *command, *ours, *vim, *why;
    };
    const SDiff rows[] = {
        {"|1\n2\n3\n",
         "$+1d",
         "1\n2\n3",
         "1\n2\n3\n",
         "$+1 is the empty place after a final line end: deleting it takes the final line end (vim: E16)"},
        {"|1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14\n15\n16\n17",
         "0x10 d",
         "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14\n15\n17",
         "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14\n15\n16\n17",
         "0x addresses are hexadecimal (vim: line 0 and :x, which writes and quits)"},
        {"|1\n2\n3\n4\n5", "4,2d", "1\n5", "1\n5", "a backward range is turned round without the question vim asks"},
        {"|x x x x",
         "s/x/y/3",
         "x x y x",
         "y x x x",
         "a digit after the pattern is the occurrence (vim: a line count)"},
        {"|abc", "s3b3X3", "aXc", "abc", "a digit serves as the delimiter (vim: E146)"},
        {"|a a", "s/a/b/Y", "b a", "a a", "Y replaces match by match without asking (vim: no such flag)"},
        {"|a\nb", "> 3", "\ta\nb", "\ta\n\tb", "the digit after :> is no count (vim: three lines)"},
        {"|xa\nb", "g/x/", "xa\nb", "xa\nb", ":g/pat/ alone is a syntax error (vim prints the lines)"},
        {"|a\nab\nc", "g/a/g/b/d", "a\nab\nc", "a\nc", "a nested :g is refused (vim runs it)"},
        {"a\n|b\nc", "%", "a\nb\nc", "a\nb\nc", ":% alone puts the cursor on the last line"},
    };
    for (const SDiff &d : rows) {
        SCOPED_TRACE(d.why);
        CViHarness h;
        EXPECT_EQ(runEx(h, QString::fromUtf8(d.before), QString::fromUtf8(d.command)).toStdString(),
                  std::string(d.ours));
        (void)d.vim;
    }
}
