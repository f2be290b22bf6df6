// The shipped configuration with goal and quest rows of the goal and quest suites laid over it,
// written to the test's data folder before the launch.
#pragma once

#include <any>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/KVEventDispatcher.h"
#include "platform/data/Json.h"
#include "progression/mGoal.h"
#include "progression/mQuest.h"
#include "support/progression/ProgressionFixture.h"

namespace nwtest {

class GoalQuestFixture : public ProgressionFixture {
  protected:
    using Json = plat::Json;

    static Json goal(const std::string& action, const std::string& target, const std::string& type, int value,
                     bool bReset) {
        return Json{
            {"actionId", action}, {"targetId", target}, {"type", type}, {"value", value}, {"bReset", bReset}};
    }
    static Json quest(int type, int order, std::vector<std::string> goals,
                      std::vector<std::string> reward = {}, int statistics = 0) {
        return Json{{"type", type},
                    {"gid", 7},
                    {"order", order},
                    {"goals", goals},
                    {"statistics", statistics},
                    {"quest_reward", reward}};
    }

    // Rows laid over the shipped tables; change them before SetUp or before writeConfig().
    Json goals = Json::object();
    Json quests = Json::object();
    // Shipped rows to drop (a quest leaving the table).
    std::vector<std::string> dropQuests;

    void SetUp() override {
        writeConfig();
        ProgressionFixture::SetUp();
    }
    // Listeners go on before the modules start, so start-up's own changes are seen.
    void beforeModules() override { listen(); }

    void writeConfig() {
        std::ifstream in(shippedConfig(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        Json cfg = Json::parse(s.str());
        for (auto& [id, row] : goals.items()) {
            Json r = row;
            r["id"] = id;
            r["name"] = "goal_" + id;
            cfg["goal_db"][id] = r;
        }
        for (auto& [id, row] : quests.items()) {
            Json r = row;
            r["id"] = id;
            cfg["quest_db"][id] = r;
        }
        for (const std::string& id : dropQuests)
            cfg["quest_db"].erase(id);
        const auto path = dataDir.path() / "goal_quest_cfg.json";
        std::ofstream(path, std::ios::binary) << cfg.dump();
        cfgPath = path.string();
    }

    // The rows written again and a new engine over the same folder.
    void relaunchWithRows(int64_t clockShiftSeconds = 0) {
        writeConfig();
        relaunch(clockShiftSeconds);
    }

    // Records every quest state change and goal flip from now on.
    void listen() {
        KVEventDispatcher::RegisterCommonEvent(BASE_MSG::QUEST_STATE_CHANGE, [this](const std::any& a) {
            auto* e = std::any_cast<QuestStateChangeEvent*>(a);
            questEvents.push_back({e->questDb ? e->questDb->id : "", e->state});
        });
        KVEventDispatcher::RegisterCommonEvent(BASE_MSG::GOAL_STATE_CHANGE, [this](const std::any& a) {
            auto* e = std::any_cast<GoalStateChangeEvent*>(a);
            goalEvents.push_back({e->goalId, e->userData ? e->userData->data : "", e->isDone});
        });
        KVEventDispatcher::RegisterCommonEvent(BASE_MSG::DAILY_QUEST_FINISHED, [this](const std::any& a) {
            finishedTypes.push_back(std::any_cast<int>(a));
        });
    }

    struct QuestSeen {
        std::string id;
        QUEST_STATE state;
        bool operator==(const QuestSeen&) const = default;
    };
    struct GoalSeen {
        std::string goalId, owner;
        bool isDone;
        bool operator==(const GoalSeen&) const = default;
    };
    std::vector<QuestSeen> questEvents;
    std::vector<GoalSeen> goalEvents;
    std::vector<int> finishedTypes;

    mQuest& quests_() { return *mQuest::Inst; }
    QUEST_STATE stateOf(const std::string& id) {
        const QuestRecordItem* r = mQuest::Inst->query(id);
        return r ? r->state : QUEST_STATE::NONE;
    }
    // Log lines at a level that contain `part`.
    int logged(plat::LogLevel level, const std::string& part) const {
        int n = 0;
        for (const std::string& t : log.texts(level))
            if (t.find(part) != std::string::npos) ++n;
        return n;
    }
};

} // namespace nwtest

inline std::ostream& operator<<(std::ostream& os, QUEST_STATE s) {
    return os << static_cast<int>(s);
}
