// Built-in suite of the line table: line counts, the line-end state of the
// last line, line texts by number, and that inserting at the front,
// appending, removing and replacing keep the order of the lines.

#include "engine/linemgr.h"
#include "engine/testframework.h"

#include <vector>

namespace {

const QString kFile = QStringLiteral("lineMgrImpl_test");

// These macros need a CTestCase named tc in scope and report the line they are used on.
#define LM_INT(e, a) tc.checkEqualInt((e), (a), kFile, __LINE__)
#define LM_STR(e, a) tc.checkEqualStr((e), (a), kFile, __LINE__)
#define LM_TRUE(a) tc.checkTrue((a), kFile, __LINE__)

// Line text as a string; null lines give a null string.
QString lineText(const CLineMgrImpl &lm, int line)
{
    int len = 0;
    const QChar *p = lm.getLineText(line, len);
    // The string is a copy of the characters, so it stays valid when the table changes afterwards.
    return p ? QString(p, len) : QString();
}

bool isNullLine(const CLineMgrImpl &lm, int line)
{
    int len = 0;
    return lm.getLineText(line, len) == nullptr && len == 0;
}

// Compares every line with v, forwards (line 1 with v[0]) or backwards
// (line 1 with the last element).
void compareLines(CTestCase &tc, const CLineMgrImpl &lm, const std::vector<QString> &v, bool backward, int srcLine)
{
    // The table's own count bounds the loop, so lines missing from the table go unnoticed here;
    // callers check the count first.
    const int n = lm.lineCount();
    for (int i = 1; i <= n; ++i) {
        int len = 0;
        const QChar *p = lm.getLineText(i, len);
        const size_t k = backward ? v.size() - size_t(i) : size_t(i - 1);
        if (p != nullptr && len != 0) {
            const QString expected = k < v.size() ? v[k] : QString();
            // srcLine is the caller's line, so a failure points at the case and not at this
            // helper.
            tc.checkEqualCStringQuiet(expected, QString(p, len), kFile, srcLine);
        } else {
            // Reached when the pointer is null or the length is zero, so at least one of these two
            // checks fails.
            tc.checkTrue(p != nullptr, kFile, srcLine);
            tc.checkTrue(len != 0, kFile, srcLine);
        }
    }
}

}  // namespace

bool lineMgrImplTest()
{
    CTestCase tc(QStringLiteral("lineMgrImpl"));
    std::vector<QString> v;

    {  // 1: empty table
        CLineMgrImpl lm(341);
        LM_INT(0, lm.lineCount());
        LM_INT(0, lm.completeLineCount());
    }
    {  // 2: two complete lines
        CLineMgrImpl lm(341);
        lm.appendText(QStringLiteral("line-1\n"), false);
        lm.appendText(QStringLiteral("line-2\n"), false);
        LM_INT(2, lm.lineCount());
        LM_INT(2, lm.completeLineCount());
        // Line numbers start at 1: both 0 and the number after the last line must give a null
        // text.
        LM_INT(1, isNullLine(lm, 0) ? 1 : 0);
        LM_STR(QStringLiteral("line-1\n"), lineText(lm, 1));
        LM_STR(QStringLiteral("line-2\n"), lineText(lm, 2));
        LM_INT(1, isNullLine(lm, 3) ? 1 : 0);
    }
    {  // 3: last line without line end
        CLineMgrImpl lm(341);
        lm.appendText(QStringLiteral("line-1\n"), false);
        lm.appendText(QStringLiteral("line-2\n"), false);
        lm.appendText(QStringLiteral("line-3"), false);
        LM_INT(3, lm.lineCount());
        // The open last line counts as a line but not as a complete one, hence 3 against 2.
        LM_INT(2, lm.completeLineCount());
        LM_INT(1, isNullLine(lm, 0) ? 1 : 0);
        LM_STR(QStringLiteral("line-1\n"), lineText(lm, 1));
        LM_STR(QStringLiteral("line-2\n"), lineText(lm, 2));
        LM_STR(QStringLiteral("line-3"), lineText(lm, 3));
        LM_INT(1, isNullLine(lm, 4) ? 1 : 0);
    }
    {  // 4: appending keeps the order
        CLineMgrImpl lm(341);
        makeLineTexts(v, 3);
        for (const QString &s : v)
            lm.appendText(s, false);
        LM_INT(3, lm.completeLineCount());
        compareLines(tc, lm, v, false, __LINE__);
    }
    {  // 5: inserting at the front reverses the order
        CLineMgrImpl lm(341);
        makeLineTexts(v, 10);
        // The first insertion meets an empty table and takes the append path; the other nine push
        // the existing lines down.
        for (const QString &s : v)
            lm.insertLine(0, s);
        LM_INT(10, lm.completeLineCount());
        compareLines(tc, lm, v, true, __LINE__);
    }
    {  // 6: the same with borrowed characters
        CLineMgrImpl lm(341);
        makeLineTexts(v, 10);
        // The table keeps pointers to these characters instead of copying them, so v must stay
        // unchanged until the comparison is done.
        for (const QString &s : v)
            lm.insertChars(0, s.constData(), int(s.size()));
        LM_INT(10, lm.completeLineCount());
        compareLines(tc, lm, v, true, __LINE__);
    }
    {  // 7: inserting at the line count appends; removing lines
        CLineMgrImpl lm(341);
        makeLineTexts(v, 10);
        // The index is read again for each line, so it equals the current end and every insertion
        // becomes an append.
        for (const QString &s : v)
            lm.insertChars(lm.lineCount(), s.constData(), int(s.size()));
        LM_INT(10, lm.completeLineCount());
        QString removed;
        // An inner line goes first, then the last and then the first. The lines after 7 move up by
        // one, so line-8 is now found at number 7.
        lm.removeLine(7, removed);
        LM_INT(9, lm.completeLineCount());
        LM_STR(QStringLiteral("line-7\n"), removed);
        LM_STR(QStringLiteral("line-1\n"), lineText(lm, 1));
        LM_STR(QStringLiteral("line-8\n"), lineText(lm, 7));
        LM_STR(QStringLiteral("line-9\n"), lineText(lm, 8));
        LM_STR(QStringLiteral("line-10\n"), lineText(lm, 9));
        // Number 9 is now the last line and holds line-10, since one line before it has gone.
        lm.removeLine(9, removed);
        LM_INT(8, lm.completeLineCount());
        LM_STR(QStringLiteral("line-10\n"), removed);
        lm.removeLine(1, removed);
        LM_INT(7, lm.completeLineCount());
        LM_STR(QStringLiteral("line-1\n"), removed);
    }
    {  // 8: replacing lines
        CLineMgrImpl lm(341);
        makeLineTexts(v, 10);
        for (const QString &s : v)
            lm.insertChars(lm.lineCount(), s.constData(), int(s.size()));
        LM_INT(10, lm.completeLineCount());
        QString old;
        // The new text needs its line end: an inner line without one would be refused, and so
        // would an empty text.
        lm.setLineText(7, QStringLiteral("\n"), old);
        LM_INT(10, lm.completeLineCount());
        LM_STR(QStringLiteral("line-7\n"), old);
        // Replacing shifts nothing, unlike removal, so number 9 still holds line-9.
        lm.setLineText(9, QStringLiteral("\n"), old);
        LM_INT(10, lm.completeLineCount());
        LM_STR(QStringLiteral("line-9\n"), old);
        lm.setLineText(1, QStringLiteral("\n"), old);
        LM_INT(10, lm.completeLineCount());
        LM_STR(QStringLiteral("line-1\n"), old);
    }
    {  // 9: the line-end state of the last line
        CLineMgrImpl lm(341);
        lm.appendText(QStringLiteral("line-1\n"), false);
        lm.appendText(QStringLiteral("line-2\n"), false);
        // The state follows the last character appended; an empty table starts with it true.
        LM_TRUE(lm.endsWithNewline);
        lm.appendText(QStringLiteral("line-3"), false);
        LM_TRUE(!lm.endsWithNewline);
        QString text;
        lm.removeLine(3, text);
        // The line before the removed one was an inner line, and those end with a line end, so the
        // state returns to true.
        LM_TRUE(lm.endsWithNewline);
        lm.setLineText(2, QStringLiteral("xyz"), text);
        LM_TRUE(!lm.endsWithNewline);
        // Giving the same line a line end again must set the state back, so replacement is checked
        // in both directions.
        lm.setLineText(2, QStringLiteral("abcdef\n"), text);
        LM_TRUE(lm.endsWithNewline);
    }
    return true;
}

ZN_UNIT_SUITE(LineMgrImpl, "lineMgrImpl", lineMgrImplTest);
