/*
 * Makes pooled weapons from weapon rows and keeps their shooter settings in step with those rows.
 * A table indexed by class id picks the maker, and the pool key it passes on becomes the weapon id
 * under which init finds the row. resetWeapon then copies the row into shooterData, builds the
 * bullet template and applies the upgrade; it runs in init and again in unuse. Update depends on
 * that template: without one, only the plain entity step runs.
 */
#include "combat/EntityWeapon.h"

#include <array>
#include <set>

#include "combat/EntityBullet.h"
#include "combat/EntityRole.h"
#include "core/PoolManager.h"
#include "core/Seams.h"
#include "core/db.h"
#include "platform/sys/Log.h"
#include "progression/mgrWeapon.h"

namespace {

// The table is built on the first call, so a registration made during static initialization
// already finds it. Slots other than Normal start as empty functions until registerWeaponClass
// fills them.
std::array<EntityWeapon::WeaponCreaterFun, EntityWeapon::kWeaponSlots>& weaponClasses() {
    static std::array<EntityWeapon::WeaponCreaterFun, EntityWeapon::kWeaponSlots> table = [] {
        std::array<EntityWeapon::WeaponCreaterFun, EntityWeapon::kWeaponSlots> t{};
        t[WeaponClassId::Normal] = [](const std::string& weaponId) -> EntityWeapon* {
            return PoolManager::Inst().get<EntityWeapon>(PoolId::Weapon, weaponId);
        };
        return t;
    }();
    return table;
}

// Stores the base attacks of a bullet and of the rows it spawns. A row met again on its own path is
// a cycle (logged once); a row met again on another path was stored already.
struct BaseAtkWalk {
    EntityWeapon& weapon;
    std::set<std::string> onPath, done;
    bool cycleLogged = false;

    void visit(const std::string& id) {
        // Two bullets that share a follower show why both sets exist: the first visit ends in
        // done, so the second stops here silently, while a row that leads back to itself is still
        // in onPath and is logged.
        if (id.empty() || done.count(id)) return;
        if (onPath.count(id)) {
            if (!cycleLogged) {
                cycleLogged = true;
                plat::Log::error("weapon_db [{}]: bullet rows form a cycle at [{}]", weapon.weaponId, id);
            }
            return;
        }
        const db_d::bullet_db* row = db::get_bullet_db(id);
        if (!row) return;
        // The id must be on the path before the three recursive calls, or a cycle would recurse
        // without end. It moves to done only when its whole subtree is stored.
        onPath.insert(id);
        weapon.bulletBaseAtk[id] = row->atk;
        visit(row->nextBulletId);
        visit(row->boomBulletId);
        visit(row->fenLieBulletId);
        onPath.erase(id);
        done.insert(id);
    }
};

} // namespace

void EntityWeapon::registerWeaponClass(int classId, WeaponCreaterFun fn) {
    // Refusing empty functions means a filled slot can be replaced but never emptied, which create
    // relies on for its fallback.
    if (classId < 0 || classId >= kWeaponSlots || !fn) {
        plat::Log::error("EntityWeapon.registerWeaponClass: no slot {}", classId);
        return;
    }
    weaponClasses()[static_cast<size_t>(classId)] = std::move(fn);
}

bool EntityWeapon::hasWeaponClass(int classId) {
    return classId >= 0 && classId < kWeaponSlots && weaponClasses()[static_cast<size_t>(classId)];
}

// Valid ids are 0 to 21. An id of 22, or one whose slot is still empty, falls back to Normal,
// which the table fills when it is built.
EntityWeapon* EntityWeapon::create(int classId, const std::string& weaponId) {
    auto& table = weaponClasses();
    if (classId < 0 || classId >= kWeaponSlots || !table[static_cast<size_t>(classId)])
        classId = WeaponClassId::Normal;
    return table[static_cast<size_t>(classId)](weaponId);
}

void EntityWeapon::init() {
    EntityShooter::init();
    // The order matters: the id is needed for the row lookup, and resetWeapon returns at once
    // unless both the row and shooterData exist.
    weaponId = poolKey;
    shooterData = std::make_unique<DataWeapon>();
    weaponDb = db::get_weapon_db(weaponId);
    // A radius of 0 or less in the row keeps the default of DataWeapon.
    if (weaponDb && weaponDb->shootRage > 0) shooterData->shotRadius = weaponDb->shootRage;
    resetWeapon();
    LoadView(weaponDb ? weaponDb->prefab : std::string());
}

void EntityWeapon::reuse() {
    EntityShooter::reuse();
    isDead = false;
}

void EntityWeapon::unuse() {
    EntityShooter::unuse();
    setParent(nullptr);
    isDead = true;
    // resetWeapon sets this too, but returns early without a row; here such a weapon ends up with
    // shooting disabled.
    isShotEnable = weaponDb && weaponDb->active;
    resetWeapon();
}

void EntityWeapon::dispose() {
    EntityShooter::dispose();
}

void EntityWeapon::OnEntityLoaded() {
    // The view follows the role that carries the weapon.
    if (EntityBase* p = parent()) setParent(p);
}

void EntityWeapon::Update(float dt) {
    // A weapon without a bullet template never fires.
    if (!canFire()) {
        // Calling EntityBase directly passes over the shooter's own step while the entity step
        // still runs.
        EntityBase::Update(dt);
        return;
    }
    EntityShooter::Update(dt);
}

void EntityWeapon::resetWeapon() {
    if (!weaponDb || !shooterData) return;
    const db_d::weapon_db& row = *weaponDb;
    shooterData->bulletCount = row.bulletCount;
    shooterData->bulletMaxCount = row.bulletMaxCount;
    shooterData->shotDelta = row.shotDelta;
    shooterData->shotDir = static_cast<WeaponShotDir>(row.shotDir);
    shooterData->shotDeltaDeg = row.shotDeltaDeg;
    shooterData->shotDeltaTime = row.shotDeltaTime;
    isShotEnable = row.active;
    damageTag = row.bChuanCi ? DamageTag::ChuanCi : 0;
    if (row.bulletId.empty()) return;
    // A missing bullet row is logged once here; without a template the weapon never fires.
    if (!db::get_bullet_db(row.bulletId)) {
        plat::Log::error("weapon_db [{}]: bullet row [{}] is missing, the weapon never fires", weaponId,
                         row.bulletId);
        // Dropping the template makes canFire false, so a template from an earlier reset cannot
        // keep firing.
        bulletTemplateData.reset();
        return;
    }
    if (!bulletTemplateData) bulletTemplateData = std::make_unique<DataBullet>();
    bulletTemplateData->resetFromDb(row.bulletId);
    // The template counts damage types one higher than the row: 0 in the row becomes 1 here.
    bulletTemplateData->damageType = row.damageType + 1;
    resetBulletBaseAtk(row.bulletId);
    if (const db_d::weapon_up_db* up = mgrWeapon::getWeaponUpDb(weaponId, -1)) {
        bulletTemplateData->bulletScale *= up->size;
        damageCalculator.addFun(SkillStruct::ParamFun::乘, SkillStruct::DamageType::所有伤害, up->atk);
        // shotDelta was copied from the row above, so the factor does not pile up over resets: 2.0
        // with a factor of 0.5 gives 1.0 each time.
        shooterData->shotDelta *= up->shotDelta;
    }
}

void EntityWeapon::resetBulletBaseAtk(const std::string& bulletId) {
    // Each call starts with empty sets, so a cycle is logged at most once per call, not once per
    // weapon.
    BaseAtkWalk walk{*this, {}, {}, false};
    walk.visit(bulletId);
}
