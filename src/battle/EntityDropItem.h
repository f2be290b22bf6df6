// A pickup lying on the map: a gem, coin, diamond, heal, magnet, chest, skill or custom item. It
// waits until the hero is in pick range, flies to it and grants its content on arrival.
#pragma once

#include <string>

#include "battle/EntityBase.h"
#include "battle/GameManager.h"

class EntityDropItem : public EntityBase {
  public:
    struct ExpState {
        static constexpr const char* Idle = "idle";
        static constexpr const char* FlayToHero = "flayToHero";
        static constexpr const char* FlayToTower = "FlayToTower";
        static constexpr const char* Remove = "Remove";
    };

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
    float leftUpdateTime = 0;

    void init() override;
    void reuse() override;
    void unuse() override;
    void OnEntityLoaded() override;
    void start();
    void gotoHero();
    void dead();
    bool isBox() const;
};
