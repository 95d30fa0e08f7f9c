// The "binBuffer" suite: the byte buffer's resize, replace, undo and redo
// and the hexadecimal search-text parser. Called by no command; the tests
// run it through a bridge.

#include "engine/testframework.h"
#include "views/binbuffer.h"
#include "views/binhex.h"

namespace {

// Checks that report the suite's file and line.
#define BB_EQ(tc, e, a) (tc).checkEqualInt((e), (a), QStringLiteral("binBuffer_test"), __LINE__)
// __LINE__ follows the #line directives inside binBufferTest, so a check reports the number set
// there and not its place in this file.
#define BB_TRUE(tc, a) (tc).checkTrue((a), QStringLiteral("binBuffer_test"), __LINE__)

// The bytes go in through appendRaw, which pushes no undo item, so a block that starts with this
// has five bytes and an empty history.
void fill12345(CBinBuffer &b)
{
    const quint8 bytes[] = {1, 2, 3, 4, 5};
    b.appendRaw(bytes, 5);
}

// An index of 0 means that no recorded edit is in effect, so there is nothing left to undo.
bool undoAtStart(const CBinBuffer &b)
{
    return b.undoMgr.index == 0;
}
// The index counts the edits in effect, so redo is exhausted once it reaches the number of items.
// A fresh buffer is at both ends, since 0 >= 0.
bool redoAtEnd(const CBinBuffer &b)
{
    return b.undoMgr.index >= b.undoMgr.items.size();
}

}  // namespace

bool binBufferTest()
{
    CTestCase tc(QStringLiteral("binBuffer"));
    // Undo and redo write the place of the change here; these checks look at the bytes and the
    // history instead.
    quint32 offset = 0;
    {
        // Each block has a buffer of its own, but the steps within it build on each other and must
        // keep their order.
        CBinBuffer b;
#line 21 "binBuffer_test"
        BB_EQ(tc, 0, int(b.size()));
        BB_TRUE(tc, undoAtStart(b));
        BB_TRUE(tc, redoAtEnd(b));
#line 26 "binBuffer_test"
        // Growing from 0 to 5 records a single item, so the one undo below takes all five bytes
        // away.
        b.resize(5, 2);
        BB_EQ(tc, 5, int(b.size()));
        for (quint32 i = 0; i < 5; ++i)
            BB_EQ(tc, 2, int(b.byteAt(i)));
#line 32 "binBuffer_test"
        BB_TRUE(tc, !undoAtStart(b));
        BB_TRUE(tc, redoAtEnd(b));
#line 36 "binBuffer_test"
        b.undo(offset);
        BB_EQ(tc, 0, int(b.size()));
        BB_TRUE(tc, undoAtStart(b));
        BB_TRUE(tc, !redoAtEnd(b));
#line 40 "binBuffer_test"
        // The twos come back from the pieces that undo stored in the item when it cut the tail;
        // the item holds no fill value.
        b.redo(offset);
        BB_EQ(tc, 5, int(b.size()));
        for (quint32 i = 0; i < 5; ++i)
            BB_EQ(tc, 2, int(b.byteAt(i)));
#line 46 "binBuffer_test"
        BB_TRUE(tc, !undoAtStart(b));
        BB_TRUE(tc, redoAtEnd(b));
    }
    {
        CBinBuffer b;
        fill12345(b);
#line 56 "binBuffer_test"
        BB_EQ(tc, 5, int(b.size()));
        BB_TRUE(tc, undoAtStart(b));
        BB_TRUE(tc, redoAtEnd(b));
#line 60 "binBuffer_test"
        // Shrinking checks the opposite case: the item takes the pieces of the bytes 3, 4 and 5 at
        // the time of the edit, and undo puts them back.
        b.resize(2, 0);
        BB_EQ(tc, 2, int(b.size()));
        BB_TRUE(tc, !undoAtStart(b));
        BB_TRUE(tc, redoAtEnd(b));
#line 65 "binBuffer_test"
        b.undo(offset);
        BB_EQ(tc, 5, int(b.size()));
        for (quint32 i = 0; i < 5; ++i)
            BB_EQ(tc, int(i + 1), int(b.byteAt(i)));
#line 71 "binBuffer_test"
        BB_TRUE(tc, undoAtStart(b));
        BB_TRUE(tc, !redoAtEnd(b));
#line 74 "binBuffer_test"
        b.redo(offset);
        BB_EQ(tc, 2, int(b.size()));
        BB_TRUE(tc, !undoAtStart(b));
        BB_TRUE(tc, redoAtEnd(b));
    }
    {
        CBinBuffer b;
        fill12345(b);
#line 85 "binBuffer_test"
        BB_EQ(tc, 5, int(b.size()));
        BB_TRUE(tc, undoAtStart(b));
        BB_TRUE(tc, redoAtEnd(b));
#line 90 "binBuffer_test"
        // Two replacements give two items. Neither changes the size, so the size is checked again
        // after each undo.
        b.replaceByte(1, 123);
        b.replaceByte(4, 45);
        const int after[] = {1, 123, 3, 4, 45};
        for (quint32 i = 0; i < 5; ++i)
            BB_EQ(tc, after[i], int(b.byteAt(i)));
        BB_EQ(tc, 5, int(b.size()));
        BB_TRUE(tc, !undoAtStart(b));
        BB_TRUE(tc, redoAtEnd(b));
#line 100 "binBuffer_test"
        // One undo takes back the latest edit, at offset 4. The index is then 1 of 2, which is
        // neither the start nor the end.
        b.undo(offset);
        const int once[] = {1, 123, 3, 4, 5};
        for (quint32 i = 0; i < 5; ++i)
            BB_EQ(tc, once[i], int(b.byteAt(i)));
        BB_EQ(tc, 5, int(b.size()));
        BB_TRUE(tc, !undoAtStart(b));
        BB_TRUE(tc, !redoAtEnd(b));
#line 109 "binBuffer_test"
        b.undo(offset);
        for (quint32 i = 0; i < 5; ++i)
            BB_EQ(tc, int(i + 1), int(b.byteAt(i)));
        BB_EQ(tc, 5, int(b.size()));
        BB_TRUE(tc, undoAtStart(b));
        BB_TRUE(tc, !redoAtEnd(b));
#line 118 "binBuffer_test"
        // Redo works in the order of the edits, so offset 1 changes first and the bytes match the
        // state after a single undo.
        b.redo(offset);
        for (quint32 i = 0; i < 5; ++i)
            BB_EQ(tc, once[i], int(b.byteAt(i)));
        BB_EQ(tc, 5, int(b.size()));
        BB_TRUE(tc, !undoAtStart(b));
        BB_TRUE(tc, !redoAtEnd(b));
#line 127 "binBuffer_test"
        b.redo(offset);
        for (quint32 i = 0; i < 5; ++i)
            BB_EQ(tc, after[i], int(b.byteAt(i)));
    }
    std::vector<quint8> v;
#line 152 "binBuffer_test"
    v = parseHexBytes(QStringLiteral("12"));
    BB_TRUE(tc, true);
    BB_EQ(tc, 1, int(v.size()));
    // The size is tested before indexing, so a wrong count does not also read past the end of the
    // vector.
    if (v.size() >= 1)
        BB_EQ(tc, 0x12, v[0]);
#line 156 "binBuffer_test"
    v = parseHexBytes(QStringLiteral("12 ab 56 CD"));
    BB_TRUE(tc, true);
    BB_EQ(tc, 4, int(v.size()));
    if (v.size() >= 4) {
        const int e[] = {0x12, 0xab, 0x56, 0xcd};
        for (int i = 0; i < 4; ++i)
            BB_EQ(tc, e[i], v[size_t(i)]);
    }
#line 164 "binBuffer_test"
    // Spaces between bytes are optional: "12ab" must give the same two bytes as "12 ab".
    v = parseHexBytes(QStringLiteral("12ab 56 CD"));
    BB_TRUE(tc, true);
    BB_EQ(tc, 4, int(v.size()));
    if (v.size() >= 4) {
        const int e[] = {0x12, 0xab, 0x56, 0xcd};
        for (int i = 0; i < 4; ++i)
            BB_EQ(tc, e[i], v[size_t(i)]);
    }
#line 172 "binBuffer_test"
    // In a group with an odd number of digits the first digit stands alone, so "2ab" must give 02
    // ab and not 2a 0b.
    v = parseHexBytes(QStringLiteral("2ab 56 CD"));
    BB_TRUE(tc, true);
    BB_EQ(tc, 4, int(v.size()));
    if (v.size() >= 4) {
        const int e[] = {0x02, 0xab, 0x56, 0xcd};
        for (int i = 0; i < 4; ++i)
            BB_EQ(tc, e[i], v[size_t(i)]);
    }
    return true;
}
