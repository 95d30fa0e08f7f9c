/*
 * Checks a bounded, newest-first list of strings and the settings store it is saved in. The list
 * tests work in memory on order, duplicates and wrapping searches. The others share one
 * process-wide store, which the fixture points at INI files in a temporary directory; they write,
 * call sync(), open the same files again with useFiles() and read back, so that the values come
 * from disk. Saves can also be deferred, and then reach the store by a timer, a sync, the end of
 * the list or a switch of store.
 */
#include "engine/historylist.h"
#include "engine/profile.h"
#include "engine/profilewrites.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Decodes as UTF-8, so literals with Japanese text come through whole.
QString S(const char *s)
{
    return QString::fromUtf8(s);
}

// Gives each test two files of its own: one for the profile, one standing in for the registry. The
// store is a singleton that outlives the test, so both ends of the test have to set it.
struct ProfileFixture : ::testing::Test {
    QTemporaryDir dir;
    QString profileIni;
    QString registryIni;
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        profileIni = dir.filePath(S("zuno.ini"));
        registryIni = dir.filePath(S("registry.ini"));
        CProfileStore::instance().useFiles(profileIni, registryIni);
    }
    // Moves the store to other file names, so that the next user of the singleton does not start
    // on this test's values.
    void TearDown() override { CProfileStore::instance().useFiles(dir.filePath(S("a.ini")), dir.filePath(S("b.ini"))); }
};

TEST(HistoryList, AddKeepsNewestFirstWithoutDuplicates)
{
    CHistoryList h(20);
    for (int i = 1; i <= 21; ++i)
        h.add(QString::number(i));
    EXPECT_EQ(h.count(), 20);
    EXPECT_EQ(h.getAt(0), S("21"));
    EXPECT_EQ(h.getAt(19), S("2"));
    // Adding an entry the list already holds moves it and drops nothing: the count stays 20 and
    // "2" is still the oldest.
    h.add(S("10"));
    EXPECT_EQ(h.count(), 20);
    EXPECT_EQ(h.getAt(0), S("10"));
    EXPECT_EQ(h.getAt(19), S("2"));
    EXPECT_EQ(h.getAt(20), QString());
    EXPECT_EQ(h.getAt(-1), QString());
    // With true as the second argument an empty string is ignored; with false it is stored like
    // any other entry.
    h.add(QString(), true);
    EXPECT_EQ(h.getAt(0), S("10"));
    h.add(QString(), false);
    EXPECT_EQ(h.getAt(0), QString());
    h.add(S("Ab"));
    h.add(S("ab"));  // case-sensitive: two entries
    EXPECT_EQ(h.getAt(1), S("Ab"));
}

TEST(HistoryList, AddingAnEntryAgainMovesItToTheFront)
{
    // The list "c b a" (newest first), then the entry added; the list after.
    struct SCase {
        const char *added;
        const char *after;
    } const cases[] = {
        {"c", "c b a"},  // the newest again
        {"b", "b c a"},  // the second: the first two change places
        {"a", "a c b"},
        {"d", "d c b"},  // new: the oldest goes (three at most)
    };
    for (const SCase &c : cases) {
        CHistoryList h(3);
        for (const char *e : {"a", "b", "c"})
            h.add(S(e));
        h.add(S(c.added));
        QStringList got;
        for (int i = 0; i < h.count(); ++i)
            got << h.getAt(i);
        // Comparing the joined text checks the count as well, since a duplicate or a fourth entry
        // would make it longer.
        EXPECT_EQ(got.join(u' '), S(c.after)) << c.added;
    }
}

TEST(HistoryList, NextPrevAndPrefixSearchWrap)
{
    CHistoryList h(20);
    QString out;
    // An index that fits no entry: on an empty list both directions must return false and leave
    // the output empty.
    int index = 5;
    EXPECT_FALSE(h.getNext(out, index));
    EXPECT_FALSE(h.getPrev(out, index));
    EXPECT_TRUE(out.isEmpty());
    for (const char *s : {"set ts=8", "grep foo", "set ai", "wq"})
        h.add(S(s));
    // Entries newest first: wq, set ai, grep foo, set ts=8.
    struct C {
        // The index is both input and output. Next goes to from + 1, or to 0 when that is past the
        // end (3 and 7 both give 0). Previous goes to from - 1, or to the oldest entry, 3, when
        // that is outside the list (0, 5 and -1 all give 3).
        bool next;
        int from;
        int to;
    } cases[] = {{true, -1, 0},
                 {true, 0, 1},
                 {true, 3, 0},
                 {true, 7, 0},
                 {false, 0, 3},
                 {false, 3, 2},
                 {false, 4, 3},
                 {false, 5, 3},
                 {false, -1, 3}};
    for (const C &c : cases) {
        index = c.from;
        ASSERT_TRUE(c.next ? h.getNext(out, index) : h.getPrev(out, index));
        EXPECT_EQ(index, c.to) << c.next << " from " << c.from;
        EXPECT_EQ(out, h.getAt(c.to));
    }
    // The search begins after the given index, so -1 lets entry 0 be looked at first. Passing the
    // same index back in walks on through the matches: 1, then 3, then 1 again.
    index = -1;
    ASSERT_TRUE(h.findNextWithPrefix(out, index, S("set")));
    EXPECT_EQ(out, S("set ai"));
    EXPECT_EQ(index, 1);
    ASSERT_TRUE(h.findNextWithPrefix(out, index, S("set")));
    EXPECT_EQ(out, S("set ts=8"));
    EXPECT_EQ(index, 3);
    ASSERT_TRUE(h.findNextWithPrefix(out, index, S("set")));  // wraps to the newest end
    EXPECT_EQ(index, 1);
    ASSERT_TRUE(h.findPrevWithPrefix(out, index, S("w")));
    EXPECT_EQ(index, 0);
    index = 0;
    ASSERT_TRUE(h.findPrevWithPrefix(out, index, S("set")));  // restarts at the oldest
    EXPECT_EQ(index, 3);
    index = 2;
    // The prefix is case-sensitive, so nothing matches. A failed search empties the output but
    // leaves the index at 2, and the caller keeps its place.
    EXPECT_FALSE(h.findNextWithPrefix(out, index, S("Set")));
    EXPECT_TRUE(out.isEmpty());
    EXPECT_EQ(index, 2);
}

TEST_F(ProfileFixture, HistoryListOfTwentySurvivesARoundTrip)
{
    CHistoryList h(20);
    h.setSection(S("searchHist"));
    // The entries hold a space, kana, a comma and a backslash followed by x, which the INI file
    // has to quote or escape to give back unchanged.
    for (int i = 1; i <= 20; ++i)
        h.add(S("pattern ") + QString::number(i) + S(" ほげ,\\x"));
    h.saveToProfile();
    ASSERT_TRUE(CProfileStore::instance().sync());

    // A fresh store over the same file, as after a restart.
    CProfileStore::instance().useFiles(profileIni, registryIni);
    CHistoryList back(20);
    back.setSection(S("searchHist"));
    back.loadFromProfile();
    EXPECT_EQ(back.entries(), h.entries());
    EXPECT_EQ(back.count(), 20);
}

// A list saved later (every search saves its history) leaves the profile
// as it was until the short timer fires, sync() is asked for, the list goes
// or the store is switched; then the profile holds the latest list, written
// once for all the saves before.
TEST_F(ProfileFixture, HistorySavedLaterReachesTheProfile)
{
    // The deferred write waits on a timer, which needs an application object and its event loop.
    // QCoreApplication refers to argc and argv for as long as it lives, so they are declared
    // before it.
    int argc = 1;
    char name[] = "test";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    enum class EEnd { Timer, Sync, ListGone, StoreSwitched };
    int round = 0;
    for (EEnd end : {EEnd::Timer, EEnd::Sync, EEnd::ListGone, EEnd::StoreSwitched}) {
        SCOPED_TRACE(int(end));
        // A section of its own for each round, so that a value left by an earlier round cannot
        // pass for this one's.
        const QString section = S("RecentFindStr") + QString::number(++round);
        auto h = std::make_unique<CHistoryList>(20);
        h->setSection(section);
        h->add(S("first"));
        h->saveLater();
        h->add(S("second"));
        h->saveLater();
        // Runs whatever is already due. The fallback "none" coming back below shows that neither
        // save has been written yet.
        QCoreApplication::processEvents();
        EXPECT_EQ(getProfileString(section, S("str1"), S("none")), S("none"));
        switch (end) {
        case EEnd::Timer: {
            QElapsedTimer t;
            t.start();
            // Waits at most 50 ms at a time and gives up after ten delays, so a timer that never
            // fires fails the test instead of hanging it.
            while (hasDeferredProfileWrites() && t.elapsed() < 10 * kDeferredProfileWriteDelayMs)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            // The clock started after the saves were deferred, so a little less than the full
            // delay may be measured; half of it still rules out an immediate write.
            EXPECT_GE(t.elapsed(), kDeferredProfileWriteDelayMs / 2);
            break;
        }
        case EEnd::Sync:
            EXPECT_TRUE(CProfileStore::instance().sync());
            break;
        case EEnd::ListGone:
            h.reset();
            break;
        case EEnd::StoreSwitched:
            // A fresh store over the same files reads what reached them.
            CProfileStore::instance().useFiles(profileIni, registryIni);
            break;
        }
        EXPECT_FALSE(hasDeferredProfileWrites());
        // Entries are stored from str1 on, newest first, and the one write holds the list as it
        // was at the last save.
        EXPECT_EQ(getProfileString(section, S("str1")), S("second"));
        EXPECT_EQ(getProfileString(section, S("str2")), S("first"));
    }
    // However often one owner deferred, its write runs once.
    int writes = 0;
    // Only the address matters: it is the key under which repeated requests are merged into one.
    const int owner = 0;
    for (int i = 0; i < 5; ++i)
        deferProfileWrite(&owner, [&writes] { ++writes; });
    flushDeferredProfileWrites();
    EXPECT_EQ(writes, 1);
}

TEST_F(ProfileFixture, SavingAShorterListRemovesStaleValues)
{
    CHistoryList h(20);
    h.setSection(S("cmdHist"));
    for (int i = 1; i <= 20; ++i)
        h.add(QString::number(i));
    h.saveToProfile();
    // str25 lies past a hole in the numbering and past the list's limit of 20, so a cleanup that
    // stopped at the first missing number would leave it. The key "other" is not a list value and
    // has to survive.
    writeProfileString(S("cmdHist"), S("str25"), S("older"));
    writeProfileString(S("cmdHist"), S("other"), S("kept"));

    CHistoryList shorter(20);
    shorter.setSection(S("cmdHist"));
    shorter.add(S("a"));
    shorter.add(S("b"));
    shorter.saveToProfile();
    CHistoryList back(20);
    back.setSection(S("cmdHist"));
    back.loadFromProfile();
    EXPECT_EQ(back.entries(), (QStringList{S("b"), S("a")}));
    EXPECT_EQ(getProfileString(S("cmdHist"), S("str3"), S("gone")), S("gone"));
    EXPECT_EQ(getProfileString(S("cmdHist"), S("str25"), S("gone")), S("gone"));
    EXPECT_EQ(getProfileString(S("cmdHist"), S("other")), S("kept"));

    CHistoryList memoryOnly(20);  // no section: nothing written
    memoryOnly.add(S("x"));
    memoryOnly.saveToProfile();
    EXPECT_FALSE(CProfileStore::instance().profile().contains(S("str1")));
}

TEST_F(ProfileFixture, ProfileValuesAreTyped)
{
    EXPECT_TRUE(writeProfileInt(S("Settings"), S("tabWidth"), 4));
    EXPECT_TRUE(writeProfileString(S("Settings"), S("font"), S("Noto Sans Mono CJK JP")));
    // The length is given because the data starts with a zero byte, where a constructor taking
    // only the pointer would stop.
    EXPECT_TRUE(writeProfileBinary(S("Settings"), S("SavedWindowPosSize"), QByteArray("\x00\x01\xff", 3)));
    ASSERT_TRUE(CProfileStore::instance().sync());
    CProfileStore::instance().useFiles(profileIni, registryIni);
    EXPECT_EQ(getProfileInt(S("Settings"), S("tabWidth"), 8), 4);
    EXPECT_EQ(getProfileInt(S("Settings"), S("font"), 8), 8);  // not a number
    EXPECT_EQ(getProfileInt(S("Settings"), S("missing"), -1), -1);
    EXPECT_EQ(getProfileString(S("Settings"), S("font")), S("Noto Sans Mono CJK JP"));
    QByteArray bin;
    ASSERT_TRUE(getProfileBinary(S("Settings"), S("SavedWindowPosSize"), bin));
    EXPECT_EQ(bin, QByteArray("\x00\x01\xff", 3));
    EXPECT_FALSE(getProfileBinary(S("Settings"), S("font"), bin));
    // Kinds are not converted: binary data read as a string gives the fallback, just as text read
    // as binary fails above.
    EXPECT_EQ(getProfileString(S("Settings"), S("SavedWindowPosSize"), S("fb")), S("fb"));
    removeProfileEntry(S("Settings"), S("font"));
    EXPECT_EQ(getProfileString(S("Settings"), S("font"), S("none")), S("none"));
    // The profile went to its own file, not to the registry.
    EXPECT_TRUE(QFile::exists(profileIni));
    QSettings reg(registryIni, QSettings::IniFormat);
    EXPECT_FALSE(reg.contains(S("Settings/tabWidth")));
}

TEST_F(ProfileFixture, RegistryKeysAndTypedValues)
{
    CRegKey key;
    // The last argument says whether a missing key is created; without it, opening a key that does
    // not exist fails.
    EXPECT_FALSE(regOpenKey(S("Software\\Kelto\\zuno4\\Settings\\CPP"), key, false));  // nothing there yet
    ASSERT_TRUE(regOpenKey(S("Software\\Kelto\\zuno4\\Settings\\CPP"), key, true));
    // The first three parts of the path are taken off and backslashes become slashes, which is why
    // the short form "Settings/CPP" opens the same key below.
    EXPECT_EQ(key.path, S("Settings/CPP"));
    EXPECT_TRUE(regWriteString(key, S("name"), S("C++")));
    // The largest 32-bit value, which has to come back unsigned and not as -1 or a read failure.
    EXPECT_TRUE(regWriteDword(key, S("tabWidth"), 0xFFFFFFFFu));
    EXPECT_TRUE(regWriteBinary(key, S("keyListExvi"), QByteArray("\x01\x00\x02", 3)));
    ASSERT_TRUE(CProfileStore::instance().sync());
    CProfileStore::instance().useFiles(profileIni, registryIni);

    CRegKey again;
    ASSERT_TRUE(regOpenKey(S("Settings/CPP"), again, false));
    QString s = S("unchanged");
    quint32 d = 7;
    QByteArray b;
    EXPECT_TRUE(regReadString(again, S("name"), s));
    EXPECT_EQ(s, S("C++"));
    EXPECT_TRUE(regReadDword(again, S("tabWidth"), d));
    EXPECT_EQ(d, 0xFFFFFFFFu);
    EXPECT_TRUE(regReadBinary(again, S("keyListExvi"), b));
    EXPECT_EQ(b, QByteArray("\x01\x00\x02", 3));
    // Wrong kinds and missing values leave the outputs alone.
    d = 7;
    EXPECT_FALSE(regReadDword(again, S("name"), d));
    EXPECT_EQ(d, 7u);
    s = S("unchanged");
    EXPECT_FALSE(regReadString(again, S("keyListExvi"), s));
    EXPECT_FALSE(regReadString(again, S("missing"), s));
    EXPECT_EQ(s, S("unchanged"));
    EXPECT_FALSE(regReadBinary(again, S("name"), b));
    // A parent counts as existing through its subkey alone: the values were written only under
    // Settings/CPP.
    EXPECT_TRUE(regKeyExists(S("Settings")));
    regDeleteKey(S("Settings/CPP"));
    EXPECT_FALSE(regKeyExists(S("Settings/CPP")));
    EXPECT_FALSE(regWriteString(CRegKey(), S("x"), S("y")));  // no open key
}

TEST(ProfileStore, IniModeChosenWhenZunoIniLiesBesideTheProgram)
{
    QTemporaryDir dir;
    CProfileStore &store = CProfileStore::instance();
    EXPECT_FALSE(store.chooseAtStartup(dir.path(), false));
    EXPECT_FALSE(store.iniMode());
    QFile ini(dir.filePath(S("zuno.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Settings]\ntabWidth=3\n");
    // Closing writes out QFile's buffer, so the store finds the text when it opens the file below.
    ini.close();
    EXPECT_FALSE(store.chooseAtStartup(dir.path(), true));  // the option forces the native store
    EXPECT_TRUE(store.chooseAtStartup(dir.path(), false));
    EXPECT_TRUE(store.iniMode());
    EXPECT_EQ(store.iniPath(), dir.filePath(S("zuno.ini")));
    EXPECT_EQ(getProfileInt(S("Settings"), S("tabWidth"), 0), 3);
    // Choosing the INI file moves only the profile; the registry side stays on the native format.
    EXPECT_EQ(store.registry().format(), QSettings::NativeFormat);
    // Takes the shared store off the native settings, so that later tests in the process do not
    // touch the user's own.
    store.useFiles(dir.filePath(S("a.ini")), dir.filePath(S("b.ini")));
}

}  // namespace
