// The outline bar's one-key commands and its tree search, and a C++
// document's outline nested below its item.

#include "engine/editengine.h"
#include "outline/ui/outlinebar.h"
#include "outline/ui/outlinetreectrl.h"
#include "settings/globalsettings.h"
#include "settings/typesettings.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMainWindow>
#include <QTreeWidgetItemIterator>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QWidget>

#include <functional>
#include <memory>

namespace {

QApplication *app()
{
    // Static because QApplication refers to them as long as it lives. The pointer is static too,
    // so every fixture in this program shares one application.
    static int argc = 1;
    static char name[] = "outline_test_outlinebarkeys";
    static char *argv[] = {name, nullptr};
    static QApplication *a = qApp ? static_cast<QApplication *>(qApp) : new QApplication(argc, argv);
    return a;
}

// The application around the bar as far as a test fills it in: each call
// goes to the function set (unset: the interface's default).
struct SFakeHost final : IOutlineBarHost {
    std::function<CEditEngine *(const QWidget *)> onEngineOfFrame;
    std::function<void(QWidget *frame, int op, int startLine, int endLine)> onHeadingRangeOp;
    std::function<void(char16_t)> onOpenCommandLine;
    std::function<bool()> onCommandLineBusy;
    std::function<void(char16_t)> onPassToCommandLine;
    std::function<void(const QString &)> onWriteOutput;
    std::function<QStringList()> onDocumentHistory;

    CEditEngine *engineOfFrame(const QWidget *frame) override
    {
        // The qualified call goes to the interface's own version; a plain call would come back
        // here without end.
        return onEngineOfFrame ? onEngineOfFrame(frame) : IOutlineBarHost::engineOfFrame(frame);
    }
    void headingRangeOp(QWidget *frame, int op, int startLine, int endLine) override
    {
        if (onHeadingRangeOp)
            onHeadingRangeOp(frame, op, startLine, endLine);
    }
    void openCommandLine(char16_t key) override
    {
        if (onOpenCommandLine)
            onOpenCommandLine(key);
    }
    // With no function set the command line counts as idle, so keys reach the tree.
    bool commandLineBusy() override { return onCommandLineBusy && onCommandLineBusy(); }
    void passToCommandLine(char16_t ch) override
    {
        if (onPassToCommandLine)
            onPassToCommandLine(ch);
    }
    void writeOutput(const QString &text) override
    {
        if (onWriteOutput)
            onWriteOutput(text);
    }
    QStringList documentHistory() override
    {
        return onDocumentHistory ? onDocumentHistory() : IOutlineBarHost::documentHistory();
    }
};

// Member order matters: the application comes before the bar, which is a widget, and the host is
// declared before the bar so that the pointer given to setHost() stays valid until the bar is
// destroyed.
struct SBarFixture {
    QApplication *application = app();
    CGlobalSettings globals;
    QTemporaryDir dir;
    SFakeHost host;
    COutlineBar bar;
    std::vector<std::unique_ptr<QWidget>> frames;
    std::vector<QWidget *> closed;

    // A plain widget plays the document's window. Nothing is written to disk: the bar gets only a
    // path below the temporary folder and, as title, the part after the last slash, so "one/a.txt"
    // shows as "a.txt".
    QWidget *open(const QString &relative, int kind = COutlineBar::KindText)
    {
        frames.push_back(std::make_unique<QWidget>());
        QWidget *f = frames.back().get();
        const QString path = dir.filePath(relative);
        bar.updateFrameItem(kind, f, nullptr, relative.section(u'/', -1), path);
        return f;
    }
    SBarFixture()
    {
        bar.setHost(&host);
        // Closing destroys the widget, as the application would, and leaves an empty slot in
        // "frames". The addresses kept in "closed" may only be compared afterwards, since the
        // widgets behind them are gone.
        bar.closeFrame = [this](QWidget *frame) {
            closed.push_back(frame);
            for (auto &f : frames) {
                if (f.get() == frame)
                    f.reset();
            }
        };
    }
    // Feeds the text one key at a time, as if typed, so counts and two-key commands build up state
    // in the bar between calls. The cast fits ASCII only.
    void keys(const char *text)
    {
        for (const char *p = text; *p; ++p)
            bar.handleKeyChar(char16_t(*p));
    }
    QString current() const { return bar.currentItem() ? bar.currentItem()->text(0) : QString(); }
};

TEST(OutlineBarKeys, CountsMovesAndMarks)
{
    SBarFixture f;
    QWidget *a = f.open(QStringLiteral("a.txt"));
    f.open(QStringLiteral("b.txt"));
    f.open(QStringLiteral("c.txt"));
    f.open(QStringLiteral("d.txt"));
    f.bar.setCurrentItem(f.bar.topLevelItem(0));  // the folder
    // A digit moves nothing yet; it waits as the count for the next command. "j" then goes three
    // rows down from the folder, over a and b to c, and uses the count up.
    f.keys("3");
    EXPECT_EQ(f.bar.pendingCount(), 3);
    EXPECT_EQ(f.current(), f.bar.topLevelItem(0)->text(0));
    f.keys("j");
    EXPECT_EQ(f.current(), QLatin1String("c.txt"));
    EXPECT_EQ(f.bar.pendingCount(), 0);
    // One down and one up end on the same row, which shows that the 3 was not applied again.
    f.keys("jk");
    EXPECT_EQ(f.current(), QLatin1String("c.txt"));
    // Only one row is left below c, so a count that is too large stops at the last item.
    f.keys("9j");
    EXPECT_EQ(f.current(), QLatin1String("d.txt"));
    // "H" goes back up to the folder. Its kind is the closed one because no directory view is open
    // for it.
    f.keys("H");
    EXPECT_EQ(f.bar.getItemKind(f.bar.currentItem()), int(COutlineBar::ItemClosedDirectory));

    // "m3" marks with the digit; the count is not involved.
    f.keys("jm3");
    EXPECT_EQ(f.bar.frameMark(a), QChar(u'3'));
    EXPECT_EQ(f.bar.pendingCount(), 0);
    // "j" first moves on to b, so that the jump to mark 3 has a way to go back to a.
    f.keys("j`3");
    EXPECT_EQ(f.current(), QLatin1String("a.txt"));
    // A mark moves to the item that takes it.
    f.keys("jm3");
    EXPECT_TRUE(f.bar.frameMark(a).isNull());
    EXPECT_EQ(f.bar.findItemByMark(QChar(u'3'))->text(0), QLatin1String("b.txt"));
    // "!" is no mark character: b keeps its 3.
    f.keys("m!");
    EXPECT_EQ(f.bar.findItemByMark(QChar(u'3'))->text(0), QLatin1String("b.txt"));
}

TEST(OutlineBarKeys, SiblingsStaySorted)
{
    SBarFixture f;
    // A leading "*" names a folder that is no path on disk, and the item's text leaves it out. The
    // flag asks for the item to be created if it is not there.
    f.bar.findDirectoryItem(QStringLiteral("*aaa"), true);
    // These frames are locals declared after the fixture, so they are destroyed before the bar.
    // That is why their items are removed at the end of the test.
    QWidget a(nullptr);
    QWidget b(nullptr);
    QWidget c(nullptr);
    f.bar.updateFrameItem(COutlineBar::KindText, &a, nullptr, QStringLiteral("A.txt"), QString());
    // The " *" at the end of the title marks a changed document; it is kept out of the item's text
    // and so does not affect the order.
    f.bar.updateFrameItem(COutlineBar::KindText, &c, nullptr, QStringLiteral("c.txt *"), QString());
    f.bar.findDirectoryItem(QStringLiteral("*Zed"), true);
    f.bar.updateFrameItem(COutlineBar::KindText, &b, nullptr, QStringLiteral("b.txt"), QString());
    QStringList order;
    for (int i = 0; i < f.bar.topLevelItemCount(); ++i)
        order << f.bar.topLevelItem(i)->text(0);
    // Files come before folders, and each group is sorted without regard to case: "aaa" follows
    // "c.txt" although it was added first, and "Zed" comes last.
    EXPECT_EQ(order,
              (QStringList{QStringLiteral("A.txt"),
                           QStringLiteral("b.txt"),
                           QStringLiteral("c.txt"),
                           QStringLiteral("aaa"),
                           QStringLiteral("Zed")}));
    f.bar.removeFrameItem(&a);
    f.bar.removeFrameItem(&b);
    f.bar.removeFrameItem(&c);
}

TEST(OutlineBarKeys, LevelsAndClosing)
{
    SBarFixture f;
    f.open(QStringLiteral("one/a.txt"));
    f.open(QStringLiteral("one/b.txt"));
    // A frame of the directory kind belongs to the folder's item itself, so "two" has a view of
    // its own besides the file in it, while "one" has none.
    QWidget *dirView = f.open(QStringLiteral("two"), COutlineBar::KindDirectory);
    f.open(QStringLiteral("two/c.txt"));
    QTreeWidgetItem *one = f.bar.findDirectoryItem(f.dir.filePath(QStringLiteral("one")), false);
    QTreeWidgetItem *two = f.bar.findDirectoryItem(f.dir.filePath(QStringLiteral("two")), false);
    ASSERT_TRUE(one && two);
    // The digit behind "z" is the number of levels left showing: 1 folds the folders, 2 opens them
    // but not the items in them.
    f.keys("z1");
    EXPECT_FALSE(one->isExpanded());
    EXPECT_FALSE(two->isExpanded());
    f.keys("z2");
    EXPECT_TRUE(one->isExpanded());
    EXPECT_FALSE(one->child(0)->isExpanded());

    // "x" on a folder closes its files; a second "x" closes the folder's view.
    f.bar.setCurrentItem(two);
    // Only c.txt may close here. The folder's own view needs a second "x", after the files are
    // gone.
    f.keys("x");
    ASSERT_EQ(f.closed.size(), 1u);
    EXPECT_NE(f.closed[0], dirView);
    f.bar.setCurrentItem(f.bar.findFrameItem(dirView));
    f.keys("x");
    ASSERT_EQ(f.closed.size(), 2u);
    EXPECT_EQ(f.closed[1], dirView);
}

TEST(OutlineBarKeys, SearchWrapsAsAsked)
{
    SBarFixture f;
    f.open(QStringLiteral("alpha.txt"));
    f.open(QStringLiteral("beta.txt"));
    f.open(QStringLiteral("gamma.txt"));
    f.globals.setEnum(GE::wrapScan2, 1);  // confirm
    int asked = 0;
    int answer = QMessageBox::No;
    // The answer is read by reference, so changing "answer" later changes what the same hook
    // returns.
    f.bar.confirmWrap = [&] {
        ++asked;
        return answer;
    };
    // Starts on alpha.txt, the first file, so "gam" is found further down without a wrap.
    f.bar.setCurrentItem(f.bar.topLevelItem(0)->child(0));
    EXPECT_TRUE(f.bar.searchTree(true, QStringLiteral("gam"), false));
    EXPECT_EQ(f.current(), QLatin1String("gamma.txt"));
    f.bar.lastSearchPattern = QStringLiteral("alpha");
    // Nothing below gamma matches "alpha", so the search has to pass the end and asks first. With
    // No the selection must not have moved.
    f.keys("n");
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(f.current(), QLatin1String("gamma.txt"));  // No: back where it started
    answer = QMessageBox::Yes;
    f.keys("n");
    EXPECT_EQ(f.current(), QLatin1String("alpha.txt"));
    // Backwards from alpha the only match is alpha itself, reached by going right round. That wrap
    // asks as well, the third time in all.
    f.keys("N");
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(f.current(), QLatin1String("alpha.txt"));
    f.globals.setEnum(GE::wrapScan2, 2);  // noWrapScan
    // Searching up from alpha can reach gamma only over the top, which the setting forbids, and no
    // question is asked. The last argument, true two lines further down, lets the search wrap in
    // spite of the setting.
    EXPECT_FALSE(f.bar.searchTree(false, QStringLiteral("gamma"), false));
    EXPECT_EQ(asked, 3);
    EXPECT_TRUE(f.bar.searchTree(false, QStringLiteral("gamma"), true));
    // A lone "(" is not a valid regular expression; the search must fail, not match the character.
    EXPECT_FALSE(f.bar.searchTree(true, QStringLiteral("("), true));
}

TEST(OutlineBarKeys, CppOutlineNestsByScope)
{
    SBarFixture f;
    CTypeSettings ts(QStringLiteral("CPP"), &f.globals);
    const QString text = QStringLiteral("class A {\n  void f() {}\n};\nvoid A::g() {}\nint main() { return 0; }\n");
    CEditEngine engine(text.constData(), int(text.size()), &ts);
    // The engine belongs to the test and is handed out for whichever frame the bar asks about.
    f.host.onEngineOfFrame = [&](const QWidget *) { return &engine; };
    QWidget *frame = f.open(QStringLiteral("a.cpp"));
    QTreeWidgetItem *item = f.bar.findFrameItem(frame);
    f.bar.setCurrentItem(item);
    // Opening the document's item is what fetches its outline; before this key the item has no
    // headings to go to.
    f.keys("l");
    ASSERT_EQ(item->childCount(), 2);
    EXPECT_EQ(item->child(0)->text(0), QLatin1String("A"));
    // g() is defined outside the class, but its "A::" puts it below the same node as f(). main()
    // has no scope and goes below "global".
    EXPECT_EQ(item->child(0)->childCount(), 2);
    EXPECT_EQ(item->child(0)->child(1)->text(0), QLatin1String("g() : void"));
    EXPECT_EQ(COutlineBar::headingLine(item->child(0)->child(1)), 4);
    EXPECT_EQ(item->child(1)->text(0), QLatin1String("global"));
    int chosenLine = 0;
    QObject::connect(&f.bar, &COutlineBar::headingLineChosen, [&](QWidget *, int line, bool) { chosenLine = line; });
    // From the document's item three steps down pass A and f() and end on g(). The line end then
    // chooses it, which sends its line, 4.
    f.keys("jjj\n");
    EXPECT_EQ(f.current(), QLatin1String("g() : void"));
    EXPECT_EQ(chosenLine, 4);
    // The number is a position in the outline, not a line: A is 0, f() 1, g() 2 and main() 3. With
    // -1 the document's own item is selected.
    f.bar.syncToView(frame, 3);
    EXPECT_EQ(f.current(), QLatin1String("main() : int"));
    f.bar.syncToView(frame, -1);
    EXPECT_EQ(f.bar.currentItem(), item);
    // "A" takes the outline off the document's item again.
    f.keys("A");
    EXPECT_EQ(item->childCount(), 0);
}

TEST(OutlineBarKeys, TreeDumpNamesEveryItemsImage)
{
    SBarFixture f;
    CTypeSettings ts(QStringLiteral("CPP"), &f.globals);
    const QString text = QStringLiteral("namespace n {}\nvoid A::B::f() {}\nvoid A::h() {}\n");
    CEditEngine engine(text.constData(), int(text.size()), &ts);
    f.host.onEngineOfFrame = [&](const QWidget *) { return &engine; };
    QWidget *frame = f.open(QStringLiteral("a.cpp"));
    f.open(QStringLiteral("b.txt *"));
    f.open(QStringLiteral("sub"), COutlineBar::KindDirectory);
    f.bar.findDirectoryItem(QStringLiteral("*My Computer"), true);
    // Fetches the outline directly, without a key and without selecting the item.
    f.bar.refreshHeadings(f.bar.findFrameItem(frame));
    const QString root = QDir::cleanPath(f.dir.path());
    // Each line holds the depth, the image's name and the text. The empty namespace gives no line.
    // A and B exist only as scopes of f(), and h() shares A, so it stands at depth 3 beside B. The
    // folder of the files has no view and shows as DIR_CLOSE, while "sub" was opened as a
    // directory view and shows as DIR.
    EXPECT_EQ(f.bar.dumpTree().toStdString(),
              QStringLiteral("0 DIR_CLOSE %1\n"
                             "1 FILE a.cpp\n"
                             "2 CLASS A\n"
                             "3 CLASS B\n"
                             "4 HEADING1 f() : void\n"
                             "3 HEADING1 h() : void\n"
                             "1 FILE_MDFYD b.txt\n"
                             "0 MYCMP_CLOSE My Computer\n"
                             "0 DIR sub\n")
                  .arg(root)
                  .toStdString());
}

// Drawn in red (text is smoothed: strong red, little green and blue).
bool isRed(QColor c)
{
    // The edges of smoothed letters mix red with the background. These limits leave out the paler
    // ones, so a count tells whether a mark is there, not how large it is.
    return c.red() > 180 && c.green() < 90 && c.blue() < 90;
}

// Counts the red pixels in an item's row.
int pixelsInRow(COutlineTreeCtrl *tree, QTreeWidgetItem *item)
{
    // The image shows the viewport, and visualItemRect() gives its rectangle in viewport
    // coordinates, so the two fit together as long as one image pixel is one widget pixel.
    const QImage image = tree->viewport()->grab().toImage();
    const QRect row = tree->visualItemRect(item);
    int count = 0;
    for (int y = row.top(); y <= row.bottom(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += isRed(image.pixelColor(x, y));
    return count;
}

TEST(OutlineBarKeys, MarksAreDrawnInTheMarkColour)
{
    SBarFixture f;
    f.globals.ints[GI::outlineMarkColor] = 0x0000ff;  // red, stored as blue-green-red
    QWidget *a = f.open(QStringLiteral("a.txt"));
    QWidget *b = f.open(QStringLiteral("b.txt"));
    // Only rows inside the viewport and below open parents have a rectangle to look at, hence the
    // fixed size and the expanded tree.
    f.bar.tree()->resize(300, 200);
    f.bar.tree()->expandAll();
    f.bar.setCurrentItem(f.bar.topLevelItem(0));
    // The row without a mark must hold no red at all, or the count after marking would prove
    // nothing.
    EXPECT_EQ(pixelsInRow(f.bar.tree(), f.bar.findFrameItem(a)), 0);
    f.bar.setCurrentItem(f.bar.findFrameItem(a));
    f.keys("ma");
    EXPECT_EQ(f.bar.itemMark(f.bar.findFrameItem(a)), QChar(u'a'));
    // The selection goes back to the folder, so that row a is drawn unselected here just as it was
    // for the first count.
    f.bar.setCurrentItem(f.bar.topLevelItem(0));
    EXPECT_GT(pixelsInRow(f.bar.tree(), f.bar.findFrameItem(a)), 5);
    EXPECT_EQ(pixelsInRow(f.bar.tree(), f.bar.findFrameItem(b)), 0);
    // The mark sits right of the text, not over it.
    const QRect row = f.bar.tree()->visualItemRect(f.bar.findFrameItem(a));
    const QImage image = f.bar.tree()->viewport()->grab().toImage();
    // Starts one past the last column and falls to the leftmost red column found in the row.
    int firstRed = image.width();
    for (int y = row.top(); y <= row.bottom(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (isRed(image.pixelColor(x, y)))
                firstRed = std::min(firstRed, x);
    // Measured with the tree's own font, so the check does not depend on the font of the machine.
    const int textWidth = f.bar.tree()->fontMetrics().horizontalAdvance(QStringLiteral("a.txt"));
    EXPECT_GT(firstRed, row.left() + 16 + textWidth);
}

}  // namespace

namespace {

// A C++ document below a bar with every application hook faked.
struct SHeadingFixture : SBarFixture {
    // The base class is built first, so "globals" exists when its address is taken.
    CTypeSettings ts{QStringLiteral("CPP"), &globals};
    // Line numbers start at 1: the comment is 1, class A is 2 and 3, A::f() is 4 to 6 and main() 7
    // to 9. The ranges and chosen lines in the tests below rest on this layout.
    QString text = QStringLiteral("// top\n"
                                  "class A {\n"
                                  "};\n"
                                  "void A::f()\n"
                                  "{\n"
                                  "}\n"
                                  "int main()\n"
                                  "{\n"
                                  "}\n");
    // Built from "text" and "ts", so it has to stay declared after both.
    CEditEngine engine{text.constData(), int(text.size()), &ts};
    QWidget *frame = nullptr;
    QTreeWidgetItem *docItem = nullptr;
    struct SOp {
        int op, start, end;
        // Lets EXPECT_EQ compare a whole recorded operation with the expected one.
        bool operator==(const SOp &) const = default;
    };
    std::vector<SOp> ops;
    QString opened, passed, output;
    bool busy = false;
    SHeadingFixture()
    {
        // The hooks must be set before open() and refreshHeadings() below, since the outline is
        // read from the engine this one returns.
        host.onEngineOfFrame = [this](const QWidget *) { return &engine; };
        host.onHeadingRangeOp = [this](QWidget *, int op, int start, int end) { ops.push_back({op, start, end}); };
        host.onOpenCommandLine = [this](char16_t key) { opened += QChar(key); };
        host.onCommandLineBusy = [this] { return busy; };
        host.onPassToCommandLine = [this](char16_t key) { passed += QChar(key); };
        host.onWriteOutput = [this](const QString &t) { output += t; };
        host.onDocumentHistory = [] { return QStringList{QStringLiteral("old.txt"), QStringLiteral("new.txt")}; };
        frame = open(QStringLiteral("a.cpp"));
        docItem = bar.findFrameItem(frame);
        bar.refreshHeadings(docItem);
    }
    QTreeWidgetItem *node(const QString &name) const
    {
        // Walks the tree from top to bottom and returns the first item with exactly this text, or
        // null, which the tests also use to show that a heading is gone.
        for (QTreeWidgetItemIterator it(bar.tree()); *it; ++it)
            if ((*it)->text(0) == name)
                return *it;
        return nullptr;
    }
};

TEST(OutlineBarHeadings, RangeKeysWorkOnTheHeadingsLines)
{
    SHeadingFixture f;
    ASSERT_TRUE(f.node(QStringLiteral("A")) && f.node(QStringLiteral("main() : int")));
    // Start is the first line and end the line after the last, so neighbours meet without
    // overlapping: A is 1 to 4, f() 4 to 7 and main() 7 to 10.
    const struct {
        const char *node;
        const char *keys;
        int op, start, end;
    } rows[] = {
        // A class from the comment above it to its closing brace.
        {"A", "P", COutlineBar::HeadingPutBefore, 1, 4},
        {"f() : void", "p", COutlineBar::HeadingPutAfter, 4, 7},
        {"main() : int", "y", COutlineBar::HeadingYank, 7, 10},
    };
    for (const auto &row : rows) {
        f.ops.clear();
        f.bar.setCurrentItem(f.node(QString::fromUtf8(row.node)));
        f.keys(row.keys);
        ASSERT_EQ(f.ops.size(), 1u) << row.node;
        EXPECT_EQ(f.ops[0], (SHeadingFixture::SOp{row.op, row.start, row.end})) << row.node;
    }
    // The document's own item: P p y do nothing there, its range is the whole text.
    f.ops.clear();
    f.bar.setCurrentItem(f.docItem);
    // All three keys are refused on the document's item, so one slip cannot copy or paste around a
    // whole file; the range itself can still be asked for.
    f.keys("Ppy");
    EXPECT_TRUE(f.ops.empty());
    int start = 0, end = 0;
    ASSERT_TRUE(f.bar.getHeadingRange(f.docItem, start, end));
    EXPECT_EQ(start, 1);
    EXPECT_EQ(end, 10);

    // "x" on a heading deletes its range and refreshes the outline.
    f.host.onHeadingRangeOp = [&](QWidget *, int op, int s, int e) {
        f.ops.push_back({op, s, e});
        f.engine.deleteText(STextPos(s, 0), STextPos(e, 0));
    };
    f.ops.clear();
    f.bar.setCurrentItem(f.node(QStringLiteral("main() : int")));
    f.keys("x");
    ASSERT_EQ(f.ops.size(), 1u);
    EXPECT_EQ(f.ops[0].op, int(COutlineBar::HeadingDelete));
    EXPECT_FALSE(f.node(QStringLiteral("main() : int")));
    EXPECT_TRUE(f.node(QStringLiteral("f() : void")));
    // The heading's path is the file, a blank and the scopes joined to the name by ".".
    EXPECT_EQ(f.bar.fullPathText(f.node(QStringLiteral("f() : void"))),
              f.dir.filePath(QStringLiteral("a.cpp")) + QStringLiteral(" A.f() : void"));
}

TEST(OutlineBarHeadings, CommandLineKeysAndTheSearchFromIt)
{
    SHeadingFixture f;
    // With 0 the backward search further down may go round the end of the tree.
    f.globals.setEnum(GE::wrapScan2, 0);
    f.bar.setCurrentItem(f.node(QStringLiteral("A")));
    f.keys("/");
    EXPECT_EQ(f.opened, QLatin1String("/"));
    // While the line is typed, keys go to it and not to the tree.
    f.busy = true;
    // "ma" would set a mark on A if it reached the tree; instead both characters turn up at the
    // command line and the selection stays.
    f.keys("ma");
    EXPECT_EQ(f.passed, QLatin1String("ma"));
    EXPECT_EQ(f.current(), QLatin1String("A"));
    f.busy = false;
    // The incremental search moved the selection; the final line starts
    // again from the item where "/" was typed.
    f.bar.setCurrentItem(f.node(QStringLiteral("main() : int")));
    int chosenLine = 0;
    QObject::connect(&f.bar, &COutlineBar::headingLineChosen, [&](QWidget *, int line, bool) { chosenLine = line; });
    // "olDblclkToView" (on by default) keeps the view where it is ...
    EXPECT_TRUE(f.bar.searchByCommandLine(QStringLiteral("/f\\(\\)"), true, false));
    EXPECT_EQ(f.current(), QLatin1String("f() : void"));
    EXPECT_EQ(chosenLine, 0);
    // The pattern is stored without the character in front, which gives the direction instead.
    EXPECT_EQ(f.bar.lastSearchPattern, QLatin1String("f\\(\\)"));
    // ... except after a wrap around.
    f.keys("?");
    EXPECT_EQ(f.opened, QLatin1String("/?"));
    EXPECT_TRUE(f.bar.searchByCommandLine(QStringLiteral("?main"), true, false));
    EXPECT_EQ(f.current(), QLatin1String("main() : int"));
    EXPECT_EQ(chosenLine, 7);
    EXPECT_FALSE(f.bar.lastSearchForward);
    // A line of one character repeats the last pattern in its direction.
    f.globals.bools[GB::olDblclkToView] = false;
    chosenLine = 0;
    f.bar.setCurrentItem(f.docItem);
    f.keys("/");
    EXPECT_TRUE(f.bar.searchByCommandLine(QStringLiteral("/"), true, false));
    EXPECT_EQ(f.current(), QLatin1String("main() : int"));
    EXPECT_EQ(chosenLine, 7);
    // The last search went up; the single "/" keeps its pattern "main" but turns the direction
    // round.
    EXPECT_TRUE(f.bar.lastSearchForward);
    EXPECT_FALSE(f.bar.searchByCommandLine(QStringLiteral("/nothing"), true, false));
    f.keys(":");
    EXPECT_EQ(f.opened, QLatin1String("/?/:"));
}

TEST(OutlineBarHeadings, OutputKeysAndTheCommandList)
{
    SHeadingFixture f;
    f.keys("i");
    // The list starts with a line end, and each name is followed by one.
    EXPECT_EQ(f.output, QLatin1String("\r\nold.txt\r\nnew.txt\r\n"));
    f.output.clear();
    f.bar.setCurrentItem(f.bar.topLevelItem(0));  // the folder, without a view
    f.keys("!");
    EXPECT_EQ(f.output, QLatin1String("DIR closed\n"));
    f.output.clear();
    f.bar.setCurrentItem(f.docItem);
    f.keys("!");
    // For a document whose view is open the key writes nothing.
    EXPECT_TRUE(f.output.isEmpty());

    // The list: one row per key, every key a command of the tree.
    QStringList keys;
    for (const auto &row : COutlineBar::commandList())
        keys << QString::fromUtf16(row.key);
    // A command added to or taken from the list has to change this number too.
    EXPECT_EQ(keys.size(), 35);
    // removeDuplicates() returns how many entries it took out, so 0 means that no key appears
    // twice.
    EXPECT_EQ(keys.removeDuplicates(), 0);
    f.bar.setCurrentItem(f.docItem);
    QString offered;
    // Takes the place of the selection window: it keeps the keys on offer and returns the chosen
    // one. showCommandList() then runs it, so "j" moves from the document to its first heading, A.
    f.bar.pickCommand = [&](const QStringList &k, const QStringList &, const QStringList &) {
        offered = k.join(QString());
        return QStringLiteral("j");
    };
    f.bar.showCommandList();
    EXPECT_TRUE(offered.startsWith(QLatin1String(" /?:'`[]")));
    EXPECT_EQ(f.current(), QLatin1String("A"));
}

TEST(OutlineBarHeadings, WidthStepsOfTwentyPixels)
{
    // Supplies the application and the globals; the bar under test is the one made below, since a
    // dock's width only changes inside a main window.
    SBarFixture f;
    QMainWindow main;
    main.resize(800, 600);
    // Has the window as its parent, which deletes it.
    auto *bar = new COutlineBar(&main);
    main.setCentralWidget(new QWidget);
    main.addDockWidget(Qt::LeftDockWidgetArea, bar);
    main.show();
    main.resizeDocks({bar}, {200}, Qt::Horizontal);
    // The new width takes effect when the layout has run, so events are processed before each
    // reading.
    QApplication::processEvents();
    // Read back, not taken as 200, because the layout may settle on another width.
    const int before = bar->width();
    bar->handleKeyChar(u'3');
    bar->handleKeyChar(u'w');
    QApplication::processEvents();
    // The count multiplies the step, 3 * 20 = 60. "W" then takes one step back, which leaves 40.
    EXPECT_EQ(bar->width(), before + 60);
    bar->handleKeyChar(u'W');
    QApplication::processEvents();
    EXPECT_EQ(bar->width(), before + 40);
}

TEST(OutlineBarHeadings, SavedElsewhereTheItemMovesWithItsOutline)
{
    SHeadingFixture f;
    const int headings = f.docItem->childCount();
    ASSERT_GT(headings, 0);
    // Folded on purpose, so that the check after the move can tell whether the state of the
    // headings came along.
    f.docItem->child(0)->setExpanded(false);
    f.bar.updateFrameItem(
        COutlineBar::KindText, f.frame, nullptr, QStringLiteral("b.cpp"), f.dir.filePath(QStringLiteral("two/b.cpp")));
    QTreeWidgetItem *item = f.bar.findFrameItem(f.frame);
    // The same item, not a new one with equal text: pointers to it, such as "docItem", stay valid
    // through the move.
    EXPECT_EQ(item, f.docItem);
    EXPECT_EQ(f.bar.directoryOf(item->parent()), QDir::cleanPath(f.dir.filePath(QStringLiteral("two"))));
    EXPECT_EQ(item->text(0), QLatin1String("b.cpp"));
    EXPECT_EQ(item->childCount(), headings);
    EXPECT_FALSE(item->child(0)->isExpanded());
    // The old folder held nothing else and went.
    EXPECT_EQ(f.bar.topLevelItemCount(), 1);

    // A placeholder stays behind when asked to (projects that show all files).
    QWidget *other = f.open(QStringLiteral("c.txt"));
    QTreeWidgetItem *c = f.bar.findFrameItem(other);
    QTreeWidgetItem *oldFolder = c->parent();
    // The false asks for the old folder to keep an entry of the same name. That entry is of the
    // closed kind, while the moved item goes on as the open file.
    f.bar.moveItemTree(item->parent(), c, false);
    ASSERT_EQ(oldFolder->childCount(), 1);
    EXPECT_EQ(oldFolder->child(0)->text(0), QLatin1String("c.txt"));
    EXPECT_EQ(f.bar.getItemKind(oldFolder->child(0)), int(COutlineBar::ItemClosed));
    EXPECT_EQ(c->parent(), item->parent());
    EXPECT_EQ(f.bar.getItemKind(c), int(COutlineBar::ItemOpenFile));
}

}  // namespace
