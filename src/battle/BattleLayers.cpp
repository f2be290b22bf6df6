#include "battle/BattleLayers.h"

#include "platform/physics/Physics2D.h"
#include "platform/scene/Layers.h"
#include "platform/sys/Log.h"

const std::vector<BattleLayers::Pair>& BattleLayers::pairs() {
    // "Ground" holds the static obstacles, "Body" the monsters' solid circles and the map objects,
    // "Hero" the hero's. Bullets never check sides: "HeroBullet" (the hero's and the towers') meets
    // "Body" only, "MonsterBullet" the hero, the towers and the walls; no bullet meets another
    // bullet, a drop or "Ground". "Water" holds the underwater wall's oxygen area: only the hero meets it.
    static const std::vector<Pair> table = {
        {"Hero", "Hero"},          {"Hero", "Body"},           {"Hero", "Ground"},
        {"Hero", "Tower"},         {"Hero", "Wall"},           {"Body", "Body"},
        {"Body", "Ground"},        {"Body", "Tower"},          {"Body", "Wall"},
        {"HeroBullet", "Body"},    {"MonsterBullet", "Hero"},  {"MonsterBullet", "Tower"},
        {"MonsterBullet", "Wall"}, {"Hero", "Water"},
    };
    return table;
}

void BattleLayers::apply() {
    plat::Physics2D& phy = plat::Physics2D::get();
    for (int32_t l = 0; l < 32; ++l)
        phy.setLayerCollisionMask(l, 0);
    for (const Pair& p : pairs()) {
        int32_t a = plat::Layers::nameToLayer(p.a), b = plat::Layers::nameToLayer(p.b);
        if (a < 0 || b < 0) {
            plat::Log::error("BattleLayers: unknown layer in [{}, {}]", p.a, p.b);
            continue;
        }
        phy.setLayerCollision(a, b, true);
    }
}
