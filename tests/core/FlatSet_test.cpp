/*
 * Checks that the small containers keep sorted keys without duplicates, report through insert and
 * erase whether anything changed, and hold on to their storage across a clear. Both set kinds
 * share one typed test for the storage rule, and the map has its own version because it is filled
 * through operator[].
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/FlatMap.h"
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
    // The address of the first element stands for the buffer: had clear given the memory back, or
    // had the refill grown it, the address taken later would most likely differ.
    const int* before = &*s.begin();
    s.clear();
    EXPECT_TRUE(s.empty());
    // Descending order puts every value at the front of a sorted set, so the room has to last
    // under shifting and not just under appends.
    for (int v = 31; v >= 0; --v)
        s.insert(v);
    EXPECT_EQ(&*s.begin(), before);
    EXPECT_EQ(s.size(), 32u);
}

TEST(FlatMap, FindsInsertsAndErasesByKey) {
    FlatMap<int, float> m;
    EXPECT_EQ(m.find(2), m.end());
    m[5] = 0.5f;
    m[1] = 0.1f;
    m[3] = 0.3f;
    m[5] = 5.0f; // an existing key keeps its place
    ASSERT_NE(m.find(5), m.end());
    EXPECT_EQ(m.find(5)->second, 5.0f);
    EXPECT_EQ(m[7], 0.0f); // a new key reads as a default value
    std::vector<int> keys;
    for (const auto& [k, v] : m)
        keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<int>{1, 3, 5, 7}));
    EXPECT_EQ(m.erase(3), 1u);
    EXPECT_EQ(m.erase(3), 0u);
    EXPECT_FALSE(m.contains(3));
    EXPECT_TRUE(m.contains(1));
    EXPECT_EQ(m.size(), 3u);
}

TEST(FlatMap, ClearingKeepsTheRoomItGrew) {
    FlatMap<int, int> m;
    for (int k = 0; k < 32; ++k)
        m[k] = k;
    const auto* before = &*m.begin();
    m.clear();
    EXPECT_TRUE(m.empty());
    for (int k = 31; k >= 0; --k)
        m[k] = -k;
    EXPECT_EQ(&*m.begin(), before);
    // The first pass stored 4 under key 4, so -4 proves that the lookup reads the refill and not a
    // leftover.
    EXPECT_EQ(m.find(4)->second, -4);
}
