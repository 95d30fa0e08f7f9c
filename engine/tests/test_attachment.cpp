// What higher layers keep with an engine: one attachment per type, made on
// first use, destroyed with the engine while its change signal still stands.
#include "engine/editengine.h"
#include "enginetestutil.h"

#include <gtest/gtest.h>

namespace {

struct SCounter : IEngineAttachment {
    int value = 0;
};

// Listens to the engine's changes and tells when it goes.
struct SListener : IEngineAttachment {
    boost::signals2::scoped_connection connection;
    int changes = 0;
    int *destroyed = nullptr;
    ~SListener() override
    {
        connection.disconnect();
        if (destroyed)
            ++*destroyed;
    }
};

}  // namespace

TEST(EngineAttachment, OnePerTypeMadeOnFirstUse)
{
    auto e = engineOf(QStringLiteral("abc\n"));
    const CEditEngine &reader = *e;
    EXPECT_EQ(reader.findAttachment<SCounter>(), nullptr);
    e->attachment<SCounter>().value = 5;
    EXPECT_EQ(e->attachment<SCounter>().value, 5) << "the same one again";
    ASSERT_NE(reader.findAttachment<SCounter>(), nullptr);
    EXPECT_EQ(reader.findAttachment<SListener>(), nullptr) << "another type has its own";
    auto other = engineOf(QStringLiteral("x\n"));
    EXPECT_EQ(other->findAttachment<SCounter>(), nullptr) << "another engine has its own";
}

TEST(EngineAttachment, DestroyedWithTheEngineBeforeItsSignal)
{
    int destroyed = 0;
    {
        auto e = engineOf(QStringLiteral("abc\n"));
        SListener &l = e->attachment<SListener>();
        l.destroyed = &destroyed;
        l.connection = e->changeSignal().connect([&l](const STextChange &) { ++l.changes; });
        STextPos p(1, 0);
        ASSERT_TRUE(e->insertText(p, QStringLiteral("x")));
        EXPECT_EQ(l.changes, 1);
    }
    EXPECT_EQ(destroyed, 1);
}
