// The command registry: binders run in a fixed order whatever order they
// registered in, a later binder's handler for a shared id is the one that
// stays, a binder never runs with an object of another type, and a single
// command's update rule reaches the dispatcher.
#include "frame/cmddispatcher.h"
#include "frame/cmdregistry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct SPane {
    std::string log;
    bool ready = false;
};
struct SOther {};

void bindFirst(CCommandMap &map, SPane *p)
{
    map.on(1, [p] { p->log += "first1 "; });
    map.on(2, [p] { p->log += "first2 "; });
}
void bindSecond(CCommandMap &map, SPane *p)
{
    map.on(2, [p] { p->log += "second2 "; });
    map.on(3, [p] { p->log += "second3 "; });
}
void bindThird(CCommandMap &map, SPane *p)
{
    map.on(3, [p] { p->log += "third3 "; });
    map.onRange(4, 5, [p](int id) { p->log += "third" + std::to_string(id) + " "; });
}
void bindOther(CCommandMap &map, SOther *)
{
    map.on(9, [] {});
}

void runReady(SPane *p)
{
    p->log += "ready ";
}
void updateReady(SPane *p, SCmdUIState &state)
{
    state.enable(p->ready);
    state.setCheck(p->ready ? 1 : 0);
}

std::string runAll(const CCommandRegistry &r, SPane &pane)
{
    CCommandMap map;
    EXPECT_TRUE(r.bind(ECmdScope::ViewPane, map, &pane));
    for (int id : {1, 2, 3, 4})
        map.dispatch(id);
    return pane.log;
}

TEST(CommandRegistry, BindersRunInOrderWhateverTheRegistrationOrder)
{
    // (order, feature) of three binders, registered in every order the
    // table lists: the map comes out the same each time.
    const struct {
        const char *name;
        std::vector<int> registrationOrder;  // indexes into the binders below
    } cases[] = {
        {"as sorted", {0, 1, 2}},
        {"reversed", {2, 1, 0}},
        {"mixed", {1, 2, 0}},
    };
    struct SRow {
        int order;
        const char *feature;
        void (*bind)(CCommandMap &, SPane *);
    };
    // bindSecond and bindThird share the order: the feature name decides.
    const SRow rows[] = {{10, "a first", bindFirst}, {20, "b second", bindSecond}, {20, "c third", bindThird}};
    for (const auto &c : cases) {
        CCommandRegistry r;
        for (int i : c.registrationOrder)
            ASSERT_TRUE(r.add(ECmdScope::ViewPane, rows[i].order, rows[i].feature, rows[i].bind)) << c.name;
        SPane pane;
        // id 2: the second binder (order 20) replaced the first's (10);
        // id 3: of two binders of one order the feature named later binds
        // later, and its handler stays.
        EXPECT_EQ(runAll(r, pane), "first1 second2 third3 third4 ") << c.name;
        std::vector<std::string> features;
        for (const CCommandRegistry::SBinder *b : r.bindersOf(ECmdScope::ViewPane))
            features.push_back(b->feature);
        EXPECT_EQ(features, (std::vector<std::string>{"a first", "b second", "c third"})) << c.name;
    }
}

TEST(CommandRegistry, RefusesAnotherContextTypeAndASecondBinderOfAFeature)
{
    CCommandRegistry r;
    ASSERT_TRUE(r.add(ECmdScope::ViewPane, 10, "pane", bindFirst));
    // The scope's context is SPane now: another type is refused when
    // registering and when binding, and nothing runs.
    EXPECT_FALSE(r.add(ECmdScope::ViewPane, 20, "other", bindOther));
    EXPECT_FALSE(r.add(ECmdScope::ViewPane, 20, "pane", bindSecond));
    EXPECT_EQ(r.bindersOf(ECmdScope::ViewPane).size(), 1u);
    SOther other;
    CCommandMap map;
    EXPECT_FALSE(r.bind(ECmdScope::ViewPane, map, &other));
    EXPECT_FALSE(map.has(1));
    // Another scope has its own type; a scope nobody serves binds nothing.
    EXPECT_TRUE(r.add(ECmdScope::MainFrame, 10, "other", bindOther));
    EXPECT_TRUE(r.bind(ECmdScope::Application, map, &other));
    EXPECT_TRUE(map.handledIds().empty());
    // A scope whose binders all went takes a new type.
    r.remove(ECmdScope::ViewPane, "pane");
    EXPECT_TRUE(r.add(ECmdScope::ViewPane, 10, "other", bindOther));
}

TEST(CommandRegistry, SingleCommandCarriesItsUpdateRuleToTheDispatcher)
{
    CCommandRegistry r;
    ASSERT_TRUE(r.addCommand(ECmdScope::TextViewHost, 10, "ready", 7, runReady, updateReady));
    ASSERT_TRUE(r.addCommand<SPane>(ECmdScope::TextViewHost, 20, "plain", 8, runReady));
    EXPECT_FALSE(r.addCommand<SPane>(ECmdScope::TextViewHost, 30, "no handler", 9, nullptr));
    SPane pane;
    CCommandMapTarget target;
    ASSERT_TRUE(r.bind(ECmdScope::TextViewHost, target.commandMap(), &pane));
    CCommandDispatcher dispatcher;
    dispatcher.setChainBuilder([&](std::vector<ICommandTarget *> &chain) { chain.push_back(&target); });

    const struct {
        bool ready;
        int id;
        bool enabled;
        int check;
    } rows[] = {
        {false, 7, false, 0},  // the rule reads the context
        {true, 7, true, 1},
        {false, 8, true, 0},   // no rule: enabled because it is handled
        {false, 9, false, 0},  // refused: nobody handles it
    };
    for (const auto &row : rows) {
        pane.ready = row.ready;
        const SCmdUIState state = dispatcher.update(row.id);
        EXPECT_EQ(state.enabled, row.enabled) << row.id << " ready " << row.ready;
        EXPECT_EQ(state.check, row.check) << row.id << " ready " << row.ready;
    }
    EXPECT_TRUE(dispatcher.dispatch(7));
    EXPECT_TRUE(dispatcher.dispatch(8));
    EXPECT_FALSE(dispatcher.dispatch(9));
    EXPECT_EQ(pane.log, "ready ready ");
}

}  // namespace
