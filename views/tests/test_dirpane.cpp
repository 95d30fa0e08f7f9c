// The directory pane without windows: reading and ordering entries, the
// filter, the comparison and its marks, the key commands and the history,
// checked on temporary trees.

#include "settings/globalsettings.h"
#include "views/diralias.h"
#include "views/dirdoc.h"
#include "views/dirpane.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

namespace {

// An mtimeSecs of 0 leaves the file with the time of its creation. The ASSERT checks return from
// this helper and not from the calling test, so after a failure here the test runs on with the
// failure recorded.
void makeFile(const QString &path, qint64 size = 0, qint64 mtimeSecs = 0)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    // resize sets the length without writing data, which keeps the sizes of several gigabytes used
    // below quick to make.
    if (size > 0)
        f.resize(size);
    f.close();
    if (mtimeSecs) {
        // ReadWrite and not WriteOnly: opening with WriteOnly alone truncates, which would drop
        // the size set above. setFileTime needs an open file.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::fromSecsSinceEpoch(mtimeSecs), QFileDevice::FileModificationTime));
    }
}

// Stands in for the window: it records what a pane asks for so that tests can compare the lists
// afterwards. The ten visible rows are part of the expected results, since page and H/M/L motions
// are computed from top and visible.
struct SHost : IDirPaneHost {
    QStringList messages, status;
    std::vector<std::pair<EDirCmd, int>> commands;
    int top = 0, visible = 10;
    int firstVisibleRow() const override { return top; }
    int visibleRowCount() const override { return visible; }
    // Takes the row as given, with no limit at the end of the list. SClampHost below overrides
    // this where the limit matters.
    void setFirstVisibleRow(int r) override { top = r; }
    void messageBox(const QString &t) override { messages << t; }
    void setStatus(const QString &t) override { status << t; }
    void command(EDirCmd c, int arg) override { commands.emplace_back(c, arg); }
};

// Two panes on one document, each with its own host. The document and hosts are declared before
// the panes because the panes get their addresses; they are therefore built first and destroyed
// last.
struct SPanes {
    CDirDoc doc;
    SHost h0, h1;
    CDirPane left{&doc, 0, &h0}, right{&doc, 1, &h1};
    SPanes(const QString &a, const QString &b)
    {
        // The panes are linked in both directions before anything is listed, since comparing,
        // swapping and moving in step reach the partner through other. Directories are then set,
        // read into the document and turned into rows, in that order.
        left.other = &right;
        right.other = &left;
        doc.setPaneDir(0, a);
        doc.setPaneDir(1, b);
        doc.readPane(0);
        doc.readPane(1);
        left.fillList(true);
        right.fillList(true);
    }
    // Feeds the characters one at a time to handleKeyChar, to the left pane when p is null. A
    // count or prefix key is kept by the pane between characters, so "12G" and "sF" work as
    // sequences. Keys such as Backspace go through handleListKey instead.
    void keys(const QString &k, CDirPane *p = nullptr)
    {
        for (QChar c : k)
            (p ? p : &left)->handleKeyChar(c.unicode());
    }
};

QStringList texts(const CDirPane &p)
{
    QStringList out;
    for (const SDirRow &r : p.rows())
        out << r.text;
    return out;
}

// Makes rows comparable as text: a blank row, which stands opposite a name missing in this pane,
// becomes "-", and a null mark becomes ".". A mark that is a space stays a space, so "old.txt| "
// differs from "sub|.".
QStringList marked(const CDirPane &p)
{
    QStringList out;
    for (const SDirRow &r : p.rows())
        out << (r.text.isEmpty() ? QStringLiteral("-") : r.text + u'|' + (r.mark.isNull() ? QChar(u'.') : r.mark));
    return out;
}

}  // namespace

TEST(DirDoc, ReadsAndOrdersEntries)
{
    QTemporaryDir t;
    const QString d = t.path();
    // The mixed case matters: plain code order would put Zeta.txt before alpha.txt and B before a.
    for (const char *n : {"Zeta.txt", "alpha.txt", "b.TXT"})
        makeFile(d + u'/' + QLatin1String(n));
    for (const char *n : {"B", "a", "abc"})
        QDir(d).mkdir(QLatin1String(n));
    // 5 GiB, sparse: the full size is kept.
    makeFile(d + QStringLiteral("/big"), 5LL << 30);
    CDirDoc doc;
    doc.setPaneDir(0, d);
    doc.readPane(0);
    // The order is checked after an explicit sortPane. Directories come first and their entry
    // names end in a slash, which the pane's row text does not show.
    doc.sortPane(0);
    QStringList names;
    for (const SDirEntry &e : doc.entries[0])
        names << e.name;
    EXPECT_EQ(names, (QStringList{"a/", "abc/", "B/", "alpha.txt", "b.TXT", "big", "Zeta.txt"}));
    // Index 5 is "big" in the order above. 5 << 30 does not fit in 32 bits; a size cut to 32 bits
    // would come out as 1 GiB.
    EXPECT_EQ(doc.entries[0][5].size, quint64(5) << 30);
    EXPECT_FALSE(doc.isDriveList(0));

    // An unreadable or missing directory gives nothing.
    doc.setPaneDir(1, d + QStringLiteral("/missing"));
    doc.readPane(1);
    EXPECT_TRUE(doc.entries[1].empty());

    // Pane 0 names the document; pane 1 does not.
    EXPECT_EQ(doc.pathName(), d);
    doc.setPaneDir(1, d + QStringLiteral("/a"));
    EXPECT_EQ(doc.pathName(), d);

    // addFileEntry: only a file of the pane's own directory.
    const size_t before = doc.entries[0].size();
    // The parent of this path is d/a, not the pane's directory d, so it is refused and the entry
    // count stays at before.
    EXPECT_FALSE(doc.addFileEntry(d + QStringLiteral("/a/x"), 0));
    makeFile(d + QStringLiteral("/new.txt"), 3);
    EXPECT_TRUE(doc.addFileEntry(d + QStringLiteral("/new.txt"), 0));
    EXPECT_EQ(doc.entries[0].size(), before + 1);
    // The new entry is appended without sorting: in name order new.txt would stand before
    // Zeta.txt. A caller that needs the order has to sort again.
    EXPECT_EQ(doc.entries[0].back().name, QStringLiteral("new.txt"));
    // The directory matches here, but the file does not exist, and that is refused as well.
    EXPECT_FALSE(doc.addFileEntry(d + QStringLiteral("/gone.txt"), 0));
}

TEST(DirDoc, DriveListNamesMountPaths)
{
    CDirDoc doc;
    doc.setPaneDir(0, QString::fromUtf16(kDriveListPath));
    EXPECT_TRUE(doc.isDriveList(0));
    EXPECT_EQ(doc.title(), QStringLiteral("*My Computer"));
    doc.readPane(0);
    bool root = false;
    // The mounts differ from machine to machine, so the loop checks ranges and looks for one entry
    // that names "/". In the drive list the size field lies between 2 and 6, a range that also
    // covers the volumeTypeOf results below.
    for (const SDirEntry &e : doc.entries[0]) {
        EXPECT_GE(e.size, 2u);
        EXPECT_LE(e.size, 6u);
        root = root || driveRootOf(e.name) == QLatin1String("/");
    }
    EXPECT_TRUE(root);
    // The mount path is taken from the last pair of parentheses, so a label that contains its own,
    // here "(2)", does not confuse it. A name without parentheses gives an empty string.
    EXPECT_EQ(driveRootOf(QStringLiteral("data (2) (/mnt/data)")), QStringLiteral("/mnt/data"));
    EXPECT_EQ(driveRootOf(QStringLiteral("plain")), QString());
    EXPECT_EQ(driveRootOf(QStringLiteral("usb (/media/u)")), QStringLiteral("/media/u"));
    // The type follows from the file system name and the device. The ext4 case names a device that
    // should not exist, which keeps the expected 3 independent of the machine's disks.
    EXPECT_EQ(volumeTypeOf("nfs4", "srv:/x"), 4);
    EXPECT_EQ(volumeTypeOf("iso9660", "/dev/sr0"), 5);
    EXPECT_EQ(volumeTypeOf("tmpfs", "tmpfs"), 6);
    EXPECT_EQ(volumeTypeOf("ext4", "/dev/nonexistent1"), 3);
}

TEST(DirPane, ListingSortAndFilter)
{
    QTemporaryDir t;
    const QString d = t.path();
    // 3000000000 is above the signed 32-bit limit of 2147483647. A size comparison done in int
    // would see a negative number and sort b.txt first.
    makeFile(d + QStringLiteral("/b.txt"), 3000000000LL, 1000);
    makeFile(d + QStringLiteral("/A.TXT"), 1024, 1001);
    QDir(d).mkdir(QStringLiteral("sub"));
    QDir(d).mkdir(QStringLiteral("abcdef"));
    makeFile(d + QStringLiteral("/abc.c"), 0, 999);
    SPanes p(d, d);
    EXPECT_EQ(texts(p.left), (QStringList{"..", "abcdef", "sub", "A.TXT", "abc.c", "b.txt"}));
    // After "s" a lower case letter sorts ascending and an upper case one descending. Descending
    // by name reverses folders and files each within their group; ".." stays on top and folders
    // stay before files.
    p.keys(QStringLiteral("sF"));
    EXPECT_EQ(texts(p.left), (QStringList{"..", "sub", "abcdef", "b.txt", "abc.c", "A.TXT"}));
    // By size the files run 0, 1024, 3000000000. The folders keep name order.
    p.keys(QStringLiteral("ss"));
    EXPECT_EQ(texts(p.left), (QStringList{"..", "abcdef", "sub", "abc.c", "A.TXT", "b.txt"}));
    p.keys(QStringLiteral("sD"));
    EXPECT_EQ(p.left.sortKey, 2);
    EXPECT_FALSE(p.left.sortAscending);
    // Newest first: A.TXT has time 1001, b.txt 1000 and abc.c 999. mid(3, 2) skips ".." and the
    // two folders.
    EXPECT_EQ(texts(p.left).mid(3, 2), (QStringList{"A.TXT", "b.txt"}));
    // After "s" the next key is consumed, whatever it is.
    p.keys(QStringLiteral("sG"));
    EXPECT_EQ(p.left.focusedRow(), 0);
    p.keys(QStringLiteral("sf"));

    // A filter without wildcards matches the start of the name and ignores case. It applies to
    // folders too, so "sub" disappears, while ".." is kept.
    p.left.filter = QStringLiteral("ABC");
    p.left.fillList(true);
    EXPECT_EQ(texts(p.left), (QStringList{"..", "abcdef", "abc.c"}));
    p.left.filter = QStringLiteral("*.c");
    p.left.fillList(true);
    EXPECT_EQ(texts(p.left), (QStringList{"..", "abc.c"}));
    // "T" drops the filter: the five entries and ".." are back.
    p.keys(QStringLiteral("T"));
    EXPECT_EQ(p.left.rowCount(), 6);

    // Header clicks: the same column flips the direction.
    p.left.headerClicked(1);
    EXPECT_TRUE(p.left.sortAscending);
    p.left.headerClicked(1);
    EXPECT_FALSE(p.left.sortAscending);
}

TEST(DirPane, CountsMotionsAndColumns)
{
    QTemporaryDir t;
    for (int i = 0; i < 30; ++i)
        makeFile(t.path() + QStringLiteral("/f%1").arg(i, 2, 10, QChar(u'0')));
    SPanes p(t.path(), t.path());
    // The cases run in sequence and each starts from the focus the previous one left. Row 0 is
    // ".." and f00 to f29 are rows 1 to 30. Counts are one-based, so 12G gives row 11, and 999G
    // stops at row 30. In 10G the zero follows a digit and extends the count, while a lone 0 goes
    // to the first row.
    struct {
        const char *keys;
        int focus;
    } cases[] = {
        {"12G", 11},
        {"G", 30},
        {"0", 0},
        {"10G", 9},
        {"jjj", 12},
        {"k", 11},
        {"999G", 30},
        {"1G", 0},
        {"L", 9},
        {"M", 5},  // the page top plus half a page
        {"H", 0},
    };
    for (const auto &c : cases) {
        p.keys(QString::fromLatin1(c.keys));
        EXPECT_EQ(p.left.focusedRow(), c.focus) << c.keys;
        // A count left over after a command would change the next case.
        EXPECT_EQ(p.left.count, 0);
    }
    // A digit shows the count; "0" starts no count.
    p.h0.status.clear();
    p.keys(QStringLiteral("4"));
    EXPECT_EQ(p.h0.status.last(), QStringLiteral("4"));
    // Escape ends the pending 4 so that it is not carried into the width keys.
    p.keys(QStringLiteral("\x1b"));

    // The letter after w or W names the column as it does after "s": s is column 1 and d is column
    // 2.
    p.keys(QStringLiteral("ws"));
    EXPECT_EQ(p.left.columnWidth[1], 100);
    p.keys(QStringLiteral("Wd"));
    EXPECT_EQ(p.left.columnWidth[2], 130);
    p.keys(QStringLiteral("wx"));
    EXPECT_EQ(p.left.columnWidth[0], 160);

    // Selection mode: "v", then "jj" selects three rows; "v" again clears.
    p.keys(QStringLiteral("5Gvjj"));
    EXPECT_EQ(p.left.selectedRows(), (std::vector<int>{4, 5, 6}));
    p.keys(QStringLiteral("k"));
    EXPECT_EQ(p.left.selectedRows(), (std::vector<int>{4, 5}));
    p.keys(QStringLiteral("v"));
    EXPECT_TRUE(p.left.selectedRows().empty());
    // Space toggles and moves down.
    p.keys(QStringLiteral("0j  "));
    EXPECT_EQ(p.left.selectedRows(), (std::vector<int>{1, 2}));
    EXPECT_EQ(p.left.focusedRow(), 3);
    EXPECT_EQ(p.left.collectSelectedPaths(),
              (QStringList{t.path() + QStringLiteral("/f00"), t.path() + QStringLiteral("/f01")}));

    // Commands for the window, with their arguments.
    p.h0.commands.clear();
    // The host just records these commands. ToFront follows the copy, the two deletes and the pane
    // change, but not MarkLine, which carries the letter typed after the quote. The pair `b adds
    // no command: b is taken as its letter.
    p.keys(QStringLiteral("cxXl'A`b"));
    using C = std::pair<EDirCmd, int>;
    std::vector<C> want = {{EDirCmd::CopyToOther, 0},
                           {EDirCmd::ToFront, 0},
                           {EDirCmd::DeleteToTrash, 0},
                           {EDirCmd::ToFront, 0},
                           {EDirCmd::DeletePermanent, 0},
                           {EDirCmd::ToFront, 0},
                           {EDirCmd::ActivatePane, 1},
                           {EDirCmd::ToFront, 0},
                           {EDirCmd::MarkLine, 'A'}};
    EXPECT_EQ(p.h0.commands, want);

    // Search: a regular expression over the names, wrapping.
    EXPECT_TRUE(p.left.searchByCommandLine(QStringLiteral("/f2[0-9]")));
    EXPECT_EQ(p.left.rows()[size_t(p.left.focusedRow())].text, QStringLiteral("f20"));
    p.keys(QStringLiteral("n"));
    EXPECT_EQ(p.left.rows()[size_t(p.left.focusedRow())].text, QStringLiteral("f21"));
    // The first N goes back from f21 to f20, the second finds no earlier match and wraps to f29.
    p.keys(QStringLiteral("NN"));
    EXPECT_EQ(p.left.rows()[size_t(p.left.focusedRow())].text, QStringLiteral("f29"));
}

// Ctrl+F and Ctrl+B scroll a page; the focus goes to the first row of the
// page reached, or to the last one when the list could not move (and the
// other way round going up). 31 rows ("..", f00..f29), 10 visible; the list
// stops with row 21 at the top.
TEST(DirPane, PageKeysMoveTheFocusToThePageEdge)
{
    QTemporaryDir t;
    for (int i = 0; i < 30; ++i)
        makeFile(t.path() + QStringLiteral("/f%1").arg(i, 2, 10, QChar(u'0')));
    // Limits the top row as a real list does. With 31 rows and 10 visible the largest top is 21.
    // The inner max keeps the upper bound from going negative for a list shorter than a page,
    // since std::clamp requires low <= high.
    struct SClampHost : SHost {
        int rows = 0;
        void setFirstVisibleRow(int r) override { top = std::clamp(r, 0, std::max(0, rows - visible)); }
    };
    CDirDoc doc;
    SClampHost h;
    CDirPane pane(&doc, 0, &h);
    doc.setPaneDir(0, t.path());
    doc.readPane(0);
    pane.fillList(true);
    // The row count is known only after fillList; until then rows is 0 and each scroll request
    // ends at 0.
    h.rows = pane.rowCount();
    ASSERT_EQ(h.rows, 31);
    struct {
        int key;
        int top, focus;
    } steps[] = {
        {Qt::Key_F, 10, 10},  // moved: first row of the new page
        {Qt::Key_F, 20, 20},
        {Qt::Key_F, 21, 21},  // moved one row only: still the first
        {Qt::Key_F, 21, 30},  // at the end: the last visible row
        {Qt::Key_B, 11, 20},  // moved up: the last visible row
        {Qt::Key_B, 1, 10},
        {Qt::Key_B, 0, 9},
        {Qt::Key_B, 0, 0},  // at the top: the first row
    };
    for (const auto &s : steps) {
        // The second argument is Shift and the third Ctrl. Each step starts from the top and focus
        // left by the one before, so a failed ASSERT ends the test rather than reporting errors
        // that follow from it.
        ASSERT_TRUE(pane.handleListKey(s.key, false, true));
        EXPECT_EQ(h.top, s.top) << s.top << ' ' << s.focus;
        EXPECT_EQ(pane.focusedRow(), s.focus) << s.top << ' ' << s.focus;
    }
    // Without Ctrl the letters are no list keys.
    EXPECT_FALSE(pane.handleListKey(Qt::Key_F, false, false));
    // Up and Down name the row reached in the status bar.
    h.status.clear();
    // The last page step left the focus on row 0, so the first Down reaches f00.
    ASSERT_TRUE(pane.handleListKey(Qt::Key_Down, false, false));
    ASSERT_TRUE(pane.handleListKey(Qt::Key_Down, false, false));
    ASSERT_TRUE(pane.handleListKey(Qt::Key_Up, false, false));
    EXPECT_EQ(h.status, (QStringList{"f00", "f01", "f00"}));
}

TEST(DirPane, HistoryAndParent)
{
    QTemporaryDir t;
    const QString d = t.path();
    QDir(d).mkpath(QStringLiteral("x/deep"));
    QDir(d).mkdir(QStringLiteral("y"));
    SPanes p(d, d);
    // The history is now d, x, y with y current. "b" steps back and "]" forward without dropping
    // entries; a further "]" at the newest one changes nothing.
    p.left.setDirectory(d + QStringLiteral("/x"), false, true);
    p.left.setDirectory(d + QStringLiteral("/y"), false, true);
    p.keys(QStringLiteral("b"));
    EXPECT_EQ(p.left.dir(), d + QStringLiteral("/x"));
    p.keys(QStringLiteral("b"));
    EXPECT_EQ(p.left.dir(), d);
    p.keys(QStringLiteral("]"));
    EXPECT_EQ(p.left.dir(), d + QStringLiteral("/x"));
    p.keys(QStringLiteral("]"));
    EXPECT_EQ(p.left.dir(), d + QStringLiteral("/y"));
    p.keys(QStringLiteral("]"));
    EXPECT_EQ(p.left.dir(), d + QStringLiteral("/y"));
    EXPECT_EQ(p.doc.pathName(), d + QStringLiteral("/y"));

    // A path that is no directory is ignored.
    EXPECT_TRUE(p.left.setDirectory(d + QStringLiteral("/nothing"), false, true));
    EXPECT_EQ(p.left.dir(), d + QStringLiteral("/y"));

    // Backspace: the parent, with the folder just left selected.
    p.left.setDirectory(d + QStringLiteral("/x/deep/"), false, true);
    EXPECT_EQ(p.left.dir(), d + QStringLiteral("/x/deep"));
    p.left.handleListKey(Qt::Key_Backspace, false, false);
    EXPECT_EQ(p.left.dir(), d + QStringLiteral("/x"));
    EXPECT_EQ(p.left.rows()[size_t(p.left.focusedRow())].text, QStringLiteral("deep"));
    // At "/" the volumes, with "/" selected; there Backspace does nothing.
    p.left.setDirectory(QStringLiteral("/"), false, true);
    p.left.handleListKey(Qt::Key_Backspace, false, false);
    EXPECT_TRUE(p.left.isDriveList());
    EXPECT_EQ(driveRootOf(p.left.rows()[size_t(p.left.focusedRow())].text), QStringLiteral("/"));
    p.left.handleListKey(Qt::Key_Backspace, false, false);
    EXPECT_TRUE(p.left.isDriveList());
    // In the drive list the row text is a label with the mount path in parentheses; fullPathOf
    // gives the bare mount path.
    EXPECT_EQ(p.left.fullPathOf(p.left.focusedRow()), QStringLiteral("/"));

    // Several directories opened together each get a view of their own.
    struct SOwn : SHost {
        QStringList opened;
        bool openOwnView(const QString &path) override
        {
            opened << path;
            return true;
        }
    } own;
    CDirPane solo(&p.doc, 0, &own);
    EXPECT_TRUE(solo.setDirectory(d + QStringLiteral("/x"), true, true));
    EXPECT_EQ(own.opened, QStringList{d + QStringLiteral("/x")});
}

TEST(DirPane, ComparisonMarksAndSelection)
{
    QTemporaryDir t;
    const QString a = t.path() + QStringLiteral("/a"), b = t.path() + QStringLiteral("/b");
    QDir().mkpath(a + QStringLiteral("/sub"));
    QDir().mkpath(b + QStringLiteral("/sub/inner"));
    QDir().mkpath(a + QStringLiteral("/sub/inner"));
    // The times decide the marks: equal for x.txt, newer on the left for new.txt, newer on the
    // right for old.txt. The names y.txt and z.txt exist on one side only.
    makeFile(a + QStringLiteral("/x.txt"), 1, 5000);
    makeFile(b + QStringLiteral("/x.txt"), 1, 5000);
    makeFile(a + QStringLiteral("/y.txt"), 1, 5000);
    makeFile(b + QStringLiteral("/z.txt"), 1, 5000);
    makeFile(a + QStringLiteral("/new.txt"), 1, 9000);
    makeFile(b + QStringLiteral("/new.txt"), 1, 8000);
    makeFile(a + QStringLiteral("/old.txt"), 1, 100);
    makeFile(b + QStringLiteral("/old.txt"), 1, 200);
    // Names equal but for case are two files.
    makeFile(a + QStringLiteral("/Case.txt"), 1, 5000);
    makeFile(b + QStringLiteral("/case.txt"), 1, 5000);
    SPanes p(a, b);
    p.keys(QStringLiteral("-"));
    ASSERT_TRUE(p.left.compareMode);
    ASSERT_TRUE(p.right.compareMode);
    // The two lists are aligned: a row number means the same name in both, with a blank row where
    // a side lacks it. "=" marks equal times, "*" the newer file, a space the older one and "+" a
    // file without a counterpart. Folders and ".." carry no mark.
    EXPECT_EQ(marked(p.left),
              (QStringList{"..|.", "sub|.", "Case.txt|+", "-", "new.txt|*", "old.txt| ", "x.txt|=", "y.txt|+", "-"}));
    EXPECT_EQ(marked(p.right),
              (QStringList{"..|.", "sub|.", "-", "case.txt|+", "new.txt| ", "old.txt|*", "x.txt|=", "-", "z.txt|+"}));
    // Each of these keys replaces the selection by the rows with one mark: "+" takes the unmatched
    // files in rows 2 and 7, ">" the newer one in row 4 and "<" the older one in row 5. Blank rows
    // are not selected.
    p.keys(QStringLiteral("+"));
    EXPECT_EQ(p.left.selectedRows(), (std::vector<int>{2, 7}));
    EXPECT_EQ(p.h0.status.last(), QStringLiteral("2個のファイルを選択しました。"));
    p.keys(QStringLiteral(">"));
    EXPECT_EQ(p.left.selectedRows(), (std::vector<int>{4}));
    p.keys(QStringLiteral("<"));
    EXPECT_EQ(p.left.selectedRows(), (std::vector<int>{5}));

    // The panes move in step.
    p.keys(QStringLiteral("5G"));
    EXPECT_EQ(p.right.focusedRow(), 4);

    // Into a subfolder: the partner follows; without one the comparison ends.
    QString partner;
    // The part below this pane's directory is carried over to the other one: a/sub/inner becomes
    // b/sub/inner. That directory was created above on both sides.
    EXPECT_TRUE(p.left.computePartnerPath(a + QStringLiteral("/sub/inner"), partner));
    EXPECT_EQ(partner, b + QStringLiteral("/sub/inner"));
    p.left.setDirectory(a + QStringLiteral("/sub"), false, true);
    EXPECT_TRUE(p.left.compareMode);
    EXPECT_EQ(p.right.dir(), b + QStringLiteral("/sub"));
    p.left.handleListKey(Qt::Key_Backspace, false, false);
    EXPECT_EQ(p.left.dir(), a);
    EXPECT_EQ(p.right.dir(), b);
    EXPECT_TRUE(p.left.compareMode);

    // The filter applies to both panes.
    p.left.filter = QStringLiteral("x");
    // Called while a comparison is on, this builds it anew with the filter instead of ending it as
    // "-" does. The right pane receives the filter in its completed form, "x*".
    p.left.compareWithOtherPane(true);
    EXPECT_EQ(marked(p.left), (QStringList{"..|.", "x.txt|="}));
    EXPECT_EQ(p.right.filter, QStringLiteral("x*"));

    // The command again ends it.
    p.keys(QStringLiteral("-"));
    EXPECT_FALSE(p.left.compareMode);
    EXPECT_FALSE(p.right.compareMode);
    // Ending the comparison turns the file's mark into a space and leaves the filter in place.
    EXPECT_EQ(marked(p.left), (QStringList{"..|.", "x.txt| "}));

    // The same directory twice is refused.
    p.keys(QStringLiteral("="));
    p.h0.messages.clear();
    p.keys(QStringLiteral("-"));
    EXPECT_EQ(p.h0.messages, QStringList{QStringLiteral("同一ディレクトリを比較することはできません。")});
    EXPECT_FALSE(p.left.compareMode);
}

// Checks the "+" marks against an independent tool, comm, on random names.
TEST(DirPane, ComparisonAgreesWithComm)
{
    // The fixed seed makes each run use the same names, so a failure can be repeated.
    std::mt19937 rng(7);
    // Few letters in both cases and names of one to three characters make many names common to
    // both sides and many that differ only in case. The test needs a file system that keeps "a"
    // and "A" apart.
    const QString alphabet = QStringLiteral("aAbBcC_1");
    for (int round = 0; round < 5; ++round) {
        QTemporaryDir t;
        const QString a = t.path() + QStringLiteral("/l"), b = t.path() + QStringLiteral("/r");
        QDir().mkpath(a);
        QDir().mkpath(b);
        std::set<QString> names[2];
        for (int side = 0; side < 2; ++side)
            for (int i = 0; i < 60; ++i) {
                QString n;
                for (int k = 0, len = 1 + int(rng() % 3); k < len; ++k)
                    n += alphabet[int(rng() % alphabet.size())];
                // The set absorbs repeated names, for which makeFile just writes the same file
                // again. It also keeps the names in code order, which the list files for comm
                // depend on.
                names[side].insert(n);
                makeFile((side ? b : a) + u'/' + n);
            }
        SPanes p(a, b);
        p.left.compareWithOtherPane(false);
        QStringList plus[2];
        for (int side = 0; side < 2; ++side)
            for (const SDirRow &r : (side ? p.right : p.left).rows())
                if (r.mark == u'+')
                    plus[side] << r.text;
        // comm -3 of the sorted name lists: the names only on one side.
        auto listFile = [&](int side) {
            const QString path = t.path() + QStringLiteral("/names%1").arg(side);
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            for (const QString &n : names[side])
                f.write(n.toUtf8() + '\n');
            return path;
        };
        QProcess sort0, comm;
        // comm expects input sorted by the current locale. The C locale compares bytes, which for
        // these ASCII names is the order of the set; another locale could order case and "_"
        // differently and spoil the result.
        comm.setProcessEnvironment([] {
            QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
            e.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
            return e;
        }());
        comm.start(QStringLiteral("comm"), {QStringLiteral("-3"), listFile(0), listFile(1)});
        ASSERT_TRUE(comm.waitForFinished());
        QStringList onlyLeft, onlyRight;
        for (const QByteArray &line : comm.readAllStandardOutput().split('\n')) {
            // Splitting after the final newline leaves an empty last piece.
            if (line.isEmpty())
                continue;
            // With -3 comm prints names found only in the first file at the line start and those
            // only in the second after one tab. The names contain no tab, so the first character
            // decides the side.
            if (line.startsWith('\t'))
                onlyRight << QString::fromUtf8(line.mid(1));
            else
                onlyLeft << QString::fromUtf8(line);
        }
        // The pane's order differs from that of comm, so both results are sorted the same way
        // before they are compared.
        plus[0].sort();
        plus[1].sort();
        onlyLeft.sort();
        onlyRight.sort();
        EXPECT_EQ(plus[0], onlyLeft);
        EXPECT_EQ(plus[1], onlyRight);
        // The blank rows make both lists equally long whatever the names are.
        EXPECT_EQ(p.left.rowCount(), p.right.rowCount());
    }
}

TEST(DirPane, SwapAndSameAndDriveListRefusal)
{
    QTemporaryDir t;
    const QString a = t.path() + QStringLiteral("/a"), b = t.path() + QStringLiteral("/b");
    QDir().mkpath(a);
    QDir().mkpath(b);
    makeFile(a + QStringLiteral("/only-a"));
    SPanes p(a, b);
    // The panes exchange directories, and leftPane records the exchange. The document's name
    // follows to b, the directory now shown on the left.
    p.keys(QStringLiteral("^"));
    EXPECT_EQ(p.left.dir(), b);
    EXPECT_EQ(p.right.dir(), a);
    EXPECT_EQ(p.doc.leftPane, 1);
    EXPECT_EQ(p.doc.pathName(), b);
    EXPECT_EQ(texts(p.right), (QStringList{"..", "only-a"}));
    // Sent to the right pane, "=" changes the left one: the pane that receives the key keeps its
    // directory.
    p.keys(QStringLiteral("="), &p.right);
    EXPECT_EQ(p.left.dir(), a);

    // An empty path leads to the drive list, which cannot take part in a comparison.
    p.left.setDirectory(QString(), false, true);
    EXPECT_TRUE(p.left.isDriveList());
    p.keys(QStringLiteral("-"));
    EXPECT_EQ(p.h0.messages.last(), QStringLiteral("ドライブリストを比較することはできません。"));
    EXPECT_FALSE(p.left.compareMode);
}

TEST(DirAlias, Rows)
{
    CGlobalSettings gs;
    gs.strings[GS::homeDir] = QStringLiteral("/home/u");
    gs.strings[GS::zunoScriptDir] = QStringLiteral("/s");
    auto names = [](const std::vector<SDirAliasRow> &rows) {
        QStringList out;
        for (const SDirAliasRow &r : rows)
            out << r.alias + u'=' + r.directory;
        return out;
    };
    // Without a prefix the home row is listed but the script directory is not, even with no alias
    // defined.
    EXPECT_EQ(names(dirAliasRows(gs, std::nullopt)), QStringList{"~(HOME)=/home/u"});
    gs.setDirAlias(QStringLiteral("zz"), QStringLiteral("/z"));
    gs.setDirAlias(QStringLiteral("xa"), QStringLiteral("/x"));
    gs.setDirAlias(QStringLiteral("Xb"), QStringLiteral("/X"));
    // User aliases come before the built-in row, in code order: upper case X before lower case x,
    // whatever the order of definition.
    EXPECT_EQ(names(dirAliasRows(gs, std::nullopt)), (QStringList{"Xb=/X", "xa=/x", "zz=/z", "~(HOME)=/home/u"}));
    // A prefix also brings in the built-in row ~zns, matched without its tilde, and leaves out the
    // home row. The match respects case: "x" finds xa but not Xb.
    EXPECT_EQ(names(dirAliasRows(gs, QStringLiteral("z"))), (QStringList{"zz=/z", "~zns=/s"}));
    EXPECT_EQ(names(dirAliasRows(gs, QStringLiteral("x"))), QStringList{"xa=/x"});
}

TEST(DirPane, CommandListHasEveryRow)
{
    const std::vector<SDirCommandRow> &rows = dirCommandList();
    // ASSERT, because the fixed indexes below would read past the end of a shorter list.
    ASSERT_EQ(rows.size(), 56u);
    EXPECT_EQ(rows[2].shown, QStringLiteral("[BackSpace]"));
    EXPECT_EQ(rows[45].keys, QStringLiteral(":mkdir "));
    std::set<QString> keys;
    // insert reports false for keys already seen, so a sequence listed twice fails and is named in
    // the output.
    for (const SDirCommandRow &r : rows)
        EXPECT_TRUE(keys.insert(r.keys).second) << r.keys.toStdString();
}

// The pane's keys and searches are the program's list helpers: a search
// sets the program's pattern and direction and ignores case as the program
// says, "n" and "N" repeat whatever the program searched last, and
// Shift+Space extends the selection to the focused row.
TEST(DirPane, ListHelpersShareTheProgramSearch)
{
    QTemporaryDir t;
    for (int i = 0; i < 30; ++i)
        makeFile(t.path() + QStringLiteral("/f%1").arg(i, 2, 10, QChar(u'0')));
    SPanes p(t.path(), t.path());
    // These hooks are shared by the whole program. The replacements refer to local variables of
    // this test, so the saved copy must be put back before they go out of scope, or later tests
    // would call into dead variables. The checks from here on are EXPECT, so a failed one still
    // reaches the restore at the end.
    SListViHooks &h = listViHooks();
    const SListViHooks keep = h;
    QString program;
    bool forward = true;
    h.programPattern = [&program] { return program; };
    h.setProgramPattern = [&program](const QString &s) { program = s; };
    h.searchForward = [&forward] { return forward; };
    h.setSearchDirection = [&forward](bool f) { forward = f; };
    h.ignoreCaseFor = [](const QString &) { return true; };
    const auto focused = [&p] { return p.left.rows()[size_t(p.left.focusedRow())].text; };
    p.keys(QStringLiteral("?"));
    // The upper case F finds f15 because ignoreCaseFor answers true. The leading "?" sets the
    // direction to backward and is not part of the stored pattern.
    EXPECT_TRUE(p.left.searchByCommandLine(QStringLiteral("?F1[5]")));
    EXPECT_EQ(focused(), QStringLiteral("f15"));
    EXPECT_EQ(program, QStringLiteral("F1[5]"));
    EXPECT_FALSE(forward);
    // A pattern the program searched elsewhere.
    program = QStringLiteral("f0[3]");
    p.keys(QStringLiteral("n"));
    EXPECT_EQ(focused(), QStringLiteral("f03"));
    program = QStringLiteral("f2");
    p.keys(QStringLiteral("N"));
    // The stored direction is still backward, so N searches forward: from f03 the first match is
    // f20. A backward search would have wrapped to f29.
    EXPECT_EQ(focused(), QStringLiteral("f20"));
    // Shift+Space: from the nearest selected row above to the focused one.
    p.left.selectOnly(-1);
    p.left.setSelected(5, true);
    p.left.setFocusRow(8);
    EXPECT_TRUE(p.left.handleListKey(Qt::Key_Space, true, false));
    EXPECT_EQ(p.left.selectedRows(), (std::vector<int>{5, 6, 7, 8}));
    h = keep;
}
