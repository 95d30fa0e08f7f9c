// Requests between running processes: the token list as the receiver reads
// it, the frames on the socket and what each sender puts in its request.
#include "shell/commandline.h"
#include "shell/handover.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

namespace {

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
    odd.append('\x01');
    EXPECT_EQ(asText(parseHandoverTokens(odd)), QStringList{"l=5"});
}

TEST(Handover, EncodedTokensReadBack)
{
    const QStringList tokens{"?=M", "l=12", "f=/tmp/a b.txt", "x=:set ts=4"};
    const QByteArray data = encodeHandoverTokens(tokens);
    EXPECT_EQ(data.size(), (3 + 4 + 14 + 11 + 4 + 1) * 2);
    EXPECT_EQ(asText(parseHandoverTokens(data)), tokens);
    // A NUL inside a value cannot cut the list short.
    EXPECT_EQ(asText(parseHandoverTokens(encodeHandoverTokens({QString("x=a") + QChar(0) + "b", "l=1"}))),
              (QStringList{"x=a b", "l=1"}));
}

TEST(Handover, FramesArriveInPieces)
{
    const QByteArray payload = encodeHandoverTokens({"o=/x"});
    const QByteArray frame =
        handoverFrame(EHandoverKind::Tokens, payload) + handoverFrame(EHandoverKind::Command, "abcd");
    QByteArray buffer;
    EHandoverKind kind;
    QByteArray got;
    bool ok = true;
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
    EXPECT_EQ(pidOfProcessServer(name + "x"), 0);
    EXPECT_EQ(pidOfProcessServer("Zuno402001-someone"), 0);
}

}  // namespace
