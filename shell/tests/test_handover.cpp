// Requests between running processes: the token list as the receiver reads
// it, the frames on the socket and what each sender puts in its request.
#include "shell/commandline.h"
#include "handover/handover.h"
#include "shell/openrequest.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

namespace {

// Writes each UTF-16 unit low byte first, whatever the host's byte order, since that is how the
// token list travels. It walks the string by its length, so NULs inside it are kept: three units
// give six bytes.
QByteArray utf16(const std::u16string &units)
{
    QByteArray out;
    for (char16_t u : units) {
        char b[2];
        qToLittleEndian<quint16>(u, b);
        out.append(b, 2);
    }
    return out;
}

// Puts each parsed token back into its "key=value" form, so a whole list is compared in one step
// and a failure prints readable text.
QStringList asText(const std::vector<SHandoverToken> &tokens)
{
    QStringList out;
    for (const SHandoverToken &t : tokens)
        out << QString(QChar(t.key)) + u'=' + t.value;
    return out;
}

TEST(Handover, TokensAsTheReceiverReadsThem)
{
    struct Case {
        const char *name;
        std::u16string data;
        QStringList expected;
    };
    // The unit counts are given because the data holds NULs: without a count the string would end
    // at the first one. In the first row "f=/a" and "l=3" with their NULs fill units 0 to 8, unit
    // 9 is the empty token that ends the list, and "x=ignored" after it must not show up. A new
    // row needs its count worked out the same way, one per character and one per \0.
    const Case cases[] = {
        {"list ended by an empty token", std::u16string(u"f=/a\0l=3\0\0x=ignored\0", 21), {"f=/a", "l=3"}},
        {"data ends without the empty token", std::u16string(u"o=/b\0", 5), {"o=/b"}},
        {"last value without its NUL", std::u16string(u"f=/a\0j=/pat", 11), {"f=/a", "j=/pat"}},
        {"second unit not '=' is skipped", std::u16string(u"fx/a\0t=CPP\0", 11), {"t=CPP"}},
        {"a lone key is skipped", std::u16string(u"f\0l=1\0", 6), {"l=1"}},
        {"empty value", std::u16string(u"t=\0", 3), {"t="}},
        {"empty data", std::u16string(), {}},
        {"Japanese path", std::u16string(u"f=/home/日本.txt\0", 15), {"f=/home/日本.txt"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(asText(parseHandoverTokens(utf16(c.data))), c.expected) << c.name;
    // An odd trailing byte is not read.
    QByteArray odd = utf16(std::u16string(u"l=5", 3));
    // Seven bytes now: three whole units and half of a fourth, which must neither extend the value
    // nor spoil the token.
    odd.append('\x01');
    EXPECT_EQ(asText(parseHandoverTokens(odd)), QStringList{"l=5"});
}

TEST(Handover, EncodedTokensReadBack)
{
    const QStringList tokens{"?=M", "l=12", "f=/tmp/a b.txt", "x=:set ts=4"};
    const QByteArray data = encodeHandoverTokens(tokens);
    // The four tokens have 3, 4, 14 and 11 units; each takes a NUL (4) and the list ends with one
    // more (1). That makes 37 units, or 74 bytes.
    EXPECT_EQ(data.size(), (3 + 4 + 14 + 11 + 4 + 1) * 2);
    EXPECT_EQ(asText(parseHandoverTokens(data)), tokens);
    // A NUL inside a value cannot cut the list short.
    EXPECT_EQ(asText(parseHandoverTokens(encodeHandoverTokens({QString("x=a") + QChar(0) + "b", "l=1"}))),
              (QStringList{"x=a b", "l=1"}));
}

TEST(Handover, FramesArriveInPieces)
{
    // "o=/x" with its NUL and the closing one is 6 units, so this payload has 12 bytes. The second
    // frame is put directly behind the first to show that taking one leaves the next untouched in
    // the buffer.
    const QByteArray payload = encodeHandoverTokens({"o=/x"});
    const QByteArray frame =
        handoverFrame(EHandoverKind::Tokens, payload) + handoverFrame(EHandoverKind::Command, "abcd");
    QByteArray buffer;
    EHandoverKind kind;
    QByteArray got;
    bool ok = true;
    // The first eight bytes carry the kind (byte 0) and the payload length (bytes 4 to 7); the
    // ninth is the first of the 12 payload bytes. Up to here the reader returns false with ok
    // still true, which means "wait for more" and not "refused".
    for (int i = 0; i < 9; ++i) {
        buffer.append(frame.at(i));
        EXPECT_FALSE(takeHandoverFrame(buffer, kind, got, ok));
        EXPECT_TRUE(ok);
    }
    buffer.append(frame.mid(9));
    ASSERT_TRUE(takeHandoverFrame(buffer, kind, got, ok));
    EXPECT_EQ(kind, EHandoverKind::Tokens);
    EXPECT_EQ(got, payload);
    ASSERT_TRUE(takeHandoverFrame(buffer, kind, got, ok));
    EXPECT_EQ(kind, EHandoverKind::Command);
    EXPECT_EQ(got, "abcd");
    EXPECT_TRUE(buffer.isEmpty());

    // An oversized or unknown frame is refused, not waited for.
    QByteArray huge(8, '\0');
    // Only the header is there, announcing one byte more than allowed. The refusal has to come
    // from the length alone, before any payload arrives; ok turning false is what tells the caller
    // to stop waiting.
    qToLittleEndian<quint32>(kMaxHandoverBytes + 1, huge.data() + 4);
    EXPECT_FALSE(takeHandoverFrame(huge, kind, got, ok));
    EXPECT_FALSE(ok);
    QByteArray unknown = handoverFrame(EHandoverKind::Tokens, "xx");
    unknown[0] = 7;
    EXPECT_FALSE(takeHandoverFrame(unknown, kind, got, ok));
    EXPECT_FALSE(ok);
}

TEST(Handover, SecondStartSendsItsOptionsAndAbsoluteFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Only the files that "w*.txt" has to find are created. The other names on the command line
    // don't exist and must still be passed on.
    for (const char *n : {"w1.txt", "w2.txt"}) {
        QFile f(dir.filePath(n));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    CZCommandLineInfo info;
    SCommandLineEnv env;
    env.currentDir = dir.path();
    parseCommandLine({"-noMRU",
                      "-nodifflog",
                      "-diff",
                      "-type=CPP",
                      "-line=7",
                      "a.txt",
                      "sub/../b.txt",
                      "w*.txt",
                      "/abs/c.txt",
                      "-cmd=set ts=4"},
                     info,
                     env);
    // The line and the type name are kept in the environment rather than in info, so they are
    // handed over separately. Relative names are resolved against the sender's folder, because the
    // receiver may run in another one: "sub/../b.txt" becomes "/b.txt" under it. The expected
    // order counts too, with options before the files and the command after them.
    const QStringList tokens = startupHandoverTokens(info, env.pendingLine, env.typeName, dir.path());
    const QString d = dir.path();
    EXPECT_EQ(tokens,
              (QStringList{"?=M",
                           "?=N",
                           "?=D",
                           "l=7",
                           "t=CPP",
                           "f=" + d + "/a.txt",
                           "f=" + d + "/b.txt",
                           "f=" + d + "/w1.txt",
                           "f=" + d + "/w2.txt",
                           "f=/abs/c.txt",
                           "x=set ts=4"}));
    // Without options only the files go.
    CZCommandLineInfo plain;
    SCommandLineEnv env2;
    parseCommandLine({"a.txt"}, plain, env2);
    EXPECT_EQ(startupHandoverTokens(plain, env2.pendingLine, env2.typeName, "/w"), QStringList{"f=/w/a.txt"});
}

TEST(Handover, OpenRequestForAHeldFile)
{
    SJumpBackOrigin none;
    EXPECT_EQ(openHandoverTokens("/p/a.c", 0, QString(), none), QStringList{"f=/p/a.c"});
    SJumpBackOrigin from;
    from.valid = true;
    from.process = 0x1234;
    from.view = 0xab;
    from.line = 10;
    from.offset = 3;
    // The process and the view are each written as eight hex digits without a gap, then line and
    // offset in decimal: 0x1234 and 0xab give "00001234000000ab", followed by "10 3".
    EXPECT_EQ(openHandoverTokens("/p/a.c", 42, "/^int main(/", from),
              (QStringList{"l=42", "f=/p/a.c", "j=/^int main(/", "r=00001234000000ab 10 3"}));
}

// The receiver reads back what the sender of "r=" wrote; anything else is
// refused rather than pushed as a record pointing nowhere.
TEST(Handover, JumpBackRecordOfARequest)
{
    SJumpBackOrigin from;
    from.valid = true;
    from.process = 0xdeadbeef;
    from.view = 7;
    from.line = 120;
    from.offset = 4;
    // The record is the last token of the request; mid(2) drops its "r=", leaving the text the
    // parser expects.
    const QString sent = openHandoverTokens("/a", 0, QString(), from).last().mid(2);
    SJumpBackOrigin back;
    ASSERT_TRUE(parseJumpBackText(sent, back));
    EXPECT_EQ(back.process, from.process);
    EXPECT_EQ(back.view, from.view);
    EXPECT_EQ(back.line, 120);
    EXPECT_EQ(back.offset, 4);
    for (const char *bad : {"",
                            "00001234000000ab 10",
                            "1234000000ab 10 3",
                            "00001234000000zz 10 3",
                            "00001234000000ab x 3",
                            "00001234000000ab 0 3",
                            "00001234000000ab 5 -1",
                            "00001234000000ab 5 1 9"}) {
        SJumpBackOrigin o;
        EXPECT_FALSE(parseJumpBackText(bad, o)) << bad;
        EXPECT_FALSE(o.valid) << bad;
    }
}

TEST(Handover, ProcessServerNamesCarryThePid)
{
    const QString name = processServerFileName(4711);
    EXPECT_TRUE(name.startsWith("Zuno2MainFrame-"));
    EXPECT_EQ(pidOfProcessServer(name), 4711);
    // 0 stands for "not the name of a process server", here because of a trailing character and
    // below because of a different prefix.
    EXPECT_EQ(pidOfProcessServer(name + "x"), 0);
    EXPECT_EQ(pidOfProcessServer("Zuno402001-someone"), 0);
}

}  // namespace

namespace {

TEST(Handover, TokenRules)
{
    // Every row needs a key and '=' in front, as the loop splits at fixed places. The control
    // character row is written as two literals because "\x01b" would be read as a single hex
    // escape. Note that "o=" takes a bare name where "f=" and "c=" don't.
    const struct {
        const char *token;
        bool ok;
    } cases[] = {
        {"f=/home/u/a.txt", true},
        {"f=/home/u/日本 語.txt", true},
        {"f=https://example.org/a.html", true},
        {"f=http://example.org/", true},
        {"f=file:///home/u/a.html", true},
        {"f=a.txt", false},                // relative
        {"f=../etc/passwd", false},        // relative
        {"f=ftp://example.org/a", false},  // other schemes
        {"f=", false},
        {"f=/a\x01"
         "b",
         false},  // a control character
        {"f=/a\x7f", false},
        {"f=/a\tb", false},
        {"c=/home/u/a.txt", true},
        {"c=Zuno1", false},
        {"o=Zuno1", true},
        {"l=3", true},
        {"l=0", false},
        {"l=-3", false},
        {"l=3x", false},
        {"l=1234567890", false},  // beyond the bound
        {"j=/^int main(/", true},
        {"j=120", true},
        {"j=:!rm -rf /", false},
        {"j=s/a/b/", false},
        {"t=CPP", true},
        {"t=../../x", false},
        {"t=", false},
        {"?=M", true},
        {"?=N", true},
        {"?=D", true},
        {"?=X", false},
        {"m=00001234567", true},
        {"m=0000123", false},
        {"m=zz001234567", false},
        {"m=00001234567;rm", false},
        {"v=0000000a 3 4", true},
        {"v=0000000a 3", false},
        {"v=a 3 4", false},
        {"r=0000000100000002 3 4", true},
        {"r=01 3 4", false},
        {"x=set ts=4", true},
        {"x=   ", false},
        {"z=1", false},
    };
    for (const auto &c : cases) {
        const QString t = QString::fromUtf8(c.token);
        SHandoverToken token{t[0].unicode(), t.mid(2)};
        EXPECT_EQ(handoverTokenAcceptable(token), c.ok) << c.token;
    }
    // A line break refuses every kind of value.
    for (const char *prefix : {"f=/a", "x=set ts=4", "j=/pat", "o=/a", "t=CPP"})
        for (const char *brk : {"\n", "\r"}) {
            const QString t = QString::fromUtf8(prefix) + QString::fromUtf8(brk) + "more";
            EXPECT_FALSE(handoverTokenAcceptable({t[0].unicode(), t.mid(2)})) << prefix;
        }
}

TEST(Handover, BlockNames)
{
    // The name is the process id as eight hex digits followed by the block's number in decimal, so
    // the id can be read back from the first eight characters. The refused names include one with
    // no number, one with 13 digits after the id and one whose id is 0.
    const QString name = sharedBlockName(0x1234, 987654);
    EXPECT_EQ(name, "00001234987654");
    EXPECT_EQ(pidOfSharedBlock(name), 0x1234);
    for (const char *bad : {"", "00001234", "0000123x987", "00001234-1", "000012349876543210123", "00000000123"})
        EXPECT_EQ(pidOfSharedBlock(QString::fromUtf8(bad)), 0) << bad;
}

TEST(Handover, FramesOfEachKindHaveTheirLength)
{
    const struct {
        EHandoverKind kind;
        QByteArray payload;
        bool ok;
    } cases[] = {
        {EHandoverKind::Command, "abcd", true},
        {EHandoverKind::Command, "abc", false},
        {EHandoverKind::ReloadRecentFiles, "", true},
        {EHandoverKind::ReloadRecentFiles, "x", false},
        {EHandoverKind::SetDropSource, "1234", true},
        {EHandoverKind::CloseDraggedTab, "12345", false},
        {EHandoverKind::FetchBlock, "00001234987", true},
        {EHandoverKind::FetchBlock, "0000", false},
        {EHandoverKind::FetchBlock, QByteArray(40, '1'), false},
    };
    for (const auto &c : cases) {
        // handoverFrame writes the payload's true length even when it is wrong for the kind, so it
        // is the reader that has to refuse it.
        QByteArray buffer = handoverFrame(c.kind, c.payload);
        EHandoverKind kind;
        QByteArray got;
        bool ok = true;
        EXPECT_EQ(takeHandoverFrame(buffer, kind, got, ok), c.ok) << int(c.kind) << " " << c.payload.size();
        EXPECT_EQ(ok, c.ok);
        // The buffer is emptied both ways: an accepted frame is consumed, a refused one is
        // dropped.
        EXPECT_TRUE(buffer.isEmpty());
    }
}

// Frames cut, grown, made odd or left unterminated: the reader never takes
// more than it was given and every token it lets through keeps the rules.
TEST(Handover, DamagedFramesAreRefusedOrKeepTheRules)
{
    const QByteArray good =
        handoverFrame(EHandoverKind::Tokens,
                      encodeHandoverTokens({"?=M", "l=3", "f=/tmp/a.txt", "t=CPP", "x=set ts=4", "m=0000123456"}));
    std::vector<QByteArray> inputs;
    for (qsizetype cut = 0; cut < good.size(); ++cut)
        inputs.push_back(good.left(cut));  // truncated
    QByteArray oversized = good;
    qToLittleEndian<quint32>(kMaxHandoverBytes + 1, oversized.data() + 4);
    inputs.push_back(oversized);
    QByteArray longer = good;
    // The whole frame's size is written where the payload's belongs, so the announced payload is
    // longer than the bytes present.
    qToLittleEndian<quint32>(quint32(good.size()), longer.data() + 4);  // announces more than it holds
    inputs.push_back(longer);
    // One byte is cut before framing, so the length in the header is correct but the payload ends
    // in half a unit.
    QByteArray odd = handoverFrame(EHandoverKind::Tokens, encodeHandoverTokens({"f=/a"}).chopped(1));
    inputs.push_back(odd);
    inputs.push_back(handoverFrame(EHandoverKind::Tokens, utf16(std::u16string(u"f=/a\x0001" u"b\0l=2\0", 11))));
    // A fixed seed and unsigned arithmetic, which wraps by definition, give the same 2000 damaged
    // frames on every run, so a failure can be repeated.
    quint32 seed = 12345;
    for (int i = 0; i < 2000; ++i) {
        QByteArray m = good;
        for (int k = 0; k < 4; ++k) {
            seed = seed * 1103515245u + 12345u;
            // The remainder keeps the position inside the frame, header included. Positions may
            // coincide, so up to four bytes differ from the good frame.
            m[qsizetype((seed >> 8) % quint32(m.size()))] = char(seed >> 24);
        }
        inputs.push_back(m);
    }
    for (const QByteArray &input : inputs) {
        QByteArray buffer = input;
        EHandoverKind kind;
        QByteArray payload;
        bool ok = true;
        // One input may hold several frames once its length field is damaged, so frames are taken
        // until the reader waits or refuses.
        while (takeHandoverFrame(buffer, kind, payload, ok)) {
            EXPECT_TRUE(handoverPayloadFits(kind, quint64(payload.size())));
            for (const SHandoverToken &t : parseHandoverTokens(payload)) {
                // Parsing alone doesn't filter, so unacceptable tokens are expected here; only
                // those let through are held to the rules below.
                if (!handoverTokenAcceptable(t))
                    continue;
                EXPECT_FALSE(t.value.contains(u'\n'));
                if (t.key == u'f' || t.key == u'c') {
                    EXPECT_TRUE(t.value.startsWith(u'/') || t.value.contains(QLatin1String("://")));
                }
            }
        }
        if (!ok) {
            EXPECT_TRUE(buffer.isEmpty());
        }
        EXPECT_LE(buffer.size(), input.size());
    }
}

}  // namespace
