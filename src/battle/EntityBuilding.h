// What the player builds or defends in tower-defence mode: a role that stands still, levels up
// through its building_up_db rows, is hurt by the monsters touching it, dies into a ruin that
// can be repaired, and shows an hp bar and an upgrade sign.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "combat/EntityRole.h"
#include "core/ReuseInst.h"
#include "platform/scene/Handle.h"

namespace db_d {
struct building_up_db;
}
namespace plat {
struct Collision;
class SpriteRenderer;
} // namespace plat

class EntityBuilding : public EntityRole {
  public:
    struct BuildingState {
        static constexpr const char* Normal = "Normal";
        static constexpr const char* Dead = "Dead";
    };
    struct BuildingAnim {
        static constexpr const char* LevelPre = "level";
    };
    static constexpr float kHurtShakeGap = 0.3f;
    // Drawing order of a building on a host: this far above the host, plus this many per unit lower on it.
    static constexpr int32_t kAboveHost = 14;
    static constexpr float kHostSpread = 4.0f;

    EntityBuilding();
    ~EntityBuilding() override;

    // Monsters in contact, by their colliding object's handle.
    std::map<uint64_t, ReuseInst<EntityRole>> attackerMap;
    plat::CompRef<plat::SpriteRenderer> hpBar;
    float originBarWidth = 0, originBarHeight = 0;
    plat::ObjRef shadowGo;
    plat::ObjRef lvupGo;
    int level = 1;
    float effectRadius = 0;
    float mapHpValue = 1;
    const db_d::building_up_db* curUpDb = nullptr;

    void init() override;
    void unuse() override;
    void dispose() override;
    void OnEntityLoaded() override;
    void OnEntityLoadFailed(const std::string& path, const std::string& why) override;
    void Update(float dt) override;

    float curHp() const override { return EntityRole::curHp(); }
    // Clamped; the bar follows.
    void setCurHp(float value) override;
    void fullHp(float hpPercent) override;
    void updateBuff(float) override {}
    int getRenderOrder() const override { return 0; }
    float hurt(float totalDamage, int32_t damageTag) override;
    void addHurtNum(bool, float) override {}
    void dead() override;
    void revive(float hpPercent) override;
    EntityWeapon* addWeapon(const std::string& weaponId) override;
    EntitySkill* addSkill(const std::string& skillId) override;
    void addHurtEffect() override;
    void updateHurt(float dt) override;
    void updateSortOrder() override {}

    virtual void initCol();
    virtual void enterNormal(const std::any& data);
    virtual void updateNormal(float dt);
    virtual void leaveNormal();
    virtual void enterDead(const std::any& data);
    virtual void updateDead(float dt);
    virtual void onClick() = 0;
    virtual void openLvup();
    virtual void onLvup();
    virtual void onFreeTime(bool isFreeTime);
    virtual void resetUp();

    bool canLvupOrFix() const;
    int getMaxLevel() const;
    bool isMaxLevel() const { return level >= getMaxLevel(); }
    const db_d::building_up_db* getCurUpDb() const { return curUpDb; }
    // The upgrade row of `index` (0 is level 1), or null.
    const db_d::building_up_db* upRow(int index) const;
    void updatelvupSign(bool isFreeTime);
    // The hp bar's fraction (0 while maxHp is 0).
    float barFraction() const;
    // The role row's classId (0 without a row).
    int classId() const;
    // True once the view template did not arrive: the director drops the building.
    bool loadFailed() const { return _loadFailed; }

    void onAttackerEnter(const plat::Collision& c);
    void onAttackerExit(const plat::Collision& c);

  protected:
    void playNormalAnim();
    void playAnim(const std::string& name, bool loop);
    void setColliderEnabled(bool on);
    void updateContactAttack();
    void setSortingOnce();

    bool _loadFailed = false;
    plat::Vec3 _lvupOrigin{};
    // Reused snapshot of the attacker keys.
    std::vector<uint64_t> _attackScratch;
};
