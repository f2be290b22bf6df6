/*
 * Drives TaskManager through the engine's stepped time and checks the order, spacing and progress
 * of its steps. The fixture's make() connects a task to shared counters, and recorder() builds
 * steps that note their index and start time before reporting. Steps are added before loadAll(),
 * which starts the first one at once; later ones start only as the test steps the engine. Failure,
 * repeated loading, late reports and nested tasks are covered as well.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "EngineFixture.h"
#include "core/TaskManager.h"

namespace {
struct TaskManagerTest : nwtest::EngineFixture {
    std::vector<float> progress;
    std::vector<int> started;
    std::vector<float> startedAt; // engine time at each step's start
    int completions = 0;
    bool result = false;

    std::shared_ptr<TaskManager> make(const std::string& name = {}) {
        auto t = TaskManager::create(name);
        // Both callbacks write into the fixture through this, so they must not run after the
        // fixture is gone.
        t->setLoadingCallback(
            [this](bool ok) {
                ++completions;
                result = ok;
            },
            [this](float p) { progress.push_back(p); });
        return t;
    }
    // A step that records its index and start time and reports at once.
    std::function<void(SuccessCallback)> recorder(int i, bool report = true) {
        // Captures the index and the flag by value, because the step runs long after recorder()
        // has returned.
        return [this, i, report](SuccessCallback cb) {
            started.push_back(i);
            startedAt.push_back(engine().time().time());
            cb(report);
        };
    }
};
} // namespace

TEST_F(TaskManagerTest, EmptyTaskCompletesInsideLoadAll) {
    auto t = make();
    t->loadAll();
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(result);
    // With no steps there is no starting 0, just the final 1.
    EXPECT_EQ(progress, (std::vector<float>{1.0f}));
    EXPECT_TRUE(t->destroyed);
}

TEST_F(TaskManagerTest, StepsRunOneAfterAnotherAtLeastAFrameApartWithWeightedProgress) {
    auto t = make("boot");
    t->addCall(recorder(0), 1);
    t->addCall(recorder(1), 2);
    t->addCall(recorder(2), 1);
    t->loadAll();
    EXPECT_EQ(started, (std::vector<int>{0}));
    step(2); // 0.033 s: the next step waits for 0.05 s
    EXPECT_EQ(started, (std::vector<int>{0}));
    step(); // 0.05 s
    EXPECT_EQ(started, (std::vector<int>{0, 1}));
    EXPECT_EQ(completions, 0);
    ASSERT_TRUE(stepUntil([&] { return completions > 0; }));
    EXPECT_EQ(started, (std::vector<int>{0, 1, 2}));
    ASSERT_EQ(startedAt.size(), 3u);
    // A step can start only on a frame, so the gap may exceed the 0.05 s wait by up to one frame.
    // The small extra term absorbs float error.
    for (size_t i = 1; i < startedAt.size(); ++i) {
        const float gap = startedAt[i] - startedAt[i - 1];
        EXPECT_GE(gap, 0.05f - 1e-4f) << "step " << i;
        EXPECT_LE(gap, 0.05f + kDt + 1e-4f) << "step " << i;
    }
    // The weights 1, 2 and 1 sum to 4, so the steps end at 1/4, 3/4 and 4/4, after a 0 at the
    // start.
    EXPECT_EQ(progress, (std::vector<float>{0.0f, 0.25f, 0.75f, 1.0f}));
    EXPECT_TRUE(log.contains("TaskManager(boot)执行索引：1 进度:0.25"));
}

TEST_F(TaskManagerTest, AFalseStepDoesNotStopTheChainButAThrowingOneDoes) {
    auto t = make();
    t->addCall(recorder(0, false), 1);
    t->addCall([](SuccessCallback) { throw std::runtime_error("bad step"); }, 1);
    t->addCall(recorder(2), 1);
    t->loadAll();
    ASSERT_TRUE(stepUntil([&] { return completions > 0; }));
    // Gives a wrongly surviving third step time to start, so its absence below means something.
    step(10); // nothing runs after the throw
    EXPECT_EQ(started, (std::vector<int>{0}));
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(result);
    EXPECT_TRUE(log.contains("TaskManager._processCalls index:1 err:bad step"));
}

TEST_F(TaskManagerTest, LoadAllTwiceStartsOnceAndLateCompletionsAreIgnored) {
    auto t = make();
    SuccessCallback held;
    // Keeps the report callback instead of calling it, which leaves the step open until the test
    // reports by hand.
    t->addCall([&](SuccessCallback cb) { held = cb; }, 1);
    t->loadAll();
    t->loadAll();
    ASSERT_TRUE(held);
    held(true);
    ASSERT_TRUE(stepUntil([&] { return completions > 0; }));
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(t->destroyed);
    held(true); // a late report of the disposed task
    step(10);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(progress, (std::vector<float>{0.0f, 1.0f}));
}

TEST_F(TaskManagerTest, ChildProgressFillsTheParentsCurrentStep) {
    auto outer = make();
    // Held outside the step, so the child outlives the call that creates it and can run its second
    // step in a later frame.
    std::shared_ptr<TaskManager> child;
    outer->addCall(recorder(0), 1);
    outer->addCall(
        [&](SuccessCallback cb) {
            child = TaskManager::create();
            child->setParent(outer);
            // The outer step's own callback becomes the child's completion, so the outer chain
            // moves on only when the child is done.
            child->setLoadingCallback(cb, nullptr);
            child->addCall([](SuccessCallback c) { c(true); }, 1);
            child->addCall([](SuccessCallback c) { c(true); }, 1);
            child->loadAll();
        },
        2);
    outer->addCall(recorder(2), 1);
    outer->loadAll();
    ASSERT_TRUE(stepUntil([&] { return completions > 0; }));
    // Outer weights 1+2+1: step 1 spans 0.25 .. 0.75, its child reports 0, 0.5 and 1.
    EXPECT_EQ(progress, (std::vector<float>{0.0f, 0.25f, 0.25f, 0.5f, 0.75f, 0.75f, 1.0f}));
}
