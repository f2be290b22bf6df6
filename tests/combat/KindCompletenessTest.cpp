// Every weapon and bullet class id with a kind in its factory table has the test rows of its
// kind; a kind registered without rows fails here.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "BulletKindAreaRows.h"
#include "BulletKindBladeRows.h"
#include "BulletKindProjectileRows.h"
#include "WeaponKindCompanionRows.h"
#include "WeaponKindRows.h"
#include "battle/BattleClasses.h"
#include "battle/GameManager.h"
#include "combat/EntityWeapon.h"

namespace {

// Merges the lists into one set, so an id found in several counts once. It takes pointers because
// an initializer list cannot hold references; none may be null.
std::set<int> joined(std::initializer_list<const std::vector<int>*> lists) {
    std::set<int> out;
    for (const std::vector<int>* l : lists)
        out.insert(l->begin(), l->end());
    return out;
}

TEST(WeaponKinds, EveryRegisteredClassIdHasItsRows) {
    // The class tables are filled here; without this the lookups below could find them empty.
    registerBattleClasses();
    const std::set<int> rows = joined({&nwtest::volleyWeaponClassIds(), &companionWeaponClassIds()});
    // Slot 0 is left out. Every weapon slot from 1 up must have a class, so a gap fails too.
    for (int id = 1; id < EntityWeapon::kWeaponSlots; ++id) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(EntityWeapon::hasWeaponClass(id));
        if (EntityWeapon::hasWeaponClass(id)) EXPECT_TRUE(rows.count(id)) << "a kind without test rows";
    }
}

TEST(BulletKinds, EveryRegisteredClassIdHasItsRows) {
    registerBattleClasses();
    const std::set<int> rows =
        joined({&projectileBulletClassIds(), &areaBulletClassIds(), &bladeBulletClassIds()});
    for (int id = 1; id < GameManager::kBulletSlots; ++id) {
        SCOPED_TRACE(id);
        // Bullets are looser: ids 1 to 20 must be registered, while a higher slot may stay free
        // and needs rows only once it is taken.
        if (id <= 20) EXPECT_TRUE(GameManager::hasBulletClass(id));
        if (GameManager::hasBulletClass(id)) EXPECT_TRUE(rows.count(id)) << "a kind without test rows";
    }
}

} // namespace
