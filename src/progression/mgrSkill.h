// The skill catalogue and every random choice of skills in a run: the level-up offer, chests, the
// in-run shop, the chest kind of a drop, the experience curve and the skill prices.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/IEventListener.h"
#include "core/SkillStruct.h"
#include "core/db_d.h"
#include "platform/scene/Component.h"

enum class EntityDropType : int32_t;

// A manager on the persistent Main object; its state is static.
class mgrSkill : public plat::Component, public IEventListener {
  public:
    using Skill = SkillStruct::sSkill;

    static constexpr const char* SKILL_DATA = "Assets/Game/cfg/skill_data.json";
    static constexpr const char* LOCK_KEY = "skill_lock_state";
    static constexpr const char* USE_KEY = "skill_use_state";
    // The battle pause bit of the developer's list.
    static constexpr int PAUSE_EDITOR = 256;

    static inline mgrSkill* Inst = nullptr;
    // The catalogue, in file order.
    static inline std::vector<Skill> skillList;
    // The run's pool, in catalogue order (copies, replaced by resetGameState).
    static inline std::vector<Skill> skillListInGame;
    static inline std::map<std::string, int, std::less<>> skillWeightModify;
    // True: locked.
    static inline std::map<std::string, bool, std::less<>> skillLockState;
    // Groups ever received, in order of first use.
    static inline std::vector<int> skillUseState;
    static inline std::map<std::string, std::map<std::string, int>, std::less<>> skill_price_data;
    static inline int maxLevel = 0;
    // Slot L: the row of level L (slot 0 stays empty).
    static inline std::vector<const db_d::exp_db*> expList;
    static inline std::map<std::string, std::vector<float>, std::less<>> expValues;
    static inline std::string curExpKey;
    // The in-run shop offer; none until the first shop draw.
    static inline std::optional<std::vector<Skill>> shopSkillList;
    static inline std::optional<std::vector<const db_d::water_db*>> shopWaterList;

    // What a draw reads from the running battle.
    struct DrawInput {
        // The hero's skills that still have a definition, in the hero's order.
        std::vector<const Skill*> heroSkills;
        std::vector<std::string> weapons;
        float luck = 1;
        bool isPaTaMode = false;
        bool isTaFangMode = false;
        bool hasWall = false;
        int lastExpLevel = 0;
        std::vector<std::string> towerIds;
    };

    // Reads the catalogue from a skill file's text; a broken file leaves it empty. Logs every
    // issue with the file's name.
    static void parseSkillData(std::string_view text, const std::string& file = SKILL_DATA);
    // The first skill with this id; null, with a warning, when there is none. Records stay in
    // place until the catalogue is read again.
    static const Skill* getSkill(const std::string& id);
    // The first skill of a group, or null.
    static const Skill* getOne(int group);
    // The number of non-repeatable skills of a group.
    static int getMaxLevel(int group);
    // The skill's price in the current map's price column; 9999 when there is none.
    static int getSkillPrice(const std::string& skillId);
    static void unlockSkill(const std::string& skillId);
    static void useSkill(int group);
    static bool isUsedSkillGroup(int group);
    static void addModify(const std::string& skillId, int weight);
    static int getSkillWeight(const Skill& skill);

    // Experience needed from `level` to the next; -1 at the last level or with an unknown column.
    static float getExpValue(int level);
    // The fixed-skill row of a level; null at or past the last level.
    static const db_d::exp_db* getExpDb(int level);

    // A new battle: the map's pool, no modifiers, the map's experience column.
    static void resetGameState();
    // The weighted draw on the running battle. Pointers stay valid until the next resetGameState.
    static std::vector<const Skill*> randomSkills(int count, int superCount, bool isBox);
    // The same draw on given battle facts.
    static std::vector<const Skill*> randomSkills(const DrawInput& in, int count, int superCount, bool isBox);
    // What the running battle gives the draw.
    static DrawInput battleInput();
    static void alertSkillPanel(bool showAll);
    static EntityDropType dropBox();
    // The chest weights [w1, w2, w3] at a luck value.
    static std::vector<int> boxWeights(float luck);
    static void alertBox(EntityDropType box);
    static void randomShopSkills();
    static void alertSkillShopPanel();

    // The first frame's steps after the catalogue: records, curve, quest locks, prices.
    static void prepareTables();
    static void loadRecord();
    static void prepareCurve();
    static void prepareQuestLocks();
    static void preparePrices();

    // Back to the start-of-process state (engine reset hook).
    static void reset();

    void onCreated() override;
    void onStart() override;
    void onDestroyed() override;
    bool isListenerValid() const override { return Inst == this; }

  private:
    static void onQuestStateChange(const std::any& payload);
    static void saveLock();
    // Catalogue position of each id.
    static inline std::map<std::string, size_t, std::less<>> byId;
    // Non-repeatable skills per group.
    static inline std::map<int, int> groupLevels;
};
