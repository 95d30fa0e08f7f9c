// :w with a range, a name and a bang over a document in a temporary folder:
// the bytes written, the refusals that leave every file as it was, and
// what is left to the application's own save.

#include "vitable.h"

#include "engine/editengine.h"
#include "settings/globalsettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Keeps what the editor tells the application about a written file.
class CWriteHost : public CViHarness {
public:
    using CViHarness::CViHarness;
    void writtenToFile(const QString &path, bool adopt) override
    {
        written << path;
        adopted = adopt;
    }
    QStringList written;
    bool adopted = false;
};

// The process's current folder for the life of a test.
struct SCurrentDir {
    explicit SCurrentDir(const QString &dir) : saved(QDir::currentPath()) { QDir::setCurrent(dir); }
    ~SCurrentDir() { QDir::setCurrent(saved); }
    QString saved;
};

}  // namespace

TEST(ExWrite, RangesNamesAndRefusals)
{
    struct Row {
        const char *keys;
        const char *outBefore;  // out.txt before the command (null: none)
        const char *message;
        const char *outAfter;  // out.txt after (null: none)
        const char *docAfter;  // the document's own file after
        bool toApplication;    // the application's save was asked
    };
    const char *doc = "l1\nl2\nl3\n";
    const Row rows[] = {
        {":1,2w out.txt<CR>", nullptr, "2 行保存しました。", "l1\nl2\n", doc, false},
        {":w out.txt<CR>", nullptr, "3 行保存しました。", doc, doc, false},
        {":1,$w out.txt<CR>", nullptr, "3 行保存しました。", doc, doc, false},
        {":1,2w out.txt<CR>", "old", "E1003:ファイルが既に存在しています。w! を使ってください。", "old", doc, false},
        {":w out.txt<CR>", "old", "E1003:ファイルが既に存在しています。w! を使ってください。", "old", doc, false},
        {":1,2w! out.txt<CR>", "old", "2 行保存しました。", "l1\nl2\n", doc, false},
        {":2w<CR>", nullptr, "E1001:バッファを部分的に保存する場合は w! を使ってください。", nullptr, doc, false},
        {":2,3w!<CR>", nullptr, "2 行保存しました。", nullptr, "l2\nl3\n", false},
        {":w<CR>", nullptr, "", nullptr, doc, true},
        {":w doc.txt<CR>", nullptr, "", nullptr, doc, true},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.keys);
        QTemporaryDir dir;
        SCurrentDir cd(dir.path());
        const QString docPath = dir.filePath(QStringLiteral("doc.txt")), out = dir.filePath(QStringLiteral("out.txt"));
        writeAll(docPath, doc);
        if (r.outBefore)
            writeAll(out, r.outBefore);
        CWriteHost h(QStringLiteral("|l1\nl2\nl3\n"));
        h.engine().setFilePath(docPath);
        h.keys(viKeys(r.keys));
        EXPECT_EQ(h.vi().message.toStdString(), std::string(r.message));
        EXPECT_EQ(readAll(out), r.outAfter ? QByteArray(r.outAfter) : QByteArray("<missing>"));
        EXPECT_EQ(readAll(docPath), QByteArray(r.docAfter));
        EXPECT_EQ(!h.exCommands.isEmpty(), r.toApplication);
        EXPECT_EQ(h.text(), QStringLiteral("l1\nl2\nl3\n"));
        EXPECT_FALSE(h.adopted);
    }
}

// An untitled document written whole to a name takes that name; a part of
// it does not. A write-protected document writes nothing.
TEST(ExWrite, UntitledAndProtectedDocuments)
{
    QTemporaryDir dir;
    SCurrentDir cd(dir.path());
    {
        CWriteHost h(QStringLiteral("|a\nb"));
        h.keys(viKeys(":w new.txt<CR>"));
        EXPECT_EQ(readAll(dir.filePath(QStringLiteral("new.txt"))), QByteArray("a\nb"));
        EXPECT_EQ(h.written, QStringList{dir.filePath(QStringLiteral("new.txt"))});
        EXPECT_TRUE(h.adopted);
    }
    {
        CWriteHost h(QStringLiteral("|a\nb"));
        h.keys(viKeys(":1w part.txt<CR>"));
        EXPECT_EQ(readAll(dir.filePath(QStringLiteral("part.txt"))), QByteArray("a\n"));
        EXPECT_FALSE(h.adopted);
        // Without a name an untitled document goes to the save dialog.
        h.keys(viKeys(":w<CR>"));
        EXPECT_EQ(h.exCommands, QStringList{QStringLiteral("w")});
    }
    {
        CWriteHost h(QStringLiteral("|a\nb"));
        h.engine().setReadOnly(true);
        h.keys(viKeys(":w locked.txt<CR>"));
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("locked.txt"))));
        EXPECT_FALSE(h.vi().message.isEmpty());
    }
}

// A written range follows "chgEOLatSave" as a save does: on, every line end
// becomes the document's newline; off, each line keeps its own. The text in
// the editor is not touched.
TEST(ExWrite, RangesConvertLineEndsWhenAsked)
{
    const struct {
        bool convert;
        const char *keys;
        const char *file;  // the file written
        const char *bytes;
    } rows[] = {
        {true, ":1,2w out.txt<CR>", "out.txt", "l1\nl2\n"},
        {false, ":1,2w out.txt<CR>", "out.txt", "l1\r\nl2\n"},
        {true, ":1,2w! doc.txt<CR>", "doc.txt", "l1\nl2\n"},
        {true, ":1,3w out.txt<CR>", "out.txt", "l1\nl2\nl3\n"},
        {false, ":1,3w out.txt<CR>", "out.txt", "l1\r\nl2\nl3\r\n"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.keys);
        SCOPED_TRACE(r.convert);
        QTemporaryDir dir;
        SCurrentDir cd(dir.path());
        const QString docPath = dir.filePath(QStringLiteral("doc.txt"));
        writeAll(docPath, "old");
        CWriteHost h(QStringLiteral("|l1\r\nl2\nl3\r\n"));
        h.engine().setFilePath(docPath);
        h.engine().setNewlineCode(NewlineLf);
        h.settings().bools[GB::chgEOLatSave] = r.convert ? 1 : 0;
        h.keys(viKeys(r.keys));
        EXPECT_EQ(readAll(dir.filePath(QString::fromLatin1(r.file))), QByteArray(r.bytes));
        EXPECT_EQ(h.text(), QStringLiteral("l1\r\nl2\nl3\r\n"));
        EXPECT_FALSE(h.engine().convertNewlinesAtSave());
    }
}

// A write that fails says why in a warning box, whole, as the save of the
// document's own file does; the status line has the short form. The folder
// here is a plain file, which no one (root included) can write into.
TEST(ExWrite, AFailedWriteShowsTheReasonInABox)
{
    QTemporaryDir dir;
    SCurrentDir cd(dir.path());
    writeAll(dir.filePath(QStringLiteral("plain")), "x");
    const std::string name = "plain/" + std::string(240, 'n') + ".txt";
    const struct {
        std::string keys;
        const char *docName;
    } rows[] = {
        {":w " + name + "<CR>", "doc.txt"},   // another name
        {":1w " + name + "<CR>", "doc.txt"},  // a part to another name
        {":1w!<CR>", "plain/doc.txt"},        // a part over its own file
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.keys);
        CWriteHost h(QStringLiteral("|l1\nl2\n"));
        h.engine().setFilePath(dir.filePath(QString::fromLatin1(r.docName)));
        h.keys(viKeys(r.keys.c_str()));
        ASSERT_EQ(h.messageBoxes.size(), 1);
        EXPECT_EQ(h.warningBoxes.size(), 1);  // with the sign of a failed save
        QString box = h.messageBoxes[0];
        box.remove(QChar(0x200B));
        EXPECT_TRUE(box.startsWith(QStringLiteral("ファイル保存できませんでした。\r\n"))) << box.toStdString();
        EXPECT_GT(box.size(), QStringLiteral("ファイル保存できませんでした。\r\n").size());
        EXPECT_TRUE(h.vi().message.startsWith(QStringLiteral("ファイル保存できませんでした。")));
        EXPECT_EQ(readAll(dir.filePath(QStringLiteral("plain"))), QByteArray("x"));
    }
}
