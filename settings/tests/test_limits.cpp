// Limits of the settings readers against hostile input: deep nesting in
// conditions and menus, numbers beyond their range, files that are not
// regular or lie outside the settings folders, repeated key lines. The deep
// inputs are built here, not stored.

#include "settings/colorrules.h"
#include "settings/commands_env.h"
#include "settings/globalsettings_store.h"
#include "settings/keymap.h"
#include "settings/menu.h"
#include "settings/ppeval.h"
#include "settings/stgfile.h"
#include "settings_key_fixture.h"

#include <QDir>
#include <QElapsedTimer>

#include <climits>
#include <sys/stat.h>

namespace {

// The pointers come from expr.utf16(), which stays valid as long as expr does, so the evaluator
// may use them only during this call.
int evaluate(const QString &expr, long long *value = nullptr)
{
    const char16_t *t = reinterpret_cast<const char16_t *>(expr.utf16());
    return evaluateCondition(t, t + expr.size(), nullptr, value);
}

// Both inputs nest 50000 levels, deep enough to exhaust the stack of a reader that recursed for
// each parenthesis without a bound. The answer has to be undecided, not true, even for the
// balanced form, whose inner value is a plain 1.
TEST(ConditionLimits, DeepParenthesesAreUndecided)
{
    const QString deep = QString(50000, u'(') + u'1' + QString(50000, u')');
    EXPECT_EQ(evaluate(deep), kCondUndecided);
    const QString unclosed = QString(50000, u'(');
    EXPECT_EQ(evaluate(unclosed), kCondUndecided);
    // A directive line too, as painting classifies it.
    const QString line = QStringLiteral("#if ") + deep;
    int kind = 0, value = 0;
    const char16_t *t = reinterpret_cast<const char16_t *>(line.utf16());
    classifyDirectiveLine(t, t + line.size(), nullptr, kind, value, true);
    EXPECT_EQ(value, kCondUndecided);
    // Real conditions are not affected.
    EXPECT_EQ(evaluate(QString(100, u'(') + u'1' + QString(100, u')')), kCondTrue);
}

TEST(ConditionLimits, NumbersBeyondTheRangeClamp)
{
    // Each row is checked twice: the return code says whether the value counts as true, and v
    // holds the number itself. LLONG_MAX is 9223372036854775807, so the third row sits exactly on
    // the limit and the first two lie above it. In the fourth row the clamped operand still
    // compares greater than 1.
    const struct {
        const char *expr;
        long long value;
    } cases[] = {
        {"99999999999999999999", LLONG_MAX},
        {"0xfffffffffffffffffff", LLONG_MAX},
        {"9223372036854775807", LLONG_MAX},
        {"99999999999999999999 > 1", 1},
        {"0x10", 16},
    };
    for (const auto &c : cases) {
        long long v = 0;
        EXPECT_EQ(evaluate(QString::fromLatin1(c.expr), &v), c.value ? kCondTrue : kCondFalse) << c.expr;
        EXPECT_EQ(v, c.value) << c.expr;
    }
}

TEST(ColorRuleLimits, ColumnBeyondTheRangeClamps)
{
    // The column 99999999999 is above INT_MAX, 2147483647. Kind 1 has to produce a CStgLineComment
    // here, because the static_cast below does not check it.
    auto rule = makeStgItem(1, QStringLiteral("#008000,99999999999,//"));
    ASSERT_TRUE(rule);
    EXPECT_EQ(static_cast<CStgLineComment *>(rule.get())->startColumn, INT_MAX);
}

class MenuLimits : public SettingsKeyFixture {};

TEST_F(MenuLimits, DeepMenuFileIsRefusedWithAMessage)
{
    const QString header = QStringLiteral("# Zuno メニュー定義ファイル Ver 1.1\r\n\r\n");
    // Every popup opened here is closed again, so nothing but the depth can be the reason for
    // refusing the text.
    QString body = QStringLiteral("(\n");
    for (int i = 0; i < 50000; ++i)
        body += QStringLiteral("(POPUP 'a' P\n");
    for (int i = 0; i < 50000; ++i)
        body += QStringLiteral(")\n");
    body += QStringLiteral(")\n");
    CUserMenu m;
    EXPECT_FALSE(m.readMenuFileText(header + body));
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.first().contains(QStringLiteral("深すぎ"))) << messages.first().toStdString();

    // The deepest allowed definition reads.
    QString ok = QStringLiteral("(\n");
    // kMaxMenuDepth popups inside each other with one command in the innermost must still read,
    // which makes the limit inclusive.
    for (int i = 0; i < kMaxMenuDepth; ++i)
        ok += QStringLiteral("(POPUP 'a' P\n");
    ok += QStringLiteral("(STRING 'S' 0x8203 x)\n");
    for (int i = 0; i < kMaxMenuDepth; ++i)
        ok += QStringLiteral(")\n");
    ok += QStringLiteral(")\n");
    messages.clear();
    EXPECT_TRUE(m.readMenuFileText(header + ok)) << messages.join(u'|').toStdString();
}

TEST_F(MenuLimits, DeepStoredBlobFallsBackToTheDefault)
{
    QByteArray blob;
    // Five bytes open one popup: kind 1, mnemonic 'a', text length 1 and the UTF-16LE unit of "P".
    // The size is passed explicitly because the literal contains a zero byte. The 4 after the loop
    // is a separator in the innermost popup, and each 2 closes one level.
    for (int i = 0; i < 100000; ++i)
        blob += QByteArray("\x01\x61\x01P\x00", 5);
    blob += QByteArray("\x04", 1);
    for (int i = 0; i < 100000; ++i)
        blob += '\x02';
    EXPECT_EQ(CUserMenu::parseBlob(blob, true), nullptr);

    // Stored, it is what every start reads: the default menu is used.
    {
        QSettings raw(iniPath, QSettings::IniFormat);
        raw.beginGroup(QStringLiteral("Settings"));
        raw.setValue(QStringLiteral("menuVersion"), QStringLiteral("4"));
        raw.setValue(QStringLiteral("menu1.2"), blob);
    }
    CUserMenu atStart;
    // False means that the stored menu was not used; the object still holds a list afterwards,
    // namely the default one.
    EXPECT_FALSE(atStart.loadOrDefault());
    CUserMenu defaults;
    defaults.assign();
    ASSERT_TRUE(atStart.items() && defaults.items());
    EXPECT_TRUE(atStart.items()->sameAs(*defaults.items()));
}

class SettingsFileLimits : public SettingsKeyFixture {};

// Only regular files are read: a FIFO neither hangs the reader nor is read.
TEST_F(SettingsFileLimits, FifoAndDevicesAreRefused)
{
    const QString fifo = path("keys.fifo");
    // Nobody opens the writing end, so an ordinary blocking open for reading would never return.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QElapsedTimer clock;
    clock.start();
    CKeyMapSet keys;
    EXPECT_FALSE(keys.readKeyFile(fifo, false));
    QString text;
    QString error;
    // /dev/zero has no end, so reading until end of file would never finish. This reader reports
    // through the error string, while readKeyFile reports through the fixture's messages.
    EXPECT_FALSE(readTextFileAutoCode(QStringLiteral("/dev/zero"), text, nullptr, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_LT(clock.elapsed(), 5000);
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.first().contains(QStringLiteral("通常のファイルではない"))) << messages.first().toStdString();
}

TEST_F(SettingsFileLimits, HugeFilesAreRefused)
{
    const QString big = path("big.stg");
    QFile f(big);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(kSettingsFileMaxBytes + 1));  // sparse
    f.close();
    QString text, error;
    EXPECT_FALSE(readTextFileAutoCode(big, text, nullptr, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("大きすぎる"))) << error.toStdString();
}

// A keyword rule reads files in the program's keyword folder (or the
// settings folders) only.
TEST_F(SettingsFileLimits, KeywordFilesStayInTheirFolders)
{
    // The store is shared by the whole process, so the program folder changed here is put back at
    // the end for the tests that follow.
    CSettingsStore &store = CSettingsStore::instance();
    const QString oldDir = store.programDir();
    store.setProgramDir(dir.path() + u'/');
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("keyword")));
    writeBytes(path("keyword/words.txt"), "alpha\nbeta\n");
    writeBytes(path("outside.txt"), "alpha\n");
    EXPECT_EQ(keywordFilePath(QStringLiteral("keyword/words.txt")),
              QFileInfo(path("keyword/words.txt")).canonicalFilePath());
    // An empty result means refused. The last path names an existing file directly in the program
    // folder, so being there is not enough without the keyword folder.
    EXPECT_TRUE(keywordFilePath(QStringLiteral("/dev/zero")).isEmpty());
    EXPECT_TRUE(keywordFilePath(QStringLiteral("keyword/../outside.txt")).isEmpty());
    EXPECT_TRUE(keywordFilePath(path("outside.txt")).isEmpty());

    // A rule is created in both cases; a refused file shows only in its keywords staying unset.
    auto inside = makeStgItem(0, QStringLiteral("#0000ff,f,keyword/words.txt"));
    auto zero = makeStgItem(0, QStringLiteral("#0000ff,f,/dev/zero"));
    ASSERT_TRUE(inside && zero);
    EXPECT_TRUE(static_cast<CStgHighlight *>(inside.get())->keywords);
    EXPECT_FALSE(static_cast<CStgHighlight *>(zero.get())->keywords);
    store.setProgramDir(oldDir);
}

}  // namespace
