// The engine's change signal: the order listeners hear in, listeners that
// connect and disconnect while it is told, and connections that outlive it.
#include "engine/changesignal.h"
#include "engine/editengine.h"
#include "enginetestutil.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using CSignal = CChangeSignal<int>;

}  // namespace

// Front connects go ahead of every listener already there, back connects after them. "b1f2b3f4"
// builds 1, then 21, then 213, then 4213.
TEST(ChangeSignal, OrderOfListeners)
{
    // Each step connects one listener ('b' back, 'f' front); the telling's
    // order of names follows.
    struct SCase {
        const char *steps;
        const char *heard;
    } const cases[] = {
        {"b1b2b3", "123"},
        {"b1f2", "21"},
        {"f1f2b3", "213"},
        {"b1f2b3f4", "4213"},
    };
    for (const SCase &c : cases) {
        CSignal s;
        std::string heard;
        // Holds the connections until the telling is over. A scoped connection dropped inside the
        // loop would disconnect its listener before s(0).
        std::vector<CScopedSignalConnection> kept;
        // A step is two characters, p[0] for the side and p[1] for the name, so steps must have
        // even length or the loop would jump over the terminating null.
        for (const char *p = c.steps; *p; p += 2) {
            const char name = p[1];
            auto fn = [&heard, name](int) { heard += name; };
            kept.emplace_back(p[0] == 'f' ? s.connect(signalAtFront, fn) : s.connect(fn));
        }
        s(0);
        EXPECT_EQ(heard, c.heard) << c.steps;
    }
}

TEST(ChangeSignal, DisconnectAndConnectWhileTold)
{
    CSignal s;
    std::string heard;
    CSignalConnection second, late;
    bool connectLate = true;
    CScopedSignalConnection first = s.connect([&](int) {
        heard += 'a';
        second.disconnect();  // not heard from this telling on
        // Without the flag, each telling would connect one more 'l' listener.
        if (connectLate) {
            connectLate = false;
            late = s.connect([&](int) { heard += 'l'; });  // first heard next time
        }
    });
    second = s.connect([&](int) { heard += 'b'; });
    s(0);
    EXPECT_EQ(heard, "a");
    EXPECT_FALSE(second.connected());
    EXPECT_TRUE(late.connected());
    heard.clear();
    s(0);
    EXPECT_EQ(heard, "al");
}

TEST(ChangeSignal, ListenerDisconnectsItselfAndTellsAgain)
{
    CSignal s;
    std::vector<int> heard;
    // Declared before the connect so that the lambda can capture it by reference; it is assigned
    // before the first telling, when the lambda may use it.
    CSignalConnection self;
    self = s.connect([&](int v) {
        heard.push_back(v);
        if (v == 1)
            s(2);  // told again from inside: heard at once
        if (v == 2)
            self.disconnect();
    });
    CScopedSignalConnection other = s.connect([&](int v) { heard.push_back(10 + v); });
    s(1);
    // s(1) pushes 1 and then tells 2 from inside: the listener pushes 2 and disconnects itself,
    // and other pushes 12. Back in the outer telling, other pushes 11.
    EXPECT_EQ(heard, (std::vector<int>{1, 2, 12, 11}));
    heard.clear();
    s(3);
    EXPECT_EQ(heard, (std::vector<int>{13}));
    EXPECT_FALSE(s.empty());
    other.disconnect();
    s(4);
    EXPECT_TRUE(s.empty()) << "disconnected listeners are let go after a telling";
}

TEST(ChangeSignal, ConnectionsOutliveTheSignal)
{
    CSignalConnection plain;
    CScopedSignalConnection scoped;
    {
        // On the heap in an inner block, so the signal is destroyed while both connections still
        // exist.
        auto s = std::make_unique<CSignal>();
        plain = s->connect([](int) {});
        scoped = s->connect([](int) {});
        EXPECT_TRUE(plain.connected());
        EXPECT_TRUE(scoped.connected());
    }
    EXPECT_FALSE(plain.connected());
    EXPECT_FALSE(scoped.connected());
    plain.disconnect();  // nothing left to disconnect
}

TEST(ChangeSignal, ScopedConnectionEndsWithItsScope)
{
    CSignal s;
    int heard = 0;
    {
        CScopedSignalConnection c = s.connect([&](int) { ++heard; });
        s(0);
        // The move passes the one listener on, so the next telling adds 1, not 2, and the listener
        // ends with moved at the closing brace.
        CScopedSignalConnection moved = std::move(c);
        EXPECT_FALSE(c.connected());
        EXPECT_TRUE(moved.connected());
        s(0);
    }
    s(0);
    EXPECT_EQ(heard, 2);
    CScopedSignalConnection kept = s.connect([&](int) { ++heard; });
    // Only the new listener hears the next telling: 2 + 10 = 12, where a surviving first one would
    // give 13.
    kept = s.connect([&](int) { heard += 10; });  // the first one goes
    s(0);
    EXPECT_EQ(heard, 12);
}

TEST(ChangeSignal, EngineTellsEveryListenerOfAnEdit)
{
    auto e = engineOf(QStringLiteral("abc\n"));
    std::vector<int> lines;
    int lineSignals = 0;
    CScopedSignalConnection a = e->changeSignal().connect([&](const STextChange &c) { lines.push_back(c.firstLine); });
    // Connected second but at the front; the negated line shows in the vector which listener ran
    // first.
    CScopedSignalConnection b =
        e->changeSignal().connect(signalAtFront, [&](const STextChange &c) { lines.push_back(-c.firstLine); });
    CScopedSignalConnection t = e->textChangedSignal().connect([&](const STextPos &, int, int) { ++lineSignals; });
    STextPos p(1, 1);
    ASSERT_TRUE(e->insertText(p, QStringLiteral("x")));
    EXPECT_EQ(lines, (std::vector<int>{-1, 1}));
    EXPECT_EQ(lineSignals, 1);
}
