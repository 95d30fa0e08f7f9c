// The byte buffer: the built-in suite, a random model test against a
// std::vector, undo bits across saves, file pieces, saving and the search.

#include "engine/charcode.h"
#include "engine/fileload.h"
#include "engine/testframework.h"
#include "views/binbuffer.h"
#include "views/bindoc.h"
#include "search/grep.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <random>

namespace {

std::vector<quint8> contents(const CBinBuffer &b)
{
    return b.bytes(0, b.size());
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

std::vector<quint8> toVec(const QByteArray &a)
{
    return std::vector<quint8>(a.begin(), a.end());
}

// Writes beside the target and renames, without the flush to disk that
// makes hundreds of saves slow.
class CQuickWriter : public ISaveFileWriter {
public:
    bool open(const QString &path) override
    {
        m_path = path;
        m_file.setFileName(path + QStringLiteral(".part"));
        return m_file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    }
    bool write(const char *data, qint64 size) override { return m_file.write(data, size) == size; }
    bool commit() override
    {
        m_file.close();
        return ::rename(QFile::encodeName(m_file.fileName()).constData(), QFile::encodeName(m_path).constData()) == 0;
    }
    void cancel() override
    {
        m_file.close();
        m_file.remove();
    }
    QString errorString() const override { return m_file.errorString(); }

private:
    QString m_path;
    QFile m_file;
};

}  // namespace

TEST(BinBuffer, BuiltInSuitePasses)
{
    const STestTotals before = testTotals;
    EXPECT_TRUE(binBufferTest());
    EXPECT_GT(testTotals.tested, before.tested);
    EXPECT_EQ(testTotals.failed, before.failed);
}

// The edge cases of the undo bits: save between two edits.
TEST(BinBuffer, ModifiedFlagFollowsSavePoint)
{
    CBinBuffer b;
    quint32 off = 0;
    b.insertByte(0, 1);  // A
    b.modified = true;
    b.modified = false;
    b.markSaved();
    b.insertByte(1, 2);  // B
    b.modified = true;
    EXPECT_FALSE(b.undo(off));  // undo B: saved state
    EXPECT_TRUE(b.undo(off));   // undo A: modified
    EXPECT_FALSE(b.redo(off));  // redo A: saved
    EXPECT_TRUE(b.redo(off));   // redo B: modified
}

TEST(BinBuffer, EditsPastTheEnd)
{
    CBinBuffer b;
    const quint8 d[] = {1, 2, 3};
    b.appendRaw(d, 3);
    b.replaceByte(3, 9);
    b.erase(3, 3);
    b.erase(3, 4);
    EXPECT_FALSE(b.canUndo());
    b.insertByte(100, 7);
    EXPECT_EQ(contents(b), (std::vector<quint8>{1, 2, 3, 7}));
    quint32 off = 0;
    b.undo(off);
    EXPECT_EQ(contents(b), (std::vector<quint8>{1, 2, 3}));
    EXPECT_EQ(off, 3u);
    // A grown region keeps what was written inside it across undo and redo.
    b.resize(6, 0xAA);
    b.fillRaw(4, 5, 0x55);
    b.undo(off);
    EXPECT_EQ(b.size(), 3u);
    b.redo(off);
    EXPECT_EQ(contents(b), (std::vector<quint8>{1, 2, 3, 0xAA, 0x55, 0xAA}));
    // A new edit drops the redo tail.
    b.undo(off);
    b.insertByte(0, 0);
    EXPECT_FALSE(b.canRedo());
}

TEST(BinBuffer, FillIsOneUndoStep)
{
    CBinBuffer b;
    const quint8 d[] = {1, 2, 3, 4, 5};
    b.appendRaw(d, 5);
    b.replaceByte(0, 9);
    b.modified = true;
    b.modified = false;
    b.markSaved();
    b.fill(1, 100, 0x12);
    b.modified = true;
    EXPECT_EQ(contents(b), (std::vector<quint8>{9, 0x12, 0x12, 0x12, 0x12}));
    quint32 off = 0;
    EXPECT_FALSE(b.undo(off));  // back at the save point
    EXPECT_EQ(contents(b), (std::vector<quint8>{9, 2, 3, 4, 5}));
    EXPECT_TRUE(b.undo(off));
    EXPECT_FALSE(b.redo(off));
    EXPECT_TRUE(b.redo(off));
    EXPECT_EQ(contents(b), (std::vector<quint8>{9, 0x12, 0x12, 0x12, 0x12}));
}

// 10,000 random edits, undos, redos and saves against a vector model with
// its own undo stack; after every step the bytes, canUndo/canRedo and the
// modified flag match, and every saved file equals the model.
TEST(BinBuffer, RandomEditsMatchModel)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("model.bin"));
    for (unsigned seed : {1u, 2u}) {
        std::mt19937 rng(seed);
        auto rnd = [&rng](int n) { return n <= 0 ? 0 : int(rng() % unsigned(n)); };
        QByteArray initial(300, Qt::Uninitialized);
        for (char &c : initial)
            c = char(rnd(256));
        writeFile(path, initial);
        CBinDoc doc;
        ASSERT_TRUE(doc.onOpenDocument(path));
        CBinBuffer &b = doc.buffer;
        setSaveFileWriterFactory([] { return std::unique_ptr<ISaveFileWriter>(new CQuickWriter); });

        std::vector<std::vector<quint8>> states{toVec(initial)};
        size_t at = 0, saved = 0;
        bool savedValid = true;  // the saved state is still reachable
        for (int step = 0; step < 5000; ++step) {
            std::vector<quint8> m = states[at];
            const int op = rnd(100);
            quint32 off = 0;
            if (op < 12 && b.canUndo()) {
                const bool r = b.undo(off);
                doc.setModifiedFlag(r);
                --at;
            } else if (op < 20 && b.canRedo()) {
                const bool r = b.redo(off);
                doc.setModifiedFlag(r);
                ++at;
            } else if (op < 21) {
                ASSERT_TRUE(doc.onSaveDocument(path)) << qPrintable(doc.errorString());
                ASSERT_EQ(toVec(readAll(path)), states[at]);
                saved = at;
                savedValid = true;
            } else {
                const quint32 size = quint32(m.size());
                const quint32 o = quint32(rnd(int(size) + 2));
                if (op < 45) {
                    const quint8 v = quint8(rnd(256));
                    b.insertByte(o, v);
                    m.insert(m.begin() + std::min<size_t>(o, m.size()), v);
                } else if (op < 60) {
                    std::vector<quint8> run(size_t(rnd(40) + 1));
                    for (quint8 &x : run)
                        x = quint8(rnd(256));
                    b.insertBytes(o, run.data(), run.data() + run.size());
                    m.insert(m.begin() + std::min<size_t>(o, m.size()), run.begin(), run.end());
                } else if (op < 75) {
                    const quint8 v = quint8(rnd(256));
                    if (o >= size)
                        continue;
                    b.replaceByte(o, v);
                    m[o] = v;
                } else if (op < 88) {
                    if (o >= size)
                        continue;
                    const quint32 l = std::min<quint32>(size, o + quint32(rnd(50) + 1));
                    b.erase(o, l);
                    m.erase(m.begin() + o, m.begin() + l);
                } else if (op < 95) {
                    const quint32 n = quint32(rnd(int(size) + 60));
                    const quint8 fill = quint8(rnd(256));
                    b.resize(n, fill);
                    m.resize(n, fill);
                } else {
                    if (o >= size)
                        continue;
                    const quint32 l = o + quint32(rnd(30) + 1);
                    const quint8 v = quint8(rnd(256));
                    b.fill(o, l, v);
                    std::fill(m.begin() + o, m.begin() + std::min<size_t>(l, m.size()), v);
                }
                doc.setModifiedFlag(true);
                states.resize(at + 1);
                if (saved > at)
                    savedValid = false;
                states.push_back(m);
                ++at;
            }
            ASSERT_EQ(contents(b), states[at]) << "seed " << seed << " step " << step;
            ASSERT_EQ(b.canUndo(), at > 0);
            ASSERT_EQ(b.canRedo(), at + 1 < states.size());
            ASSERT_EQ(doc.isModified(), !(savedValid && at == saved)) << "seed " << seed << " step " << step;
        }
        ASSERT_TRUE(doc.onSaveDocument(path));
        setSaveFileWriterFactory(nullptr);
        EXPECT_EQ(toVec(readAll(path)), states[at]);
        EXPECT_LT(b.pieceCount(), 20000u);
    }
}

TEST(BinBuffer, SearchAcrossPiecesAndBlocks)
{
    CBinBuffer b;
    std::vector<quint8> data(3 << 20, 0);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = quint8(i * 7 + i / 251);
    b.appendRaw(data.data(), qint64(data.size()));
    const std::vector<quint8> pat{0xDE, 0xAD, 0xBE, 0xEF};
    // One occurrence straddling the 1 MiB block edge, one split over pieces.
    const qint64 edge = (1 << 20) - 2;
    for (int i = 0; i < 4; ++i)
        b.replaceByte(quint32(edge + i), pat[size_t(i)]);
    const qint64 late = (5 << 19) + 3;
    b.erase(quint32(late), quint32(late + 4));
    b.insertBytes(quint32(late), pat.data(), pat.data() + 2);
    b.insertBytes(quint32(late + 2), pat.data() + 2, pat.data() + 4);
    std::vector<quint8> all = contents(b);
    auto naive = [&](qint64 from, qint64 to, bool fwd) -> qint64 {
        qint64 found = -1;
        for (qint64 p = from; p < to && p + 4 <= qint64(all.size()); ++p)
            if (std::equal(pat.begin(), pat.end(), all.begin() + p)) {
                found = p;
                if (fwd)
                    break;
            }
        return found;
    };
    EXPECT_EQ(b.findForward(pat, 0, b.size()), naive(0, b.size(), true));
    EXPECT_EQ(b.findForward(pat, edge + 1, b.size()), naive(edge + 1, b.size(), true));
    EXPECT_EQ(b.findBackward(pat, 0, b.size()), naive(0, b.size(), false));
    EXPECT_EQ(b.findBackward(pat, 0, late), naive(0, late, false));
    EXPECT_EQ(b.findForward(pat, late + 1, b.size()), -1);
}

namespace {

// A writer that fails after some bytes (the target must stay untouched).
class CFailingWriter : public ISaveFileWriter {
public:
    explicit CFailingWriter(std::unique_ptr<ISaveFileWriter> inner) : m_inner(std::move(inner)) {}
    bool open(const QString &path) override { return m_inner->open(path); }
    bool write(const char *data, qint64 size) override
    {
        if (m_written > 0)
            return false;
        m_written += size;
        return m_inner->write(data, size);
    }
    bool commit() override { return m_inner->commit(); }
    void cancel() override { m_inner->cancel(); }
    QString errorString() const override { return QStringLiteral("書き込みに失敗しました。"); }

private:
    std::unique_ptr<ISaveFileWriter> m_inner;
    qint64 m_written = 0;
};

}  // namespace

TEST(BinDoc, FailedSaveLeavesFileAndFlags)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.bin"));
    QByteArray bytes(3 << 20, 'x');
    writeFile(path, bytes);
    CBinDoc doc;
    ASSERT_TRUE(doc.onOpenDocument(path));
    doc.buffer.replaceByte(5, 'y');
    doc.setModifiedFlag(true);
    setSaveFileWriterFactory([] {
        setSaveFileWriterFactory(nullptr);
        auto inner = makeSaveFileWriter();
        return std::unique_ptr<ISaveFileWriter>(new CFailingWriter(std::move(inner)));
    });
    EXPECT_FALSE(doc.onSaveDocument(path));
    setSaveFileWriterFactory(nullptr);
    EXPECT_EQ(readAll(path), bytes);
    EXPECT_TRUE(doc.isModified());
    EXPECT_EQ(doc.title(), QStringLiteral("a.bin *"));
    quint32 off = 0;
    EXPECT_TRUE(doc.buffer.undo(off) == false);  // the save point did not move
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

TEST(BinDoc, FileShrunkByAnotherProgram)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.bin"));
    writeFile(path, QByteArray(1 << 20, 'a'));
    CBinDoc doc;
    QString said;
    CBinDoc::messageProc = [&said](const QString &t) { said = t; };
    ASSERT_TRUE(doc.onOpenDocument(path));
    ASSERT_EQ(doc.buffer.byteAt(0), 'a');
    ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), 100), 0);
    // Pages not yet read: zeros, never bytes of the new file; no crash.
    EXPECT_EQ(doc.buffer.byteAt(900000), 0);
    EXPECT_TRUE(doc.buffer.sourceFailed());
    EXPECT_FALSE(doc.onSaveDocument(path));
    EXPECT_TRUE(doc.readOnly());
    EXPECT_EQ(said, kBinFileChanged);
    EXPECT_EQ(QFileInfo(path).size(), 100);
    CBinDoc::messageProc = nullptr;
}

// The head that the text column's code is found in, cut short while it is
// read: its missing bytes read as zeros, no fault, and the file is no longer
// intact (the document says so and refuses to save).
TEST(BinDoc, HeadCutShortWhileReadIsNoFault)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("h.bin"));
    writeFile(path, QByteArray(1 << 20, 'a'));
    qint64 size = 0;
    const std::shared_ptr<CBinFileSource> file = CBinFileSource::open(path, size);
    ASSERT_TRUE(file);
    const std::shared_ptr<const quint8> head = file->mapHead(size);
    ASSERT_TRUE(head);
    ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), 100), 0);
    const volatile quint8 *p = head.get();
    EXPECT_EQ(p[50], 'a');
    EXPECT_EQ(p[size - 1], 0);
    EXPECT_FALSE(file->intact());
}

TEST(BinDoc, OpenLimitAndTitle)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.bin"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(CBinBuffer::kMaxSize));
    }
    CBinDoc ok;
    EXPECT_TRUE(ok.onOpenDocument(path));
    EXPECT_EQ(ok.buffer.size(), quint32(CBinBuffer::kMaxSize));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.resize(CBinBuffer::kMaxSize + 1));
    }
    QString said;
    CBinDoc::messageProc = [&said](const QString &t) { said = t; };
    CBinDoc tooBig;
    EXPECT_FALSE(tooBig.onOpenDocument(path));
    EXPECT_EQ(said, kBinTooLarge);
    CBinDoc::messageProc = nullptr;

    CBinDoc t;
    t.setTitle(QStringLiteral("a"));
    t.setModifiedFlag(true);
    t.setModifiedFlag(true);
    EXPECT_EQ(t.title(), QStringLiteral("a *"));
    t.setModifiedFlag(false);
    EXPECT_EQ(t.title(), QStringLiteral("a"));
    t.setTitle(QStringLiteral(" *"));
    t.setModifiedFlag(false);
    EXPECT_EQ(t.title(), QStringLiteral(" *"));
}

// The text column's code of archives that hold only ASCII text, made by
// python3's zipfile (stored and deflated) and by zip: their headers' runs of
// NUL bytes are no UTF-16 text. UTF-16 text without a mark still reads so.
TEST(BinDoc, ArchiveOfAsciiTextIsNoUtf16)
{
    QTemporaryDir dir;
    const QString text = dir.filePath(QStringLiteral("readme.txt"));
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        for (int i = 0; i < 40; ++i)
            f.write("plain ascii text in an archive, line " + QByteArray::number(i) + "\n");
    }
    QStringList archives;
    if (!QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty()) {
        for (const char *method : {"ZIP_STORED", "ZIP_DEFLATED"}) {
            const QString zip = dir.filePath(QStringLiteral("%1.zip").arg(QString::fromLatin1(method)));
            const QString script = QStringLiteral("import sys, zipfile\n"
                                                  "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.%1) as z:\n"
                                                  "    z.write(sys.argv[2], 'readme.txt')\n"
                                                  "    z.write(sys.argv[2], 'copy.txt')\n")
                                       .arg(QString::fromLatin1(method));
            ASSERT_EQ(QProcess::execute(QStringLiteral("python3"), {QStringLiteral("-c"), script, zip, text}), 0);
            archives << zip;
        }
    }
    if (!QStandardPaths::findExecutable(QStringLiteral("zip")).isEmpty()) {
        const QString zip = dir.filePath(QStringLiteral("tool.zip"));
        ASSERT_EQ(QProcess::execute(QStringLiteral("zip"), {QStringLiteral("-q0j"), zip, text}), 0);
        archives << zip;
    }
    if (archives.isEmpty())
        GTEST_SKIP() << "neither python3 nor zip is installed";
    for (const QString &zip : archives) {
        CBinDoc doc;
        ASSERT_TRUE(doc.onOpenDocument(zip)) << zip.toStdString();
        EXPECT_NE(doc.code(), 4) << zip.toStdString();
        EXPECT_NE(doc.code(), 5) << zip.toStdString();
    }
    const QString wide = dir.filePath(QStringLiteral("wide.txt"));
    {
        QFile f(wide);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const QString line = QStringLiteral("UTF-16LE text without a mark\r\n");
        for (int i = 0; i < 10; ++i)
            f.write(reinterpret_cast<const char *>(line.utf16()), line.size() * 2);
    }
    CBinDoc doc;
    ASSERT_TRUE(doc.onOpenDocument(wide));
    EXPECT_EQ(doc.code(), 4);
}

// The text column's code is the one the detection of a file's text gives
// for its first MiB (dataTextCode), also for the bytes the document decides
// on without running the whole detector (binary in every code, no mark):
// random bytes, data with Shift_JIS, EUC-JP and UTF-8 strings between NUL
// bytes, an executable's header, marks before binary bytes, UTF-16 text with
// a stray control unit and text with no NUL at all.
TEST(BinDoc, TextCodeIsTheDetectionOfTheHead)
{
    std::mt19937 rng(106);
    auto random = [&](int n, bool nul) {
        QByteArray b(n, Qt::Uninitialized);
        for (char &c : b) {
            c = char(rng());
            if (!nul && c == 0)
                c = 1;
        }
        return b;
    };
    auto between = [](const QByteArray &text, int rounds) {
        QByteArray b;
        for (int i = 0; i < rounds; ++i)
            b += QByteArray(4, '\0') + text + QByteArray("\x01\x00\x02\x00", 4);
        return b;
    };
    const QByteArray sjis = QByteArray("\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x83\x65\x83\x4c\x83\x58\x83\x67");
    const QByteArray euc = QByteArray("\xc6\xfc\xcb\xdc\xb8\xec\xa4\xce\xa5\xc6\xa5\xad\xa5\xb9\xa5\xc8");
    const QByteArray utf8 = QStringLiteral("日本語のテキスト").toUtf8();
    QByteArray elf = QByteArray("\x7f\x45LF\x02\x01\x01", 7);
    elf += QByteArray(9, '\0') + random(4000, true);
    auto utf16 = [](const QString &text, bool bigEndian) {
        QByteArray b;
        for (QChar c : text.repeated(20)) {
            const char lo = char(c.unicode() & 0xff), hi = char(c.unicode() >> 8);
            bigEndian ? b.append(hi).append(lo) : b.append(lo).append(hi);
        }
        return b;
    };
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"random bytes", random(3 << 20, true)},
        {"random bytes, 100 KB", random(100000, true)},
        {"random bytes without NUL", random(200000, false)},
        {"Shift_JIS strings between NUL bytes", between(sjis, 3000)},
        {"EUC-JP strings between NUL bytes", between(euc, 3000)},
        {"UTF-8 strings between NUL bytes", between(utf8, 3000)},
        {"an executable's header", elf},
        {"UTF-8 mark before binary bytes", QByteArray("\xef\xbb\xbf") + random(5000, true)},
        {"UTF-16LE mark before binary bytes", QByteArray("\xff\xfe") + random(5000, true)},
        {"UTF-16BE mark before binary bytes", QByteArray("\xfe\xff") + random(5000, true)},
        {"UTF-16LE text with a control unit",
         utf16(QStringLiteral("UTF-16 text\x0001 with a control unit\r\n"), false)},
        // U+0100 is a control unit read in the other byte order.
        {"UTF-16LE text with U+0100", utf16(QStringLiteral("UTF-16 text with \x0100\r\n"), false)},
        {"UTF-16BE text with U+0100", utf16(QStringLiteral("UTF-16 text with \x0100\r\n"), true)},
        {"Shift_JIS text", sjis.repeated(500)},
        {"one NUL byte", QByteArray(1, '\0')},
    };
    QTemporaryDir dir;
    for (const auto &c : cases) {
        const QString path = dir.filePath(QStringLiteral("head.bin"));
        writeFile(path, c.bytes);
        CBinDoc doc;
        ASSERT_TRUE(doc.onOpenDocument(path)) << c.name;
        const int head = int(std::min<qsizetype>(c.bytes.size(), 1 << 20));
        const int detected = dataTextCode(c.bytes.constData(), head, SCharCodeDetectSettings());
        EXPECT_EQ(doc.code(), isConcreteCharCode(detected) ? detected : 1) << c.name;
    }
}

TEST(BinDoc, SaveKeepsModeAndUndoReadsOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("m.bin"));
    writeFile(path, QByteArray("0123456789"));
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    CBinDoc doc;
    ASSERT_TRUE(doc.onOpenDocument(path));
    doc.buffer.erase(2, 8);
    doc.setModifiedFlag(true);
    ASSERT_TRUE(doc.onSaveDocument(path));
    EXPECT_EQ(readAll(path), QByteArray("0189"));
    EXPECT_TRUE(QFileInfo(path).permissions() & QFileDevice::ExeOwner);
    // The erased bytes come back from the replaced file's descriptor.
    quint32 off = 0;
    EXPECT_TRUE(doc.buffer.undo(off));
    EXPECT_EQ(contents(doc.buffer), toVec(QByteArray("0123456789")));
}

// Long runs of the file are copied by the kernel between the edited bytes.
TEST(BinDoc, SaveCopiesFileRunsAroundEdits)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("c.bin"));
    QByteArray bytes(3 << 20, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 31 + i / 977);
    writeFile(path, bytes);
    CBinDoc doc;
    ASSERT_TRUE(doc.onOpenDocument(path));
    const quint8 run[] = {1, 2, 3};
    doc.buffer.insertBytes(5, run, run + 3);
    doc.buffer.replaceByte(1 << 20, 0x77);
    doc.buffer.erase(2 << 20, (2 << 20) + 100);
    doc.setModifiedFlag(true);
    QByteArray expect = bytes;
    expect.insert(5, "\x01\x02\x03", 3);
    expect[1 << 20] = char(0x77);
    expect.remove(2 << 20, 100);
    ASSERT_TRUE(doc.onSaveDocument(path)) << qPrintable(doc.errorString());
    EXPECT_EQ(readAll(path), expect);
    EXPECT_FALSE(doc.isModified());
    // Saved twice in a row (now from the new file's single piece).
    doc.buffer.replaceByte(0, 0);
    doc.setModifiedFlag(true);
    expect[0] = 0;
    ASSERT_TRUE(doc.onSaveDocument(path));
    EXPECT_EQ(readAll(path), expect);
}

namespace {

int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
}

}  // namespace

// A file larger than the save's writeback step (the disk is asked to start
// writing from a thread of its own) and than the size whose replaced file is
// closed in the background: the bytes on disk are the buffer's, no staging
// file stays, undo still reads the replaced file, and its descriptor is
// closed once the document lets go of it.
TEST(BinDoc, LargeSaveAndReplacedFileClosedInBackground)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.bin"));
    const qint64 size = (qint64(72) << 20) + 7;
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(size));  // sparse: zeros
        f.seek(size / 2);
        f.write("old", 3);
    }
    const int before = openDescriptors();
    {
        CBinDoc doc;
        ASSERT_TRUE(doc.onOpenDocument(path));
        const struct {
            qint64 at;
            quint8 value;
        } edits[] = {{5, 0x11}, {(qint64(64) << 20) + 1, 0x22}, {size - 1, 0x33}};
        for (const auto &e : edits)
            doc.buffer.replaceByte(e.at, e.value);
        doc.setModifiedFlag(true);
        ASSERT_TRUE(doc.onSaveDocument(path)) << qPrintable(doc.errorString());
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("big.bin")});
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        ASSERT_EQ(f.size(), size);
        QByteArray expect(size_t(size), '\0');
        expect.replace(size / 2, 3, "old", 3);
        for (const auto &e : edits)
            expect[e.at] = char(e.value);
        for (qint64 pos = 0; pos < size; pos += 1 << 20) {
            const QByteArray got = f.read(1 << 20);
            ASSERT_EQ(got, expect.mid(pos, got.size())) << "block at " << pos;
        }
        quint32 off = 0;
        ASSERT_TRUE(doc.buffer.undo(off));
        EXPECT_EQ(doc.buffer.byteAt(size - 1), 0);
        EXPECT_EQ(doc.buffer.byteAt(size / 2), 'o');
    }
    // The replaced file's descriptor is closed by a thread of its own.
    for (int i = 0; i < 500 && openDescriptors() > before; ++i)
        QThread::msleep(10);
    EXPECT_LE(openDescriptors(), before);
}
