// The vi engine with a view of bytes (no text core): ex lines with offset
// addresses reach the view's host, and '/' searches go to its byte search.

#include "edit/excommand.h"
#include "edit/vihost.h"
#include "edit/viengine.h"

#include <gtest/gtest.h>

namespace {

class CByteHost : public IViHost {
public:
    CViewCore *viewCore() override { return nullptr; }
    CViewCursor *viCursor() override { return nullptr; }
    bool runExCommand(const SExCommandArgs &args) override
    {
        command = args.command;
        line = args.line;
        return true;
    }
    bool findHexString(const QString &text, bool forward) override
    {
        searched = text;
        searchedForward = forward;
        return true;
    }
    EExCommand command = EExCommand::None;
    QString line, searched;
    bool searchedForward = false;
};

}  // namespace

TEST(BinaryViHost, OffsetAddressesAndByteSearch)
{
    CViEngine vi;
    CByteHost host;
    vi.setActiveView(&host);
    vi.executeExCommand(QStringLiteral("0x100,0x1ff=0x12"));
    EXPECT_EQ(host.command, EExCommand::SetBinaryValue);
    EXPECT_EQ(host.line, QStringLiteral("0x100,0x1ff=0x12"));
    vi.executeExCommand(QStringLiteral("resize 0x20"));
    EXPECT_EQ(host.command, EExCommand::Resize);
    vi.sendKeys(QStringLiteral("?ab cd\r"));
    EXPECT_EQ(host.searched, QStringLiteral("ab cd"));
    EXPECT_FALSE(host.searchedForward);
    EXPECT_EQ(vi.lastSearchText, QStringLiteral("ab cd"));
}
