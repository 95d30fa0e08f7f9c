// Command-line parsing: options, file names and their interplay.
#include "shell/commandline.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Keeps everything one parse writes to, so a test can look at the result, the environment and the
// messages together. The callback in env holds the address of this very object, so it must not be
// copied or moved after parse() has set it up; the copy's callback would still append to the first
// object.
struct SParsed {
    CZCommandLineInfo info;
    SCommandLineEnv env;
    QStringList messages;
};

// The list starts with the first option or file word, without a program name. With the default
// spcSep each word is taken as a file of its own.
std::unique_ptr<SParsed> parse(const QStringList &args, const QString &dir, bool spcSep = true)
{
    auto p = std::make_unique<SParsed>();
    p->env.currentDir = dir;
    p->env.cmdArgSpcSep = spcSep;
    SParsed *raw = p.get();
    // Captures the raw pointer because p itself is moved out to the caller on return. The object
    // stays where it is on the heap, so the pointer holds as long as the caller keeps the result.
    p->env.message = [raw](const QString &m) { raw->messages.append(m); };
    parseCommandLine(args, p->info, p->env);
    return p;
}

class CommandLineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here makes the test body be skipped, so no test runs against a missing
        // directory.
        ASSERT_TRUE(m_dir.isValid());
        // The names matter to the tests: three match *.txt, one matches ?.cpp, and one has a blank
        // so that two words can be joined into an existing name. Adding a file here can change the
        // wildcard results.
        for (const char *name : {"a.txt", "b.txt", "c.cpp", "my file.txt"}) {
            QFile f(m_dir.filePath(QString::fromLatin1(name)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
    }
    QString dir() const { return m_dir.path(); }
    QTemporaryDir m_dir;
};

struct SFlagCase {
    const char *option;
    quint32 flags;
    quint32 more;
};

// Each option sets its own bit and names no file.
TEST_F(CommandLineTest, OptionFlagsTable)
{
    // An option listed in two spellings, such as -ro and -RO, ignores case; the last rows hold
    // spellings that must set nothing.
    const SFlagCase cases[] = {
        {"-tray", ZnOpt::Tray, 0},
        {"-TRAY", ZnOpt::Tray, 0},
        {"-initialize", ZnOpt::Initialize, 0},
        {"-resetSettings", ZnOpt::Initialize, 0},
        {"-notray", ZnOpt::NoTray, 0},
        {"-si", ZnOpt::SingleInstance, 0},
        {"-MI", ZnOpt::MultiInstance, 0},
        {"-nodifflog", ZnOpt::NoDiffLog, 0},
        {"-ndl", ZnOpt::NoDiffLog, 0},
        {"-nss", ZnOpt::Nss, 0},
        {"-fnf", ZnOpt::Fnf, 0},
        {"-nofnf", ZnOpt::NoFnf, 0},
        {"-norec", ZnOpt::NoRec, 0},
        {"-strexc", ZnOpt::StrExc, 0},
        {"-nostrexc", ZnOpt::NoStrExc, 0},
        {"-passwd", ZnOpt::Passwd, 0},
        {"-ro", ZnOpt::ReadOnly, 0},
        {"-RO", ZnOpt::ReadOnly, 0},
        {"-br", ZnOpt::Br, 0},
        {"-nomru", ZnOpt::NoMRU, 0},
        {"-openOpenedDocs", ZnOpt::OpenOpenedDocs, 0},
        {"-noOpenOpenedDocs", ZnOpt::NoOpenOpenedDocs, 0},
        {"-noOpenHomeDirView", ZnOpt::NoOpenHomeDirView, 0},
        {"-outline", ZnOpt::Outline, 0},
        {"-nooutline", ZnOpt::NoOutline, 0},
        {"-igrf", ZnOpt::Igrf, 0},
        {"-dfltpos", ZnOpt::DefaultPos, 0},
        {"-grep", ZnOpt::Grep, 0},
        {"-diff", ZnOpt::Diff, 0},
        {"-?", ZnOpt::Help, 0},
        {"-help", ZnOpt::Help, 0},
        {"-empmatch", 0, ZnOpt2::EmpMatch},
        {"-nosp", 0, ZnOpt2::NoSp},
        // Compared exactly: other spellings are unknown and ignored.
        {"-DFLTPOS", 0, 0},
        {"-Diff", 0, 0},
        {"-HELP", 0, 0},
        {"-NoSp", 0, 0},
        {"-bogus", 0, 0},
        {"-", 0, 0},
    };
    for (const SFlagCase &c : cases) {
        auto p = parse({QString::fromLatin1(c.option)}, dir());
        // Compared as a whole value, not by testing one bit, so an option that also sets a second
        // bit fails.
        EXPECT_EQ(p->info.optionFlags, c.flags) << c.option;
        EXPECT_EQ(p->info.moreFlags, c.more) << c.option;
        EXPECT_TRUE(p->info.files.isEmpty()) << c.option;
        EXPECT_EQ(p->info.shellCommand, EShellCommand::FileNew) << c.option;
    }
}

TEST_F(CommandLineTest, ReadOnlyIsKeptForTheDocuments)
{
    auto p = parse({"-ro", "a.txt"}, dir());
    EXPECT_TRUE(p->info.openReadOnly());
    // A plain file word is kept as typed, relative to the current directory, unlike the results of
    // a wildcard.
    EXPECT_EQ(p->info.files, QStringList{"a.txt"});
    EXPECT_EQ(p->info.shellCommand, EShellCommand::FileOpen);
    EXPECT_FALSE(parse({"a.txt"}, dir())->info.openReadOnly());
}

TEST_F(CommandLineTest, ValueOptions)
{
    // A repeated -extzns= adds to the list in order, whereas -cmd= keeps one value.
    // "-useRegistory" is the spelling the parser accepts, with exact case.
    auto p =
        parse({"-type=CPP", "-mmf=1234abcd5", "-cmd=set ai", "-extzns=one", "-EXTZNS=two", "-useRegistory"}, dir());
    EXPECT_EQ(p->env.typeName, "CPP");
    EXPECT_EQ(p->info.sharedMemName, "1234abcd5");
    EXPECT_EQ(p->info.exCommand, "set ai");
    EXPECT_TRUE(p->info.hasOption(ZnOpt::Cmd));
    EXPECT_EQ(p->info.extensionLibs, (QStringList{"one", "two"}));
    EXPECT_TRUE(p->info.useRegistry);
    EXPECT_FALSE(parse({"-useregistory"}, dir())->info.useRegistry);
    EXPECT_EQ(parse({"-TYPE=html"}, dir())->env.typeName, "html");
}

TEST_F(CommandLineTest, SecondCmdIsRefusedOnceAndTheFirstKept)
{
    auto p = parse({"-cmd=first", "-cmd=second"}, dir());
    EXPECT_EQ(p->info.exCommand, "first");
    // Must be fatal, since the next line reads the first message and would run past an empty list.
    ASSERT_EQ(p->messages.size(), 1);
    EXPECT_EQ(p->messages[0], QStringLiteral("-cmd= オプションは一つだけ有効です。"));
}

TEST_F(CommandLineTest, DiagnosticLevel)
{
    // A bare -v gives level 1, but one character after it is stored as its character code: -v1
    // gives '1', which is 49. A longer tail, or a tail after a capital V, leaves 0.
    struct {
        const char *opt;
        int level;
    } cases[] = {
        {"-v", 1},
        {"-V", 1},
        {"-va", 'a'},
        {"-v1", '1'},
        {"-Va", 0},
        {"-vab", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parse({QString::fromLatin1(c.opt)}, dir())->env.diagLevel, c.level) << c.opt;
}

TEST_F(CommandLineTest, LineOption)
{
    // 0 means no usable line was given, and -1 is left when a bare -line= got no number. The -1
    // stays even after another option has cancelled the request, as in "-line=", "-mi", "7", where
    // 7 becomes a file. In "-LINE=", "-120" the dash is not a sign: the result is 120.
    struct {
        QStringList args;
        int line;
        QStringList files;
    } cases[] = {
        {{"-line=120", "a.txt"}, 120, {"a.txt"}},
        {{"-line=", "120", "a.txt"}, 120, {"a.txt"}},
        {{"-LINE=", "-120"}, 120, {}},         // an option whose first unit after '-' is a digit
        {{"-line=", "b.txt"}, -1, {"b.txt"}},  // not a number: a file, the line stays asked
        {{"-line=", "-mi", "7"}, -1, {"7"}},   // an option cancels the request
        {{"-line=xyz"}, 0, {}},
        {{"a.txt", "-line=", "9"}, 9, {"a.txt"}},  // the number is last: the file is still opened
    };
    for (const auto &c : cases) {
        auto p = parse(c.args, dir());
        EXPECT_EQ(p->env.pendingLine, c.line) << c.args.join(' ').toStdString();
        EXPECT_EQ(p->info.files, c.files) << c.args.join(' ').toStdString();
        EXPECT_EQ(p->info.shellCommand, c.files.isEmpty() ? EShellCommand::FileNew : EShellCommand::FileOpen)
            << c.args.join(' ').toStdString();
    }
}

TEST_F(CommandLineTest, FileWordsAndSeparateSetting)
{
    // With cmdArgSpcSep on each word is a file.
    auto on = parse({"x", "y", "-mi", "z"}, dir(), true);
    EXPECT_EQ(on->info.files, (QStringList{"x", "y", "z"}));
    // Off: words up to an option or the end form one name.
    auto off = parse({"x", "y", "-mi", "z", "w"}, dir(), false);
    // The -mi closes "x y" and lets a second name begin, so four words give two files.
    EXPECT_EQ(off->info.files, (QStringList{"x y", "z w"}));
    EXPECT_EQ(off->info.shellCommand, EShellCommand::FileOpen);
    // "nss": following words join the last file name.
    auto nss = parse({"first", "-nss", "part", "two"}, dir(), true);
    EXPECT_EQ(nss->info.files, (QStringList{"first part two"}));
}

TEST_F(CommandLineTest, WholeCommandLineNamesAFile)
{
    // An unquoted path with blanks: the words together name an existing file.
    auto p = parse({"my", "file.txt"}, dir());
    // The joined name wins although cmdArgSpcSep is on, because that file exists. "x" and "y" in
    // the test above stay apart, as no "x y" is there.
    EXPECT_EQ(p->info.files, QStringList{"my file.txt"});
    EXPECT_EQ(p->info.shellCommand, EShellCommand::FileOpen);
    // One argument with blanks (quoted by the caller): the absolute path, no option parsed.
    auto q = parse({"my file.txt"}, dir());
    EXPECT_EQ(q->info.files, QStringList{QDir(dir()).filePath("my file.txt")});
    auto r = parse({"-mi x"}, dir());
    EXPECT_EQ(r->info.optionFlags, 0u);
    // The blank alone decides: no such file exists, yet the argument is a name and -mi sets no
    // bit.
    EXPECT_EQ(r->info.files, QStringList{QDir(dir()).filePath("-mi x")});
}

TEST_F(CommandLineTest, WildcardsExpandToFullPaths)
{
    auto p = parse({"*.txt"}, dir());
    const QDir d(dir());
    // The order counts as well, since the lists are compared element by element.
    EXPECT_EQ(p->info.files, (QStringList{d.filePath("a.txt"), d.filePath("b.txt"), d.filePath("my file.txt")}));
    // A pattern without a match adds no file, not even itself, so the start stays FileNew.
    auto none = parse({"*.none", "-mi"}, dir());
    EXPECT_TRUE(none->info.files.isEmpty());
    EXPECT_EQ(none->info.shellCommand, EShellCommand::FileNew);
    auto one = parse({"?.cpp"}, dir());
    EXPECT_EQ(one->info.files, QStringList{d.filePath("c.cpp")});
}

TEST_F(CommandLineTest, UnknownAndNoEffectOptionsLeaveFilesAlone)
{
    auto p = parse({"a.txt", "-zzz", "-fnf", "-outline", "-grep", "b.txt"}, dir());
    EXPECT_EQ(p->info.files, (QStringList{"a.txt", "b.txt"}));
}

TEST_F(CommandLineTest, PrintAndFrameworkStarts)
{
    // The three words after -pt are taken by position as printer, driver and port, even though
    // a.txt is an existing file. Files begin with the fourth word, "port".
    auto pt = parse({"-pt", "a.txt", "prn", "drv", "port", "b.txt"}, dir());
    EXPECT_EQ(pt->info.shellCommand, EShellCommand::FilePrintTo);
    EXPECT_EQ(pt->info.printerName, "a.txt");
    EXPECT_EQ(pt->info.driverName, "prn");
    EXPECT_EQ(pt->info.portName, "drv");
    EXPECT_EQ(pt->info.files, (QStringList{"port", "b.txt"}));

    auto p = parse({"-p", "a.txt"}, dir());
    EXPECT_EQ(p->info.shellCommand, EShellCommand::FilePrint);
    EXPECT_TRUE(p->info.hasOption(ZnOpt::Print));

    auto emb = parse({"-Embedding"}, dir());
    EXPECT_TRUE(emb->info.runEmbedded);
    EXPECT_FALSE(emb->info.showSplash);
    EXPECT_FALSE(emb->info.userControl);
    auto aut = parse({"-Automation", "a.txt"}, dir());
    EXPECT_TRUE(aut->info.runAutomated);
    EXPECT_FALSE(aut->info.showSplash);
    auto dde = parse({"-dde"}, dir());
    EXPECT_EQ(dde->info.shellCommand, EShellCommand::FileDDE);
    EXPECT_FALSE(dde->info.userControl);
    EXPECT_TRUE(parse({"a.txt"}, dir())->info.showSplash);
    EXPECT_FALSE(parse({"-embedding"}, dir())->info.runEmbedded);
}

TEST(CommandLineScan, LeadingInt)
{
    int v = 0;
    EXPECT_TRUE(scanLeadingInt(" 42x", v));
    EXPECT_EQ(v, 42);
    EXPECT_TRUE(scanLeadingInt("-7", v));
    EXPECT_EQ(v, -7);
    EXPECT_FALSE(scanLeadingInt("x1", v));
    EXPECT_FALSE(scanLeadingInt("", v));
    // A number too large for an int still succeeds and is clamped to the largest one, so callers
    // can't tell it from a real 2147483647.
    EXPECT_TRUE(scanLeadingInt("99999999999", v));
    EXPECT_EQ(v, 0x7fffffff);
}

}  // namespace
