/*
 * Checks two containers that are walked from the last element to the first and fill a removed
 * element's slot with the last one. ForeachContainer asks the items themselves whether they should
 * go and reports through callbacks, while ForeachList obeys the result its callback returns. The
 * container is handed raw pointers, so every test keeps its items alive in locals for as long as
 * the box is used. A running walk locks the container against removal but not against adding. The
 * random walk draws from the engine's generator, which is why it needs the engine fixture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <vector>

#include "LogLines.h"
#include "core/ForeachContainer.h"
#include "core/ForeachList.h"
#include "platform/time/Random.h"
#include "support/EngineFixture.h"

namespace {

// The walk asks autoRemove() before it visits an item, so setting flagged is enough to have the
// next DoForeach drop it.
struct Item : IAutoRemove {
    explicit Item(int id) : id(id) {}
    bool autoRemove() const override { return flagged; }
    int id;
    bool flagged = false;
};

std::vector<int> ids(const std::vector<Item*>& v) {
    std::vector<int> out;
    for (auto* p : v)
        out.push_back(p->id);
    return out;
}

} // namespace

TEST(ForeachContainer, WalksFromTheLastAndRemovesFlaggedItemsWithoutVisitingThem) {
    Item a(1), b(2), c(3), d(4);
    std::vector<int> visited, removed;
    ForeachContainer<Item*> box([&](Item* i) { visited.push_back(i->id); },
                                [&](Item* i) { removed.push_back(i->id); });
    for (Item* i : {&a, &b, &c, &d})
        box.Add(i);
    b.flagged = true;
    // The slots start as 1, 2, 3, 4. At slot 1 the flagged item goes and 4 moves down into its
    // place, giving 1, 4, 3. The walk then goes on to slot 0, so 4, which was visited first, is
    // not visited twice.
    box.DoForeach();
    EXPECT_EQ(visited, (std::vector<int>{4, 3, 1}));
    EXPECT_EQ(removed, (std::vector<int>{2}));
    // The last item took the removed one's slot.
    EXPECT_EQ(ids(box.getList()), (std::vector<int>{1, 4, 3}));
}

TEST(ForeachContainer, TheAheadHookHearsOfEveryStageOfAnItemBeforeTheWalkReachesIt) {
    // Enough items that every one below the first few is announced at all three stages.
    constexpr int n = 40;
    std::vector<Item> items;
    items.reserve(n);
    for (int k = 0; k < n; ++k)
        items.emplace_back(k);
    items[20].flagged = true;
    std::vector<int> visited, removed;
    std::map<int, std::vector<int>> stagesBeforeVisit;
    std::map<int, std::vector<int>> heard;
    ForeachContainer<Item*> box([&](Item* i) {
        visited.push_back(i->id);
        // This copies what was heard up to the visit. A stage announced too late would show up in
        // heard but not here.
        stagesBeforeVisit[i->id] = heard[i->id];
    },
                                [&](Item* i) { removed.push_back(i->id); });
    box.onAhead = [&](Item* i, int stage) { heard[i->id].push_back(stage); };
    // Addresses are taken only once the vector is complete, so no reallocation can leave the box
    // with dangling pointers.
    for (Item& i : items)
        box.Add(&i);
    box.DoForeach();
    // The walk itself is as without the hook.
    std::vector<int> expected;
    for (int k = n - 1; k >= 0; --k)
        if (k != 20) expected.push_back(k);
    EXPECT_EQ(visited, expected);
    EXPECT_EQ(removed, (std::vector<int>{20}));
    // Items far enough from the top hear stages 0, 1 and 2 in that order before their step.
    for (int k = 0; k < n - 3 * static_cast<int>(ForeachContainer<Item*>::kAhead); ++k) {
        // Item 20 is removed without a visit, so no copy of its stages was ever taken.
        if (k == 20) continue;
        EXPECT_EQ(stagesBeforeVisit[k], (std::vector<int>{0, 1, 2})) << k;
    }
}

TEST(ForeachContainer, RemoveAndRemoveAllDuringTheWalkAreRefused) {
    LogLines log;
    Item a(1), b(2);
    ForeachContainer<Item*> box;
    // The callback is set after construction because it has to capture the box itself.
    box.onForeach = [&](Item* i) {
        box.Remove(i);
        box.RemoveAll();
    };
    box.Add(&a);
    box.Add(&b);
    box.DoForeach();
    EXPECT_EQ(box.Count(), 2);
    // Two items are visited and each tries both calls once, which makes two refusals of either
    // kind.
    EXPECT_EQ(log.count("正在遍历，无法移除对象"), 2);
    EXPECT_EQ(log.count("正在遍历，无法清理容器"), 2);
    // The refusal lasts only as long as the walk: the same call now succeeds.
    box.Remove(&a);
    EXPECT_EQ(ids(box.getList()), (std::vector<int>{2}));
}

TEST(ForeachContainer, ItemsAddedDuringTheWalkWaitForTheNextOne) {
    Item a(1), b(2), extra(9);
    std::vector<int> visited;
    ForeachContainer<Item*> box;
    box.onForeach = [&](Item* i) {
        visited.push_back(i->id);
        // The new item lands at index 2, behind a walk that began at index 1 and moves down. The
        // check on Count() keeps the second walk, which already holds three items, from adding it
        // again.
        if (i->id == 1 && box.Count() == 2) box.Add(&extra);
    };
    box.Add(&a);
    box.Add(&b);
    a.flagged = false;
    box.DoForeach();
    EXPECT_EQ(visited, (std::vector<int>{2, 1}));
    visited.clear();
    box.DoForeach();
    EXPECT_EQ(visited, (std::vector<int>{9, 2, 1}));
}

TEST(ForeachContainer, RemoveAllCallsOnRemoveFromTheLast) {
    Item a(1), b(2), c(3);
    std::vector<int> removed;
    ForeachContainer<Item*> box(nullptr, [&](Item* i) { removed.push_back(i->id); });
    for (Item* i : {&a, &b, &c})
        box.Add(i);
    box.RemoveAll();
    EXPECT_EQ(removed, (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(box.Count(), 0);
}

TEST(ForeachContainer, ForeachWithPredicateStopsAtTheFirstMatch) {
    Item a(1), b(2), c(3);
    ForeachContainer<Item*> box;
    for (Item* i : {&a, &b, &c})
        box.Add(i);
    std::vector<int> seen;
    box.Foreach([&](Item* i) {
        seen.push_back(i->id);
        return i->id == 2;
    });
    EXPECT_EQ(seen, (std::vector<int>{3, 2}));
    seen.clear();
    // A callback that returns nothing cannot ask for a stop, so the walk runs to the first item.
    box.Foreach([&](Item* i) { seen.push_back(i->id); });
    EXPECT_EQ(seen, (std::vector<int>{3, 2, 1}));
}

class ForeachRandom : public nwtest::EngineFixture {};

TEST_F(ForeachRandom, RandomForeachVisitsEachItemOnceFromAUniformStart) {
    // A fixed seed makes the 4000 starts the same in every run, so the tolerance below cannot fail
    // now and then by chance.
    engine().setRandom(std::make_unique<plat::Random>(7));
    std::vector<Item> items;
    for (int i = 0; i < 4; ++i)
        items.emplace_back(i);
    ForeachContainer<Item*> box;
    for (auto& i : items)
        box.Add(&i);
    std::map<int, int> starts;
    for (int round = 0; round < 4000; ++round) {
        std::vector<int> seen;
        box.RandomForeach([&](Item* i) {
            seen.push_back(i->id);
            return false;
        });
        ASSERT_EQ(seen.size(), 4u);
        std::vector<int> sorted = seen;
        std::sort(sorted.begin(), sorted.end());
        ASSERT_EQ(sorted, (std::vector<int>{0, 1, 2, 3}));
        ++starts[seen.front()];
    }
    // Four equally likely starts give 1000 each over 4000 rounds. The standard deviation is about
    // 27, so 150 leaves more than five of them while still catching a lopsided draw.
    for (int s = 0; s < 4; ++s)
        EXPECT_NEAR(starts[s], 1000, 150) << s;

    ForeachContainer<Item*> one;
    one.Add(&items[0]);
    int visits = 0;
    one.RandomForeach([&](Item*) {
        ++visits;
        return false;
    });
    EXPECT_EQ(visits, 1);
    ForeachContainer<Item*> none;
    // On an empty container the callback must not run at all: a single call would raise visits to
    // 2.
    none.RandomForeach([&](Item*) { return ++visits > 0; });
    EXPECT_EQ(visits, 1);
}

TEST(ForeachContainer, WorksWithAFieldNamedAutoRemove) {
    // This type does not derive from IAutoRemove and has a plain bool in place of the method, so
    // the container has to read the flag in either form.
    struct Plain {
        bool autoRemove = false;
        int id = 0;
    };
    Plain a{false, 1}, b{true, 2};
    std::vector<int> visited;
    ForeachContainer<Plain*> box([&](Plain* p) { visited.push_back(p->id); });
    box.Add(&a);
    box.Add(&b);
    box.DoForeach();
    EXPECT_EQ(visited, (std::vector<int>{1}));
    EXPECT_EQ(box.Count(), 1);
}

TEST(ForeachList, RemoveSwapsInTheLastAndBreakStops) {
    ForeachList<int> list;
    for (int i = 1; i <= 5; ++i)
        list.push_back(i);
    std::vector<int> seen;
    // From 1, 2, 3, 4, 5 the walk sees 5, then removes 4 at index 3, where 5 takes the slot. It
    // goes on with 3 and stops at 2, so 5 is not seen again and 1 is never reached.
    list.onForeach = [&](int v) {
        seen.push_back(v);
        if (v == 4) return ForeachFunResult::Remove;
        if (v == 2) return ForeachFunResult::Break;
        return ForeachFunResult::Contine;
    };
    list.DoForeach();
    EXPECT_EQ(seen, (std::vector<int>{5, 4, 3, 2}));
    EXPECT_EQ(static_cast<std::vector<int>&>(list), (std::vector<int>{1, 2, 3, 5}));
}

TEST(ForeachList, RemovingEveryItemEmptiesTheList) {
    ForeachList<int> list;
    for (int i = 0; i < 6; ++i)
        list.push_back(i);
    int calls = 0;
    // The element being removed is the last one at every step, so there is no other element to
    // swap in, and the walk must end cleanly as the list shrinks to nothing.
    list.onForeach = [&](int) {
        ++calls;
        return ForeachFunResult::Remove;
    };
    list.DoForeach();
    EXPECT_EQ(calls, 6);
    EXPECT_TRUE(list.empty());
}

TEST(ForeachContainer, AThrowingCallbackDoesNotLeaveTheContainerLocked) {
    Item a(1), b(2);
    ForeachContainer<Item*> box([](Item*) { throw std::runtime_error("entity update failed"); });
    box.Add(&a);
    box.Add(&b);
    // The walking state has to be released as the exception passes through. Otherwise the Remove
    // below would be refused as if a walk were still running.
    EXPECT_THROW(box.DoForeach(), std::runtime_error);
    EXPECT_FALSE(box.isForeaching());
    box.Remove(&a);
    EXPECT_EQ(box.Count(), 1);
}
