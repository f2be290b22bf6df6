// Quests: acceptance at start-up, goal-driven transitions, commit with its reward and statistics,
// cancel, re-acceptance, the record and its faults, and the display order.
#include <gtest/gtest.h>

#include "core/FileRecord.h"
#include "core/Seams.h"
#include "progression/GoalQuestRows.h"
#include "progression/mItem.h"

namespace {

// What the reward pop-up was asked to show.
std::vector<ItemInfo> shownRewards() {
    std::vector<ItemInfo> shown;
    // Calls without arguments, or with another type as the first one, are passed over: the pointer
    // form of any_cast gives null instead of throwing.
    for (const SeamCall& c : Seams::callsOf("Panel_gongxihuode"))
        if (const auto* info = c.args.empty() ? nullptr : std::any_cast<ItemInfo>(&c.args[0]))
            shown.push_back(*info);
    return shown;
}

using nwtest::GoalQuestFixture;
using plat::LogLevel;
using Strings = std::vector<std::string>;

// Quest rows and the mQuest calls by type take a plain int, hence the cast.
constexpr int kDaily = static_cast<int>(QUEST_TYPE::DAILY);

// Runs quests from acceptance to their end on a small set of rows of its own. The rows must be in
// goals and quests before the base SetUp launches with them; a test that adds rows later has to
// relaunch.
class QuestLifecycle : public GoalQuestFixture {
  protected:
    void SetUp() override {
        // Arguments are the action, target, comparison, threshold and reset flag. A "min" goal is
        // done once its value reaches the threshold, so t_k needs 3 kills.
        goals["t_k"] = goal("T_KILL", "", "min", 3, true);
        goals["t_t"] = goal("T_TIME", "", "min", 10, true);
        // With the reset flag off, progress survives a new acceptance, which lets a later quest
        // find this goal already met.
        goals["t_keep"] = goal("T_LV", "", "min", 2, false);
        // Arguments are the type, order, goal ids, reward as item id and count, and the id its
        // statistics carry.
        quests["tq_two"] = quest(kDaily, 1, {"t_k", "t_t"}, {"2", "40"}, 5001);
        quests["tq_one"] = quest(kDaily, 2, {"t_k"}, {"13", "3"});
        quests["tq_none"] = quest(kDaily, 3, {});
        // Type 0 is accepted at start-up, so this quest is already running when a test body
        // begins.
        quests["tq_m1"] = quest(0, 90, {"t_keep"}, {}, 5002);
        GoalQuestFixture::SetUp();
    }
    int amount(const char* item) { return mItem::Inst->getItemAmount(item); }
    // The statistics array of a quest event, outside a tutorial guide.
    static Strings common(int id, const char* state) {
        // The state text is "0" when the quest becomes commitable and "1" when it is finished.
        return {"commonEvent", std::to_string(id), state, "0", "0"};
    }
    // Keeps the recorded order, so a test can check that "commitable" is reported before
    // "finished".
    std::vector<Strings> commonEvents() const {
        std::vector<Strings> out;
        for (const Strings& s : statistics())
            if (!s.empty() && s[0] == "commonEvent") out.push_back(s);
        return out;
    }
};

using QuestMends = QuestLifecycle;

TEST_F(QuestLifecycle, ANewPlayerHasEveryMainQuestAndAchievementAcceptedOnce) {
    for (const auto& e : db::get_quest_db_map()) {
        const int t = e.value.type;
        SCOPED_TRACE(e.key);
        // These two types are accepted by the launch itself. Rows of other types, such as the
        // daily tq_two, wait for an explicit call or the daily switch.
        if (t == 0 || t == 2) {
            ASSERT_TRUE(quests_().isAccept(e.key));
            EXPECT_EQ(stateOf(e.key),
                      e.value.goals.empty() ? QUEST_STATE::COMMITABLE : QUEST_STATE::UPDATABLE);
            EXPECT_TRUE(quests_().query(e.key)->first);
            for (const std::string& g : e.value.goals)
                EXPECT_TRUE(mGoal::exists(g)) << g;
        } else {
            EXPECT_FALSE(quests_().isAccept(e.key));
        }
    }
    // The record stores the state as a number: 1 is UPDATABLE, and further down 3 is COMMITABLE
    // and 4 FINISHED.
    const std::string saved = FileRecord::getData(mQuest::SAVE_KEY).value_or("");
    EXPECT_NE(saved.find("\"q1\":{\"state\":1,\"first\":true}"), std::string::npos) << saved;
    questEvents.clear();
    // The second launch finds the quests in the record, so it accepts none of them again: no event
    // is sent and the saved text stays identical.
    relaunchWithRows();
    EXPECT_TRUE(questEvents.empty());
    EXPECT_EQ(FileRecord::getData(mQuest::SAVE_KEY).value_or(""), saved);
}

TEST_F(QuestLifecycle, TheLastGoalDoneMakesTheQuestCommitable) {
    ASSERT_TRUE(quests_().accept("tq_two", false));
    clearStatistics();
    questEvents.clear();
    // t_k reaches 3 of 3, but t_t is still at 0 of 10, so the quest neither changes state nor
    // announces anything.
    mGoal::commit("T_KILL", 3, "", GOAL_COMMIT_MODE::ADD);
    EXPECT_EQ(stateOf("tq_two"), QUEST_STATE::UPDATABLE);
    EXPECT_TRUE(questEvents.empty());
    EXPECT_EQ(quests_().getCurValue("tq_two", 0), 3);
    // The index follows the quest's goal list: 1 is t_t, and 10 - 0 leaves 10 to go.
    EXPECT_EQ(quests_().getDeltaValue("tq_two", 1), 10);
    EXPECT_FLOAT_EQ(quests_().getProgress("tq_two", 0), 1.0f);
    // Overshooting is fine: 12 is past the threshold of 10.
    mGoal::commit("T_TIME", 12, "", GOAL_COMMIT_MODE::ADD);
    EXPECT_EQ(stateOf("tq_two"), QUEST_STATE::COMMITABLE);
    EXPECT_EQ(commonEvents(), std::vector<Strings>{common(5001, "0")});
    // The finished type is reported when the quest becomes commitable, before any commit.
    EXPECT_EQ(finishedTypes, std::vector<int>{kDaily});
    EXPECT_EQ(questEvents, (std::vector<QuestSeen>{{"tq_two", QUEST_STATE::COMMITABLE}}));
    EXPECT_FALSE(mGoal::exists("t_k")); // goals leave with the UPDATABLE state
    // A goal that no longer runs reads as -1. The threshold on the next line still comes from the
    // configuration, so it stays 10.
    EXPECT_EQ(quests_().getCurValue("tq_two", 0), -1);
    EXPECT_EQ(quests_().getDbValue("tq_two", 1), 10);
    EXPECT_TRUE(quests_().hasCommitQuest(kDaily));
}

TEST_F(QuestLifecycle, CommitShowsTheRewardGrantsItAndFinishes) {
    ASSERT_TRUE(quests_().accept("tq_two", false));
    mGoal::commit("T_KILL", 3, "", GOAL_COMMIT_MODE::ADD);
    mGoal::commit("T_TIME", 10, "", GOAL_COMMIT_MODE::ADD);
    clearStatistics();
    questEvents.clear();
    const int coins = amount("2");
    std::string savedAtAnnounce;
    // The listener reads the record while the change is being announced. Finding state 4 there
    // proves that the save comes before the event, so listeners can rely on the stored state.
    KVEventDispatcher::RegisterCommonEvent(BASE_MSG::QUEST_STATE_CHANGE, [&](const std::any&) {
        savedAtAnnounce = FileRecord::getData(mQuest::SAVE_KEY).value_or("");
    });
    EXPECT_TRUE(quests_().commit("tq_two", false).empty());
    EXPECT_EQ(stateOf("tq_two"), QUEST_STATE::FINISHED);
    EXPECT_EQ(amount("2"), coins + 40);
    ASSERT_EQ(shownRewards().size(), 1u);
    EXPECT_EQ(shownRewards()[0].itemId, "2");
    EXPECT_EQ(shownRewards()[0].count, 40);
    EXPECT_EQ(shownRewards()[0].reason, showItemType::ONLY_SHOW);
    // The pop-up exists only as a recorded call here, yet the coins rose by 40: the grant is made
    // by the commit and does not depend on the panel.
    EXPECT_EQ(logged(LogLevel::Info, "Panel_gongxihuode is not built yet"), 1);
    EXPECT_EQ(commonEvents(), std::vector<Strings>{common(5001, "1")});
    EXPECT_NE(savedAtAnnounce.find("\"tq_two\":{\"state\":4"), std::string::npos) << savedAtAnnounce;
    EXPECT_EQ(questEvents, (std::vector<QuestSeen>{{"tq_two", QUEST_STATE::FINISHED}}));
    // A finished quest commits no more.
    questEvents.clear();
    // Even the free commit does nothing on a FINISHED quest; otherwise the reward could be
    // collected twice.
    quests_().commit("tq_two", true);
    EXPECT_EQ(amount("2"), coins + 40);
    EXPECT_TRUE(questEvents.empty());
}

TEST_F(QuestLifecycle, AFreeCommitFinishesInOneCallWithBothStatistics) {
    // Cleared before the acceptance, so the UPDATABLE event belongs to the expected list below.
    questEvents.clear();
    ASSERT_TRUE(quests_().accept("tq_two", false));
    clearStatistics();
    // With true, unmet goals do not matter: the quest passes through COMMITABLE to FINISHED within
    // the call, and each step sends its own event and statistic.
    quests_().commit("tq_two", true);
    EXPECT_EQ(stateOf("tq_two"), QUEST_STATE::FINISHED);
    EXPECT_EQ(commonEvents(), (std::vector<Strings>{common(5001, "0"), common(5001, "1")}));
    EXPECT_EQ(questEvents, (std::vector<QuestSeen>{{"tq_two", QUEST_STATE::UPDATABLE},
                                                   {"tq_two", QUEST_STATE::COMMITABLE},
                                                   {"tq_two", QUEST_STATE::FINISHED}}));
    // The other daily rows were never accepted and do not count against this.
    EXPECT_TRUE(quests_().isAllFinish(kDaily));
}

TEST_F(QuestLifecycle, AnEarlyCommitFailsTheQuestAndGrantsNothing) {
    ASSERT_TRUE(quests_().accept("tq_two", false));
    mGoal::commit("T_KILL", 3, "", GOAL_COMMIT_MODE::ADD);
    const int coins = amount("2");
    // One goal of two is done, so the quest is still UPDATABLE. A commit without the free flag
    // then ends it as FAIL instead of being ignored.
    quests_().commit("tq_two", false);
    EXPECT_EQ(stateOf("tq_two"), QUEST_STATE::FAIL);
    EXPECT_EQ(amount("2"), coins);
    EXPECT_TRUE(shownRewards().empty());
    // Failing removes the goals as well, including the one that was never reached.
    EXPECT_FALSE(mGoal::exists("t_t"));
}

TEST_F(QuestLifecycle, AGoalTurningNotDoneWithTheOthersNotDoneFailsTheQuest) {
    ASSERT_TRUE(quests_().accept("tq_two", false));
    mGoal::commit("T_KILL", 3, "", GOAL_COMMIT_MODE::ADD);
    EXPECT_EQ(stateOf("tq_two"), QUEST_STATE::UPDATABLE);
    // RESET replaces the value: 3 becomes 1, below the threshold. With ADD it would be 4 and still
    // done.
    mGoal::commit("T_KILL", 1, "", GOAL_COMMIT_MODE::RESET); // back to not done, t_t not done either
    EXPECT_EQ(stateOf("tq_two"), QUEST_STATE::FAIL);
    EXPECT_FALSE(mGoal::exists("t_k"));
}

TEST_F(QuestLifecycle, ReacceptingAFinishedQuestStartsAfreshWithFirstFalse) {
    ASSERT_TRUE(quests_().accept("tq_one", false));
    EXPECT_FALSE(quests_().accept("tq_one", false)); // already accepted: nothing changes
    mGoal::commit("T_KILL", 3, "", GOAL_COMMIT_MODE::ADD);
    quests_().commit("tq_one", false);
    ASSERT_EQ(stateOf("tq_one"), QUEST_STATE::FINISHED);
    // The flag true allows accepting a quest that is already in the record; with false the call
    // above was refused.
    ASSERT_TRUE(quests_().accept("tq_one", true));
    EXPECT_EQ(stateOf("tq_one"), QUEST_STATE::UPDATABLE);
    EXPECT_FALSE(quests_().query("tq_one")->first);
    // t_k has its reset flag set, so the 3 kills of the first round are not carried over.
    EXPECT_EQ(mGoal::getCurValue("t_k"), 0);
    EXPECT_TRUE(quests_().accept("tq_none", false));
    EXPECT_EQ(stateOf("tq_none"), QUEST_STATE::COMMITABLE);
    EXPECT_TRUE(quests_().accept("tq_none", true));
    // tq_none was accepted twice, but the error about its empty goal list is logged once.
    EXPECT_EQ(logged(LogLevel::Error, "任务[tq_none]目标为空，请检查配置表"), 1);
    // The flag does not help an id without a row.
    EXPECT_FALSE(quests_().accept("no_such_quest", true));
}

TEST_F(QuestLifecycle, CancelDropsTheQuestAndItsGoals) {
    ASSERT_TRUE(quests_().accept("tq_two", false));
    questEvents.clear();
    quests_().cancel("tq_two");
    EXPECT_FALSE(quests_().isAccept("tq_two"));
    EXPECT_FALSE(mGoal::exists("t_k"));
    EXPECT_EQ(questEvents, (std::vector<QuestSeen>{{"tq_two", QUEST_STATE::NONE}}));
    // The record is saved without the entry, so a relaunch will not bring the quest back.
    EXPECT_EQ(FileRecord::getData(mQuest::SAVE_KEY).value_or("").find("tq_two"), std::string::npos);
    // Cancelling or committing a quest that is not accepted changes nothing, so the event count
    // stays at 1.
    quests_().cancel("tq_two");
    quests_().commit("tq_two", true);
    EXPECT_EQ(questEvents.size(), 1u);
}

TEST_F(QuestLifecycle, FinishQuestBringsTheGoalsToTheirThresholds) {
    // Before acceptance the call only warns; it does not accept the quest.
    quests_().finishQuest("tq_two");
    EXPECT_EQ(logged(LogLevel::Warn, "mQuest.finishQuest 未接此任务[tq_two]"), 1);
    ASSERT_TRUE(quests_().accept("tq_two", false));
    // Raises t_k to 3 and t_t to 10, and the quest follows as it would in play. It stops at
    // COMMITABLE: the reward still needs a commit.
    quests_().finishQuest("tq_two");
    EXPECT_EQ(stateOf("tq_two"), QUEST_STATE::COMMITABLE);
}

TEST_F(QuestLifecycle, DailySwitchAcceptsEveryDailyRowInOrder) {
    questEvents.clear();
    KVEventDispatcher::DispatchEventImm(BASE_MSG::DAILY_SWITCH_ACTIVE);
    Strings accepted;
    // A quest may announce more than one state while being accepted, so consecutive events of the
    // same quest count as one entry.
    for (const QuestSeen& q : questEvents)
        if (accepted.empty() || accepted.back() != q.id) accepted.push_back(q.id);
    Strings daily;
    for (const db_d::quest_db* row : quests_().m_allQuestWithType[kDaily])
        daily.push_back(row->id);
    EXPECT_EQ(accepted, daily);
    // tq_none has no goals and is already commitable, so by display rank it would lead. These
    // lists follow the order column instead: 1, 2, 3.
    EXPECT_EQ(quests_().getQuestByType(kDaily, 7), (Strings{"tq_two", "tq_one", "tq_none"}));
    EXPECT_EQ(mQuest::getAllQuest(kDaily, 7), (Strings{"tq_two", "tq_one", "tq_none"}));
}

TEST_F(QuestLifecycle, AnOddRewardGrantsNothing) {
    struct Case {
        const char* name;
        Strings reward;
        int shownCount; // -1: no pop-up
    };
    // A reward needs exactly two entries to be shown at all. With two entries but a count that is
    // not wholly a number, the pop-up appears with 0, so "5x" is not read as 5.
    const Case cases[] = {{"one entry", {"2"}, -1},
                          {"three entries", {"2", "5", "1"}, -1},
                          {"count not a number", {"2", "five"}, 0},
                          {"count with a tail", {"2", "5x"}, 0}};
    int n = 0;
    for (const Case& c : cases) {
        // Without goals the quest is commitable on acceptance, so each case needs no progress
        // first. The ids run from tq_odd0 to tq_odd3.
        quests["tq_odd" + std::to_string(n)] = quest(kDaily, 10 + n, {}, c.reward);
        ++n;
    }
    relaunchWithRows();
    n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string id = "tq_odd" + std::to_string(n++);
        const int coins = amount("2");
        // The list of shown rewards grows over the cases, so each case compares with its own
        // starting size.
        const size_t shown = shownRewards().size();
        ASSERT_TRUE(quests_().accept(id, false));
        quests_().commit(id, false);
        // An odd reward does not hold the quest back: it finishes and simply pays nothing.
        EXPECT_EQ(stateOf(id), QUEST_STATE::FINISHED);
        EXPECT_EQ(amount("2"), coins);
        if (c.shownCount < 0) {
            EXPECT_EQ(shownRewards().size(), shown);
        } else {
            ASSERT_EQ(shownRewards().size(), shown + 1);
            EXPECT_EQ(shownRewards().back().count, c.shownCount);
        }
    }
}

TEST_F(QuestLifecycle, ABadRecordFallsBackToTheDefaults) {
    struct Case {
        const char* name;
        const char* text;
        int warnings;
    };
    // Unreadable text and wrongly typed entries are dropped silently; only a number outside the
    // state range gives a warning.
    const Case cases[] = {
        {"not JSON", "{{", 0},
        {"not an object", "[]", 0},
        {"wrong entry", R"({"q1":{"state":"one"}})", 0},
        {"state outside 0..4", R"({"q1":{"state":9,"first":true},"q2":{"state":4,"first":true}})", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileRecord::setData(mQuest::SAVE_KEY, c.text);
        FileRecord::setData(mGoal::SAVE_KEY, "");
        log.clear();
        relaunchWithRows();
        EXPECT_EQ(logged(LogLevel::Warn, "mQuest.loadRecord"), c.warnings);
        EXPECT_EQ(stateOf("q1"), QUEST_STATE::UPDATABLE); // accepted again
        EXPECT_TRUE(quests_().query("q1")->first);
    }
    // Left from the last case: q2's valid entry is kept although q1 beside it was dropped, so
    // faults are handled entry by entry.
    EXPECT_EQ(stateOf("q2"), QUEST_STATE::FINISHED);
}

TEST_F(QuestMends, AQuestWhoseGoalsAreMetAtAcceptanceBecomesCommitableOnce) {
    mGoal::commit("T_LV", 2, "", GOAL_COMMIT_MODE::BIGGER);
    ASSERT_EQ(stateOf("tq_m1"), QUEST_STATE::COMMITABLE);
    // A second main quest on the same kept goal arrives with new content.
    quests["tq_m2"] = quest(0, 91, {"t_keep"}, {"2", "5"}, 5003);
    // Cleared so that the completion of tq_m1 above cannot be mistaken for that of tq_m2.
    clearStatistics();
    finishedTypes.clear();
    // t_keep still stands at 2, so tq_m2 is accepted with its only goal met. No later goal change
    // would come to move it on, so the acceptance itself has to.
    relaunchWithRows();
    EXPECT_EQ(stateOf("tq_m2"), QUEST_STATE::COMMITABLE);
    EXPECT_EQ(commonEvents(), std::vector<Strings>{common(5003, "0")});
    EXPECT_EQ(finishedTypes, std::vector<int>{0});
    relaunchWithRows();
    // The statistics start anew with each launch, so the 5003 event seen above is gone and an
    // empty list means that nothing was reported this time.
    EXPECT_TRUE(commonEvents().empty()); // nothing finishes twice
    EXPECT_EQ(stateOf("tq_m2"), QUEST_STATE::COMMITABLE);
}

TEST_F(QuestMends, OnlyMaxGoalsMakeTheQuestCommitableAtAcceptance) {
    // A "max" goal is done while its value stays within the limit: starting at 0 against 60, it is
    // met from the first moment.
    goals["t_cap"] = goal("T_TIME", "", "max", 60, true);
    quests["tq_cap"] = quest(kDaily, 20, {"t_cap"}, {}, 5004);
    relaunchWithRows();
    clearStatistics();
    questEvents.clear();
    ASSERT_TRUE(quests_().accept("tq_cap", false));
    EXPECT_EQ(stateOf("tq_cap"), QUEST_STATE::COMMITABLE);
    // The quest still passes through UPDATABLE, so listeners see both steps in order.
    EXPECT_EQ(questEvents, (std::vector<QuestSeen>{{"tq_cap", QUEST_STATE::UPDATABLE},
                                                   {"tq_cap", QUEST_STATE::COMMITABLE}}));
    EXPECT_EQ(commonEvents(), std::vector<Strings>{common(5004, "0")});
}

TEST_F(QuestMends, RecordsWithoutRowsAndRowsOfAnUnknownTypeAreSkippedWithOneLine) {
    quests["tq_t4"] = quest(4, 1, {"t_k"});
    dropQuests = {"a2"};
    FileRecord::setData(mQuest::SAVE_KEY,
                        R"({"gone":{"state":3,"first":true},"q1":{"state":1,"first":true}})");
    relaunchWithRows();
    EXPECT_EQ(logged(LogLevel::Warn, "quest [tq_t4] has type 4 outside 0..3, skipped"), 1);
    // A row of an unknown type is treated as if it were absent, even with the flag that permits
    // accepting again.
    EXPECT_FALSE(quests_().accept("tq_t4", true));
    EXPECT_EQ(quests_().getQuestByType(4, -1), Strings{});
    EXPECT_FALSE(quests_().hasCommitQuest(0)); // "gone" is COMMITABLE but has no row
    EXPECT_EQ(quests_().getQuestByType(0, -1), (Strings{"q1", "q2", "q3", "qm_12", "qm_13", "tq_m1"}));
    EXPECT_EQ(quests_().getQuestDbByType(0, -1).size(), 6u);
    // An id without a usable row sorts last: 1 when it is the first argument, -1 when it is the
    // second, as with tq_t4 on the next line.
    EXPECT_EQ(quests_().sort_quest_db_by_state("gone", "q1"), 1);
    EXPECT_EQ(quests_().sort_quest_db_by_state("q1", "tq_t4"), -1);
    quests_().commit("gone", true);
    // The commit just above reaches the rowless entry again, yet the whole launch holds a single
    // line about it.
    EXPECT_EQ(logged(LogLevel::Warn, "quest [gone] has no row in quest_db, skipped"), 1);
    EXPECT_EQ(logged(LogLevel::Warn, "quest [tq_t4] has type 4 outside 0..3, skipped"), 1);
}

// Two accepted daily quests with orders 1 and 2. They must be accepted first, since the test
// changes their states through the entries that query returns.
class QuestOrder : public GoalQuestFixture {
  protected:
    void SetUp() override {
        quests["tq_a"] = quest(kDaily, 1, {});
        quests["tq_b"] = quest(kDaily, 2, {});
        GoalQuestFixture::SetUp();
        quests_().accept("tq_a", false);
        quests_().accept("tq_b", false);
    }
};

TEST_F(QuestOrder, EveryPairOfStatesBothWays) {
    // Display rank: committable, in progress, failed, finished; equal states by order.
    const std::pair<QUEST_STATE, int> ranks[] = {{QUEST_STATE::COMMITABLE, 0},
                                                 {QUEST_STATE::UPDATABLE, 1},
                                                 {QUEST_STATE::FAIL, 2},
                                                 {QUEST_STATE::FINISHED, 3}};
    const db_d::quest_db& a = *db::get_quest_db("tq_a");
    const db_d::quest_db& b = *db::get_quest_db("tq_b");
    for (const auto& [sa, ra] : ranks)
        for (const auto& [sb, rb] : ranks) {
            SCOPED_TRACE(testing::Message() << "a " << sa << ", b " << sb);
            // Writes straight into the live entry, skipping the transitions, so that all 16 pairs
            // can be set up directly.
            quests_().query("tq_a")->state = sa;
            quests_().query("tq_b")->state = sb;
            // With equal ranks the orders decide: 1 - 2 = -1. With a failed (rank 2) and b
            // committable (rank 0) the result is 1, which puts b first.
            const int expect = ra == rb ? a.order - b.order : (ra < rb ? -1 : 1);
            EXPECT_EQ(quests_().sort_quest_db_by_state(a, b), expect);
            // The overload taking ids gets the arguments swapped, so its sign must flip; for equal
            // ranks that is 2 - 1 = 1.
            EXPECT_EQ(quests_().sort_quest_db_by_state("tq_b", "tq_a"),
                      ra == rb ? b.order - a.order : -expect);
        }
    // This comparison looks at the order alone, whatever states the loop left behind.
    EXPECT_EQ(mQuest::sort_db_by_order(a, b), -1);
}

} // namespace
