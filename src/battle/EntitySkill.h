// A skill a role holds: it applies its operations to the role, its weapons or the hero at once,
// and its weapon operations again to every weapon the role gains later.
#pragma once

#include <string>

#include "core/SkillStruct.h"

class EntityRole;
class EntityWeapon;
class Hero;

class EntitySkill {
  public:
    EntitySkill(std::string id, const SkillStruct::sSkill* data) : skillId(std::move(id)), skillData(data) {}

    // Set while a role switch adds the kept skills to the new hero: coins are granted once a run.
    static inline bool replaying = false;
    struct ReplayScope {
        ReplayScope() : was(replaying) { replaying = true; }
        ~ReplayScope() { replaying = was; }
        ReplayScope(const ReplayScope&) = delete;
        ReplayScope& operator=(const ReplayScope&) = delete;
        bool was;
    };

    std::string skillId;
    const SkillStruct::sSkill* skillData = nullptr;

    const std::string& getId() const { return skillId; }
    // Applies every operation; true for a one-shot skill (exactly one operation, a one-shot hero one).
    bool onSkillAddToRole(EntityRole* role);
    void onWeaponAdd(EntityWeapon* weapon);
    // The weapon condition of the weapon operations.
    bool canModify(const std::string& weaponId) const;

    // The hero a hero operation targets: the role itself while it is a hero being built (a
    // HeroData or a new hero), else the director's hero.
    static Hero* heroTarget(EntityRole* role);

    // A hero operation, a role operation and a weapon operation. Hero and role operations log
    // and go on; a weapon operation returns false to stop the skill's later operations.
    static void modifyHero(Hero& hero, const SkillStruct::sSkillOperate& op, bool inBattle);
    static void modifyRole(EntityRole& role, const SkillStruct::sSkillOperate& op, bool inBattle);
    static bool modifyWeapon(EntityWeapon& weapon, const SkillStruct::sSkillOperate& op);
    // Whether the operation is a one-shot hero one (current hit points, coins).
    static bool isOneShot(const SkillStruct::sSkillOperate& op);
    // Names of the operations, as the logs give them.
    static const char* heroPropName(SkillStruct::HeroProp p);
    static const char* rolePropName(SkillStruct::RoleProp p);
    static const char* weaponPropName(SkillStruct::WeaponProp p);
};
