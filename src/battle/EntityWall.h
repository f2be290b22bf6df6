// The base the hero defends: the land wall with its four slots and the underwater wall with eight
// slots and an oxygen area. Both carry their centre tower once it is unlocked.
#pragma once

#include "battle/EntityBuilding.h"
#include "platform/core/Math.h"

class EntityWall : public EntityBuilding {
  public:
    static constexpr const char* kSlotId = "921";
    static constexpr const char* kCentreId = "931";
    static constexpr float kHalfBound = 1.7f;

    // A wall of the row's class from the pool "monster", initialised; null without a row.
    static EntityWall* make(const std::string& roleId);

    plat::ObjRef finger;
    plat::Rect outBound{};

    void init() override;
    void setBornPosition(plat::Vec2 p) override;
    bool isVisible() const override;
    void OnEntityLoaded() override;
    void onClick() override;
    virtual void createTower();

  protected:
    // A slot or centre tower on the wall at local `at`; null when it could not be made.
    EntityBuilding* addTower(const std::string& roleId, plat::Vec2 at);
    void bindHint();
    void bindWall();
};

class EntityWall2 : public EntityWall {
  public:
    static constexpr const char* kCentreId2 = "937";

    bool bInArea = false;
    plat::ObjRef o2Area;
    float updateTime = 0;

    void OnEntityLoaded() override;
    void createTower() override;
    void enterNormal(const std::any& data) override;
    void updateNormal(float dt) override;
    void leaveNormal() override;
    void updateDead(float dt) override;

  private:
    void costO2(float dt);
};
