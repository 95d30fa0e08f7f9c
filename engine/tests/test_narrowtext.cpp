// Text held in one byte a character: its UTF-16 view reads as the text from
// any thread while granules are filled and emptied under it, a write to it
// or a fault elsewhere still ends the process, and a load held so gives the
// lines, edits, undo and saved bytes of the same load held in UTF-16.

#include "test_loadsave_support.h"

#include "engine/engineedit.h"
#include "engine/loadstate.h"
#include "engine/narrowtext.h"

#include <csignal>
#include <thread>

using namespace loadsave_test;

namespace {

constexpr qsizetype kGranuleUnits = CNarrowText::kGranuleBytes / 2;

char16_t unitAt(qsizetype i)
{
    return char16_t((i * 7 + i / 131) & 0xFF);
}

// More granules than stay filled, read forwards, backwards and by strides
// from four threads at once, with a pointer taken at the start read again
// at the end: every unit is the text's, and no more granules are filled
// than the bound.
TEST(NarrowText, ViewReadsAsTheTextWhileGranulesComeAndGo)
{
#if defined(__SANITIZE_THREAD__)
    // A granule is written before it is mapped where the readers find it:
    // the kernel orders the two, which ThreadSanitizer does not see.
    GTEST_SKIP() << "ThreadSanitizer cannot see the order the mapping gives";
#endif
    const qsizetype n = kGranuleUnits * (CNarrowText::kFilledGranules * 2 + 3) + 77;
    std::u16string wide(size_t(n), u'\0');
    for (qsizetype i = 0; i < n; ++i)
        wide[size_t(i)] = unitAt(i);
    const std::shared_ptr<CNarrowText> t = CNarrowText::make(reinterpret_cast<const QChar *>(wide.data()), n);
    ASSERT_TRUE(t);
    EXPECT_FALSE(t->isAscii());
    ASSERT_EQ(t->length(), n);
    const QChar *view = t->view();
    const QChar *held = view + n / 2;
    EXPECT_EQ(held->unicode(), unitAt(n / 2));
    std::atomic<qsizetype> wrong{0};
    // A walk of `count` reads from `first` by `step` (each granule hopped to
    // is filled again, so the hopping walks are short).
    const auto walk = [&](qsizetype first, qsizetype step, qsizetype count) {
        qsizetype bad = 0;
        for (qsizetype k = 0, i = first; k < count; ++k, i = ((i + step) % n + n) % n)
            bad += view[i].unicode() != unitAt(i);
        wrong += bad;
    };
    std::vector<std::thread> readers;
    readers.emplace_back(walk, 0, 1, n);
    readers.emplace_back(walk, n - 1, -3, n / 3);
    readers.emplace_back(walk, 5, kGranuleUnits + 1, 2000);
    readers.emplace_back(walk, 11, 3 * kGranuleUnits - 7, 2000);
    for (std::thread &r : readers)
        r.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(held->unicode(), unitAt(n / 2));
    EXPECT_LE(CNarrowText::filledGranules(), CNarrowText::kFilledGranules);
    EXPECT_GT(CNarrowText::filledGranules(), 0);
    // The bytes behind the view, and nothing for other addresses.
    EXPECT_EQ(CNarrowText::bytesOf(view + 1000), t->bytes() + 1000);
    EXPECT_EQ(quint8(*CNarrowText::bytesOf(view + n - 1)), unitAt(n - 1));
    EXPECT_EQ(CNarrowText::bytesOf(reinterpret_cast<const QChar *>(wide.data())), nullptr);
    EXPECT_EQ(CNarrowText::bytesOf(view + n), nullptr);
}

// Only texts of characters below U+0100 are taken; ASCII is told.
TEST(NarrowText, TakesLatin1TextsAlone)
{
    const struct {
        const char16_t *text;
        bool taken;
        bool ascii;
    } cases[] = {
        {u"plain text\r\n", true, true},
        {u"caf\u00e9 \u00ff\n", true, false},
        {u"\u65e5\u672c\n", false, false},
        {u"ab\u0100", false, false},
        {u"", false, false},
    };
    for (const auto &c : cases) {
        const QString s = QString::fromUtf16(c.text);
        SCOPED_TRACE(s.toStdString());
        const std::shared_ptr<CNarrowText> t = CNarrowText::make(s.constData(), s.size());
        ASSERT_EQ(bool(t), c.taken);
        if (!t)
            continue;
        EXPECT_EQ(t->isAscii(), c.ascii);
        EXPECT_EQ(QString(t->view(), t->length()), s);
        EXPECT_EQ(QString::fromLatin1(t->bytes(), t->length()), s);
    }
}

// A write to the view and a read of no memory at all are crashes as they
// were: the handler answers reads of the view alone.
TEST(NarrowTextDeathTest, OtherFaultsStillEndTheProcess)
{
    if (kSanitized)
        GTEST_SKIP() << "a sanitizer reports the fault itself";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QString s = QStringLiteral("some text\n");
    const std::shared_ptr<CNarrowText> t = CNarrowText::make(s.constData(), s.size());
    ASSERT_TRUE(t);
    EXPECT_EXIT(
        {
            QChar *p = const_cast<QChar *>(t->view());
            *p = QLatin1Char('x');
            std::exit(0);
        },
        testing::KilledBySignal(SIGSEGV),
        "");
    EXPECT_EXIT(
        {
            volatile const char *none = nullptr;
            std::exit(*none);
        },
        testing::KilledBySignal(SIGSEGV),
        "");
}

class NarrowLoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        services.bufferUnit = 4096;
    }
    void TearDown() override { CNarrowText::setLeastLoadBytes(qint64(64) << 20); }
    QString path(const QString &name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    CFakeServices services;
    SServicesGuard guard{&services};
    CFakeNotify notify;
};

// Program-like lines, with the odd directive, over many chunks.
QString programText(int lines, const QString &extra)
{
    QString t;
    for (int i = 0; i < lines; ++i) {
        if (i % 97 == 0)
            t += QStringLiteral("#if defined(X%1)\r\n").arg(i);
        t += QStringLiteral("    int value%1 = read(%2); // %3\r\n").arg(i).arg(i * 3).arg(extra);
        if (i % 97 == 96)
            t += QStringLiteral("  #endif\r\n");
    }
    return t;
}

// Each code and kind of text, read at once and in the background, held in
// one byte where it can be: the same lines and directives as the load held
// in UTF-16, the same lines after edits and their undo, and the same bytes
// saved.
TEST_F(NarrowLoad, ReadsEditsAndSavesAsTheWideLoad)
{
    const struct {
        const char *name;
        int code;
        QString text;
        bool narrow;  // some chunks are held in one byte
    } cases[] = {
        {"ASCII in UTF-8", CharCodeUtf8, programText(3000, QStringLiteral("plain")), true},
        {"ASCII in Shift_JIS", CharCodeSjis, programText(3000, QStringLiteral("a\\b~")), true},
        {"ASCII in EUC-JP", CharCodeEucJp, programText(3000, QStringLiteral("x")), true},
        {"Latin-1 letters in UTF-8", CharCodeUtf8, programText(3000, QStringLiteral("caf\u00e9")), true},
        {"Japanese in UTF-8", CharCodeUtf8, programText(3000, QStringLiteral("\u65e5\u672c\u8a9e")), false},
        {"ASCII, then a Japanese line",
         CharCodeUtf8,
         programText(2000, QStringLiteral("x")) + QStringLiteral("\u65e5\u672c\n")
             + programText(1000, QStringLiteral("y")),
         true},
        {"ASCII in UTF-16 (decoded, then held in one byte)",
         CharCodeUtf16Le,
         programText(3000, QStringLiteral("x")),
         true},
    };
    for (const auto &c : cases) {
        for (const bool background : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (background ? ", in the background" : ", at once"));
            services.threshold = background ? 8192 : 0;
            const QString file = path(QStringLiteral("t.txt"));
            ASSERT_TRUE(writeBytes(file, encodeText(c.text, c.code).bytes));
            const auto load = [&](CEditEngine &e, bool narrow) {
                CNarrowText::setLeastLoadBytes(narrow ? 1 : qint64(1) << 40);
                ASSERT_TRUE(e.resetAndLoad(background ? &notify : nullptr, file, c.code));
                if (background) {
                    ASSERT_TRUE(notify.waitForMerge());
                    notify.runMerges();
                }
            };
            CEditEngine wide, narrow;
            load(wide, false);
            load(narrow, true);
            EXPECT_TRUE(loadState(wide).narrowBuffers.empty());
            EXPECT_EQ(!loadState(narrow).narrowBuffers.empty(), c.narrow);
            ASSERT_EQ(engineLines(narrow), engineLines(wide));
            ASSERT_EQ(engineLines(narrow), referenceLines(c.text));
            EXPECT_EQ(narrow.directiveLines().size(), wide.directiveLines().size());
            // The same edits on both: typing into a line, a line joined to
            // the next, a run of lines deleted, and all of it undone.
            for (CEditEngine *e : {&wide, &narrow}) {
                CEditEngine &edit = *e;
                STextPos at(500, 4);
                ASSERT_TRUE(edit.insertText(at, QStringLiteral("typed ")));
                ASSERT_TRUE(edit.deleteText(STextPos(900, e->lineContentLength(900)), STextPos(901, 0)));
                ASSERT_TRUE(edit.deleteText(STextPos(1200, 0), STextPos(1700, 0)));
            }
            ASSERT_EQ(engineLines(narrow), engineLines(wide));
            ASSERT_TRUE(narrow.saveWholeFile(path(QStringLiteral("n.txt")), true));
            ASSERT_TRUE(wide.saveWholeFile(path(QStringLiteral("w.txt")), true));
            EXPECT_EQ(readBytes(path(QStringLiteral("n.txt"))), readBytes(path(QStringLiteral("w.txt"))));
            for (CEditEngine *e : {&wide, &narrow}) {
                CEditEngine &edit = *e;
                STextPos cursor, from, to;
                while (edit.canUndo())
                    ASSERT_TRUE(edit.undo(cursor, from, to));
            }
            EXPECT_EQ(engineLines(narrow), referenceLines(c.text));
            ASSERT_TRUE(narrow.saveWholeFile(path(QStringLiteral("n.txt")), true));
            EXPECT_EQ(readBytes(path(QStringLiteral("n.txt"))), encodeText(c.text, c.code).bytes);
        }
    }
}

}  // namespace
