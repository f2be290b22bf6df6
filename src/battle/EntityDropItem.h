// A pickup lying on the map: a gem, coin, diamond, heal, magnet, chest, skill or custom item. It
// waits until the hero is in pick range, flies to it and grants its content on arrival.
#pragma once

#include <string>

#include "battle/EntityBase.h"
#include "battle/GameManager.h"
#include "platform/scene/Handle.h"

namespace plat {
class SpriteRenderer;
}

class EntityDropItem : public EntityBase {
  public:
    struct ExpState {
        static constexpr const char* Idle = "idle";
        static constexpr const char* FlayToHero = "flayToHero";
        static constexpr const char* FlayToTower = "FlayToTower";
        static constexpr const char* Remove = "Remove";
    };
    static constexpr int kSortingOrder = -9900;
    static constexpr const char* kPickSound = "QJ_Gem_v04-01-B.ogg";
    static constexpr const char* kAtlasPath = "Assets/Game/res/spriteatlas/{0}.spriteatlas";

    EntityDropType type = EntityDropType::Exp;
    float distanceToHero = 0;
    bool autoPickToHero = false;
    bool autoPickToTower = false;
    float moveSpeed = 9;
    float count = 0;
    std::string itemId;
    std::string skillId;
    int customIntValue1 = 0, customIntValue2 = 0, customIntValue3 = 0;
    float curSpeed = 0;
    plat::CompRef<plat::SpriteRenderer> spriteIcon;
    plat::ObjRef qipao;
    float leftUpdateTime = 0;
    // Set on entering "idle": the gem looks for auto pickup and the shop at its first idle step,
    // once its creator has set its type and placed it.
    bool pendingIdleCheck = false;

    void init() override;
    void reuse() override;
    void unuse() override;
    void OnEntityLoaded() override;
    void updateSortOrder() override;
    void start();
    void gotoHero();
    void dead();
    bool isBox() const;

  private:
    // Kinds 0 to 4: measured every 0.2 s and removed off screen.
    bool isOrdinary() const { return type >= EntityDropType::Exp && type <= EntityDropType::Pickup; }
    void onIdleEnter();
    void onIdleStep(float dt);
    void flyStep(float dt, bool toTower);
    // The hooks of the drops' shared states.
    void onIdleEnterState(const std::any&) { onIdleEnter(); }
    void onFlyToHeroEnter(const std::any& data);
    void flyToHeroStep(float dt) { flyStep(dt, false); }
    void onFlyToTowerEnter(const std::any&);
    void flyToTowerStep(float dt) { flyStep(dt, true); }
    void onRemoveEnterState(const std::any&) { onRemoveEnter(); }
    void onRemoveEnter();
    // The arrival grant of the drop's kind.
    void grant();
    void setIcon();
};
