/*
 * Checks a set that walks its values in order of arrival: inserting a value again leaves it where
 * it is, and erasing one closes the gap without disturbing the rest.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/InsertionSet.h"

TEST(InsertionSet, WalksInTheOrderValuesCame) {
    InsertionSet<int> s;
    for (int v : {5, 1, 3, 1, 5, 2})
        s.insert(v);
    EXPECT_EQ(std::vector<int>(s.begin(), s.end()), (std::vector<int>{5, 1, 3, 2}));
    EXPECT_FALSE(s.insert(3));
    EXPECT_EQ(s.count(3), 1u);
    EXPECT_EQ(s.count(4), 0u);
    EXPECT_EQ(s.erase(1), 1u);
    EXPECT_EQ(s.erase(1), 0u);
    EXPECT_EQ(s.erase(4), 0u);
    // A value back after it left comes last.
    EXPECT_TRUE(s.insert(1));
    EXPECT_EQ(s.values(), (std::vector<int>{5, 3, 2, 1}));
    EXPECT_TRUE(s.contains(2));
    EXPECT_EQ(s.size(), 4u);
}

TEST(InsertionSet, ErasingKeepsTheOthersInOrderAndFindable) {
    InsertionSet<int> s;
    // Since 7 and 41 share no factor, this yields each value from 1 to 40 once in mixed order,
    // beginning 34, 27.
    for (int v = 40; v > 0; --v)
        s.insert(v * 7 % 41);
    std::vector<int> want(s.begin(), s.end());
    // 0 was never inserted, so the loop also covers erasing a missing value.
    for (int v : {0, 13, 7, 40, 28}) {
        const bool had = s.contains(v);
        EXPECT_EQ(s.erase(v), had ? 1u : 0u) << v;
        std::erase(want, v);
    }
    EXPECT_EQ(s.values(), want);
    for (int v : want)
        EXPECT_TRUE(s.contains(v)) << v;
}
