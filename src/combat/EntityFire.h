// The standing fire on the map: any hit puts it out and drops the loot of its row. It does not
// move, shoot or tick effects, and it is not counted as a kill.
#pragma once

#include <string>

#include "combat/Monster.h"

class EntityFire : public Monster {
  public:
    static constexpr int kSortingOrder = -9000;

    // Fills the director's fire entry (once per process, and again after every seam reset).
    static void registerClass();
    // A fire of the role row `fireId` from the monster pool; null (logged) without a row.
    static EntityFire* make(const std::string& fireId);

    void init() override;
    void Update(float dt) override;
    void updateSortOrder() override;
    float hurt(float totalDamage, int32_t damageTag) override;
    void addRepel(plat::Vec2 dir, bool bAnti) override;

  protected:
    void updateAlive(float dt) override;
    void enterDead(const std::any& data) override;
};
