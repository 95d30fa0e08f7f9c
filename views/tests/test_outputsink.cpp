// The output sink over a fake destination, the shell-output reader and the
// stream helpers.
#include "views/outputsink.h"

#include "engine/codec.h"
#include "engine/lockedstring.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// Records what each destination receives; a view exists once opened,
// unless opening is refused.
struct SFakeDest : IOutputDestination {
    bool bar = false;
    bool refuseViews = false;
    bool outputView = false, grepView = false;
    QStringList log;
    bool outputToBar() const override { return bar; }
    void appendToBar(const QString &text) override { log << "bar:" + text; }
    bool hasOutputView(bool forGrep) const override { return forGrep ? grepView : outputView; }
    void openOutputView(bool create, bool forGrep) override
    {
        log << QStringLiteral("open:%1%2").arg(create ? "new" : "show", forGrep ? "Grep" : "Output");
        if (!refuseViews)
            (forGrep ? grepView : outputView) = true;
    }
    void writeToView(bool forGrep, const QString &text) override { log << (forGrep ? "grep:" : "out:") + text; }
};

struct SSinkCase {
    const char *name;
    std::vector<std::pair<const char *, bool>> writes;  // text, flush
    QStringList expected;                               // writes, without the open calls
    const char *pending;
};

QStringList withoutOpens(const QStringList &log)
{
    QStringList out;
    for (const QString &s : log)
        if (!s.startsWith("open:"))
            out << s;
    return out;
}

}  // namespace

TEST(OutputSink, LineEndsAndHolding)
{
    const SSinkCase cases[] = {
        {"a partial line waits, then joins the next text", {{"a\nb", false}, {"c\n", false}}, {"out:a\r\nbc\r\n"}, ""},
        {"a leading LF gets a CR", {{"\nx\n", false}}, {"out:\r\nx\r\n"}, ""},
        {"CR LF stays, flush writes an unterminated line", {{"x\r\ny", true}}, {"out:x\r\ny"}, ""},
        {"a lone CR stays lone", {{"a\rb\n", false}}, {"out:a\rb\r\n"}, ""},
        {"an empty text with flush writes nothing", {{"held", false}, {"", true}}, {}, "held"},
        {"several LFs in a row", {{"\n\n\r\n\n", false}}, {"out:\r\n\r\n\r\n\r\n"}, ""},
    };
    for (const SSinkCase &c : cases) {
        COutputSink sink;
        SFakeDest dest;
        for (const auto &[text, flush] : c.writes)
            sink.append(QString::fromUtf8(text), flush, false, dest);
        EXPECT_EQ(withoutOpens(dest.log), c.expected) << c.name;
        EXPECT_EQ(sink.pending(), QString::fromUtf8(c.pending)) << c.name;
    }
}

TEST(OutputSink, TextWithoutLoneLineFeedsIsNotCopied)
{
    // A block of a long listing shared with its source stays where it lies
    // when no line end changes; with lone LFs it is converted whole.
    QString block;
    for (int i = 0; i < 1000; ++i)
        block += QStringLiteral("file.c(%1): hit\r\n").arg(i);
    QString shared = block;
    COutputSink::convertLineEnds(shared);
    EXPECT_EQ(shared.constData(), block.constData());

    QString lone = QString(block).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lone.prepend(u'\n');
    COutputSink::convertLineEnds(lone);
    EXPECT_EQ(lone, QStringLiteral("\r\n") + block);
}

TEST(OutputSink, PartialLineOfOneSourceJoinsAnother)
{
    // A tool writes half a line; the grep worker's line takes it along.
    COutputSink sink;
    SFakeDest dest;
    sink.append("tool: half", false, false, dest);
    sink.append("file.c(3): hit\n", false, true, dest);
    EXPECT_EQ(dest.log, (QStringList{"open:newGrep", "grep:tool: halffile.c(3): hit\r\n"}));
}

TEST(OutputSink, DestinationsAndHeldText)
{
    COutputSink sink;
    SFakeDest dest;
    // Ordinary output shows (activates or makes) the output view every time.
    sink.append("1\n", false, false, dest);
    sink.append("2\n", false, false, dest);
    EXPECT_EQ(dest.log, (QStringList{"open:showOutput", "out:1\r\n", "open:showOutput", "out:2\r\n"}));
    // Grep output opens a grep view only when there is none.
    dest.log.clear();
    sink.append("g1\n", false, true, dest);
    sink.append("g2\n", false, true, dest);
    EXPECT_EQ(dest.log, (QStringList{"open:newGrep", "grep:g1\r\n", "grep:g2\r\n"}));
    // Bar mode takes everything, grep output too.
    dest.log.clear();
    dest.bar = true;
    sink.append("b\n", false, true, dest);
    EXPECT_EQ(dest.log, (QStringList{"bar:b\r\n"}));

    // No view can be made: the text stays and comes out with the next write.
    COutputSink held;
    SFakeDest none;
    none.refuseViews = true;
    held.append("first\n", false, false, none);
    EXPECT_EQ(held.pending(), "first\r\n");
    EXPECT_EQ(withoutOpens(none.log), QStringList{});
    none.refuseViews = false;
    held.append("second\n", false, false, none);
    EXPECT_EQ(withoutOpens(none.log), QStringList{"out:first\r\nsecond\r\n"});
    EXPECT_TRUE(held.pending().isEmpty());
}

TEST(OutputSink, LoadedTextIsCutIntoLines)
{
    QStringList lines;
    forEachOutputLine("a\nb\r\n\nc", [&](const QString &l) { lines << l; });
    EXPECT_EQ(lines, (QStringList{"a\n", "b\r\n", "\n", "c"}));
}

TEST(OutputSink, ShellReaderKeepsCharactersCutAtPieceEnds)
{
    // 4095 bytes: an 'x' then 2047 two-byte UTF-8 characters would end
    // exactly, so start with two 'x' to cut the last character in half.
    QByteArray utf8 = "xx";
    while (utf8.size() < 5000)
        utf8 += "\xc3\xa9";  // é
    utf8 += "\n"
            "last line without end";
    QString expected = QString::fromUtf8(utf8) + "\r\n";
    for (bool useUtf8 : {true, false}) {
        QByteArray input = useUtf8 ? utf8 : encodeText(QString::fromUtf8(utf8).replace(u'é', u'ア'), 1).bytes;
        qsizetype at = 0;
        CLockedString queue;
        std::atomic<bool> busy{true};
        // Reads as fgets does: up to a line end, at most max bytes.
        auto read = [&](char *buf, qint64 max) -> qint64 {
            qint64 n = 0;
            while (at < input.size() && n < max) {
                buf[n++] = input[at++];
                if (buf[n - 1] == '\n')
                    break;
            }
            return n;
        };
        EXPECT_EQ(readShellOutput(read, queue, busy, useUtf8), 0);
        EXPECT_FALSE(busy);
        const QString want = useUtf8 ? expected : QString(expected).replace(u'é', u'ア');
        EXPECT_EQ(queue.takeAll(), want) << (useUtf8 ? "UTF-8" : "CP932");
    }
}

TEST(OutputSink, StreamHelpersChain)
{
    QString out;
    COutputStream s([&](const QString &t) { out += t; });
    appOutputString(appOutputReal(appOutputInt(s, -42), 0.5), " end");
    appOutputReal(s, 1e20);
    EXPECT_EQ(out, "-420.5 end1e+20");
}
