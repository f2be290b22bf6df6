// Goal counters: targets, commit modes, the id-list cache, owners and events, the saving switch
// and the record.
#include <gtest/gtest.h>

#include <climits>

#include "core/FileRecord.h"
#include "core/Pool.h"
#include "platform/data/Json.h"
#include "progression/GoalQuestRows.h"

namespace {

using nwtest::GoalQuestFixture;
using plat::LogLevel;

// Puts six goal rows into the table that the tests share: three count T_KILL, two T_TIME and one
// T_LV. A row by itself counts nothing; a goal takes commits only after a test registers it, so
// each test picks its goals with reg() or registerGoal().
class GoalCommit : public GoalQuestFixture {
  protected:
    void SetUp() override {
        // The arguments are the action, the target (empty accepts any), the comparison, the value
        // to compare with, and whether registering again starts the counter afresh. With "min" and
        // 5 the goal is done from 5 upwards.
        goals["t_any"] = goal("T_KILL", "", "min", 5, true);
        goals["t_hulk"] = goal("T_KILL", "2004", "min", 3, true);
        goals["t_max"] = goal("T_TIME", "", "max", 5, true);
        goals["t_avg"] = goal("T_TIME", "", "avg", 1, true);
        goals["t_keep"] = goal("T_LV", "", "min", 2, false);
        goals["t_later"] = goal("T_KILL", "", "min", 1, true);
        // Runs last because the rows have to be in place before the base start-up. A test that
        // adds rows later has to call relaunchWithRows() for the same reason.
        GoalQuestFixture::SetUp();
    }
    static GoalUserData owner(const std::string& q) { return {GOAL_TYPE::QUEST, q}; }
    // The owner passed is the address of a local that is gone when reg() returns. Tests still
    // expect that owner in later events, so registerGoal must not depend on the pointer staying
    // valid.
    void reg(const std::string& id, const std::string& q) {
        const GoalUserData o = owner(q);
        mGoal::registerGoal(id, &o);
    }
};

using GoalSaving = GoalCommit;

// A commit with a target reaches both the goals for that target and the goals without one, while a
// commit without a target reaches only the latter. So t_hulk gets just the first 2, and t_any gets
// 2 + 4 + 1 = 7.
TEST_F(GoalCommit, ATargetedCommitAlsoCountsGoalsWithoutTarget) {
    reg("t_any", "qa");
    reg("t_hulk", "qh");
    mGoal::commit("T_KILL", 2, "2004", GOAL_COMMIT_MODE::ADD);
    EXPECT_EQ(mGoal::getCurValue("t_any"), 2);
    EXPECT_EQ(mGoal::getCurValue("t_hulk"), 2);
    // Takes t_any from 2 to 6 and past its value of 5, which is the single flip expected below.
    // The next commit moves it from 6 to 7, already done, and announces nothing.
    mGoal::commit("T_KILL", 4, "", GOAL_COMMIT_MODE::ADD);
    mGoal::commit("T_KILL", 1, "2001", GOAL_COMMIT_MODE::ADD);
    EXPECT_EQ(mGoal::getCurValue("t_any"), 7);
    EXPECT_EQ(mGoal::getCurValue("t_hulk"), 2);
    const std::vector<GoalSeen> flips = {{"t_any", "qa", true}};
    EXPECT_EQ(goalEvents, flips);
}

TEST_F(GoalCommit, ModesChangeTheCounterAndFlipsAreAnnounced) {
    struct Case {
        const char* name;
        int start;
        GOAL_COMMIT_MODE mode;
        int amount;
        int expect;
        std::vector<bool> flips; // isDone of each announced flip
    };
    // The goal is done from 5 upwards. ADD takes 3 + 2 to exactly 5, which already counts as done;
    // BIGGER keeps the larger of counter and amount, so 7 against 2 stays 7; RESET overwrites, so
    // 7 becomes 2 and the goal flips back to not done.
    const Case cases[] = {
        {"add to done", 3, GOAL_COMMIT_MODE::ADD, 2, 5, {true}},
        {"add below", 0, GOAL_COMMIT_MODE::ADD, 4, 4, {}},
        {"bigger keeps a larger counter", 7, GOAL_COMMIT_MODE::BIGGER, 2, 7, {}},
        {"bigger raises", 1, GOAL_COMMIT_MODE::BIGGER, 6, 6, {true}},
        {"reset lowers a done goal", 7, GOAL_COMMIT_MODE::RESET, 2, 2, {false}},
        {"unknown mode leaves it", 3, static_cast<GOAL_COMMIT_MODE>(9), 100, 3, {}},
    };
    int commitAmounts = 0;
    // Registered once for the whole table, so the count it keeps is set back to zero for each
    // case. The any_cast has to name the exact pointer type, const included, or it throws.
    KVEventDispatcher::RegisterCommonEvent(BASE_MSG::GOAL_COMMIT_AMOUNT, [&](const std::any& a) {
        EXPECT_EQ(std::any_cast<const GoalUserData*>(a)->data, "qa");
        ++commitAmounts;
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reg("t_any", "qa"); // fresh: the goal resets
        // The starting value goes in through a RESET commit, which can itself flip the goal (a
        // start of 7 does) and reports an amount. Both records are therefore cleared after it, so
        // that only the commit under test is measured.
        if (c.start) mGoal::commit("T_KILL", c.start, "", GOAL_COMMIT_MODE::RESET);
        goalEvents.clear();
        commitAmounts = 0;
        mGoal::commit("T_KILL", c.amount, "", c.mode);
        EXPECT_EQ(mGoal::getCurValue("t_any"), c.expect);
        std::vector<bool> flips;
        for (const GoalSeen& g : goalEvents)
            flips.push_back(g.isDone);
        EXPECT_EQ(flips, c.flips);
        EXPECT_EQ(commitAmounts, 1); // every commit of an owned goal reports its amount
    }
}

// The first commit stores the list of ids for T_KILL. If registering t_later did not reach that
// list, the second commit would miss it and its counter would stay at 0 instead of 1.
TEST_F(GoalCommit, AGoalRegisteredAfterItsListWasCachedCountsNextTime) {
    reg("t_any", "qa");
    mGoal::commit("T_KILL", 1, "", GOAL_COMMIT_MODE::ADD); // caches the id list
    reg("t_later", "ql");
    mGoal::commit("T_KILL", 1, "", GOAL_COMMIT_MODE::ADD);
    EXPECT_EQ(mGoal::getCurValue("t_any"), 2);
    EXPECT_EQ(mGoal::getCurValue("t_later"), 1);
    // Removal has to work against the cached list too: the third commit must pass over the missing
    // id and still raise t_any from 2 to 3.
    mGoal::unregister("t_later");
    mGoal::commit("T_KILL", 1, "", GOAL_COMMIT_MODE::ADD);
    EXPECT_FALSE(mGoal::exists("t_later"));
    EXPECT_EQ(mGoal::getCurValue("t_any"), 3);
}

// A null owner is allowed. The counter still moves and the goal still becomes done (9 against 5),
// but neither the state change nor the commit amount is announced, since there is nobody to name
// in them.
TEST_F(GoalCommit, AGoalWithoutOwnerCountsSilently) {
    mGoal::registerGoal("t_any", nullptr);
    int amounts = 0;
    KVEventDispatcher::RegisterCommonEvent(BASE_MSG::GOAL_COMMIT_AMOUNT, [&](const std::any&) { ++amounts; });
    mGoal::commit("T_KILL", 9, "", GOAL_COMMIT_MODE::ADD);
    EXPECT_EQ(mGoal::getCurValue("t_any"), 9);
    EXPECT_TRUE(mGoal::isDone("t_any"));
    EXPECT_TRUE(goalEvents.empty());
    EXPECT_EQ(amounts, 0);
}

// For a row that does not reset, a second registration logs a warning and changes neither counter
// nor owner, and unregister has no effect. Had the goal left, the commit of 2 would have found
// nothing to raise and the value would read 0.
TEST_F(GoalCommit, ANonResetGoalRegisteredAgainKeepsItsCounterAndFirstOwner) {
    reg("t_keep", "first");
    mGoal::commit("T_LV", 1, "", GOAL_COMMIT_MODE::BIGGER);
    reg("t_keep", "second");
    EXPECT_EQ(logged(LogLevel::Warn, "goal[t_keep] is registered and it will be not reset!!!"), 1);
    mGoal::unregister("t_keep"); // never leaves
    mGoal::commit("T_LV", 2, "", GOAL_COMMIT_MODE::BIGGER);
    EXPECT_EQ(mGoal::getCurValue("t_keep"), 2);
    // The flip names "first", which shows that the second registration did not replace the owner.
    const std::vector<GoalSeen> flips = {{"t_keep", "first", true}};
    EXPECT_EQ(goalEvents, flips);
}

// A "max" goal is done while its counter is at most its value: 0 and 5 both pass, and 6 is the
// first value that fails, so the only flip is to not done. The remaining amount may go negative, 5
// - 6 = -1, while progress stays at 1 instead of 6/5.
TEST_F(GoalCommit, AMaxGoalIsDoneFromTheStartUntilItPassesItsValue) {
    reg("t_max", "qm");
    EXPECT_TRUE(mGoal::isDone("t_max"));
    mGoal::commit("T_TIME", 5, "", GOAL_COMMIT_MODE::ADD);
    EXPECT_TRUE(goalEvents.empty());
    mGoal::commit("T_TIME", 1, "", GOAL_COMMIT_MODE::ADD);
    const std::vector<GoalSeen> flips = {{"t_max", "qm", false}};
    EXPECT_EQ(goalEvents, flips);
    EXPECT_EQ(mGoal::getDeltaValue("t_max"), -1);
    EXPECT_FLOAT_EQ(mGoal::getProgress("t_max"), 1.0f);
}

TEST_F(GoalCommit, AnUnknownGoalTypeIsNeverDoneAndLogsOnEachCheck) {
    reg("t_avg", "qx");
    mGoal::commit("T_TIME", 3, "", GOAL_COMMIT_MODE::ADD); // two checks: before and after
    EXPECT_FALSE(mGoal::isDone("t_avg"));
    // A commit checks the goal before and after changing the counter, which gives two lines, and
    // the isDone() call above gives the third. Both checks in the commit say not done, so no flip
    // is announced.
    EXPECT_EQ(logged(LogLevel::Error, "can't find goal type avg"), 3);
    EXPECT_TRUE(goalEvents.empty());
}

// Covers two situations with the same neutral answers: an id that has no row at all, and one that
// has a row but is not registered.
TEST_F(GoalCommit, QueriesOfUnknownOrUnregisteredGoalsAreNeutral) {
    for (const char* id : {"no_such_goal", "t_any"}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(mGoal::exists(id));
        EXPECT_FALSE(mGoal::isDone(id));
        EXPECT_EQ(mGoal::getCurValue(id), 0);
        EXPECT_FLOAT_EQ(mGoal::getProgress(id), 0.0f);
    }
    EXPECT_EQ(mGoal::getDbValue("no_such_goal"), 0);
    // The row's value can be read without registration, and the remaining amount is then the whole
    // value, 5 - 0 = 5.
    EXPECT_EQ(mGoal::getDbValue("t_any"), 5);
    EXPECT_EQ(mGoal::getDeltaValue("t_any"), 5);
    mGoal::registerGoal("no_such_goal", nullptr);
    mGoal::unregister("no_such_goal");
    // Seven is the number of calls made above with the missing id: four in the loop, then
    // getDbValue, registerGoal and unregister. An extra lookup inside one of them would change
    // this count.
    EXPECT_EQ(logged(LogLevel::Error, "can't find data in goal_db by id [no_such_goal]"), 7);
    mGoal::commit("NOBODY_LISTENS", 1, "x", GOAL_COMMIT_MODE::ADD);
    // Committing an action that no goal has must not leave a list behind, so the lookup still
    // gives null.
    EXPECT_EQ(mGoal::getGoalList("NOBODY_LISTENS", "", false), nullptr);
}

// INT_MAX - 2 + 10 does not fit in an int, so the counter stops at INT_MAX and one warning is
// logged. The remaining amount, 5 - INT_MAX, is negative but still fits.
TEST_F(GoalCommit, AnAddCounterStopsAtTheIntegerMaximum) {
    reg("t_any", "qa");
    mGoal::commit("T_KILL", INT_MAX - 2, "", GOAL_COMMIT_MODE::RESET);
    mGoal::commit("T_KILL", 10, "", GOAL_COMMIT_MODE::ADD);
    EXPECT_EQ(mGoal::getCurValue("t_any"), INT_MAX);
    EXPECT_EQ(logged(LogLevel::Warn, "counter of goal t_any out of range"), 1);
    EXPECT_EQ(mGoal::getDeltaValue("t_any"), 5 - INT_MAX);
}

// Event objects come from a pool, and a listener may commit again while its own event is in use.
// If the inner change took the same object, the outer listener would find t_max and false in it
// after its nested commit, instead of t_any and true.
TEST_F(GoalCommit, AChangeInsideAListenerTakesItsOwnEvent) {
    reg("t_any", "qa");
    reg("t_max", "qm");
    const int pooled = Pool::Inst().countByKey(GoalStateChangeEvent::POOL_KEY);
    std::string outerAfter;
    bool outerDoneAfter = false;
    const GoalStateChangeEvent* outer = nullptr;
    const GoalStateChangeEvent* inner = nullptr;
    // This listener is entered a second time from within itself. Only the t_any branch commits, so
    // the nesting stops at depth two.
    KVEventDispatcher::RegisterCommonEvent(BASE_MSG::GOAL_STATE_CHANGE, [&](const std::any& a) {
        auto* e = std::any_cast<GoalStateChangeEvent*>(a);
        if (e->goalId == "t_any") {
            outer = e;
            mGoal::commit("T_TIME", 6, "", GOAL_COMMIT_MODE::ADD); // flips t_max inside
            // Copied while the listener still runs, because the event may go back to the pool
            // afterwards. The two saved pointers are later compared but not dereferenced.
            outerAfter = e->goalId;
            outerDoneAfter = e->isDone;
        } else {
            inner = e;
        }
    });
    mGoal::commit("T_KILL", 5, "", GOAL_COMMIT_MODE::ADD);
    ASSERT_NE(inner, nullptr);
    EXPECT_NE(inner, outer);
    EXPECT_EQ(outerAfter, "t_any");
    EXPECT_TRUE(outerDoneAfter);
    EXPECT_GE(Pool::Inst().countByKey(GoalStateChangeEvent::POOL_KEY), pooled);
    const int warm = Pool::Inst().countByKey(GoalStateChangeEvent::POOL_KEY);
    // Takes t_max from 6 to -4, so it is done again. This single change borrows one event and
    // returns it, so the pool has to end at the size it had before.
    mGoal::commit("T_TIME", -10, "", GOAL_COMMIT_MODE::ADD); // flips back, outside
    EXPECT_EQ(Pool::Inst().countByKey(GoalStateChangeEvent::POOL_KEY), warm);
}

// When t_r1 reaches 1, both goals of tq_r are done, as t_r2 is a "max" 0 goal still at 0. The
// quest completes inside that event and unregisters both while the commit is still walking its
// goals, so the walk must survive the removal of entries, including the one it stands on.
TEST_F(GoalCommit, AQuestFinishingInsideTheChangeUnregistersLaterGoalsOfTheWalkedMap) {
    goals["t_r1"] = goal("T_RE", "", "min", 1, true);
    goals["t_r2"] = goal("T_RE", "", "max", 0, true); // done until counted, would flip if walked
    goals["t_r3"] = goal("T_RE", "", "min", 1, true);
    quests["tq_r"] = quest(1, 1, {"t_r1", "t_r2"});
    quests["tq_o"] = quest(1, 2, {"t_r3"});
    relaunchWithRows();
    ASSERT_TRUE(quests_().accept("tq_r", true));
    ASSERT_TRUE(quests_().accept("tq_o", true));
    // Drops whatever accepting the quests announced, so that the list holds just the flips of the
    // one commit.
    goalEvents.clear();
    mGoal::commit("T_RE", 1, "", GOAL_COMMIT_MODE::ADD);
    EXPECT_EQ(stateOf("tq_r"), QUEST_STATE::COMMITABLE);
    EXPECT_FALSE(mGoal::exists("t_r1"));
    EXPECT_FALSE(mGoal::exists("t_r2"));
    // The walk went on past the removed goals to the one still registered.
    const std::vector<GoalSeen> flips = {{"t_r1", "tq_r", true}, {"t_r3", "tq_o", true}};
    EXPECT_EQ(goalEvents, flips);
    EXPECT_EQ(stateOf("tq_o"), QUEST_STATE::COMMITABLE);
}

// While saving is off the counter moves but the record does not. Switching it on writes the
// pending state at once: the text is read straight after setEnable(true), before any flush.
TEST_F(GoalSaving, WithSavingOffACommitStaysInMemoryUntilSavingIsOnAgain) {
    reg("t_hulk", "qh");
    mGoal::setEnable(false);
    mGoal::commit("T_KILL", 2, "2004", GOAL_COMMIT_MODE::ADD);
    const std::string before = FileRecord::getData(mGoal::SAVE_KEY).value_or("");
    EXPECT_EQ(before.find("\"t_hulk\":{\"userData\":{\"type\":0,\"data\":\"qh\"},\"commits\":2}"),
              std::string::npos);
    mGoal::setEnable(true);
    const std::string after = FileRecord::getData(mGoal::SAVE_KEY).value_or("");
    // The entry is nested by action, target and goal id. The type 0 is the number stored for
    // GOAL_TYPE::QUEST, so changing the enum's values would change the meaning of existing
    // records.
    EXPECT_NE(
        after.find(
            "\"T_KILL\":{\"2004\":{\"t_hulk\":{\"userData\":{\"type\":0,\"data\":\"qh\"},\"commits\":2}}"),
        std::string::npos)
        << after;
    // Nothing has changed since the last write, so a flush must give the same text.
    mGoal::flushRecord();
    EXPECT_EQ(FileRecord::getData(mGoal::SAVE_KEY).value_or(""), after);
}

// Both a goal with an owner and one without have to survive. After the relaunch a commit of 2
// completes t_keep, and its event names "qk", which now comes from the record and not from a
// registration.
TEST_F(GoalSaving, ARelaunchReadsCountersAndOwnersBack) {
    reg("t_keep", "qk");
    mGoal::registerGoal("t_hulk", nullptr);
    mGoal::commit("T_LV", 1, "", GOAL_COMMIT_MODE::BIGGER);
    mGoal::commit("T_KILL", 2, "2004", GOAL_COMMIT_MODE::ADD);
    const std::string saved = FileRecord::getData(mGoal::SAVE_KEY).value_or("");
    relaunchWithRows();
    EXPECT_EQ(mGoal::getCurValue("t_keep"), 1);
    EXPECT_EQ(mGoal::getCurValue("t_hulk"), 2);
    mGoal::commit("T_LV", 2, "", GOAL_COMMIT_MODE::BIGGER);
    const std::vector<GoalSeen> flips = {{"t_keep", "qk", true}};
    EXPECT_EQ(goalEvents, flips);
    std::string rec;
    // Encodes the reloaded data, which shows that a missing owner comes back as null and not as an
    // owner with empty fields.
    mGoal::encodeRecord(mGoal::m_data, rec);
    EXPECT_EQ(rec.find("\"t_hulk\":{\"userData\":null,\"commits\":2}") != std::string::npos, true) << rec;
    EXPECT_NE(saved.find("\"t_keep\""), std::string::npos);
}

// encodeRecord has to produce the same bytes as the general JSON writer. The same record is
// therefore built a second time as a Json value and both texts are compared.
TEST(GoalRecordText, IsTheJsonWritersTextOfTheRecord) {
    // Ids and owners with quotes, escapes, UTF-8 and broken UTF-8; counters at both ends.
    mGoal::Record rec;
    auto put = [&](const std::string& action, const std::string& target, const std::string& id,
                   const GoalUserData* owner, int32_t commits) {
        GoalRecordItem item;
        if (owner) item.userData = std::make_shared<const GoalUserData>(*owner);
        item.commits = commits;
        rec[action][target].insert_or_assign(id, std::move(item));
    };
    const GoalUserData quest{GOAL_TYPE::QUEST, "q\"1\\\n"};
    const GoalUserData other{GOAL_TYPE::SWITCH, "\xE4\xB8\xAD\xFF"};
    put("T_KILL", "_default_", "t_any", &quest, 3);
    // INT_MIN and INT_MAX check the sign and the full width of the counter. The id holds a control
    // character, which JSON must escape; the hex escape ends before the h, as that is no hex
    // digit.
    put("T_KILL", "2004", "t_\x01hulk", nullptr, INT_MIN);
    put("T_KILL", "2004", "t_more", &other, INT_MAX);
    put("T_\xC3\xA9", "_default_", "t_\xC0", &quest, 0);
    // Plain indexing creates an action with an empty target, and the next line an action with no
    // target, so empty maps at both levels have to be written.
    rec["T_EMPTY"]["x"];
    rec["T_NONE"];

    plat::Json want = plat::Json::object();
    for (const auto& [action, targets] : rec) {
        // Each level becomes an object before anything is put in it, so an empty one is expected
        // as {} even though the loop below never runs.
        plat::Json& a = want[action] = plat::Json::object();
        for (const auto& [target, goals] : targets) {
            plat::Json& t = a[target] = plat::Json::object();
            for (const auto& [id, item] : goals) {
                plat::Json g = plat::Json::object();
                // Set first, so that a goal without owner still has the key, with null as its
                // value.
                g["userData"] = nullptr;
                if (item.userData)
                    g["userData"] = {{"type", static_cast<int32_t>(item.userData->type)},
                                     {"data", item.userData->data}};
                g["commits"] = item.commits;
                t[id] = std::move(g);
            }
        }
    }
    // The buffer starts with text in it, which proves that encodeRecord replaces the content and
    // does not append.
    std::string text = "left over";
    mGoal::encodeRecord(rec, text);
    EXPECT_EQ(text, plat::dumpJson(want));
    // Written again into the same buffer, the text is the same.
    const std::string first = text;
    mGoal::encodeRecord(rec, text);
    EXPECT_EQ(text, first);
}

TEST_F(GoalSaving, AnUnreadableRecordLeavesTheDefaultsWithoutALog) {
    // The texts fail at different depths: no JSON, the wrong outer type, an action that is not an
    // object, and a counter that is a text. In the last one t_any is named, and it still must not
    // end up registered.
    for (const char* text : {"not json", "[1,2]", "{\"T_KILL\":3}",
                             "{\"T_KILL\":{\"_default_\":{\"t_any\":{\"commits\":\"x\"}}}}"}) {
        SCOPED_TRACE(text);
        FileRecord::setData(mGoal::SAVE_KEY, text);
        relaunch();
        // Drops the messages of the relaunch, so the counts below belong to the explicit
        // loadRecord() alone.
        log.clear();
        mGoal::loadRecord();
        EXPECT_FALSE(mGoal::exists("t_any"));
        EXPECT_EQ(log.count(LogLevel::Warn) + log.count(LogLevel::Error), 0u);
    }
}

TEST_F(GoalSaving, LoadingTheRecordDropsTheCachedIdLists) {
    reg("t_any", "qa");
    mGoal::commit("T_KILL", 1, "", GOAL_COMMIT_MODE::ADD); // cached
    FileRecord::setData(
        mGoal::SAVE_KEY,
        R"({"T_KILL":{"_default_":{"t_later":{"userData":{"type":0,"data":"ql"},"commits":0}}}})");
    // Replaces the goals in memory with the single t_later from the text. A list kept from the
    // earlier commit would still name t_any, and the next commit would leave t_later at 0.
    mGoal::loadRecord();
    mGoal::commit("T_KILL", 1, "", GOAL_COMMIT_MODE::ADD);
    EXPECT_FALSE(mGoal::exists("t_any"));
    EXPECT_EQ(mGoal::getCurValue("t_later"), 1);
}

} // namespace
