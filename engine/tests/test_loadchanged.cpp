// A file that another program cuts short or writes over while it is read:
// the load at once, the background read and the piecewise reader each end
// with their message, no fault ends the process, and a document that keeps
// what was read cannot be saved over the file.

#include "test_loadsave_support.h"

#include "engine/enginestate.h"

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using namespace loadsave_test;

namespace {

// Runs `change` once, at the moment the loader asks for the detector's
// settings: the file is mapped by then and nothing of it has been read.
class CChangingServices : public CFakeServices {
public:
    std::function<void()> change;
    bool globalBool(const QString &name, bool fallback) override
    {
        if (change && name == QLatin1String("ANSIKanaSJIS"))
            std::exchange(change, nullptr)();
        return CFakeServices::globalBool(name, fallback);
    }
};

// Runs `change` once, when the load has read the first lines and is about
// to start the background read.
class CChangingNotify : public CFakeNotify {
public:
    std::function<void()> change;
    void postStatusText(const QString &text) override
    {
        if (change && text == QStringLiteral("遅延リード実行中..."))
            std::exchange(change, nullptr)();
        CFakeNotify::postStatusText(text);
    }
};

enum class EChange { CutToNothing, CutToAThird, WrittenOver };

class LoadOfAChangingFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        services.bufferUnit = 1000;  // many chunks: the bounds are looked for all over the file
        file = dir.filePath(QStringLiteral("a.txt"));
        bytes = encodeText(sampleText(6000, QStringLiteral("\n")), CharCodeUtf8, false).bytes;
        ASSERT_GT(bytes.size(), 256 << 10);
        ASSERT_TRUE(writeBytes(file, bytes));
    }

    // Changes the file in place, as another program does; returns its bytes.
    QByteArray apply(EChange how)
    {
        const QByteArray path = QFile::encodeName(file);
        if (how == EChange::CutToNothing || how == EChange::CutToAThird) {
            const qint64 size = how == EChange::CutToNothing ? 0 : bytes.size() / 3;
            EXPECT_EQ(::truncate(path.constData(), off_t(size)), 0);
            return bytes.left(size);
        }
        // The same length, other bytes, a later last-write time.
        QByteArray other = bytes;
        for (qsizetype i = 0; i < other.size(); i += 7)
            if (other[i] == 'e')
                other[i] = 'E';
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadWrite));
        EXPECT_EQ(f.write(other), other.size());
        EXPECT_TRUE(f.setFileTime(QFileInfo(file).lastModified().addSecs(2), QFileDevice::FileModificationTime));
        f.close();
        return other;
    }

    // The file whole again and no message yet; the change to make once
    // during the next load, which leaves the file's bytes in onDisk.
    std::function<void()> nextCase(EChange how, QByteArray &onDisk)
    {
        EXPECT_TRUE(writeBytes(file, bytes));
        services.messages.clear();
        return [this, how, &onDisk] { onDisk = apply(how); };
    }

    static QString messageFor(EChange how)
    {
        return how == EChange::WrittenOver ? fileChangedMessage() : fileShrankMessage();
    }

    // What every damaged load leaves: its one message, a write-protected
    // text that a save refuses with it, and the file as the other program
    // left it.
    void expectProtected(CEditEngine &e, EChange how, const QByteArray &onDisk)
    {
        EXPECT_TRUE(e.partialText());
        EXPECT_TRUE(e.readOnly());
        ASSERT_EQ(services.messages.size(), 1u);
        EXPECT_EQ(services.messages[0], messageFor(how));
        EXPECT_FALSE(e.saveWholeFile(file, true));
        EXPECT_EQ(e.lastSaveError(), messageFor(how));
        EXPECT_EQ(readBytes(file), onDisk);
    }

    QTemporaryDir dir;
    CChangingServices services;
    SServicesGuard guard{&services};
    CChangingNotify notify;
    QString file;
    QByteArray bytes;
};

const EChange kChanges[] = {EChange::CutToNothing, EChange::CutToAThird, EChange::WrittenOver};

// Read at once, the change comes before the code is looked for; read in the
// background, once the first lines are in and before the rest is read.
TEST_F(LoadOfAChangingFile, AtOnceAndInTheBackground)
{
    for (const bool background : {false, true}) {
        services.threshold = background ? 4096 : 0;
        for (const EChange how : kChanges) {
            SCOPED_TRACE(testing::Message() << (background ? "background" : "at once") << ", change " << int(how));
            QByteArray onDisk;
            (background ? notify.change : services.change) = nextCase(how, onDisk);
            CEditEngine e;
            ASSERT_TRUE(e.resetAndLoad(&notify, file, CharCodeAuto));
            EXPECT_FALSE(services.change || notify.change);
            if (background) {
                ASSERT_TRUE(notify.waitForMerge());
                notify.runMerges();
                EXPECT_GE(e.lineCount(), 100);
                EXPECT_TRUE(notify.done.empty());
            }
            EXPECT_FALSE(e.isDelayedReadRunning());
            expectProtected(e, how, onDisk);
            // What was read is the file's text up to where it was cut.
            if (how == EChange::CutToAThird) {
                QString text;
                for (const QString &line : engineLines(e))
                    text += line;
                EXPECT_GT(e.lineCount(), 0);
                EXPECT_TRUE(onDisk.startsWith(encodeText(text, CharCodeUtf8, false).bytes));
            }
        }
    }
}

// Changed before the load began, the file loads as it is now, whole.
TEST_F(LoadOfAChangingFile, ChangedBeforeTheLoadIsNoDamage)
{
    const QByteArray onDisk = apply(EChange::CutToAThird);
    CEditEngine e;
    ASSERT_TRUE(e.resetAndLoad(&notify, file, CharCodeAuto));
    EXPECT_FALSE(e.partialText());
    EXPECT_FALSE(e.readOnly());
    EXPECT_TRUE(services.messages.empty());
    ASSERT_TRUE(e.saveWholeFile(file, true));
    EXPECT_EQ(readBytes(file), onDisk);
}

// The piecewise reader of a comparison reads no further than the code it
// looked for.
TEST_F(LoadOfAChangingFile, PiecewiseReaderRefuses)
{
    for (const EChange how : kChanges) {
        SCOPED_TRACE(int(how));
        QByteArray onDisk;
        services.change = nextCase(how, onDisk);
        CFileTextReader reader;
        EXPECT_FALSE(reader.open(file));
        ASSERT_EQ(services.messages.size(), 1u);
        EXPECT_EQ(services.messages[0], fileChangedWhileReadMessage(file));
    }
}

}  // namespace
