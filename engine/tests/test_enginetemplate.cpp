// Template expansion of an engine's text: the variables become their values,
// "%%" a percent sign, anything else stays, and the text keeps its character
// code, newline code and byte-order mark.

#include "engine/editengine.h"
#include "engine/enginetemplate.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace {

// Builds a fresh engine for each call, so no text or setting carries over from one case to the
// next.
std::unique_ptr<CEditEngine> engineOf(const QString &text)
{
    // The length goes in explicitly as an int, so the text must fit that range.
    return std::make_unique<CEditEngine>(text.constData(), int(text.size()));
}

}  // namespace

// Runs each row through its own engine and checks the return value, the resulting text and the
// engine's consistency together.
TEST(EngineTemplate, Variables)
{
    struct Case {
        const char *name;
        const char *before;
        const char *path;
        const char *dateFormat;
        const char *after;  // null: the text stays and nothing is reported
    };
    // In the pair row, "%%FileName%" is read from the left: "%%" gives "%", and the remaining
    // "FileName%" has no opening percent, so it stays. The "[day]" format comes out as itself,
    // which keeps that row independent of the current date.
    const Case cases[] = {
        {"file names from the path",
         "%FileName%|%FileNameNoExt%|%FileNameNoExtUpper%|%FileNameNoExtCapital%",
         "/home/ann/my.Report.txt",
         "",
         "my.Report.txt|my.Report|MY.REPORT|My.report"},
        {"user and mail", "%UserName% <%UserMail%>", "/a.txt", "", "Ann <ann@example.com>"},
        {"date by the given format", "on %Date%.", "/a.txt", "[day]", "on [day]."},
        {"percent pair", "100%% done", "/a.txt", "", "100% done"},
        {"a percent pair is read before a name", "%%FileName%", "/a.txt", "", "%FileName%"},
        {"lines and their ends stay", "x %FileName%\r\ny\n%UserName%", "/a.txt", "", "x a.txt\r\ny\nAnn"},
        {"a document without a path", "[%FileName%][%FileNameNoExtCapital%]", "", "", "[][]"},
        {"unknown names and lone percents stay", "%Unknown% 5% %filename%", "/a.txt", "", nullptr},
        {"no variables", "plain\ntext\n", "/a.txt", "", nullptr},
    };
    for (const Case &c : cases) {
        // All rows share the same checks, so a failure needs the row's name to be traceable.
        SCOPED_TRACE(c.name);
        const QString before = QString::fromUtf8(c.before);
        auto e = engineOf(before);
        const bool changed = expandTemplate(*e,
                                            QString::fromUtf8(c.path),
                                            QStringLiteral("Ann"),
                                            QStringLiteral("ann@example.com"),
                                            QString::fromUtf8(c.dateFormat));
        EXPECT_EQ(changed, c.after != nullptr);
        // A null result means the text must equal the input exactly.
        EXPECT_EQ(e->text(), c.after ? QString::fromUtf8(c.after) : before);
        EXPECT_TRUE(e->isConsistent());
    }
}

TEST(EngineTemplate, EmptyDateFormatIsDayMonthYear)
{
    auto e = engineOf(QStringLiteral("%Date%"));
    ASSERT_TRUE(expandTemplate(*e, QStringLiteral("/a.txt"), QString(), QString(), QString()));
    // Checks only the shape, such as 05-Jan-2024, so the test holds on whatever day it runs.
    static const QRegularExpression dayMonthYear(QStringLiteral("^\\d\\d-[A-Z][a-z][a-z]-\\d{4}$"));
    EXPECT_TRUE(dayMonthYear.match(e->text()).hasMatch()) << e->text().toStdString();
}

TEST(EngineTemplate, CodesAndByteOrderMarkStay)
{
    auto e = engineOf(QStringLiteral("%FileName%\n%UserName%\n"));
    // These are set before the expansion so that the checks below show whether replacing text
    // disturbs them.
    e->setCharCode(CharCodeSjis);
    e->setNewlineCode(NewlineCr);
    e->setHasBom(true);
    ASSERT_TRUE(expandTemplate(*e, QStringLiteral("/d/f.c"), QStringLiteral("u"), QString(), QString()));
    // The line ends are still "\n" although the newline code is NewlineCr: the code is a setting
    // apart from the characters in the text.
    EXPECT_EQ(e->text(), QStringLiteral("f.c\nu\n"));
    EXPECT_EQ(e->charCode(), CharCodeSjis);
    EXPECT_EQ(e->newlineCode(), NewlineCr);
    EXPECT_TRUE(e->hasBom());
}
