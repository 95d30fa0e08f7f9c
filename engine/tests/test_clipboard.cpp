/*
 * Checks the clipboard functions both against the application's real clipboard and against an
 * in-memory backend whose steps can fail on demand. The fixture starts each test with an empty
 * message list, a handler that fills it, and four registered formats whose ids the tests pass as
 * extra marks beside text or bytes. Tests that need a failure or a hand-made content install the
 * backend first; the others write and read through the system clipboard, some mixing in plain text
 * set directly through Qt. Teardown detaches both hooks, so no test sees another's backend or
 * messages.
 */
#include "engine/codec.h"
#include "engine/ui/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <gtest/gtest.h>

#include <map>

namespace {

QString S(const char *s)
{
    return QString::fromUtf8(s);
}

QStringList g_messages;
void collect(const QString &m)
{
    g_messages << m;
}

// A backend whose steps can be told to fail.
class CFakeBackend : public IClipboardBackend {
public:
    bool failOpen = false, failEmpty = false, failSet = false, failClose = false;
    std::map<QString, QByteArray> formats;
    // Writes wait here until close() moves them into formats, so readers see nothing of a write
    // that is still open.
    std::map<QString, QByteArray> pending;
    bool opened = false, emptied = false;
    int closes = 0;
    bool open() override { return opened = !failOpen; }
    bool empty() override
    {
        // Recorded even when the step then reports failure, so a later close() still clears the
        // old formats.
        emptied = true;
        return !failEmpty;
    }
    bool setData(const QString &mime, const QByteArray &data) override
    {
        if (failSet)
            return false;
        pending[mime] = data;
        return true;
    }
    bool hasFormat(const QString &mime) override { return formats.count(mime) != 0; }
    QByteArray data(const QString &mime) override { return formats[mime]; }
    bool close() override
    {
        ++closes;
        // Clearing comes before the merge, or the new data would go too. Without a preceding
        // empty() the old formats stay beside the new ones. All this happens even if failClose
        // makes the result false.
        if (emptied)
            formats.clear();
        for (auto &p : pending)
            formats[p.first] = p.second;
        pending.clear();
        emptied = false;
        return !failClose;
    }
};

struct ClipboardTest : ::testing::Test {
    static void SetUpTestSuite()
    {
        // Must be set before the application object exists, because the platform plugin is chosen
        // when it is constructed. A value from the environment wins.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        if (!QCoreApplication::instance()) {
            // Static because QGuiApplication keeps references to argc and argv for its whole life.
            static int argc = 1;
            static char arg0[] = "test_clipboard";
            static char *argv[] = {arg0, nullptr};
            static QGuiApplication app(argc, argv);
        }
    }
    void SetUp() override
    {
        g_messages.clear();
        setClipboardMessageHandler(collect);
        lineText = registerClipboardFormat(S("CF_LINE_TEXT"));
        boxText = registerClipboardFormat(S("CF_BOX_TEXT"));
        binData = registerClipboardFormat(S("CF_BIN_DATA"));
        typeSettings = registerClipboardFormat(S("CF_TYPE_SETTINGS"));
    }
    void TearDown() override
    {
        // A test's backend is a local of its body and is already destroyed here, so the pointer
        // must be dropped before any further clipboard call.
        setClipboardBackend(nullptr);
        setClipboardMessageHandler(nullptr);
    }
    ClipFormat lineText = 0, boxText = 0, binData = 0, typeSettings = 0;
};

TEST_F(ClipboardTest, FormatsAreRegisteredOnceAsMimeTypes)
{
    EXPECT_GE(lineText, 0xC000u);
    EXPECT_EQ(registerClipboardFormat(S("CF_LINE_TEXT")), lineText);
    EXPECT_NE(lineText, boxText);
    EXPECT_EQ(clipboardFormatName(boxText), S("CF_BOX_TEXT"));
    // The MIME name is the format name in lower case with hyphens for underscores: CF_LINE_TEXT
    // ends as cf-line-text.
    EXPECT_EQ(clipboardFormatMime(lineText), S("application/x-zuno-cf-line-text"));
    EXPECT_EQ(clipboardFormatMime(typeSettings), S("application/x-zuno-cf-type-settings"));
    EXPECT_EQ(registerClipboardFormat(QString()), 0u);
    EXPECT_TRUE(clipboardFormatMime(0).isEmpty());
}

TEST_F(ClipboardTest, TextWithLineFormatRoundTripsThroughTheSystemClipboard)
{
    ASSERT_TRUE(setClipboardText(S("行1\n行2\n"), lineText));
    QString out = S("junk");
    // The flags start as the opposite of what is expected, and the text as junk, so a call that
    // leaves them untouched fails the test.
    bool hasLine = false, hasBox = true;
    ASSERT_TRUE(getClipboardText(out, lineText, &hasLine));
    EXPECT_EQ(out, S("行1\n行2\n"));
    EXPECT_TRUE(hasLine);
    ASSERT_TRUE(getClipboardText(out, boxText, &hasBox));
    EXPECT_FALSE(hasBox);
    // The extra format holds the same text as UTF-16 with a NUL unit.
    QByteArray extra;
    ASSERT_TRUE(getClipboardData(lineText, extra));
    // The text is six UTF-16 units, line feeds included; with the NUL that makes 7 * 2 = 14 bytes.
    EXPECT_EQ(extra.size(), (6 + 1) * 2);
    EXPECT_EQ(extra.right(2), QByteArray(2, '\0'));
    // Another program's plain text clears our marks.
    QGuiApplication::clipboard()->setText(S("plain"));
    ASSERT_TRUE(getClipboardText(out, lineText, &hasLine));
    EXPECT_EQ(out, S("plain"));
    EXPECT_FALSE(hasLine);
    EXPECT_TRUE(g_messages.isEmpty());
}

TEST_F(ClipboardTest, EmptyTextIsStillText)
{
    ASSERT_TRUE(setClipboardText(QString()));
    QString out = S("x");
    EXPECT_TRUE(getClipboardText(out));
    EXPECT_TRUE(out.isEmpty());
    QByteArray bytes;
    EXPECT_FALSE(getClipboardBytes(bytes));  // bytes need non-empty text
}

TEST_F(ClipboardTest, AnsiBytesKeepTheirExactValues)
{
    const QByteArray sjis("\x82\xa0\x41\xff\x80", 5);  // あ, A and two bytes CP932 cannot decode
    ASSERT_TRUE(setClipboardBytes(sjis.constData(), sjis.constData() + sjis.size(), binData, false));
    QByteArray back;
    bool hasBin = false;
    ASSERT_TRUE(getClipboardBytes(back, binData, &hasBin));
    EXPECT_EQ(back, sjis);
    EXPECT_TRUE(hasBin);
    QString text;
    ASSERT_TRUE(getClipboardText(text));
    // Only the start is compared, since the last two bytes have no CP932 character to expect.
    EXPECT_TRUE(text.startsWith(S("あA")));

    // keepOthers adds the bytes beside what is there.
    ASSERT_TRUE(setClipboardText(S("t"), lineText));
    ASSERT_TRUE(setClipboardBytes(sjis.constData(), sjis.constData() + 2, 0, true));
    EXPECT_TRUE(clipboardHasFormat(lineText));
    ASSERT_TRUE(getClipboardBytes(back));
    EXPECT_EQ(back, QByteArray("\x82\xa0", 2));

    // Unicode text from elsewhere comes back converted to CP932.
    QGuiApplication::clipboard()->setText(S("あ"));
    std::vector<char> v;
    ASSERT_TRUE(getClipboardBytes(v));
    EXPECT_EQ(QByteArray(v.data(), qsizetype(v.size())), QByteArray("\x82\xa0", 2));
}

TEST_F(ClipboardTest, WideBytesDropAnOddLastByte)
{
    const char bytes[] = {'a', 0, 'b', 0, 'c'};
    // Five bytes give the units 'a' and 'b'; the fifth has no second half and is dropped.
    ASSERT_TRUE(setClipboardWideBytes(bytes, bytes + 5, boxText, false));
    QString out;
    bool hasBox = false;
    ASSERT_TRUE(getClipboardText(out, boxText, &hasBox));
    EXPECT_EQ(out, S("ab"));
    EXPECT_TRUE(hasBox);
}

TEST_F(ClipboardTest, TypeSettingsTravelAlone)
{
    // Text is put there first so that the last check proves the settings replaced it.
    ASSERT_TRUE(setClipboardText(S("old")));
    const QByteArray payload("tabWidth=4\n");
    ASSERT_TRUE(setClipboardData(typeSettings, payload, false));
    QByteArray back;
    ASSERT_TRUE(getClipboardData(typeSettings, back));
    EXPECT_EQ(back, payload);
    QString text;
    EXPECT_FALSE(getClipboardText(text));
}

TEST_F(ClipboardTest, FailuresReportTheirMessageAndGiveFalse)
{
    CFakeBackend fake;
    setClipboardBackend(&fake);
    struct C {
        bool open, empty, set, close;
        QString message;
    } cases[] = {
        {true, false, false, false, kClipOpenFailed},
        {false, true, false, false, kClipEmptyFailed},
        {false, false, true, false, kClipSetFailed},
        {false, false, false, true, kClipSetFailed},
    };
    for (const C &c : cases) {
        g_messages.clear();
        fake.failOpen = c.open;
        fake.failEmpty = c.empty;
        fake.failSet = c.set;
        fake.failClose = c.close;
        fake.closes = 0;
        EXPECT_FALSE(setClipboardText(S("x"), lineText)) << c.message.toStdString();
        // Exactly one message per failed call. A failing close shares the text of a failing set,
        // as the last row shows.
        EXPECT_EQ(g_messages, QStringList{c.message});
        EXPECT_EQ(fake.closes, c.open ? 0 : 1);  // closed whenever it was opened
    }
    fake.failOpen = fake.failEmpty = fake.failSet = fake.failClose = false;
    g_messages.clear();
    EXPECT_TRUE(setClipboardText(S("x"), lineText));
    EXPECT_TRUE(g_messages.isEmpty());

    // Removes what the successful write above left, so the read finds no text; it must then return
    // false and still empty its output.
    fake.formats.clear();
    QString out = S("junk");
    EXPECT_FALSE(getClipboardText(out));
    EXPECT_TRUE(out.isEmpty());
    fake.failOpen = true;
    bool has = true;
    EXPECT_FALSE(getClipboardText(out, lineText, &has));
    EXPECT_FALSE(has);
    EXPECT_EQ(g_messages.last(), kClipOpenFailed);
}

TEST_F(ClipboardTest, OnlyAnsiTextIsConverted)
{
    CFakeBackend fake;
    setClipboardBackend(&fake);
    // The length is explicit so the array keeps the NUL: six bytes of text, the NUL and four of
    // junk make 11. The converted text must end at the NUL.
    fake.formats[S(kMimeAnsiText)] = QByteArray("\x83\x65\x83\x58\x83\x67\0junk", 11);
    QString out;
    ASSERT_TRUE(getClipboardText(out));
    EXPECT_EQ(out, S("テスト"));
}

}  // namespace
