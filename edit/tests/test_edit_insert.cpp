// The view's insertion commands: dates, entities, short texts, the next list
// item and files, with the undo/redo and read-only checks of edittable.h.

#include "edittable.h"

#include "engine/editengine.h"
#include "engine/timeformat.h"
#include "settings/cmdids_edit.h"
#include "settings/globalsettings.h"
#include "settings/typesettings.h"

#include <QFile>
#include <QTemporaryDir>

TEST(EditInsert, TimeFormatUsesTheCLocale)
{
    // Hour, minute and second have one digit each, so the rows show the zero padding: %H:%M:%S
    // gives 09:05:03.
    const QDateTime when(QDate(2026, 12, 15), QTime(9, 5, 3));
    struct Row {
        const char *format, *text;
    };
    const Row rows[] = {
        {"%y/%m/%d", "26/12/15"},
        {"%m/%d", "12/15"},
        {"%d-%b-%Y", "15-Dec-2026"},
        {"%H:%M:%S", "09:05:03"},
        {"%A %B", "Tuesday December"},
        {"\xe4\xbb\x8a\xe6\x97\xa5 %Y\xe5\xb9\xb4", "\xe4\xbb\x8a\xe6\x97\xa5 2026\xe5\xb9\xb4"},  // other text stays
        {"100%%", "100%"},
        {"", ""},
    };
    for (const Row &r : rows)
        EXPECT_EQ(formatCTime(QString::fromUtf8(r.format), when).toStdString(), std::string(r.text)) << r.format;
}

TEST(EditInsert, DatesEntitiesAndShortTexts)
{
    // Today's date by the command's format (the date is read twice; the
    // test does not run across midnight).
    CViHarness h("a|b");
    CEditOps o(&h, &h.core(), &h.vi());
    o.runEditCommand(ID_INSERT_DATE_FORMAT3);
    EXPECT_EQ(h.text(), QStringLiteral("a") + formatCTime(QStringLiteral("%d-%b-%Y")) + QStringLiteral("b"));
    // ID_INSERT_DATE takes its format from dateFormat when it runs, so a change made after o was
    // built still counts: "[%Y]" gives the year in brackets.
    h.settings().setStringByIndex(GS::dateFormat, QStringLiteral("[%Y]"));
    h.setText("|");
    o.runEditCommand(ID_INSERT_DATE);
    EXPECT_EQ(h.text(), QStringLiteral("[") + QString::number(QDate::currentDate().year()) + QStringLiteral("]"));

    auto shortTexts = [](CViHarness &h) {
        CTypeSettings &ts = h.typeSettings();
        ts.strings[TS::shortText1] = QStringLiteral("abc");
        ts.strings[TS::shortText1 + 1] = QStringLiteral("x\ny");
        // The first comma without a backslash parts the before field from the after field. The
        // text \,x,y gives ",x" and "y"; the text ,; gives an empty before field and ";".
        ts.strings[TS::shortTextSel1] = QStringLiteral("<b>,</b>");
        ts.strings[TS::shortTextSel1 + 2] = QStringLiteral("\\,x,y");
        ts.strings[TS::shortTextSel1 + 3] = QStringLiteral(",;");
    };
    // After a wrap the caret stands behind the before field, as in a<b>|bc</b>d, but behind the
    // after field when the before field is empty, as in abc;|d. An entity replaces the selection.
    // Short text 3 has only a selection form, so the same command does nothing without a selection
    // and wraps with one.
    runEditCases(
        {
            {"a|b", command(ID_INSERT_ENTITY_LT), "a&lt;|b"},
            {"a|b", command(ID_INSERT_ENTITY_GT), "a&gt;|b"},
            {"a|b", command(ID_INSERT_ENTITY_QUOT), "a&quot;|b"},
            {"a[x]b", command(ID_INSERT_ENTITY_AMP), "a&amp;|b"},
            {"|z", command(ID_SHORT_TEXT_1), "abc|z"},
            {"|z", command(ID_SHORT_TEXT_2), "x\ny|z"},
            {"|z", command(ID_SHORT_TEXT_3), "|z"},  // empty: nothing
            // A selection is wrapped in the before and after fields, as one undo step.
            {"a[bc]d", command(ID_SHORT_TEXT_1), "a<b>|bc</b>d"},
            {"a[bc]d", command(ID_SHORT_TEXT_3), "a,x|bcyd"},
            {"a[bc]d", command(ID_SHORT_TEXT_4), "abc;|d"},
        },
        shortTexts);
    CViHarness w("a[bc]d");
    shortTexts(w);
    setEditText(w, QStringLiteral("a[bc]d"));
    CEditOps(&w, &w.core(), &w.vi()).runEditCommand(ID_SHORT_TEXT_1);
    // The wrap writes on both sides of bc, so a count of 1 shows that the two insertions are
    // grouped.
    EXPECT_EQ(w.undoAll(), 1);
    // Template expansion with shortTextMacro.
    runEditCases({{"|", command(ID_SHORT_TEXT_1), "foo.txt %|"}}, [](CViHarness &h) {
        // With the macro setting on, %FileName% becomes the last component of the document's path
        // and %% a single percent sign.
        h.typeSettings().strings[TS::shortText1] = QStringLiteral("%FileName% %%");
        h.settings().bools[GB::shortTextMacro] = 1;
        h.engine().setFilePath(QStringLiteral("/tmp/dir/foo.txt"));
    });
}

TEST(EditInsert, NextListItem)
{
    auto headings = [](CViHarness &h) {
        CTypeSettings &ts = h.typeSettings();
        // The "1." heading stands for a number of any length, not for the digit 1: the cases below
        // match it with 3. and with a number of twenty digits.
        ts.outlineHeadings.emplace_back(1, 1, QStringLiteral("\u30fb"), QString());
        ts.outlineHeadings.emplace_back(2, 2, QStringLiteral("1."), QString());
        ts.compileOutlineHeadings();
    };
    // The new line repeats the indent, the mark and the blanks behind it, and a number goes up by
    // one. Twenty nines exceed a 64-bit integer, so the sum must not go through one; the carry
    // adds a digit. A line without a heading gets only a line break.
    runEditCases(
        {
            {"  \u30fb  item|", command(ID_NEXT_LINE_BULLET), "  \u30fb  item\n  \u30fb  |"},
            {"3. three|", command(ID_NEXT_LINE_BULLET), "3. three\n4. |"},
            {"\uff12. two|", command(ID_NEXT_LINE_BULLET), "\uff12. two\n\uff12. |"},  // one full-width digit stays
            {"99999999999999999999. x|",
             command(ID_NEXT_LINE_BULLET),
             "99999999999999999999. x\n100000000000000000000. |"},
            {"plain|", command(ID_NEXT_LINE_BULLET), "plain\n|"},
        },
        headings);
}

// The caret ends on the last digit of the new number, also when the carry runs through all of it:
// 099 becomes 100. A document without a number stays unchanged.
TEST(EditInsert, IncrementCommandAddsOne)
{
    // The menu's increment is the vi count increment with a count of one.
    runEditCases({
        {"n = |41;", command(ID_INCREMENT), "n = 4|2;"},
        {"v|099", command(ID_INCREMENT), "v10|0"},
        {"|", command(ID_INCREMENT), "|"},
    });
}

TEST(EditInsert, FieldFromAboveAndFiles)
{
    // The copy starts at the caret's column in the line above and stops before the comma: from
    // column 1 of "ab,cd" it takes just "b".
    runEditCases({
        {"ab,cd\nx|", command(ID_COPY_FIELD_FROM_LINE_ABOVE), "ab,cd\nxb|"},
    });
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("t.txt"));
    {
        // The inner block destroys f, which flushes and closes the file before the insertions
        // below read it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("name %FileNameNoExt%\n");
    }
    // Expansion uses the path of the document, not that of the inserted file: the name becomes
    // Doc, not t. Without it the macro text goes in as written.
    for (bool expand : {false, true}) {
        CViHarness h("a|b");
        h.engine().setFilePath(QStringLiteral("/x/Doc.cpp"));
        CEditOps o(&h, &h.core(), &h.vi());
        EXPECT_TRUE(o.insertFileAtCursor(path, expand));
        EXPECT_EQ(h.text(), expand ? QStringLiteral("aname Doc\nb") : QStringLiteral("aname %FileNameNoExt%\nb"));
        EXPECT_TRUE(h.messageBoxes.isEmpty());
    }
    CViHarness h("ab");
    CEditOps o(&h, &h.core(), &h.vi());
    // A failed open returns false, shows exactly one message and leaves the text as it was.
    EXPECT_FALSE(o.insertFileAtCursor(dir.filePath(QStringLiteral("missing.txt")), false));
    EXPECT_EQ(h.messageBoxes, QStringList{QStringLiteral("指定ファイルをオープンできませんでした。")});
    EXPECT_EQ(h.text(), QStringLiteral("ab"));
}

// The names the file-drop menu inserts: one file bare, several each ended
// by the document's newline; names are the last path components.
TEST(EditInsert, DroppedFileNames)
{
    struct Row {
        QStringList paths;
        bool fullPaths;
        const char *newline;
        const char *want;
    };
    // A name with a blank gets no quotes, and the given newline is used as it is, also behind the
    // last of several names.
    const Row rows[] = {
        {{"/home/u/a.txt"}, true, "\n", "/home/u/a.txt"},
        {{"/home/u/a.txt"}, false, "\n", "a.txt"},
        {{"/home/u/a.txt", "/tmp/b c.cpp"}, true, "\r\n", "/home/u/a.txt\r\n/tmp/b c.cpp\r\n"},
        {{"/home/u/a.txt", "/tmp/b c.cpp"}, false, "\n", "a.txt\nb c.cpp\n"},
        {{}, true, "\n", ""},
    };
    for (const Row &r : rows)
        EXPECT_EQ(CEditOps::droppedFileNames(r.paths, r.fullPaths, QString::fromLatin1(r.newline)),
                  QString::fromUtf8(r.want))
            << r.paths.join(u',').toStdString();
}
