// The view's clipboard commands over a fake clipboard: tables of (text
// before, command, text after, clipboard before and after) with the
// undo/redo check and the read-only check of edittable.h.

#include "edittable.h"

#include "search/searchpattern.h"
#include "settings/cmdids_select.h"
#include "settings/globalsettings.h"

#include <QRegularExpression>

namespace {

void escapeMeta(QString &text)
{
    text = CSearchPattern::escapeRegexMeta(text);
}

std::function<void(CEditOps &)> regexPaste(const char *open, const char *close)
{
    return [open, close](CEditOps &o) { o.pasteRegex(QString::fromUtf8(open), QString::fromUtf8(close), escapeMeta); };
}

}  // namespace

TEST(EditClipboard, CopyCutAndAppend)
{
    runEditCases({
        // Without a selection the word under the caret; the text stays.
        {"a|bc d", command(ID_EDIT_COPY), "a|bc d", "old", "abc"},
        {"ab | cd", command(ID_EDIT_COPY), "ab | cd", "old", "old"},  // a blank: nothing
        {"ab|\ncd", command(ID_EDIT_COPY), "ab|\ncd", "old", "old"},  // the line end: nothing
        {"a[bc]d", command(ID_EDIT_COPY), "abc|d", "old", "bc"},
        // Appending copies follow the clipboard's text without a separator.
        {"a[bc]d", command(ID_EDIT_COPY_APPEND), "abc|d", "X", "Xbc"},
        {"a[bc]d", command(ID_EDIT_COPY_APPEND), "abc|d", nullptr, "bc"},
        {"a|bc d", command(ID_EDIT_CUT), "| d", "old", "abc"},
        {"a[bc]d", command(ID_EDIT_CUT), "a|d", "old", "bc"},
        {"a[b\nc]d", command(ID_EDIT_CUT_APPEND), "a|d", "X", "Xb\nc"},
        {"ab | cd", command(ID_EDIT_CUT), "ab | cd", "old", "old"},  // nothing copied, nothing cut
    });
    // Two appending copies build up the clipboard.
    CViHarness h("one two");
    CEditOps o(&h, &h.core(), &h.vi());
    h.clipboard.clear();
    h.core().selectRange(SLayoutPos(1, 0), SLayoutPos(1, 3), true, false);
    o.copyToClipboard(true);
    h.core().selectRange(SLayoutPos(1, 4), SLayoutPos(1, 7), true, false);
    o.copyToClipboard(true);
    EXPECT_EQ(h.clipboard, QStringLiteral("onetwo"));
    // A box is copied as a box, its lines ended by LF as other programs on
    // Linux read text, in a document of LF lines and of CR LF lines alike;
    // pasted back it is a box again, put into consecutive lines at the
    // caret's column.
    for (const char *text : {"abc\ndef", "abc\r\ndef"}) {
        SCOPED_TRACE(text);
        h.core().cancelSelection();
        h.setText(QString::fromLatin1(text));
        h.core().boxAnchorLine = 1;
        h.core().boxAnchorColumn = 2;
        h.core().boxCornerLine = 2;
        h.core().boxCornerColumn = 3;
        h.core().selectionKind = SelectionBox;
        EXPECT_TRUE(o.copyToClipboard(false));
        EXPECT_EQ(h.clipboardFormat, int(ClipboardBoxText));
        EXPECT_EQ(h.clipboard, QStringLiteral("bc\nef\n"));
        h.core().cancelSelection();
        h.core().setCursorPos(SLayoutPos(1, 0));
        o.pasteClipboard(false);
        const QString newline = QString::fromLatin1(text).contains(u'\r') ? QStringLiteral("\r\n") : QStringLiteral("\n");
        EXPECT_EQ(h.text(), QStringLiteral("bcabc") + newline + QStringLiteral("efdef"));
    }
}

TEST(EditClipboard, PasteQuotedAndNewlines)
{
    runEditCases(
        {
            {"a|d", command(ID_EDIT_PASTE), "abc|d", "bc", "bc"},
            {"a[x]d", command(ID_EDIT_PASTE), "abc|d", "bc", "bc"},  // the paste keeps its text on the clipboard
            // The quoted paste is no paste in progress: the replaced text goes to the clipboard.
            {"[x]", command(ID_EDIT_PASTE_QUOTED), "> a|", "a", "x"},
            {"|", command(ID_EDIT_PASTE_QUOTED), "> a\n> b|", "a\nb", "a\nb"},
            {"|", command(ID_EDIT_PASTE_QUOTED), "> a\n> b\n|", "a\nb\n", "a\nb\n"},
            // The document's newlines (LF here).
            {"|z", command(ID_EDIT_PASTE), "a\nb\nc|z", "a\r\nb\rc", "a\r\nb\rc"},
            {"a|b", command(ID_EDIT_PASTE), "a|b", nullptr, ""},  // an empty clipboard: nothing
        },
        [](CViHarness &h) {
            h.settings().bools[GB::commonCbYb] = 1;
            h.settings().bools[GB::copyYBDeletedStr] = 1;
            h.settings().setStringByIndex(GS::quoteStr, QStringLiteral("> "));
        });
    // Text held as a box pastes as a box: into consecutive lines at the
    // caret's column, past the end of the document, onto short lines.
    const int box = ClipboardBoxText;
    runEditCases({
        {"ab\n|cd\ne", command(ID_EDIT_PASTE), "ab\n|xycd\nzwe", "xy\r\nzw\r\n", "xy\r\nzw\r\n", box},
        {"a|b", command(ID_EDIT_PASTE), "a|1b\n 2\n 3", "1\n2\n3", nullptr, box},
        {"ab|cd\nx\nabcd", command(ID_EDIT_PASTE), "ab|1cd\nx 2\nab3cd", "1\n2\n3\n", nullptr, box},
    });
    // With boxPasteObeyBoxMode the box mode decides, not the format.
    runEditCases({{"a|b", command(ID_EDIT_PASTE), "a1\n2|b", "1\n2", nullptr, box}},
                 [](CViHarness &h) { h.settings().bools[GB::boxPasteObeyBoxMode] = 1; });
    runEditCases({{"a|b\nc", command(ID_EDIT_PASTE), "a|1b\nc2", "1\n2", nullptr, ClipboardPlain}}, [](CViHarness &h) {
        h.settings().bools[GB::boxPasteObeyBoxMode] = 1;
        h.box = true;
    });
}

TEST(EditClipboard, RegexPastesInTheTextAndOnTheCommandLine)
{
    runEditCases({
        {"|", regexPaste("", ""), "a\\.b|", "a.b", "a.b"},
        {"x|", regexPaste("(?=", ")"), "x(?=\\(1\\)\\*)|", "(1)*", nullptr},
        {"|", regexPaste("(?<!", ")"), "(?<!\u5bff)|", "\u5bff", nullptr},
        {"x|", regexPaste("(?=", ")"), "x|", nullptr, ""},
    });
    // On the command line the text is literal and ends at its first line
    // break: a unit whose low byte is 0xFF and a line end never act as keys.
    for (const char *clip : {"\u5bff\xc3\xbf;\n:!touch /tmp/zn_never\n", "a.b\r\nq"}) {
        CViHarness h("abc");
        h.clipboard = QString::fromUtf8(clip);
        h.keys(QStringLiteral(":s/"));
        ASSERT_EQ(h.vi().mode, CViEngine::ModeCommandLine);
        CEditOps o(&h, &h.core(), &h.vi());
        EXPECT_TRUE(o.pasteRegex(QString(), QString(), escapeMeta));
        QString first = QString::fromUtf8(clip);
        first.truncate(first.indexOf(QRegularExpression(QStringLiteral("[\r\n]"))));
        EXPECT_EQ(h.vi().commandLine, QStringLiteral(":s/") + CSearchPattern::escapeRegexMeta(first));
        EXPECT_EQ(h.vi().mode, CViEngine::ModeCommandLine);
        EXPECT_TRUE(h.exCommands.isEmpty());
        EXPECT_EQ(h.text(), QStringLiteral("abc"));
        EXPECT_EQ(h.undoAll(), 0);
    }
}

TEST(EditClipboard, ClipboardHistoryChoice)
{
    runEditCases({
        {"a|b", [](CEditOps &o) { o.useClipboardHistoryEntry(QStringLiteral("X"), true, false); }, "aX|b", "c", "X"},
    });
    CViHarness h("ab");
    CEditOps o(&h, &h.core(), &h.vi());
    h.clipboard = QStringLiteral("now");
    o.useClipboardHistoryEntry(QStringLiteral("now2"), false, true);  // the first entry is the clipboard already
    EXPECT_EQ(h.clipboard, QStringLiteral("now"));
    o.useClipboardHistoryEntry(QStringLiteral("older"), false, false);
    EXPECT_EQ(h.clipboard, QStringLiteral("older"));
    EXPECT_EQ(h.text(), QStringLiteral("ab"));
}

TEST(EditClipboard, TextUtilities)
{
    struct Row {
        const char *in, *quoted, *crlf;
    };
    const Row rows[] = {
        {"a\nb", "> a\n> b", "a\r\nb"},
        {"a\r\nb\n", "> a\r\n> b\n", "a\r\nb\r\n"},
        {"\n\r", "> \n> \r", "\r\n\r\n"},
        {"", "", ""},
    };
    for (const Row &r : rows) {
        QString q = QString::fromUtf8(r.in), c = q;
        CEditOps::quoteLines(q, QStringLiteral("> "));
        CEditOps::convertNewlines(c, QStringLiteral("\r\n"));
        EXPECT_EQ(q.toStdString(), std::string(r.quoted));
        EXPECT_EQ(c.toStdString(), std::string(r.crlf));
    }
    QString t = QStringLiteral("ab \t \t");
    CEditOps::trimTrailingChars(t, QStringLiteral(" \t"));
    EXPECT_EQ(t, QStringLiteral("ab"));
}
