// Towers: the plain tower, the slot and the vehicle bases, and the kinds that act on the hero or on
// the monsters around them (power, reveal, heal, cold, shop, plane, boat, the short-lived custom one).
#pragma once

#include <functional>
#include <vector>

#include "battle/EntityBuilding.h"

class IBattleMonster;
class Monster;
class Hero;

// A building role row's classId.
struct TowerClassId {
    static constexpr int None = 0;
    static constexpr int Base = 1;
    static constexpr int Power = 2;
    static constexpr int ShowInvisible = 3;
    static constexpr int Aoe = 4;
    static constexpr int Normal = 5;
    static constexpr int Heal = 6;
    static constexpr int ScaleSpeed = 7;
    static constexpr int Frozen = 8;
    static constexpr int Shop = 9;
    static constexpr int FeiJiBase = 10;
    static constexpr int Plane = 11;
    static constexpr int Boat = 12;
    static constexpr int BoatBase = 13;
    static constexpr int Wall2 = 14;
    static constexpr int Custom = 15;
};

class EntityTower : public EntityBuilding {
  public:
    static constexpr const char* kFirstLevelAnim = "level1";

    // The director's tower entries and the building seams (once per process).
    static void registerClasses();
    // A tower of the row's class from the pool "monster", initialised; null without a row.
    static EntityTower* make(const std::string& roleId);

    void init() override;
    void enterNormal(const std::any& data) override;
    void onClick() override;
    // Each alive, loaded monster of the director's list (last to first), with whether it lies
    // within effectRadius.
    void foreachMonster(const std::function<void(Monster&, bool)>& callback);

  protected:
    static Hero* battleHero();
    bool heroInRadius() const;
};

class TowerPower : public EntityTower {
  public:
    static std::vector<TowerPower*> towerList;
    int powerId = 0;
    float leftUpdateTime = 0;
    bool isPowerState = false;

    // Writes the sum of the powered towers' param into the hero's tower power slot.
    static void updatePowerState();
    void changeState(bool s);

    void init() override;
    void dispose() override;
    void updateNormal(float dt) override;
    void leaveNormal() override;
};

class TowerShowInvisible : public EntityTower {
  public:
    float leftUpdateTime = 0;
    void updateNormal(float dt) override;
    void leaveNormal() override;
};

class TowerHeal : public EntityTower {
  public:
    float leftUpdateTime = 0;
    void updateNormal(float dt) override;
};

class TowerCold : public EntityTower {
  public:
    float leftUpdateTime = 0;
    void updateNormal(float dt) override;
    void leaveNormal() override;
};

class TowerShop : public EntityTower {
  public:
    static TowerShop* Inst;
    TowerShop();
    void dispose() override;
    void enterNormal(const std::any& data) override;
    void leaveNormal() override;
    void onLvup() override;
    bool inPickDistance(const EntityBase& e) const;
    void updateAllDistance();
};

class TowerCustom : public EntityTower {
  public:
    float deadTime = 0.5f;
    void enterDead(const std::any& data) override;
    void updateDead(float dt) override;
};

class TowerFeiJi : public EntityTower {
  public:
    enum class PlaneState : int { MoveToOrigin = 0, MoveToTarget = 1 };
    static constexpr float check_dis_time = 1;
    ReuseInst<EntityRole> target;
    PlaneState subState = PlaneState::MoveToOrigin;
    float leftCheckTime = 0;
    plat::Vec3 offsetLeft{-1, 1.5f, 0};
    plat::Vec3 offsetRight{1, 1.5f, 0};
    plat::Vec3 findMonOffset{};
    float speed = 0;

    void enterNormal(const std::any& data) override;
    void updateNormal(float dt) override;
    void findNearestEnemy(float radius, int count, std::vector<EntityRole*>& list) override;
    plat::Vec2 attackPoint() const;

  private:
    plat::Vec2 home() const;
    void flyToTarget(EntityRole& t);
    void flyTo(plat::Vec2 p);
    void goHome();
    void setSorting(int order);
};

class TowerBoat : public EntityTower {
  public:
    bool bOnHero = false;
    void onHero();
    void offHero();
    void dispose() override;
    void enterNormal(const std::any& data) override;
    void updateNormal(float dt) override;
    void leaveNormal() override;
    void enterDead(const std::any& data) override;
};
