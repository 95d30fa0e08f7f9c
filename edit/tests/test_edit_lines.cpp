// The view's deletion and line commands, the number increment and the
// toggles: tables of (text before, command, text after) with the undo/redo
// check and the read-only check of edittable.h.

#include "edittable.h"

#include "edit/decimaltext.h"
#include "engine/editengine.h"
#include "settings/cmdids_edit.h"
#include "settings/globalsettings.h"
#include "settings/typesettings.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace {

std::function<void(CEditOps &)> increment(qint64 delta)
{
    return [delta](CEditOps &o) { o.incrementAtCaret(delta); };
}

// A box selection of layout lines and display columns (both ends included).
void selectBox(CViewCore &c, int firstLine, int leftColumn, int lastLine, int rightColumn)
{
    c.cancelSelection();
    c.boxAnchorLine = firstLine;
    c.boxAnchorColumn = leftColumn;
    c.boxCornerLine = lastLine;
    c.boxCornerColumn = rightColumn;
    c.selectionKind = SelectionBox;
}

std::function<void(CEditOps &)> inBox(int firstLine, int leftColumn, int lastLine, int rightColumn,
                                      std::function<void(CEditOps &)> action)
{
    return [=](CEditOps &o) {
        selectBox(*o.core(), firstLine, leftColumn, lastLine, rightColumn);
        action(o);
    };
}

}  // namespace

TEST(EditCommands, DeletionsToWordAndLineBoundaries)
{
    runEditCases({
        {"ab|c def", command(ID_DELETE_WORD_END), "ab|def"},
        {"ab|  cd", command(ID_DELETE_WORD_END), "ab|cd"},  // blanks up to the next word only
        {"ab|\ncd", command(ID_DELETE_WORD_END), "ab|cd"},
        {"a[bc]d e", command(ID_DELETE_WORD_END), "a|d e"},  // the selection instead
        {"a|bc\nd", command(ID_DELETE_TO_LINE_END), "a|\nd"},
        {"abc|\nd", command(ID_DELETE_TO_LINE_END), "abc|\nd"},  // at the line end nothing
        {"abc de|f", command(ID_DELETE_WORD_START), "abc |f"},
        {"|abc", command(ID_DELETE_WORD_START), "|abc"},  // at the document start nothing
        {"  ab|c", command(ID_DELETE_TO_LINE_START), "  |c"},
        {"  |abc", command(ID_DELETE_TO_LINE_START), "|abc"},  // from the head: to offset 0
        {"x\n |  abc", command(ID_DELETE_TO_LINE_START), "x\n|  abc"},
        {"ab|c", command(ID_DELETE), "ab|"},
        {"a\nb|c\nd", command(ID_DELETE_LINE), "a\n|d"},
        {"a\n[bc]\nd", command(ID_DELETE_LINE), "a\n|\nd"},
    });
    runEditCases({{"ab|c  \u2502x", command(ID_DELETE_WORD_END), "ab|\u2502x"}},
                 [](CViHarness &h) { h.settings().bools[GB::keisenProtect] = 0; });
    // A ruled line right of the word keeps its column under keisenProtect:
    // only the rest of the word goes, as blanks in front of the line.
    runEditCases({{"ab|c  \u2502x", command(ID_DELETE_WORD_END), "ab|   \u2502x"}},
                 [](CViHarness &h) { h.settings().bools[GB::keisenProtect] = 1; });
}

TEST(EditCommands, DeletionsWithABoxAndOnTheCommandLine)
{
    // The caret-relative deletion works from the caret, not the box; Delete
    // and the one-line delete take the box.
    runEditCases({
        {"abc d\nefgh\n|ijkl", inBox(1, 2, 2, 3, command(ID_DELETE_WORD_END)), "abc d\nefgh\n|"},
        {"abcd\nefgh\n|ijkl", inBox(1, 2, 2, 3, command(ID_DELETE)), "a|d\neh\nijkl"},
        {"abcd\nefgh\n|ijkl", inBox(1, 2, 2, 3, command(ID_DELETE_LINE)), "a|d\neh\nijkl"},
    });
    CViHarness h("ab|c def");
    h.keys(QStringLiteral(":"));
    ASSERT_EQ(h.vi().mode, CViEngine::ModeCommandLine);
    CEditOps o(&h, &h.core(), &h.vi());
    for (int id : {ID_DELETE_WORD_END, ID_DELETE_TO_LINE_END, ID_DELETE_WORD_START, ID_DELETE_TO_LINE_START})
        o.runEditCommand(id);
    EXPECT_EQ(h.text(), QStringLiteral("abc def"));
}

TEST(EditCommands, SortReverseAndEmptyLines)
{
    runEditCases({
        // Code value order, upper case first; a prefix comes first.
        // A sort adds no final line end the text did not have.
        {"|b\nB\nab\na", command(ID_SORT_ASCENDING), "|B\na\nab\nb"},
        {"|b\nB\nab\na", command(ID_SORT_DESCENDING), "|b\nab\na\nB"},
        // A one-line selection sorts the whole document.
        {"[b]\na\n", command(ID_SORT_ASCENDING), "a|\nb\n"},
        // Sorted by the text from the box's left column; a short line is an
        // empty key, first.
        {"|xxxxb\nyyyya\nzz\n", inBox(1, 5, 3, 5, command(ID_SORT_ASCENDING)), "|zz\nyyyya\nxxxxb\n"},
        // Descending keeps equal keys in reverse document order.
        {"|a1\nb1\nc2\n", inBox(1, 2, 3, 2, command(ID_SORT_DESCENDING)), "|c2\nb1\na1\n"},
        {"[a\nb\nc]|", command(ID_REVERSE_LINES), "c\nb\na|\n"},
        {"|a\n\nb\n\n\n", command(ID_DELETE_EMPTY_LINES), "|a\nb\n"},
        {"x\n[\n\ny\n]|\n", command(ID_DELETE_EMPTY_LINES), "x\n|y\n\n"},
    });
    // A document of one empty line stays as it is.
    CViHarness h("");
    CEditOps(&h, &h.core(), &h.vi()).runEditCommand(ID_DELETE_EMPTY_LINES);
    EXPECT_EQ(h.text(), QString());
    EXPECT_EQ(h.undoAll(), 0);
}

TEST(EditCommands, SortAndReverseAgreeWithGnuSortAndTac)
{
    // Random lines of BMP characters (no surrogates, no line ends; no '|',
    // the harness's caret): our code-value order is the byte order of
    // their UTF-8 text.
    QRandomGenerator rng(38);
    QString text;
    for (int i = 0; i < 400; ++i) {
        const int len = int(rng.bounded(0, 8));
        QString line;
        for (int k = 0; k < len; ++k) {
            char16_t u;
            do {
                u = char16_t(rng.bounded(rng.bounded(2) ? 0x80 : 0x10000));
            } while (u < 0x20 || u == u'|' || (u >= 0xD800 && u <= 0xDFFF) || u == 0x7F || (u >= 0x80 && u < 0xA0));
            line += QChar(u);
        }
        text += line + u'\n';
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("lines.txt"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
    }
    auto run = [&](const QString &program, const QStringList &args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        p.setProcessEnvironment(env);
        p.start(program, args);
        p.waitForFinished(20000);
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    const QString sorted = run(QStringLiteral("sort"), {QStringLiteral("-s"), path});
    const QString reversed = run(QStringLiteral("tac"), {path});
    ASSERT_FALSE(sorted.isEmpty());
    ASSERT_FALSE(reversed.isEmpty());
    struct Row {
        int id;
        QString expected;
    };
    QString descending;
    {
        QStringList lines = sorted.split(QChar(u'\n'));
        lines.removeLast();
        std::reverse(lines.begin(), lines.end());
        descending = lines.join(QChar(u'\n')) + u'\n';
    }
    for (const Row &r :
         {Row{ID_SORT_ASCENDING, sorted}, Row{ID_SORT_DESCENDING, descending}, Row{ID_REVERSE_LINES, reversed}}) {
        CViHarness h;
        h.setText(text);
        CEditOps(&h, &h.core(), &h.vi()).runEditCommand(r.id);
        EXPECT_TRUE(h.text() == r.expected) << r.id;
        EXPECT_EQ(h.undoAll(), 1) << r.id;
        EXPECT_TRUE(h.text() == text);
    }
}

TEST(EditCommands, StringsAtLineEndsAndNewlineCodes)
{
    auto ends = [](const char *b, const char *e) {
        return [b, e](CEditOps &o) { o.insertAtLineEnds(QString::fromUtf8(b), QString::fromUtf8(e)); };
    };
    runEditCases({
        {"a|\nb", ends("<", ">"), "|<a>\n<b>"},
        {"a\nb", ends("", ";"), "|a;\nb;"},
        // A selection that ends at offset 0 leaves that line alone.
        {"[a\nb\n]c", ends("- ", ""), "|- a\n- b\nc"},
        {"a\r\nb\rc\n", [](CEditOps &o) { o.changeNewlines(QStringLiteral("\n")); }, "|a\nb\nc\n"},
        {"[a\nb]\nc\n", [](CEditOps &o) { o.changeNewlines(QStringLiteral("\r\n")); }, "a\r\nb|\r\nc\n"},
    });
}

TEST(EditCommands, Alignments)
{
    const QString cell = QStringLiteral("\u2502");
    runEditCases({
        // A two-letter word in a ruled cell eight wide: three, the word, three.
        {"\u2502ab   |   \u2502", command(ID_ALIGN_CENTER), "\u2502|   ab   \u2502"},
        {"\u2502   a|b   \u2502", command(ID_ALIGN_LEFT), "\u2502|ab      \u2502"},
        {"\u2502 ab|     \u2502", command(ID_ALIGN_RIGHT), "\u2502|      ab\u2502"},
        // A box: the blanks of each line's span are shared out; the trailing
        // ones are written only in front of more text.
        {"|a   x\n b  x", inBox(1, 1, 2, 4, command(ID_ALIGN_RIGHT)), "|   ax\n   bx"},
        {"|   ax\n  b", inBox(1, 1, 2, 4, command(ID_ALIGN_LEFT)), "|a   x\nb"},
    });
    // Layout mode with width 10: one letter goes right after nine blanks.
    runEditCases(
        {
            {"|a\nb", command(ID_ALIGN_RIGHT), "|         a\nb"},
            {"|abcd\nb", command(ID_ALIGN_CENTER), "|   abcd   \nb"},
        },
        [](CViHarness &h) { h.view().wrap(10); });
    // Outside layout mode, without a box or a cell, nothing happens.
    CViHarness h("|a\nb");
    CEditOps o(&h, &h.core(), &h.vi());
    EXPECT_FALSE(o.canAlign());
    EXPECT_FALSE(o.alignLines(CEditOps::AlignRight));
    EXPECT_EQ(h.text(), QStringLiteral("a\nb"));
    (void)cell;
}

TEST(EditCommands, Renumber)
{
    runEditCases({
        {"|1. a\n1. b\n1. c", command(ID_RENUMBER), "|1. a\n2. b\n3. c"},
        {"|007 x\n1 y", command(ID_RENUMBER), "|007 x\n008 y"},
        // The longer number eats the blank in front of it.
        {"|9\n 1", command(ID_RENUMBER), "|9\n10"},
        {"|9\n1", command(ID_RENUMBER), "|9\n10"},
        // Within a one-line selection.
        {"x [1, 1, 1]| y", command(ID_RENUMBER), "x |1, 2, 3 y"},
        {"x [08 1 1]| y", command(ID_RENUMBER), "x |08 09 10 y"},
        // Long runs of digits never wrap round.
        {"|99999999999999999999\n1\n1",
         command(ID_RENUMBER),
         "|99999999999999999999\n100000000000000000000\n100000000000000000001"},
    });
}

TEST(EditCommands, IncrementAndToggles)
{
    runEditCases({
        {"0|09", increment(1), "01|0"},
        {"|9", increment(1), "1|0"},
        {"|0", increment(-1), "-|1"},
        {"|-5", increment(1), "-|6"},  // the sign stays outside the number
        {"a|-", increment(1), "a|-"},
        {"x| 5", increment(1), "x| 5"},  // only from a digit or '-' under the caret
        {"12|34", increment(-1234), "|0"},
        {"|99999999999999999999", increment(1), "10000000000000000000|0"},
        {"|9223372036854775807", increment(std::numeric_limits<qint64>::max()), "1844674407370955161|4"},
        {"|y", increment(3), "|b"},
        {"|B", increment(-2), "|Z"},
        {"|\uFF39", increment(3), "|\uFF39"},  // a full-width letter stays within its 26
        {"|\uFF41", increment(1), "|\uFF42"},
        {"|true", [](CEditOps &o) { o.toggleTrueFalse(); }, "fals|e"},
        {"x FA|LSE", [](CEditOps &o) { o.toggleTrueFalse(); }, "x TRU|E"},
        {"|True", [](CEditOps &o) { o.toggleTrueFalse(); }, "|True"},
        {"|a\uFF22c", [](CEditOps &o) { o.toggleCaseAtCaret(3); }, "A\uFF42|C"},
        {"|\u03b1b", [](CEditOps &o) { o.toggleCaseAtCaret(2); }, "\u03b1|B"},  // only Latin letters
    });
    // The keyword groups of the type, cyclic both ways.
    runEditCases(
        {
            {"|Wed", increment(1), "Mo|n"},
            {"|Mon", increment(-1), "We|d"},
            {"x T|ue", increment(4), "x We|d"},
            {"|on", increment(1), "|pn"},  // not a keyword: the letter moves
        },
        [](CViHarness &h) { h.typeSettings().strings[TS::keywordList] = QStringLiteral("Sun;Sat,Mon;Tue;Wed"); });
}

TEST(EditCommands, DecimalText)
{
    struct Row {
        const char *value;
        qint64 delta;
        const char *sum;
    };
    const Row rows[] = {
        {"0", -1, "-1"},
        {"009", 1, "10"},
        {"-1", 1, "0"},
        {"-0", 0, "0"},
        {"5", -12, "-7"},
        {"99999999999999999999", 1, "100000000000000000000"},
        {"-9223372036854775808", std::numeric_limits<qint64>::min(), "-18446744073709551616"},
        {"9223372036854775807", std::numeric_limits<qint64>::max(), "18446744073709551614"},
    };
    for (const Row &r : rows)
        EXPECT_EQ(addToDecimal(QString::fromLatin1(r.value), r.delta).toStdString(), std::string(r.sum)) << r.value;
    EXPECT_EQ(padDecimal(QStringLiteral("-7"), 4), QStringLiteral("-007"));
    EXPECT_EQ(padDecimal(QStringLiteral("1234"), 3), QStringLiteral("1234"));
}
