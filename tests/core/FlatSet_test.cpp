#include <gtest/gtest.h>

#include <vector>

#include "core/FlatSet.h"
#include "core/InsertionSet.h"

TEST(FlatSet, KeepsEachValueOnceInOrder) {
    FlatSet<int> s;
    for (int v : {5, 1, 3, 1, 5})
        s.insert(v);
    EXPECT_EQ(std::vector<int>(s.begin(), s.end()), (std::vector<int>{1, 3, 5}));
    EXPECT_FALSE(s.insert(3));
    EXPECT_EQ(s.count(3), 1u);
    EXPECT_EQ(s.count(4), 0u);
    EXPECT_EQ(s.erase(3), 1u);
    EXPECT_EQ(s.erase(3), 0u);
    EXPECT_EQ(s.values(), (std::vector<int>{1, 5}));
}

// Both small sets keep the room they grew when cleared.
template <class Set> class SmallSets : public ::testing::Test {};
using SmallSetKinds = ::testing::Types<FlatSet<int>, InsertionSet<int>>;
TYPED_TEST_SUITE(SmallSets, SmallSetKinds);

TYPED_TEST(SmallSets, ClearingKeepsTheRoomItGrew) {
    TypeParam s;
    for (int v = 0; v < 32; ++v)
        s.insert(v);
    const int* before = &*s.begin();
    s.clear();
    EXPECT_TRUE(s.empty());
    for (int v = 31; v >= 0; --v)
        s.insert(v);
    EXPECT_EQ(&*s.begin(), before);
    EXPECT_EQ(s.size(), 32u);
}
