// Monsters of the overlay rows in a fixture battle: spawned like the factory does, loaded, and
// read back through their states, the kill count and the drops they made.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "CombatHarness.h"
#include "battle/EntityDropItem.h"
#include "battle/Hero.h"
#include "battle/SpriteSheetPlayer.h"
#include "combat/Monster.h"
#include "platform/physics/Physics2D.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"

namespace nwtest {

inline constexpr const char* kWalker = "8900";
inline constexpr const char* kSecondDay = "8901";
inline constexpr const char* kClassNine = "8902";
inline constexpr const char* kInvisible = "8903";
inline constexpr const char* kObjectNoWeights = "8904";
inline constexpr const char* kObjectNoCoin = "8905";
inline constexpr const char* kObjectAllWeights = "8906";
inline constexpr const char* kNoExp = "8907";
inline constexpr const char* kSkillAlways = "8908";
inline constexpr const char* kSkillNever = "8909";
inline constexpr const char* kChest = "8910";
inline constexpr const char* kPickup = "8911";
inline constexpr const char* kPathWalker = "8912";
inline constexpr const char* kBigBoss = "8913";
inline constexpr const char* kNoTemplate = "8914";
inline constexpr const char* kFire = "8915";
inline constexpr const char* kShortLife = "8916";
inline constexpr const char* kNoBurnEffect = "8917";
inline constexpr const char* kNegativeClass = "8918";
inline constexpr const char* kPastTable = "8919";
inline constexpr const char* kDropSkill = "s8908";

class MonsterTest : public CombatTest {
  protected:
    void begin() {
        BattleFixture::useSkills(R"([{"id": "s8908", "group": 8908}])");
        CombatTest::begin();
        if (Hero* h = bf().hero()) h->setLeftInvincibleTime(0);
    }

    // A monster of `id` at `at` with the pattern and origin the factory would give it, loaded.
    Monster* spawn(const std::string& id, plat::Vec2 at, MonsterMoveType move = MonsterMoveType::None,
                   MonsterCreateFrom from = MonsterCreateFrom::Wave, plat::Vec2 dest = {}) {
        IBattleMonster* m = bf().spawnMonster(id, at);
        auto* r = m ? dynamic_cast<Monster*>(&m->entity()) : nullptr;
        EXPECT_NE(r, nullptr) << id;
        if (!r) return nullptr;
        r->setCreateFrom(from);
        r->setMoveType(move, dest);
        EXPECT_TRUE(bf().framesUntil([r] { return r->bLoaded; }, 120)) << id;
        return r;
    }

    // The drops made since `mark` (a count of the list), by kind.
    std::map<EntityDropType, int> dropsSince(size_t mark) {
        std::map<EntityDropType, int> out;
        const auto& list = gm().dropItemList.getList();
        for (size_t i = mark; i < list.size(); ++i)
            if (list[i]) ++out[list[i]->type];
        return out;
    }
    size_t dropMark() { return gm().dropItemList.getList().size(); }
    // Frames for `seconds` of battle time.
    void run(float seconds) { bf().frames(static_cast<int>(seconds * 60.0f + 0.5f)); }
};

} // namespace nwtest
