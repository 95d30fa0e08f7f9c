// The dragged-box record: its 16-byte little-endian header and the text
// after it, and the MIME names shared with the clipboard's formats.

#include "engine/dragformats.h"
#include "engine/ui/clipboard.h"

#include <gtest/gtest.h>

TEST(DragFormats, BoxRecordLayoutAndRoundTrip)
{
    const SBoxDragHeader h{3, 2, 1, -1};
    const QString text = QStringLiteral("abc\r\nあいう\r\n");
    const QByteArray data = encodeBoxDrag(h, text);
    ASSERT_EQ(data.size(), 16 + 2 * (text.size() + 1));
    // Little-endian fields at 0, 4, 8, 12; the text's first unit at 16; the NUL last.
    const QByteArray head = QByteArray::fromHex("03000000"
                                                "02000000"
                                                "01000000"
                                                "ffffffff");
    EXPECT_EQ(data.left(16), head);
    EXPECT_EQ(data.mid(16, 2), QByteArray("a\0", 2));
    EXPECT_EQ(data.right(2), QByteArray("\0\0", 2));

    SBoxDragHeader back;
    QString got;
    ASSERT_TRUE(decodeBoxDrag(data, back, got));
    EXPECT_EQ(back.width, 3);
    EXPECT_EQ(back.height, 2);
    EXPECT_EQ(back.columnOffset, 1);
    EXPECT_EQ(back.lineOffset, -1);
    EXPECT_EQ(got, text);
}

TEST(DragFormats, ShortOrUnterminatedData)
{
    SBoxDragHeader h;
    QString text;
    EXPECT_FALSE(decodeBoxDrag(QByteArray(15, '\0'), h, text));
    // No NUL and an odd trailing byte: the whole units are taken.
    QByteArray data = encodeBoxDrag(SBoxDragHeader{1, 1, 0, 0}, QStringLiteral("xy"));
    data.chop(2);
    data.append('z');
    ASSERT_TRUE(decodeBoxDrag(data, h, text));
    EXPECT_EQ(text, QStringLiteral("xy"));
}

TEST(DragFormats, MimeNamesMatchTheRegisteredFormats)
{
    EXPECT_EQ(clipboardFormatMime(registerClipboardFormat(QStringLiteral("CF_BOX_TEXT"))),
              QString::fromLatin1(kMimeBoxText));
    EXPECT_EQ(clipboardFormatMime(registerClipboardFormat(QStringLiteral("CF_LINE_TEXT"))),
              QString::fromLatin1(kMimeLineText));
    EXPECT_EQ(clipboardFormatMime(registerClipboardFormat(QStringLiteral("CF_TYPE_MDITAB"))),
              QString::fromLatin1(kMimeMdiTab));
}
