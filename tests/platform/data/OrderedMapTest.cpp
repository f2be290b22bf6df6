/*
 * Exercises a map that is searched by key but iterates in insertion order. keys() flattens the
 * contents to text, so one comparison covers keys, values and order at once. Overwriting an entry
 * leaves it in place, while erasing it and adding it again moves it to the end. Copies and moves
 * must carry the order along and keep lookups tied to their own entries.
 */
#include "platform/data/OrderedMap.h"

#include <gtest/gtest.h>

#include <string>

using plat::OrderedMap;

namespace {

// An entry is written as "c=1 " with its trailing space, which the expected strings repeat; an
// empty map gives an empty string.
std::string keys(const OrderedMap<std::string, int>& m) {
    std::string out;
    for (const auto& [k, v] : m)
        out += k + "=" + std::to_string(v) + " ";
    return out;
}

} // namespace

TEST(OrderedMap, IteratesInInsertionOrder) {
    OrderedMap<std::string, int> m;
    // The first keys are out of alphabetical order, so a sorted map would fail the comparison
    // below.
    m["c"] = 1;
    m["a"] = 2;
    m.insert({"b", 3});
    m.emplace("d", 4);
    EXPECT_EQ(keys(m), "c=1 a=2 b=3 d=4 ");
    EXPECT_EQ(m.size(), 4u);

    // Existing keys keep their place; insert keeps the old value, insert_or_assign replaces it.
    EXPECT_FALSE(m.insert({"a", 9}).second);
    m.insert_or_assign("c", 10);
    m["b"] = 30;
    EXPECT_EQ(keys(m), "c=10 a=2 b=30 d=4 ");
}

TEST(OrderedMap, EraseKeepsOrderAndReAddAppends) {
    OrderedMap<std::string, int> m{{"r1", 1}, {"r2", 2}, {"r3", 3}, {"r4", 4}};
    EXPECT_EQ(m.erase("r2"), 1u);
    // Erasing a missing key is harmless and reports 0 removed entries.
    EXPECT_EQ(m.erase("r2"), 0u);
    EXPECT_EQ(keys(m), "r1=1 r3=3 r4=4 ");
    m["r2"] = 5;
    EXPECT_EQ(keys(m), "r1=1 r3=3 r4=4 r2=5 ");
    // This removes the front entry, so the start of the order has to move on to r3.
    m.erase("r1");
    m.insert({"r1", 6});
    EXPECT_EQ(keys(m), "r3=3 r4=4 r2=5 r1=6 ");

    // Erase while walking.
    for (auto it = m.begin(); it != m.end();)
        it = it->second % 2 == 1 ? m.erase(it) : std::next(it);
    // The odd values 3 and 5 are gone. erase returns the iterator after the removed entry, so the
    // loop advances by itself only when it keeps one.
    EXPECT_EQ(keys(m), "r4=4 r1=6 ");
    EXPECT_FALSE(m.contains("r3"));
    m.clear();
    EXPECT_TRUE(m.empty());
    // A cleared map can be used again and starts a new order.
    m["x"] = 1;
    EXPECT_EQ(keys(m), "x=1 ");
}

TEST(OrderedMap, LookupAndStableReferences) {
    OrderedMap<std::string, int> m;
    m["first"] = 1;
    // The pointer is held across 1000 insertions and must still lead to the same value, so growth
    // may not move stored entries.
    int* first = m.get("first");
    for (int i = 0; i < 1000; ++i)
        m[std::to_string(i)] = i;
    EXPECT_EQ(first, m.get("first"));
    EXPECT_EQ(*first, 1);

    // The keys are std::string, yet a string_view can be used for the lookup.
    std::string_view key = "500";
    ASSERT_NE(m.get(key), nullptr);
    EXPECT_EQ(*m.get(key), 500);
    EXPECT_EQ(m.get("missing"), nullptr);
    EXPECT_TRUE(m.contains(std::string("999")));
    EXPECT_EQ(m.at("7"), 7);
    // A missing key has three outcomes: at() throws, get() returns null and find() returns end().
    EXPECT_THROW(m.at("nope"), std::out_of_range);
    EXPECT_EQ(m.find("nope"), m.end());
    EXPECT_EQ(m.find("3")->second, 3);
}

TEST(OrderedMap, CopiesAreIndependentAndKeepOrder) {
    OrderedMap<std::string, int> a{{"z", 1}, {"y", 2}};
    OrderedMap<std::string, int> b = a;
    b.erase("z");
    b["z"] = 3;
    EXPECT_EQ(keys(a), "z=1 y=2 ");
    EXPECT_EQ(keys(b), "y=2 z=3 ");
    // A lookup in the original must reach its own entry even after the copy has erased and
    // re-added that key.
    EXPECT_EQ(*a.get("z"), 1);
    a = b;
    EXPECT_EQ(keys(a), "y=2 z=3 ");
    // Equal contents do not mean shared storage: the write through a's pointer below must leave b
    // at 2.
    EXPECT_TRUE(a == b);
    *a.get("y") = 7;
    EXPECT_EQ(*b.get("y"), 2);

    OrderedMap<std::string, int> moved = std::move(a);
    EXPECT_EQ(keys(moved), "y=7 z=3 ");
    // Lookup and erase are tried after the move as well, since they need the key index and the
    // order to have moved together.
    EXPECT_EQ(*moved.get("z"), 3);
    moved.erase("y");
    EXPECT_EQ(keys(moved), "z=3 ");

    OrderedMap<int, std::string> byInt;
    byInt[3] = "c";
    byInt[1] = "a";
    // Sorted by number, 1 would come first; insertion order puts 3 there.
    EXPECT_EQ(byInt.begin()->first, 3);
    EXPECT_EQ(*byInt.get(1), "a");
}
