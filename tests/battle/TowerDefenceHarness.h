// Shared set-up of the building and tower-defence tests: a battle on one of the fixture's
// tower-defence maps (wall "7101" on land, "7102" underwater), towers placed where a test wants
// them, monsters, recorded toasts and scripted taps through the engine's input.
#pragma once

#include <any>
#include <string>
#include <vector>

#include "battle/BattleTest.h"
#include "battle/EntityBuilding.h"
#include "battle/EntityTower.h"
#include "battle/EntityWall.h"
#include "battle/GameManager.h"
#include "battle/Hero.h"
#include "combat/Monster.h"
#include "combat/MonsterCreater.h"
#include "core/KVEventDispatcher.h"
#include "core/Seams.h"
#include "platform/core/Engine.h"
#include "platform/input/Input.h"
#include "platform/input/InputService.h"
#include "platform/render/Camera.h"
#include "platform/scene/SceneObject.h"

namespace nwtest {

inline constexpr const char* kLandMap = "7100";
inline constexpr const char* kWaterMap = "7200";
// A tower-defence map without a wall; a hero whose collider is on the "Hero" layer.
inline constexpr const char* kNoWallMap = "7300";
inline constexpr const char* kContactMonster = "7150";
inline constexpr const char* kInvisibleMonster = "7151";
inline constexpr const char* kSecondHero = "7160";

class TowerDefenceTest : public BattleTest {
  protected:
    std::vector<std::string> tips;

    void startOn(const char* mapId, const char* heroId = kBattleHero) {
        KVEventDispatcher::RegisterCommonEvent(BASE_MSG::UI_SHOW_TIP, [this](const std::any& d) {
            if (auto* p = std::any_cast<std::string>(&d)) tips.push_back(*p);
        });
        ASSERT_TRUE(bf().startBattle(mapId, heroId)) << errors();
        ASSERT_TRUE(bf().framesUntil([] { return GameManager::Inst->hero->entity().bLoaded; }));
    }
    // Whether a logged line holds `part`.
    bool logged(const std::string& part) const {
        for (const std::string& t : log.texts())
            if (t.find(part) != std::string::npos) return true;
        return false;
    }
    std::string errors() const { return ::testing::PrintToString(log.texts(plat::LogLevel::Error)); }

    EntityWall* wall() { return dynamic_cast<EntityWall*>(gm().wall); }
    Hero* hero() { return bf().hero(); }
    MonsterCreater* waves() { return dynamic_cast<MonsterCreater*>(gm().monCreater.get()); }
    MonsterCreaterDayNight* days() { return dynamic_cast<MonsterCreaterDayNight*>(gm().monCreaterDayNight.get()); }
    void toDay(int idx) {
        while (days() && days()->curWaveIdx() < idx)
            days()->nextWave();
    }

    // A tower of the row, born at a world point, bound.
    template <class T = EntityTower> T* tower(const std::string& id, plat::Vec2 at) {
        EntityTower* t = gm().createTower(id);
        if (!t) return nullptr;
        t->setBornPosition(at);
        bf().framesUntil([t] { return t->bLoaded; }, 10);
        return dynamic_cast<T*>(t);
    }
    Monster* monster(const std::string& id, plat::Vec2 at) {
        IBattleMonster* m = bf().spawnMonster(id, at);
        auto* mon = m ? dynamic_cast<Monster*>(&m->entity()) : nullptr;
        if (mon) bf().framesUntil([mon] { return mon->bLoaded; }, 10);
        return mon;
    }
    void moveHero(plat::Vec2 at) {
        Hero* h = hero();
        h->setPosition(at);
        h->setBornPosition(at);
    }
    bool listed(const EntityBase* b) {
        for (EntityBase* e : gm().buildingList)
            if (e == b) return true;
        return false;
    }
    float seconds(float s) {
        const int n = static_cast<int>(s / BattleWorld::kDt + 0.5f);
        bf().frames(n);
        return static_cast<float>(n) * BattleWorld::kDt;
    }

    // A touch pressed at one world point and released at another; the director's press check runs
    // in the pressing frame, and the tap test (what the joystick calls) in the releasing one.
    bool tap(plat::Vec2 pressAt, plat::Vec2 releaseAt) {
        plat::SceneObject* camObj = gm().gameCameraGo.get();
        plat::Camera* cam = camObj ? camObj->getComponent<plat::Camera>() : nullptr;
        if (!cam) return false;
        plat::Input& in = plat::InputService::get();
        auto window = [&](plat::Vec2 w) {
            const plat::Vec3 s = cam->worldToScreenPoint({w.x, w.y, 0});
            return plat::Vec2{s.x, static_cast<float>(in.screenSize().y) - s.y};
        };
        const plat::Vec2 a = window(pressAt), b = window(releaseAt);
        const auto f = static_cast<long long>(plat::Engine::get().frameCount());
        const std::string script =
            "{\"frame\": " + std::to_string(f + 1) + ", \"touch\": 0, \"phase\": \"began\", \"x\": " +
            std::to_string(a.x) + ", \"y\": " + std::to_string(a.y) + "}\n{\"frame\": " + std::to_string(f + 3) +
            ", \"touch\": 0, \"phase\": \"ended\", \"x\": " + std::to_string(b.x) + ", \"y\": " +
            std::to_string(b.y) + "}\n";
        auto& svc = plat::Engine::get().service<plat::InputService>();
        svc.setScript(plat::InputScript::parse(script));
        bool consumed = false, released = false;
        for (int i = 0; i < 8 && !released; ++i) {
            bf().frames(1);
            if (in.pointerUp()) {
                released = true;
                consumed = gm().updateClickBuilding();
            }
        }
        svc.setScript(std::nullopt);
        return consumed;
    }
};

} // namespace nwtest
