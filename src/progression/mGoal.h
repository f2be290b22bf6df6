// Goal counters. Game code commits what happened (an action, an amount, an optional target); every
// goal registered for that action and target counts it by a commit mode, and a goal whose done
// state flips is announced as "GOAL_STATE_CHANGE". The quest module registers the goals of its
// accepted quests. All state is static; the component only loads the record on its first frame.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/IEventListener.h"
#include "core/db.h"
#include "platform/data/OrderedMap.h"
#include "platform/scene/Component.h"

enum class GOAL_COMMIT_MODE : int32_t { ADD = 0, RESET = 1, BIGGER = 2 };

enum class GOAL_TYPE : int32_t { QUEST = 0, SWITCH = 1 };

// The owner of a registration; for QUEST, `data` is the quest id.
struct GoalUserData {
    GOAL_TYPE type = GOAL_TYPE::QUEST;
    std::string data;
};

// One registered goal. The owner is shared so a commit can keep it past an unregistration.
struct GoalRecordItem {
    std::shared_ptr<const GoalUserData> userData;
    int32_t commits = 0;
};

// The payload of "GOAL_STATE_CHANGE", delivered as `GoalStateChangeEvent*`. Pooled: valid only
// during the delivery; copy what you need.
struct GoalStateChangeEvent {
    static constexpr const char* POOL_KEY = "GoalStateChangeEvent";

    std::shared_ptr<const GoalUserData> userData;
    std::string goalId;
    bool isDone = false;
};

class mGoal : public plat::Component, public IEventListener {
  public:
    using GoalMap = plat::OrderedMap<std::string, GoalRecordItem>;
    using TargetMap = plat::OrderedMap<std::string, GoalMap>;
    using Record = plat::OrderedMap<std::string, TargetMap>;

    static constexpr const char* SAVE_KEY = "s_goal_data";
    static constexpr const char* DEFAULT_TARGET_ID = "_default_";

    static inline mGoal* Inst = nullptr;
    // action id -> target id -> goal id -> registration.
    static inline Record m_data;

    void onCreated() override;
    void onStart() override;
    void onDestroyed() override;
    bool isListenerValid() const override { return Inst == this; }

    // Whether changes are saved at once. Switching it back on writes the record.
    static bool enable() { return _enable; }
    static void setEnable(bool on);

    static void flushRecord();
    static void saveRecord();
    // Reads "s_goal_data"; an empty or unreadable text keeps the current record.
    static void loadRecord();

    static GoalMap* getGoalList(std::string_view actionId, std::string_view targetId, bool createIfNotExists);
    static void registerGoal(std::string_view goalId, const GoalUserData* userData);
    static void unregister(std::string_view goalId);
    static void commit(std::string_view actionId, int count, std::string_view targetId,
                       GOAL_COMMIT_MODE mode);

    static bool isDone(std::string_view goalId);
    static int getCurValue(std::string_view goalId);
    static int getDbValue(std::string_view goalId);
    static int getDeltaValue(std::string_view goalId);
    static float getProgress(std::string_view goalId);
    static bool exists(std::string_view goalId);

    // The counter meets the row: "min" at least, "max" at most the value; other types are never done.
    static bool done(int32_t commits, const db_d::goal_db& row);

    static void encodeRecord(const Record& record, std::string& out);
    // False when the text is not a record; `out` is then left alone.
    static bool decodeRecord(std::string_view text, Record& out);

    // Back to the state before the first start (a new engine starts fresh).
    static void reset();

  private:
    // A goal map's ids as they were when the list was built, with their slots. Any change to the
    // map drops the list from the cache and marks it dead; a commit walking a dead list looks every
    // id up again.
    struct IdList {
        struct Slot {
            std::string id;
            GoalRecordItem* item;
            const db_d::goal_db* row;
        };
        std::vector<Slot> slots;
        bool live = true;
    };

    static std::shared_ptr<IdList> idList(GoalMap& map);
    static void dropIdList(const GoalMap* map);
    static void dropAllIdLists();
    static void commitTarget(std::string_view actionId, int count, std::string_view target,
                             GOAL_COMMIT_MODE mode);
    static const GoalRecordItem* registration(std::string_view goalId, const db_d::goal_db** rowOut);

    static inline bool _enable = true;
    static inline std::map<const GoalMap*, std::shared_ptr<IdList>> goalListKeyMapCache;
    static inline std::string saveBuf_;
};
