// Inline-image lines: parsing, display sizes, where pictures are read from
// (and where not), the cache through edits, undo and redo, and drawing.

#include "engine/appservices_fake.h"
#include "engine/editengine.h"
#include "engine/imagecache.h"
#include "engine/imagelines.h"
#include "engine/ui/imagepicture.h"

#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <sys/stat.h>

namespace {

// The two parse and size tables call plain functions. The fixture tests build an engine through
// engineOf and look entries up by 1-based line number. An entry reads its picture only when a size
// or a drawing is asked for, so the folder holding the picture files must still exist at that
// moment. Loads pass through a counting loader that the fixture installs, and the counter is a
// global shared between tests: a test that checks it sets it to 0 first.
struct SParseCase {
    const char *line;
    bool image;
    // Left empty in the rows that are not image lines, where it is not compared.
    const char *file;  // full path expected (folder "/doc")
    // 0 stands for an option that is absent or has no readable number.
    int w, h;
    bool wPercent, hPercent, s;
};

TEST(ImageLine, ParsesNameAndOptions)
{
    const SParseCase cases[] = {
        {"{{a.png}}", true, "/doc/a.png", 0, 0, false, false, false},
        {"{{a.png?w=50%,h=20}}", true, "/doc/a.png", 50, 20, true, false, false},
        {"{{a.png?w=50%, \th=20%}}\n", true, "/doc/a.png", 50, 20, true, true, false},
        {"{{/pict/b.png?s=1}}", true, "/pict/b.png", 0, 0, false, false, true},
        {"{{a.png?s=0,w=7}}", true, "/doc/a.png", 7, 0, false, false, false},
        // An unknown letter is read and ignored; a value that is no number
        // ends the options (the name still closes).
        {"{{a.png?x=5,h=3}}", true, "/doc/a.png", 0, 3, false, false, false},
        {"{{a.png?w=abc}}", true, "/doc/a.png", 0, 0, false, false, false},
        // Text after the closing pair keeps it an image line.
        {"{{sub/c.png}} caption", true, "/doc/sub/c.png", 0, 0, false, false, false},
        // Saturating numbers.
        {"{{a.png?w=99999999999999999999}}", true, "/doc/a.png", kImageOptionMax, 0, false, false, false},
        // Not image lines.
        {"{{a.png", false, "", 0, 0, false, false, false},
        {"{{a.png}", false, "", 0, 0, false, false, false},
        {"{{}}", false, "", 0, 0, false, false, false},
        {"{{a.png?w=5", false, "", 0, 0, false, false, false},
        {" {{a.png}}", false, "", 0, 0, false, false, false},
        {"{a.png}}", false, "", 0, 0, false, false, false},
    };
    for (const SParseCase &c : cases) {
        const QString text = QString::fromUtf8(c.line);
        // A fresh entry for each row, so that no option read from an earlier line can make a later
        // row pass.
        SImageEntry e;
        const bool got = parseImageLineText(text.constData(), int(text.size()), QStringLiteral("/doc"), e);
        EXPECT_EQ(got, c.image) << c.line;
        // The fields mean something only when the line was expected to be an image and was parsed
        // as one; a disagreement has already been reported above.
        if (!got || !c.image)
            continue;
        EXPECT_EQ(e.fileName, QString::fromUtf8(c.file)) << c.line;
        EXPECT_EQ(e.width, c.w) << c.line;
        EXPECT_EQ(e.height, c.h) << c.line;
        EXPECT_EQ(e.widthIsPercent, c.wPercent) << c.line;
        EXPECT_EQ(e.heightIsPercent, c.hPercent) << c.line;
        EXPECT_EQ(e.sFlag, c.s) << c.line;
    }
}

struct SSizeCase {
    int W, H;
    int w;
    bool wp;
    int h;
    bool hp;
    int outW, outH;
};

TEST(ImageLine, DisplaySizeTable)
{
    const int M = kImageOptionMax;
    // A side without an option follows the other one: 50 wide gives 50 * 100 / 200 = 25 high. In
    // the 3 x 7 rows, 2 wide gives 2 * 7 / 3 = 4, and 33% gives 99 / 100 = 0 wide but 231 / 100 =
    // 2 high, so the height comes from the percentage and not from the width already cut to 0.
    const SSizeCase cases[] = {
        // A picture of 200 x 100.
        {200, 100, 0, false, 0, false, 200, 100},
        {200, 100, 50, false, 0, false, 50, 25},
        {200, 100, 50, true, 0, false, 100, 50},
        {200, 100, 0, false, 20, true, 40, 20},
        {200, 100, 0, false, 20, false, 40, 20},
        {200, 100, 10, false, 10, false, 10, 10},
        {200, 100, 50, true, 10, false, 100, 10},
        // Truncating integer arithmetic.
        {3, 7, 2, false, 0, false, 2, 4},
        {3, 7, 33, true, 0, false, 0, 2},
        // No size: nothing, and no division by 0.
        {0, 0, 0, false, 20, false, 0, 0},
        {0, 100, 50, false, 0, false, 0, 0},
        {200, 0, 0, false, 0, false, 0, 0},
        // Huge values saturate instead of wrapping.
        {100000, 100000, M, true, 0, false, kImageDisplayMax, kImageDisplayMax},
        {1, 100000, 0, false, M, false, 10, M},
    };
    for (const SSizeCase &c : cases) {
        // Starting at -1 shows that both results are written even when there is no size; with 0
        // here, a call that left them alone would pass those rows.
        int w = -1, h = -1;
        imageDisplaySize(c.W, c.H, c.w, c.wp, c.h, c.hp, w, h);
        EXPECT_EQ(w, c.outW) << c.W << "x" << c.H << " w=" << c.w << (c.wp ? "%" : "") << " h=" << c.h
                             << (c.hp ? "%" : "");
        EXPECT_EQ(h, c.outH) << c.W << "x" << c.H << " w=" << c.w << (c.wp ? "%" : "") << " h=" << c.h
                             << (c.hp ? "%" : "");
    }
}

// A scratch folder with a 200 x 100 red picture "a.png".
struct SPictureFolder {
    // The folder and its files are deleted with this object, so it has to outlive the first size
    // or drawing asked of an entry.
    QTemporaryDir dir;
    SPictureFolder()
    {
        // The sides differ by a factor of 2, so swapped sides or a lost proportion show up in the
        // expected sizes.
        QImage img(200, 100, QImage::Format_RGB32);
        img.fill(Qt::red);
        img.save(path(QStringLiteral("a.png")));
    }
    QString path(const QString &name) const { return dir.filePath(name); }
};

int g_loads = 0;
// Counts attempts, not successes: the counter goes up before the file is touched, so a count of 0
// proves that the loader was not even asked.
std::shared_ptr<SImagePicture> countingLoader(const QString &path)
{
    ++g_loads;
    return loadImagePicture(path);
}

// The path is set before the cache is rebuilt, because relative picture names are resolved against
// the document's folder.
std::unique_ptr<CEditEngine> engineOf(const QString &text, const QString &filePath)
{
    auto e = std::make_unique<CEditEngine>(text.constData(), int(text.size()));
    e->setFilePath(filePath);
    rebuildImageCache(*e);
    return e;
}

class ImagePictures : public ::testing::Test {
protected:
    void SetUp() override { setImagePictureLoader(&countingLoader); }
    // Runs after a failed test too, so the counting loader does not stay installed for tests
    // outside this fixture.
    void TearDown() override { setImagePictureLoader(nullptr); }
};

TEST_F(ImagePictures, LoadedLazilyAndSizedFromTheDocumentFolder)
{
    SPictureFolder f;
    g_loads = 0;
    auto e = engineOf(QStringLiteral("x\n{{a.png?w=50%}}\n{{a.png?h=20}}\n"), f.path(QStringLiteral("x.txt")));
    EXPECT_EQ(g_loads, 0) << "rebuilding the cache reads no picture";
    SImageEntry *a = findImageEntry(*e, 2);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->fileName, f.path(QStringLiteral("a.png")));
    EXPECT_EQ(a->displayWidth(), 100);
    EXPECT_EQ(a->displayHeight(), 50);
    // Width and height were both asked for by now, and one load served both.
    EXPECT_EQ(g_loads, 1);
    EXPECT_EQ(a->displayHeight(), 50);
    EXPECT_EQ(g_loads, 1) << "a picture is read once";
    // Copies of an entry share its picture.
    const SImageEntry copy = *a;
    EXPECT_EQ(copy.picture(), a->picture());
    ASSERT_NE(findImageEntry(*e, 3), nullptr);
    EXPECT_EQ(findImageEntry(*e, 3)->displayWidth(), 40);
    EXPECT_EQ(findImageEntry(*e, 1), nullptr);
}

TEST_F(ImagePictures, FilesThatGiveNoPicture)
{
    SPictureFolder f;
    QFile text(f.path(QStringLiteral("notes.png")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    // Closing writes the buffered text to disk, so the loader meets a file with content and not an
    // empty one.
    text.close();
    // The name ends like a picture's, so a check of the suffix alone would let the folder through.
    QDir(f.dir.path()).mkdir(QStringLiteral("folder.png"));
    const struct {
        const char *line;
        const char *why;
    } cases[] = {
        {"{{missing.png}}", "a missing file"},
        {"{{notes.png}}", "a file that is no picture"},
        {"{{folder.png}}", "a folder"},
        {"{{/dev/zero}}", "a device"},
    };
    for (const auto &c : cases) {
        auto e = engineOf(QString::fromUtf8(c.line) + QStringLiteral("\n"), f.path(QStringLiteral("x.txt")));
        SImageEntry *entry = findImageEntry(*e, 1);
        // The line still parses as an image line and keeps its entry; only the size of 0 x 0 tells
        // that there is no picture.
        ASSERT_NE(entry, nullptr) << c.why;
        EXPECT_EQ(entry->displayWidth(), 0) << c.why;
        EXPECT_EQ(entry->displayHeight(), 0) << c.why;
    }
}

TEST_F(ImagePictures, AFifoAnswersAtOnce)
{
    SPictureFolder f;
    const QString fifo = f.path(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    auto e = engineOf(QStringLiteral("{{fifo}}\n"), f.path(QStringLiteral("x.txt")));
    // Looked up on this thread, so that the second thread does nothing but ask for the height.
    SImageEntry *entry = findImageEntry(*e, 1);
    ASSERT_NE(entry, nullptr);
    // Reading a FIFO without a writer would block for ever.
    auto height = std::async(std::launch::async, [entry] { return entry->displayHeight(); });
    // The wait ends as soon as the answer is there; ten seconds is only the upper bound. It needs
    // the real thread that std::launch::async starts, since a deferred call would be reported as
    // deferred and not as ready.
    ASSERT_EQ(height.wait_for(std::chrono::seconds(10)), std::future_status::ready)
        << "the FIFO was opened for reading";
    EXPECT_EQ(height.get(), 0);
}

TEST_F(ImagePictures, NoPictureForWebDocumentsOrRelativeNames)
{
    SPictureFolder f;
    // Names a picture that does exist, so a height of 0 below comes from the kind of document and
    // not from a missing file.
    const QString absolute = QStringLiteral("{{") + f.path(QStringLiteral("a.png")) + QStringLiteral("}}\n");
    g_loads = 0;
    // The second address has its scheme in capitals, so the test for a web document must ignore
    // case.
    for (const QString &doc : {QStringLiteral("http://example.org/dir/x.txt"), QStringLiteral("HTTPS://h/x")}) {
        auto e = engineOf(absolute + QStringLiteral("{{a.png}}\n"), doc);
        for (int line : {1, 2}) {
            SImageEntry *entry = findImageEntry(*e, line);
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(entry->displayHeight(), 0) << doc.toStdString() << " line " << line;
        }
    }
    // A document without a path has no folder for a relative name.
    auto e = engineOf(QStringLiteral("{{a.png}}\n"), QString());
    ASSERT_NE(findImageEntry(*e, 1), nullptr);
    EXPECT_EQ(findImageEntry(*e, 1)->displayHeight(), 0);
    EXPECT_EQ(g_loads, 0);
    // The same absolute name in a local document is read.
    auto local = engineOf(absolute, f.path(QStringLiteral("x.txt")));
    // The counterpart to the zeros above: only the document's path has changed, and the picture is
    // found.
    EXPECT_EQ(findImageEntry(*local, 1)->displayHeight(), 100);
}

TEST_F(ImagePictures, APictureOverTheAllocationLimitIsNotDecoded)
{
    SPictureFolder f;
    QImage big(2000, 1000, QImage::Format_RGB32);  // 8 MB decoded
    big.fill(Qt::blue);
    ASSERT_TRUE(big.save(f.path(QStringLiteral("big.png"))));
    // The limit holds for the whole process, so it is put back at the end for the tests that
    // follow.
    const int before = QImageReader::allocationLimit();
    // In megabytes: 2000 * 1000 * 4 bytes is about 8 MB and is refused, while 200 * 100 * 4 =
    // 80,000 bytes fits. Setting it after the files are written is early enough, as decoding waits
    // for displayHeight.
    QImageReader::setAllocationLimit(4);
    auto e = engineOf(QStringLiteral("{{big.png}}\n{{a.png}}\n"), f.path(QStringLiteral("x.txt")));
    EXPECT_EQ(findImageEntry(*e, 1)->displayHeight(), 0);
    EXPECT_EQ(findImageEntry(*e, 2)->displayHeight(), 100);
    QImageReader::setAllocationLimit(before);
}

// Which of lines 1 … n have an entry, as a string of '1' and '0'.
std::string entries(CEditEngine &e)
{
    std::string s;
    for (int n = 1; n <= e.lineCount(); ++n)
        s += findImageEntry(e, n) ? '1' : '0';
    return s;
}

TEST_F(ImagePictures, EntriesFollowEditsUndoAndRedo)
{
    // Edits keep the entries while the type shows images.
    CFakeAppServices services;
    services.typeBools[QStringLiteral("dispImage")] = true;
    CAppServicesScope scope(&services);
    int dummyType = 0;
    SPictureFolder f;
    auto e = engineOf(QStringLiteral("a\n{{a.png}}\nb\n"), f.path(QStringLiteral("x.txt")));
    // The address serves only as a non-null type pointer. There is just an int behind it, so no
    // code reached from here may read it as real type settings.
    e->setTypeSettings(reinterpret_cast<CTypeSettings *>(&dummyType), false);
    ASSERT_EQ(entries(*e), "010");
    STextPos p(1, 0);
    ASSERT_TRUE(e->insertText(p, QStringLiteral("new\nnew\n")));
    EXPECT_EQ(entries(*e), "00010");
    STextPos cursor, from, to;
    ASSERT_TRUE(e->undo(cursor, from, to));
    EXPECT_EQ(entries(*e), "010");
    ASSERT_TRUE(e->redo(cursor, from, to));
    EXPECT_EQ(entries(*e), "00010");
    // Breaking the closing pair drops the entry; undo brings it back with
    // its picture.
    ASSERT_TRUE(e->deleteText(STextPos(4, 8), STextPos(4, 9)));
    // Offsets count from 0, so 8 to 9 was the last brace of the nine units; the "{{a.png}" left
    // over is not an image line.
    EXPECT_EQ(entries(*e), "00000");
    ASSERT_TRUE(e->undo(cursor, from, to));
    EXPECT_EQ(entries(*e), "00010");
    EXPECT_EQ(findImageEntry(*e, 4)->displayWidth(), 200);
}

QImage canvas()
{
    QImage img(300, 300, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

TEST_F(ImagePictures, DrawsAtItsDisplaySizeTimesTheScale)
{
    SPictureFolder f;
    auto e = engineOf(QStringLiteral("{{a.png?w=50}}\n{{missing.png}}\n"), f.path(QStringLiteral("x.txt")));
    const struct {
        double scale;
        bool flipped;
        QRect red;  // where the picture lands when drawn at (10, 150)
    } cases[] = {
        {1.0, false, QRect(10, 150, 50, 25)},
        {2.0, false, QRect(10, 150, 100, 50)},
        {1.0, true, QRect(10, 125, 50, 25)},
    };
    for (const auto &c : cases) {
        QImage img = canvas();
        {
            // The inner block ends the painter before the pixels are read.
            QPainter p(&img);
            findImageEntry(*e, 1)->draw(&p, 10, 150, c.scale, c.flipped);
        }
        int inside = 0, outside = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                // Only pure red counts, so a blended pixel at the edge would leave the inside
                // count short. Together the two counts fix the exact rectangle: 50 * 25 = 1250 red
                // pixels inside at scale 1, and none elsewhere.
                const bool red = QColor(img.pixel(x, y)) == QColor(Qt::red);
                (c.red.contains(x, y) ? inside : outside) += red ? 1 : 0;
            }
        EXPECT_EQ(inside, c.red.width() * c.red.height()) << c.scale << (c.flipped ? " flipped" : "");
        EXPECT_EQ(outside, 0) << c.scale << (c.flipped ? " flipped" : "");
    }
    // An entry without a picture draws nothing.
    QImage img = canvas();
    {
        QPainter p(&img);
        findImageEntry(*e, 2)->draw(&p, 0, 0, 1.0, false);
    }
    // Compares the pixels with a fresh white canvas, so a single mark left by the missing picture
    // would fail.
    EXPECT_EQ(img, canvas());
}

}  // namespace
