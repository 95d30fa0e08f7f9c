// Start-up pieces without windows: settings store choice, settings version,
// launch counters, placements, pane-0 rules and the command dispatcher.
#include "engine/profile.h"
#include "settings/globalsettings_store.h"
#include "shell/appstartup.h"
#include "frame/cmddispatcher.h"
#include "frame/statusline.h"
#include "shell/windowplacement.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

namespace {

// Runs the start-up functions on plain values and small files and compares their results. The
// StartupTest cases share the process-wide CProfileStore: SetUp points it at two files in a new
// temporary folder, so a value written with writeProfileInt or writeProfileString is what the
// called function finds, and what that function stores is read back the same way. The tests after
// them do not set up a profile: they pass their input as arguments, several from tables, and the
// dispatcher test reads a log kept by its command targets.
class StartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        CProfileStore::instance().useFiles(m_dir.filePath("profile.ini"), m_dir.filePath("registry.ini"));
    }
    QTemporaryDir m_dir;
};

TEST_F(StartupTest, SettingsStoreChoiceFollowsZunoIni)
{
    QTemporaryDir prog;
    ASSERT_TRUE(prog.isValid());
    const QString dir = prog.path() + u'/';
    // Without "zuno.ini": the native store, no typeSettings folder.
    EXPECT_FALSE(chooseSettingsStore(dir, false));
    EXPECT_FALSE(CSettingsStore::instance().iniMode());
    EXPECT_FALSE(QDir(dir + "typeSettings").exists());

    QFile ini(dir + "zuno.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Settings]\nversion=x\n");
    ini.close();
    // "-useRegistory" keeps the native store even with the file there.
    EXPECT_FALSE(chooseSettingsStore(dir, true));
    EXPECT_FALSE(QDir(dir + "typeSettings").exists());
    // With the file: ini mode, the profile is that file, typeSettings is made.
    EXPECT_TRUE(chooseSettingsStore(dir, false));
    EXPECT_TRUE(CSettingsStore::instance().iniMode());
    EXPECT_TRUE(QDir(dir + "typeSettings").exists());
    // Only zuno.ini holds this "x", so reading it proves that the profile moved away from the
    // fixture's files.
    EXPECT_EQ(getProfileString("Settings", "version"), "x");
    writeProfileInt("Settings", "nExecCmd", 5);
    // The next line reads the file with a QSettings of its own, so the value has to be written to
    // disk first.
    CProfileStore::instance().sync();
    QSettings check(dir + "zuno.ini", QSettings::IniFormat);
    EXPECT_EQ(check.value("Settings/nExecCmd").toInt(), 5);
    // Back to a private store for the other tests.
    CProfileStore::instance().useFiles(m_dir.filePath("profile.ini"), m_dir.filePath("registry.ini"));
}

TEST_F(StartupTest, SettingsVersionChangeResetsExecutedCommands)
{
    writeProfileString("Settings", "version", "4.01.000");
    writeProfileInt("Settings", "nExecCmd", 77);
    // The stored version differs from kVersionStamp, so the 77 is dropped, 0 is returned and
    // stored, and the stamp is renewed. The second call below depends on that stamp and therefore
    // returns the 12.
    EXPECT_EQ(checkSettingsVersion(), 0);
    EXPECT_EQ(getProfileString("Settings", "version"), QString::fromUtf16(ZnApp::kVersionStamp));
    EXPECT_EQ(getProfileInt("Settings", "nExecCmd", -1), 0);
    // Same version: the stored count is kept.
    writeProfileInt("Settings", "nExecCmd", 12);
    EXPECT_EQ(checkSettingsVersion(), 12);
}

TEST_F(StartupTest, ReleaseCheckCountsOncePerDay)
{
    const QDate d1(2026, 3, 1);
    EXPECT_FALSE(updateReleaseCheckCounters(3, d1));
    EXPECT_FALSE(updateReleaseCheckCounters(3, d1));  // same day counts once
    EXPECT_EQ(getProfileInt("misc", "checkCount", -1), 1);
    EXPECT_FALSE(updateReleaseCheckCounters(3, d1.addDays(1)));
    // The counter goes to 1 on 1 March, 2 on 2 March and 3 on 6 March, which reaches the frequency
    // 3: the result is true and the counter starts again at 0. Days without a start add nothing.
    EXPECT_TRUE(updateReleaseCheckCounters(3, d1.addDays(5)));  // third day with a start
    EXPECT_EQ(getProfileInt("misc", "checkCount", -1), 0);
    EXPECT_EQ(getProfileString("misc", "execDate"), "2026-03-06");
    // Frequency 0: nothing is counted.
    EXPECT_FALSE(updateReleaseCheckCounters(0, d1.addDays(9)));
    EXPECT_EQ(getProfileString("misc", "execDate"), "2026-03-06");
}

TEST_F(StartupTest, OnceAYearAndExecutionCount)
{
    EXPECT_TRUE(onceAYearFlag(QDate(2026, 4, 1)));
    writeProfileInt("Settings", "year", 2026);
    EXPECT_FALSE(onceAYearFlag(QDate(2026, 4, 1)));
    // With 2026 stored, 1 April 2027 gives true and 2 April 2027 does not, so a new year alone
    // does not decide. Storing the year is a separate step, done by hand above.
    EXPECT_TRUE(onceAYearFlag(QDate(2027, 4, 1)));
    EXPECT_FALSE(onceAYearFlag(QDate(2027, 4, 2)));
    EXPECT_EQ(getProfileInt("Settings", "year", 0), 2026);  // only read
    countExecution();
    countExecution();
    EXPECT_EQ(getProfileInt("misc", "execCount", 0), 2);
}

TEST(StartupPieces, BuildDateAndProgramDir)
{
    const SBuildDate d = parseBuildDate("Jul 25 2013");
    EXPECT_EQ(d.year, 2013);
    EXPECT_EQ(d.month, 7);
    EXPECT_EQ(d.day, 25);
    // The compiler's __DATE__ pads a one-digit day with a blank, hence the two blanks here.
    EXPECT_EQ(parseBuildDate("Dec  4 2026").day, 4);
    EXPECT_EQ(monthFromName("Xyz"), 0);
    EXPECT_EQ(programDirOf("/usr/bin/zuno"), "/usr/bin/");
    EXPECT_EQ(programDirOf("zuno"), "");
}

TEST(StartupPieces, TrayDecision)
{
    // The rows show the precedence: embedded beats tray, tray beats notray, notray beats the
    // setting, and the setting counts when no option is given.
    struct {
        bool tray, notray, setting, embedded, wanted;
    } cases[] = {
        {false, false, true, false, true},
        {false, true, true, false, false},
        {true, true, false, false, true},
        {true, false, false, true, false},
        {false, false, false, false, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(trayIconWanted(c.tray, c.notray, c.setting, c.embedded), c.wanted) << int(&c - cases);
}

TEST(StartupPieces, FrameCaption)
{
    const QDate d(2026, 12, 14);
    // A window number of 0 adds no ":n", and with the third argument false the document name and
    // its number are both left out.
    EXPECT_EQ(buildFrameCaption("a.txt", 2, true, false, d), "a.txt:2 - Zuno 4.02.001 Dev");
    EXPECT_EQ(buildFrameCaption("a.txt", 0, true, true, d), "a.txt - Zuno 4.02.001 Dev - 2026/12/14");
    EXPECT_EQ(buildFrameCaption("a.txt", 2, false, false, d), "Zuno 4.02.001 Dev");
    EXPECT_EQ(buildFrameCaption("a.txt", 0, false, true, d), "Zuno 4.02.001 Dev - 2026/12/14");
    EXPECT_EQ(buildFrameCaption("", 0, true, false, d), "Zuno 4.02.001 Dev");
    // The ending " - Zuno 4.02.001 Dev" has 20 characters, so the whole would be 2020 long; it is
    // cut to 1283.
    EXPECT_EQ(buildFrameCaption(QString(2000, u'x'), 0, true, false, d).size(), 1283);
}

TEST(StartupPieces, ProgramFileChecksum)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("prog");
    QByteArray bytes(64, 'x');
    // Two words after the header and a two-byte tail that does not count.
    bytes.append(QByteArray::fromHex("01000000"
                                     "00010000"
                                     "ffff"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    // Each little-endian 32-bit word behind the 64-byte header is XORed with its number counted
    // from 1, and the results are XORed together: (1 ^ 1) ^ (0x100 ^ 2) = 0x102. The two bytes at
    // the end make no full word.
    EXPECT_EQ(programFileChecksum(path), qint64((0x1u ^ 1u) ^ (0x100u ^ 2u)));
    EXPECT_EQ(programFileChecksum(dir.filePath("missing")), -1);
}

TEST(StartupPieces, InstanceServerNameNamesLockAndUser)
{
    const QString n = instanceServerName("Zuno402001");
    EXPECT_TRUE(n.endsWith("Zuno402001-" + currentUserName()));
    EXPECT_NE(n, instanceServerName("Zuno402001.tray"));
}

TEST(WindowPlacement, RecordRoundTrip)
{
    SWindowPlacement wp;
    wp.showCmd = SW_MAXIMIZED_CMD;
    wp.setNormalRect(QRect(10, 20, 300, 200));
    const QByteArray b = wp.toBytes();
    ASSERT_EQ(b.size(), 44);
    EXPECT_EQ(quint8(b[0]), 44);
    const auto back = SWindowPlacement::fromBytes(b);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->normalRect(), QRect(10, 20, 300, 200));
    EXPECT_EQ(back->showCmd, quint32(SW_MAXIMIZED_CMD));
    EXPECT_FALSE(SWindowPlacement::fromBytes(b.left(40)));
    EXPECT_FALSE(SWindowPlacement::fromBytes(QByteArray(44, '\0')));  // empty rectangle
}

TEST(WindowPlacement, StartPlacementTable)
{
    SWindowPlacement saved;
    saved.setNormalRect(QRect(100, 50, 700, 500));
    SWindowPlacement last;
    last.setNormalRect(QRect(30, 40, 900, 650));
    last.showCmd = SW_MAXIMIZED_CMD;
    // The four rectangles share no value on the same axis, so each number of a result tells where
    // it came from: QRect(40, 30, 700, 600) takes its width from saved and the rest from current.
    const QRect current(40, 30, 1000, 600), maximal(0, 0, 1280, 780);
    struct Case {
        // Position, width and height are chosen apart. The last row asks for the maximum in height
        // alone, so the window is not maximised but gets top 0 and height 780 from maximal, and
        // keeps left 40 and width 1000 of current.
        int pos, width, height;
        bool haveSaved, haveLast, dfltpos;
        bool maximized, apply;
        QRect rect;
    } cases[] = {
        // Both "max": maximised whatever the position says.
        {StartSave, StartMax, StartMax, true, true, false, true, false, QRect()},
        // "save" without a stored record behaves as "default".
        {StartSave, StartDefault, StartDefault, false, true, false, false, false, current},
        {StartSave, StartSave, StartSave, true, false, false, false, true, QRect(100, 50, 700, 500)},
        // Default position with the last width: the current place, the last width.
        {StartDefault, StartLast, StartDefault, true, true, false, false, true, QRect(40, 30, 900, 600)},
        // Position from the last record carries its maximised state.
        {StartLast, StartDefault, StartDefault, true, true, false, true, true, QRect(30, 40, 1000, 600)},
        // "-dfltpos" overrides the stored position but not the size.
        {StartSave, StartSave, StartDefault, true, true, true, false, true, QRect(40, 30, 700, 600)},
        {StartDefault, StartDefault, StartMax, true, true, false, false, true, QRect(40, 0, 1000, 780)},
    };
    for (const Case &c : cases) {
        SStartPlacementInput in;
        in.posMode = c.pos;
        in.widthMode = c.width;
        in.heightMode = c.height;
        if (c.haveSaved)
            in.saved = saved;
        if (c.haveLast)
            in.last = last;
        in.defaultPosForced = c.dfltpos;
        in.current = current;
        in.maximal = maximal;
        const SStartPlacement p = computeStartPlacement(in);
        const int n = int(&c - cases);
        EXPECT_EQ(p.maximized, c.maximized) << n;
        EXPECT_EQ(p.applyRect, c.apply) << n;
        if (c.apply) {
            EXPECT_EQ(p.rect, c.rect) << n;
        }
    }
}

TEST(StatusLine, ReadyDoesNotReplaceProgramMessage)
{
    CPane0Text p;
    EXPECT_TRUE(p.acceptFrameworkText("Ready"));
    p.setProgramText();
    // While a program message stands, "Ready" and an empty text are turned away. Another text is
    // taken and clears the mark, after which "Ready" is accepted again.
    EXPECT_FALSE(p.acceptFrameworkText("Ready"));
    EXPECT_FALSE(p.acceptFrameworkText(""));
    EXPECT_TRUE(p.programMessage());
    EXPECT_TRUE(p.acceptFrameworkText("ファイルを開きます"));
    EXPECT_FALSE(p.programMessage());
    EXPECT_TRUE(p.acceptFrameworkText("Ready"));
}

TEST(StatusLine, CommandLineScrollKeepsCaretVisible)
{
    // Every character 10 pixels wide, pane 100 pixels: at most 9 before the caret.
    auto width = [](int from, int to) { return (to - from) * 10; };
    EXPECT_EQ(commandLineFirstShown(1, 5, 100, width), 0);
    EXPECT_EQ(commandLineFirstShown(8, 0, 100, width), 0);
    // Nine characters take 90 of the 100 pixels and a tenth would fill the pane, so the first
    // shown is 30 - 9 = 21. With the caret at 8 everything from 0 still fits.
    EXPECT_EQ(commandLineFirstShown(30, 0, 100, width), 21);
    EXPECT_EQ(commandLineFirstShown(15, 21, 100, width), 15);  // caret moved left of the shown part
    // A wide pane still leaves no more than 127 characters before the caret.
    EXPECT_EQ(commandLineFirstShown(300, 0, 1000000, width), 173);
}

class CRecordingTarget : public CCommandMapTarget {
public:
    explicit CRecordingTarget(QStringList *log, const QString &name) : m_log(log), m_name(name) {}
    void handle(int id)
    {
        // The handler keeps the address of this object, so a target must not be copied or moved
        // once it is set up; id is copied because the argument ends with handle().
        commandMap().on(id, [this, id] { m_log->append(m_name + ':' + QString::number(id)); });
    }
    // Not owned. The targets share one list, which keeps the order of calls across them.
    QStringList *m_log;
    QString m_name;
};

TEST(Dispatcher, FirstTargetInChainWinsAndStateFollows)
{
    QStringList log;
    CRecordingTarget view(&log, "view"), doc(&log, "doc"), frame(&log, "frame"), app(&log, "app");
    view.handle(1);
    doc.handle(1);
    doc.handle(2);
    frame.handle(3);
    app.handle(4);
    frame.commandMap().onUpdate(3, [](SCmdUIState &s) { s.setCheck(1); });
    frame.commandMap().onUpdate(5, [](SCmdUIState &s) {
        s.enable(true);
        s.setText("dyn");
    });
    app.commandMap().onRange(10, 19, [&log](int id) { log.append("range:" + QString::number(id)); });

    bool viewActive = true;
    CCommandDispatcher d;
    // The builder captures viewActive by reference and is asked again for later commands, so the
    // change of the flag below takes view and doc out of the chain without a new setChainBuilder.
    d.setChainBuilder([&](std::vector<ICommandTarget *> &c) {
        if (viewActive) {
            c.push_back(&view);
            c.push_back(&doc);
        }
        c.push_back(nullptr);  // an absent bar is skipped
        c.push_back(&frame);
        c.push_back(&app);
    });
    for (int id : {1, 2, 3, 4, 12})
        EXPECT_TRUE(d.dispatch(id)) << id;
    EXPECT_FALSE(d.dispatch(99));
    EXPECT_EQ(log, (QStringList{"view:1", "doc:2", "frame:3", "app:4", "range:12"}));

    // Command 2 has no state handler; having a command handler in the chain is enough to be
    // enabled.
    EXPECT_TRUE(d.update(2).enabled);
    EXPECT_EQ(d.update(3).check, 1);
    EXPECT_FALSE(d.update(99).enabled);  // nobody handles it
    EXPECT_TRUE(d.update(5).enabled);    // a state handler alone decides
    EXPECT_EQ(d.update(5).text, "dyn");
    viewActive = false;
    EXPECT_FALSE(d.update(2).enabled);  // only the document handled it
    log.clear();
    EXPECT_FALSE(d.dispatch(2));
    EXPECT_TRUE(log.isEmpty());
}

}  // namespace
