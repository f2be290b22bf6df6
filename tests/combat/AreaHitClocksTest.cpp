// The areas' per-role hit clocks: each area's own, forgotten when cleared, kept however many run at
// once, and a spent clock rules as no clock would.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "combat/BulletAreas.h"

namespace {

// Stand-ins for roles: the clocks only compare their addresses.
struct Roles {
    explicit Roles(size_t n) : cells(n) {}
    const EntityRole* operator[](size_t i) const { return reinterpret_cast<const EntityRole*>(&cells[i]); }
    std::vector<std::max_align_t> cells;
};

// The area rule: a role is hit when the battle time is past its clock.
bool hits(const AreaHitClocks& c, const EntityRole* r, float now) {
    return now > c.next(r);
}

} // namespace

TEST(AreaHitClocks, EachAreaKeepsItsOwnClocksUntilCleared) {
    Roles roles(2);
    AreaHitClocks a, b;
    EXPECT_EQ(a.next(roles[0]), 0.0f);
    a.set(roles[0], 1.5f, 1.0f);
    b.set(roles[0], 2.5f, 1.0f);
    a.set(roles[1], 1.25f, 1.0f);
    EXPECT_EQ(a.next(roles[0]), 1.5f);
    EXPECT_EQ(b.next(roles[0]), 2.5f);
    EXPECT_EQ(a.next(roles[1]), 1.25f);
    // Setting again replaces.
    a.set(roles[0], 2.0f, 1.5f);
    EXPECT_EQ(a.next(roles[0]), 2.0f);
    a.clear();
    EXPECT_EQ(a.next(roles[0]), 0.0f);
    EXPECT_EQ(a.next(roles[1]), 0.0f);
    EXPECT_EQ(b.next(roles[0]), 2.5f);
    a.set(roles[1], 3.0f, 2.0f);
    EXPECT_EQ(a.next(roles[1]), 3.0f);
}

TEST(AreaHitClocks, AnAreaMadeAfterAnotherWentStartsWithoutClocks) {
    Roles roles(3);
    auto first = std::make_unique<AreaHitClocks>();
    for (size_t i = 0; i < 3; ++i)
        first->set(roles[i], 9.0f, 1.0f);
    first.reset();
    AreaHitClocks next;
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(next.next(roles[i]), 0.0f) << i;
}

TEST(AreaHitClocks, EveryRunningClockIsKeptHoweverManyRun) {
    // Far more than the store first holds, in several areas, none spent.
    constexpr size_t kRoles = 6000;
    Roles roles(kRoles);
    AreaHitClocks areas[3];
    for (size_t i = 0; i < kRoles; ++i)
        for (size_t k = 0; k < 3; ++k)
            areas[k].set(roles[i], 10.0f + static_cast<float>(i) + 0.25f * static_cast<float>(k), 1.0f);
    for (size_t i = 0; i < kRoles; ++i)
        for (size_t k = 0; k < 3; ++k)
            ASSERT_EQ(areas[k].next(roles[i]), 10.0f + static_cast<float>(i) + 0.25f * static_cast<float>(k))
                << i << " " << k;
}

TEST(AreaHitClocks, ASpentClockRulesAsNoClock) {
    // Clocks that run out at 1.5 s, then enough new ones at 2 s that the spent ones' places are
    // taken; a clock ending exactly now still holds its role back.
    constexpr size_t kOld = 3000, kNew = 6000;
    Roles roles(kOld + kNew);
    AreaHitClocks area, other;
    for (size_t i = 0; i < kOld; ++i)
        area.set(roles[i], 1.5f, 1.0f);
    other.set(roles[0], 2.0f, 1.0f);
    for (size_t i = kOld; i < kOld + kNew; ++i)
        area.set(roles[i], 2.5f, 2.0f);
    for (size_t i = 0; i < kOld; ++i) {
        ASSERT_TRUE(hits(area, roles[i], 2.0f)) << i;
        ASSERT_TRUE(hits(area, roles[i], 7.0f)) << i;
    }
    for (size_t i = kOld; i < kOld + kNew; ++i) {
        ASSERT_FALSE(hits(area, roles[i], 2.5f)) << i;
        ASSERT_TRUE(hits(area, roles[i], 2.5001f)) << i;
    }
    EXPECT_FALSE(hits(other, roles[0], 2.0f));
    EXPECT_TRUE(hits(other, roles[0], 2.0625f));
    // At the battle's start a role without a clock is not hit yet.
    AreaHitClocks fresh;
    EXPECT_FALSE(hits(fresh, roles[0], 0.0f));
}
