// The bridge between a secondary view and the vi engine: while the command
// line is open every key is the line's (its character, or the key table for
// a key without one when the view asks for that), while it is closed no key
// is taken; a view gets the installed maker's link, else one that does
// nothing.
#include "frame/ui/viewbridge.h"

#include <QGuiApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <vector>

namespace {

QGuiApplication *app()
{
    static int argc = 1;
    static char name[] = "frame_test_viewbridge";
    static char *argv[] = {name, nullptr};
    static QGuiApplication *a = qApp ? static_cast<QGuiApplication *>(qApp) : new QGuiApplication(argc, argv);
    return a;
}

struct SLink : IViewViLink {
    bool open = false;
    std::u16string typed;
    int keyTable = 0;
    bool commandLineOpen() const override { return open; }
    void type(char16_t ch, int) override { typed += ch; }
    bool runKeyTable(QKeyEvent *) override
    {
        ++keyTable;
        return true;
    }
};

struct SView : ISecondaryView {
    ESecondaryViewKind secondaryKind() const override { return ESecondaryViewKind::Html; }
    QWidget *secondaryWidget() override { return nullptr; }
    QString viewTitle() const override { return QStringLiteral("page"); }
};

}  // namespace

TEST(ViewBridge, AnOpenLineTakesEveryKeyAClosedOneNone)
{
    app();
    // clang-format off
    const struct { int key; Qt::KeyboardModifiers mods; const char *text; bool open; ELineOtherKeys others;
                   bool taken; char16_t typed; int keyTable; } cases[] = {
        {Qt::Key_Q,         Qt::NoModifier,      "q",    true,  ELineOtherKeys::Drop,     true,  u'q',  0},
        {Qt::Key_Return,    Qt::NoModifier,      "\r",   true,  ELineOtherKeys::Drop,     true,  u'\n', 0},
        {Qt::Key_Enter,     Qt::KeypadModifier,  "\r",   true,  ELineOtherKeys::KeyTable, true,  u'\n', 0},
        {Qt::Key_Escape,    Qt::NoModifier,      "\x1b", true,  ELineOtherKeys::Drop,     true,  27,    0},
        {Qt::Key_Backspace, Qt::NoModifier,      "\b",   true,  ELineOtherKeys::Drop,     true,  8,     0},
        {Qt::Key_Tab,       Qt::NoModifier,      "\t",   true,  ELineOtherKeys::Drop,     true,  9,     0},
        // Ctrl with a letter is the letter's control character.
        {Qt::Key_U,         Qt::ControlModifier, "",     true,  ELineOtherKeys::Drop,     true,  21,    0},
        // A key without a character: dropped, or handed to the key table.
        {Qt::Key_PageDown,  Qt::NoModifier,      "",     true,  ELineOtherKeys::Drop,     true,  0,     0},
        {Qt::Key_PageDown,  Qt::NoModifier,      "",     true,  ELineOtherKeys::KeyTable, true,  0,     1},
        {Qt::Key_F5,        Qt::NoModifier,      "",     true,  ELineOtherKeys::KeyTable, true,  0,     1},
        // The line closed: the view keeps the key.
        {Qt::Key_Q,         Qt::NoModifier,      "q",    false, ELineOtherKeys::Drop,     false, 0,     0},
        {Qt::Key_PageDown,  Qt::NoModifier,      "",     false, ELineOtherKeys::KeyTable, false, 0,     0},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << " open " << c.open);
        SLink link;
        link.open = c.open;
        QKeyEvent e(QEvent::KeyPress, c.key, c.mods, QString::fromLatin1(c.text));
        EXPECT_EQ(commandLineKey(link, &e, c.others), c.taken);
        EXPECT_EQ(link.typed, c.typed ? std::u16string(1, c.typed) : std::u16string());
        EXPECT_EQ(link.keyTable, c.keyTable);
    }
}

TEST(ViewBridge, ControlLettersOnlyWhenAsked)
{
    app();
    QKeyEvent ctrlU(QEvent::KeyPress, Qt::Key_U, Qt::ControlModifier);
    EXPECT_EQ(viCommandLineChar(&ctrlU), char16_t(21));
    EXPECT_EQ(viCommandLineChar(&ctrlU, false), char16_t(0));
}

TEST(ViewBridge, ViewsGetTheInstalledMakersLinkElseOneThatDoesNothing)
{
    SView view;
    std::unique_ptr<IViewViLink> plain = makeViewViLink(&view);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->commandLineOpen());
    EXPECT_EQ(plain->view(), nullptr);

    std::vector<ISecondaryView *> made;
    setViewViLinkMaker([&made](ISecondaryView *v) {
        made.push_back(v);
        auto link = std::make_unique<SLink>();
        link->open = true;
        return link;
    });
    std::unique_ptr<IViewViLink> link = makeViewViLink(&view);
    EXPECT_TRUE(link->commandLineOpen());
    EXPECT_EQ(made, std::vector<ISecondaryView *>{&view});

    // A maker that declines leaves the view a link all the same.
    setViewViLinkMaker([](ISecondaryView *) { return std::unique_ptr<IViewViLink>(); });
    EXPECT_TRUE(makeViewViLink(&view));
    setViewViLinkMaker(nullptr);
    EXPECT_FALSE(makeViewViLink(&view)->commandLineOpen());
}

TEST(ViewBridge, TheExCommandsFindTheirViewOnlyBehindALink)
{
    struct SHost {
        virtual ~SHost() = default;
    };
    struct SLinkHost : SHost, IViewViLink {
        ISecondaryView *shown = nullptr;
        ISecondaryView *view() const override { return shown; }
    };
    struct SOtherView : ISecondaryView {
        ESecondaryViewKind secondaryKind() const override { return ESecondaryViewKind::Directory; }
        QWidget *secondaryWidget() override { return nullptr; }
        QString viewTitle() const override { return QString(); }
    };
    SView page;
    SLinkHost link;
    link.shown = &page;
    SHost plain;
    EXPECT_EQ(secondaryViewOf<SView>(static_cast<SHost *>(&link)), &page);
    EXPECT_EQ(secondaryViewOf<SOtherView>(static_cast<SHost *>(&link)), nullptr);
    EXPECT_EQ(secondaryViewOf<SView>(&plain), nullptr);
    link.shown = nullptr;
    EXPECT_EQ(secondaryViewOf<SView>(static_cast<SHost *>(&link)), nullptr);
}
