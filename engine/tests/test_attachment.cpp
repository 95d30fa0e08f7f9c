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
    CScopedSignalConnection connection;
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

namespace {

struct SBase : IEngineAttachment {};
struct SDerived : SBase {};

enum class EKind { Base, Derived };

SBase &make(CEditEngine &e, EKind kind, bool member)
{
    if (kind == EKind::Base)
        return member ? e.attachment<SBase>() : attachment<SBase>(e);
    return member ? e.attachment<SDerived>() : attachment<SDerived>(e);
}

const SBase *seek(const CEditEngine &e, EKind kind, bool member)
{
    if (kind == EKind::Base)
        return member ? e.findAttachment<SBase>() : findAttachment<SBase>(e);
    return member ? e.findAttachment<SDerived>() : findAttachment<SDerived>(e);
}

}  // namespace

// The engine's members and the free functions (for code without the
// engine's definition) share one store, and both match the exact type: an
// attachment of a derived type is not found as its base, nor the reverse.
TEST(EngineAttachment, FoundByExactTypeWhicheverFormMadeIt)
{
    struct SRow {
        EKind made;
        bool madeByMember;
        EKind sought;
        bool soughtByMember;
        bool found;
    };
    const SRow rows[] = {
        {EKind::Base, false, EKind::Base, true, true},
        {EKind::Base, true, EKind::Base, false, true},
        {EKind::Derived, false, EKind::Derived, true, true},
        {EKind::Derived, true, EKind::Derived, false, true},
        {EKind::Derived, false, EKind::Base, true, false},
        {EKind::Derived, true, EKind::Base, false, false},
        {EKind::Base, false, EKind::Derived, true, false},
        {EKind::Base, true, EKind::Derived, false, false},
    };
    int index = 0;
    for (const SRow &row : rows) {
        auto e = engineOf(QStringLiteral("abc\n"));
        SBase &made = make(*e, row.made, row.madeByMember);
        EXPECT_EQ(&make(*e, row.made, !row.madeByMember), &made) << "row " << index << ": made once";
        const SBase *seen = seek(*e, row.sought, row.soughtByMember);
        EXPECT_EQ(seen, row.found ? &made : nullptr) << "row " << index;
        ++index;
    }
}
