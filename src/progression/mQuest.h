// Quests and achievements: every quest_db row's life. Accepting a quest registers its goals, the
// goals' state changes move it on, and committing a finished quest grants its reward. Main quests
// and achievements are accepted on the first frame; daily and weekly ones by the daily manager.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/IEventListener.h"
#include "core/db.h"
#include "platform/data/OrderedMap.h"
#include "platform/scene/Component.h"
#include "progression/mItem.h"
#include "services/GameStatistics.h"

enum class QUEST_TYPE : int32_t { MAIN = 0, DAILY = 1, ACHIEVEMENT = 2, WEEK = 3 };

enum class QUEST_STATE : int32_t { NONE = 0, UPDATABLE = 1, FAIL = 2, COMMITABLE = 3, FINISHED = 4 };

// One accepted quest.
struct QuestRecordItem {
    QUEST_STATE state = QUEST_STATE::UPDATABLE;
    bool first = true;
};

// The payload of "QUEST_STATE_CHANGE", delivered as `QuestStateChangeEvent*`; a new one each time.
struct QuestStateChangeEvent {
    QUEST_STATE state = QUEST_STATE::NONE;
    const db_d::quest_db* questDb = nullptr;
    std::string uid;
};

class mQuest : public plat::Component, public IEventListener {
  public:
    using Record = plat::OrderedMap<std::string, QuestRecordItem>;
    using Done = std::function<void(bool)>;

    static constexpr const char* SAVE_KEY = "quest_data";
    static constexpr int TYPE_COUNT = 4;

    static inline mQuest* Inst = nullptr;

    Record m_data;
    // Rows of each type 0..3, by order.
    std::vector<const db_d::quest_db*> m_allQuestWithType[TYPE_COUNT];

    void onCreated() override;
    void onStart() override;
    void onDestroyed() override;
    bool isListenerValid() const override { return Inst == this; }

    QuestRecordItem* query(std::string_view questId);
    bool isAccept(std::string_view questId);
    bool isUpdatable(std::string_view questId);
    bool isCommitable(std::string_view questId);
    bool isFinish(std::string_view questId);

    bool accept(std::string_view questId, bool coverBefore);
    // Always empty: the reward is shown and granted here.
    std::vector<ItemInfo> commit(std::string_view questId, bool bFree);
    void cancel(std::string_view questId);
    // Completes the goals of an accepted quest (developer tools).
    void finishQuest(std::string_view questId);

    std::vector<std::string> getQuestByType(int questType, int gid);
    std::vector<const db_d::quest_db*> getQuestDbByType(int questType, int gid);
    static std::vector<std::string> getAllQuest(int questType, int gid);

    int getCurValue(std::string_view questId, int goalIndex);
    int getDbValue(std::string_view questId, int goalIndex);
    int getDeltaValue(std::string_view questId, int goalIndex);
    float getProgress(std::string_view questId, int goalIndex);

    bool hasCommitQuest(int questType);
    bool isAllFinish(int questType);

    static int sort_db_by_order(const db_d::quest_db& a, const db_d::quest_db& b);
    int sort_quest_db_by_state(const db_d::quest_db& a, const db_d::quest_db& b);
    int sort_quest_db_by_state(std::string_view questId1, std::string_view questId2);

    void prepareData();
    void loadRecord();
    void saveRecord();

    static std::string encodeRecord(const Record& record);

    static void reset();

  private:
    // The row of a quest whose type is 0..3; others are logged once and treated as absent.
    const db_d::quest_db* usableRow(std::string_view questId);
    void onGoalStateChange(const std::any& payload);
    void finish(std::string_view questId, bool isDone);
    void announce(QUEST_STATE state, const db_d::quest_db* row);
    void unregisterGoals(const db_d::quest_db& row);
    bool allGoalsDone(const db_d::quest_db& row);

    std::vector<std::string> loggedSkips_;
};
