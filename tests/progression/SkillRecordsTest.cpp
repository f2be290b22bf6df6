// The draft's records: skills that quests unlock, the groups ever used, and their saved shapes
// across a relaunch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/FileRecord.h"
#include "core/KVEventDispatcher.h"
#include "core/ObjExtentions.h"
#include "progression/GoalQuestRows.h"
#include "progression/mgrSkill.h"

namespace {

using nwtest::GoalQuestFixture;

// Plants quests that carry skills, launches the quest modules and adds the draft manager to them.
// Accepting a quest then drives the locks, the saved records and the toasts, which are collected
// in tips.
class SkillRecords : public GoalQuestFixture {
  protected:
    // The rows are filled in before the base SetUp() launches the modules. Only sr_open has a
    // goal, so it stays open once accepted; the other three have an empty goal list and are
    // commitable at once.
    void SetUp() override {
        goals["sr_goal"] = goal("T_KILL", "", "min", 3, true);
        quests["sr_main"] = withSkill(quest(0, 91, {}), "sk_main", "sr_main_desc");
        quests["sr_daily"] = withSkill(quest(1, 92, {}), "sk_daily", "sr_daily_desc");
        quests["sr_week"] = withSkill(quest(3, 93, {}), "sk_week", "sr_week_desc");
        quests["sr_open"] = withSkill(quest(0, 94, {"sr_goal"}), "sk_open", "sr_open_desc");
        GoalQuestFixture::SetUp();
        startDraft();
    }
    // Takes the row by value, so it edits and returns its own copy.
    static Json withSkill(Json q, const std::string& skillId, const std::string& desc) {
        q["skillId"] = skillId;
        q["desc"] = desc;
        return q;
    }
    // The draft manager joins the launched modules and has its first frame.
    void startDraft() {
        // Called again after each relaunch(), as the manager has to be added to the new launch's
        // root.
        ASSERT_TRUE(root);
        root->addComponent<mgrSkill>();
        step(1);
        // Listening starts after the first frame, so tips holds nothing from the start-up. The
        // cast throws unless the event carries exactly a std::string.
        KVEventDispatcher::RegisterCommonEvent(BASE_MSG::UI_SHOW_TIP, [this](const std::any& d) {
            tips.push_back(std::any_cast<std::string>(d));
        });
    }
    // An id without an entry counts as not locked. find() is used because operator[] would insert
    // the id into the manager's own map.
    static bool locked(const std::string& id) {
        auto it = mgrSkill::skillLockState.find(id);
        return it != mgrSkill::skillLockState.end() && it->second;
    }
    std::vector<std::string> tips;
};

TEST_F(SkillRecords, ACommitableQuestUnlocksItsSkillForGood) {
    // Locked by their quests, and nothing saved for it yet.
    for (const char* id : {"sk_main", "sk_daily", "sk_week", "sk_open"})
        EXPECT_TRUE(locked(id)) << id;
    // The locks taken from the quest table live in memory only; the first unlock is what writes
    // the record.
    EXPECT_FALSE(FileRecord::getData(mgrSkill::LOCK_KEY).has_value());

    ASSERT_TRUE(quests_().accept("sr_main", true));
    EXPECT_FALSE(locked("sk_main"));
    EXPECT_TRUE(locked("sk_open")) << "an open quest keeps its skill locked";
    // The whole map is saved, and the unlocked skill stays in it as false instead of being
    // removed. That entry is what keeps the quest row from locking the skill again on the next
    // launch.
    EXPECT_EQ(FileRecord::getData(mgrSkill::LOCK_KEY),
              R"({"16004":true,"sk_daily":true,"sk_main":false,"sk_open":true,"sk_week":true})");

    relaunch();
    startDraft();
    EXPECT_FALSE(locked("sk_main"));
    EXPECT_TRUE(locked("sk_daily"));
}

TEST_F(SkillRecords, TheToastNamesTheQuestByItsType) {
    struct Case {
        const char* quest;
        std::string head;
    };
    const std::vector<Case> cases = {
        {"sr_daily", "恭喜完成任务："},
        {"sr_week", "恭喜完成任务："},
        {"sr_main", ObjExtentions::Lang("20")},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so the comparison below demands exactly one toast per quest.
        tips.clear();
        ASSERT_TRUE(quests_().accept(c.quest, true));
        const std::string desc = db::get_quest_db(c.quest)->desc;
        EXPECT_EQ(tips, std::vector<std::string>{c.head + ObjExtentions::Lang(desc)}) << c.quest;
    }
    // Other states and quests without a skill: no toast.
    tips.clear();
    // This quest has a skill too, but its goal is not met, so accepting it stays silent.
    ASSERT_TRUE(quests_().accept("sr_open", true));
    EXPECT_TRUE(tips.empty());
}

TEST_F(SkillRecords, AGroupIsSavedOnItsFirstUseOnly) {
    mgrSkill::useSkill(5);
    const auto first = FileRecord::getData(mgrSkill::USE_KEY);
    EXPECT_EQ(first, "[5]");
    // Replaces the saved text behind the manager's back: any save by the next call would overwrite
    // it, even one with unchanged contents.
    FileRecord::setData(mgrSkill::USE_KEY, "sentinel");
    mgrSkill::useSkill(5);
    EXPECT_EQ(FileRecord::getData(mgrSkill::USE_KEY), "sentinel") << "no second save";
    FileRecord::setData(mgrSkill::USE_KEY, "[5]");
    mgrSkill::useSkill(3);
    // Groups are kept in order of first use, not sorted, so 5 stays ahead of 3, also after the
    // relaunch.
    EXPECT_EQ(FileRecord::getData(mgrSkill::USE_KEY), "[5,3]");
    relaunch();
    startDraft();
    EXPECT_EQ(mgrSkill::skillUseState, (std::vector<int>{5, 3}));
    EXPECT_TRUE(mgrSkill::isUsedSkillGroup(3));
    EXPECT_FALSE(mgrSkill::isUsedSkillGroup(4));
}

// The pairs go from broken JSON over the wrong container to a wrong element. One bad element drops
// the whole record: [1,"b"] gives an empty list, not [1].
TEST_F(SkillRecords, UnreadableRecordsGiveTheDefaultsQuietly) {
    struct Case {
        const char* lock;
        const char* use;
    };
    for (const Case& c : std::vector<Case>{{"not json", "not json"},
                                           {"[1]", "{\"a\":1}"},
                                           {"{\"a\":1}", "[1,\"b\"]"},
                                           {"{\"a\":null}", "[1.5]"}}) {
        FileRecord::setData(mgrSkill::LOCK_KEY, c.lock);
        FileRecord::setData(mgrSkill::USE_KEY, c.use);
        // Counted before the load, since the launch may have logged warnings of its own.
        const size_t warnings = log.texts(plat::LogLevel::Warn).size();
        mgrSkill::loadRecord();
        // The first frame had filled this map from the quests, so an empty map also shows that
        // loadRecord() replaces the old state instead of adding to it.
        EXPECT_TRUE(mgrSkill::skillLockState.empty()) << c.lock;
        EXPECT_TRUE(mgrSkill::skillUseState.empty()) << c.use;
        EXPECT_EQ(log.texts(plat::LogLevel::Warn).size(), warnings);
    }
}

} // namespace
