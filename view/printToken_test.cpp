// Built-in self-test of the print token iterator: a run of printable
// characters, a tab on its own, the run after it, then the end.

#include "engine/testframework.h"
#include "view/printtoken.h"

namespace {

#define PT_TRUE(a) tc.checkTrue((a), QStringLiteral("printToken_test"), __LINE__)
#define PT_WSTR(e, a) tc.checkEqualWString((e), (a), QStringLiteral("printToken_test"), __LINE__)

bool printTokenTest()
{
    CTestCase tc(QStringLiteral("print_token_iterator"));
    static const char16_t units[] = u"abc\txyz";
    const QChar *first = reinterpret_cast<const QChar *>(units);
    print_token_iterator itr(first, first + 7);
    // The checks report their own line numbers; keep each one where it is.
    //
    //
    PT_TRUE(itr.valid());
    PT_WSTR(QStringLiteral("abc"), itr.token);
    ++itr;
    PT_TRUE(itr.valid());
    PT_WSTR(QStringLiteral("\t"), itr.token);
    ++itr;
    PT_TRUE(itr.valid());
    PT_WSTR(QStringLiteral("xyz"), itr.token);
    ++itr;
    PT_TRUE(!itr.valid());
    PT_WSTR(QString(), itr.token);
    return true;
}

}  // namespace

ZN_UNIT_SUITE(PrintTokenIterator, "print_token_iterator", printTokenTest);
