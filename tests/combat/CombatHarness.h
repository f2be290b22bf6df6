// A battle with a firing role of our own: a turret role (type Hero, on the hero's physics layer)
// that the director steps with its buildings, carrying real weapons, and the fixture's monsters
// (real roles) as targets.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "battle/BattleTest.h"
#include "battle/DataRole.h"
#include "battle/GameManager.h"
#include "combat/EntityBullet.h"
#include "combat/EntityRole.h"
#include "combat/EntityWeapon.h"
#include "core/PoolManager.h"
#include "core/Seams.h"
#include "platform/time/Random.h"

namespace nwtest {

inline constexpr const char* kTurret = "8201";
inline constexpr const char* kTarget = "8210";
inline constexpr const char* kShieldTarget = "8211";
inline constexpr const char* kKillableTarget = "8212";
inline constexpr const char* kImmuneTarget = "8213";
inline constexpr const char* kSoftTarget = "8214";

// A role that keeps what the rule told it: the shots it fired and the heals it got.
class ProbeRole : public EntityRole {
  public:
    struct Shot {
        EntityShooter* shooter;
        EntityRole* target;
    };
    std::vector<Shot> shots;
    std::vector<float> heals;
    BulletAttackBefore answer = BulletAttackBefore::Success;

    void onShot(EntityShooter* shooter, EntityRole* target) override { shots.push_back({shooter, target}); }
    void heal(float value) override { heals.push_back(value); }
    BulletAttackBefore onHurtBefore(EntityBullet*) override { return answer; }
};

class CombatTest : public BattleTest {
  protected:
    void TearDown() override {
        bf().endBattle();
        // The director disposed the roles it stepped; they are ours to free.
        for (ProbeRole* r : roles) {
            if (!r->isDisposed) r->dispose();
            delete r;
        }
        roles.clear();
        BattleTest::TearDown();
    }

    // The fixture's battle with damage numbers and effects on.
    void begin() {
        start();
        if (HasFatalFailure()) return;
        GameManager::setBDamageNumber(true);
        GameManager::setBEffect(true);
    }

    // A role of `id` at `at`, stepped by the director with the buildings.
    ProbeRole* role(plat::Vec2 at, const std::string& id = kTurret) {
        auto* r = new ProbeRole();
        r->poolId = "probe";
        r->poolKey = id;
        r->setBornPosition(at);
        r->init();
        roles.push_back(r);
        gm().buildingList.push_back(r);
        EXPECT_TRUE(bf().framesUntil([r] { return r->bLoaded; }, 120)) << id;
        return r;
    }

    EntityRole* monster(const std::string& id, plat::Vec2 at) {
        IBattleMonster* m = bf().spawnMonster(id, at);
        auto* r = m ? dynamic_cast<EntityRole*>(&m->entity()) : nullptr;
        if (r) EXPECT_TRUE(bf().framesUntil([r] { return r->bLoaded; }, 120)) << id;
        return r;
    }

    // A bullet of the weapon's template, fired on behalf of its role, at `at`.
    EntityBullet* bulletOf(EntityWeapon* w, plat::Vec2 at, const std::string& id = {}) {
        const std::string bid = id.empty() ? w->bulletTemplateData->bulletId : id;
        auto* b = dynamic_cast<EntityBullet*>(gm().createBullet(
            bid, w, w->bulletTemplateData.get(), w->attacker, BulletDataResetMode::FromTemplate));
        if (b) b->setBornPosition(at);
        return b;
    }

    // The listed bullets, oldest first.
    std::vector<EntityBullet*> bullets() {
        std::vector<EntityBullet*> out;
        for (EntityBase* e : gm().bulletList.getList())
            if (auto* b = dynamic_cast<EntityBullet*>(e); b && !b->isDead) out.push_back(b);
        return out;
    }

    // Draws replayed from a list: value() gives them in order.
    plat::ScriptedRandom& script(std::vector<float> values) {
        auto r = std::make_unique<plat::ScriptedRandom>(std::move(values));
        plat::ScriptedRandom* raw = r.get();
        engine().setRandom(std::move(r));
        return *raw;
    }

    // Log lines holding `text`.
    size_t mentions(const std::string& text) const {
        size_t n = 0;
        for (const std::string& t : log.texts())
            if (t.find(text) != std::string::npos) ++n;
        return n;
    }

    std::vector<std::string> damageTexts() {
        std::vector<std::string> out;
        for (const auto& c : Seams::callsOf("CustomDamageNum.playItem"))
            out.push_back(std::any_cast<std::string>(c.args.at(0)));
        return out;
    }

    std::vector<ProbeRole*> roles;
};

inline float angleOf(plat::Vec2 v) {
    return plat::fatan2(v.y, v.x) * plat::Rad2Deg;
}

} // namespace nwtest
