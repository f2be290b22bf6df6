#include "battle/EntitySkill.h"

#include "battle/Hero.h"
#include "combat/EntityWeapon.h"

bool EntitySkill::onSkillAddToRole(EntityRole*) {
    return false;
}
void EntitySkill::onWeaponAdd(EntityWeapon*) {}
bool EntitySkill::canModify(const std::string&) const {
    return true;
}
Hero* EntitySkill::heroTarget(EntityRole*) {
    return nullptr;
}
void EntitySkill::modifyHero(Hero&, const SkillStruct::sSkillOperate&, bool) {}
void EntitySkill::modifyRole(EntityRole&, const SkillStruct::sSkillOperate&, bool) {}
bool EntitySkill::modifyWeapon(EntityWeapon&, const SkillStruct::sSkillOperate&) {
    return true;
}
