/*
 * Applies a skill's list of operations to a role: to hero stats, to values common to roles, or to
 * the weapons it carries. onSkillAddToRole walks the list in order and hands each operation to
 * modifyHero, modifyRole or modifyWeapon by its target type, while onWeaponAdd runs the weapon
 * operations on a weapon that came later. A failing hero or role operation is logged and the list
 * goes on; a failing weapon operation ends the list, and what was done before it stays. Coins,
 * experience and draw weights change only under the inBattle flag.
 */
#include "battle/EntitySkill.h"

#include <cmath>
#include <exception>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "battle/DataRole.h"
#include "battle/GameManager.h"
#include "battle/Hero.h"
#include "combat/EntityWeapon.h"
#include "combat/ModifyValue.h"
#include "core/KVEventDispatcher.h"
#include "core/Seams.h"
#include "platform/scene/SceneObject.h"
#include "platform/sys/Log.h"
#include "progression/mItem.h"
#include "progression/mgrSkill.h"

using HP = SkillStruct::HeroProp;
using RP = SkillStruct::RoleProp;
using WP = SkillStruct::WeaponProp;
using TT = SkillStruct::TargetType;
using PT = SkillStruct::ParamType;
using Op = SkillStruct::sSkillOperate;

namespace {

// Coins, experience and draw weights need a running battle; a stat-screen hero has none.
bool battleFor(const EntityRole* role) {
    // The HeroData test is needed besides the director, as a stat-screen hero can exist while a
    // battle is running.
    return GameManager::Inst != nullptr && dynamic_cast<const HeroData*>(role) == nullptr;
}

// Logs the number of a property that has no case in the switches below. It does not mark the
// operation as failed, so the list goes on.
void notBuilt(int value) {
    plat::Log::error("程序尚未实现，请找程序麻烦:" + std::to_string(value));
}

void opFailed(const char* name, const std::string& error) {
    plat::Log::error(std::string("修改[") + name + "]异常:" + error);
}

// The hit-point fraction survives a new maximum; an empty maximum counts as 0.
bool changeMaxHp(EntityRole& role, const SkillStruct::sParam& param, std::string& error) {
    if (!role.roleData) {
        error = "没有角色数据";
        return false;
    }
    DataRole& d = *role.roleData;
    // The fraction is taken before modifyValue overwrites the maximum. At 50 of 100 points, a new
    // maximum of 150 gives 0.5 * 150 = 75 current points.
    const float f = d.maxHp > 0 ? role.curHp() / d.maxHp : 0.0f;
    // On failure the method leaves here, with the current hit points untouched.
    if (!modifyValue(d.maxHp, param, &error)) return false;
    const float hp = f * d.maxHp;
    // A negative or non-finite product becomes 0 and is not passed on to the role.
    role.setCurHp(std::isfinite(hp) && hp > 0 ? hp : 0.0f);
    return true;
}

// A value of the role's data; false (with the reason) when the role has none.
template <class T>
bool modifyData(EntityRole& role, T DataRole::*field, const SkillStruct::sParam& param, std::string& error) {
    // Goes through a member pointer, so one check for missing data serves fields of different
    // types, such as the shield switch and the float rates.
    if (!role.roleData) {
        error = "没有角色数据";
        return false;
    }
    return modifyValue((*role.roleData).*field, param, &error);
}

} // namespace

bool EntitySkill::isOneShot(const Op& op) {
    // Changes that are spent at once, healing or damage and coins, as opposed to a stat that
    // lasts.
    return op.targetType == TT::英雄 && (op.roleProp == HP::修改当前生命 || op.roleProp == HP::增加金币);
}

bool EntitySkill::onSkillAddToRole(EntityRole* role) {
    if (!role || !skillData) {
        plat::Log::error("技能[" + skillId + "]没有目标或数据");
        return false;
    }
    const std::vector<Op>& ops = skillData->operateList;
    // Holds only for a skill with a single operation. A skill that heals and also raises a stat
    // has two, so it does not count as one-shot.
    const bool oneShot = ops.size() == 1 && isOneShot(ops[0]);
    for (const Op& op : ops) {
        switch (op.targetType) {
        case TT::角色通用:
            // Role operations read their property from towerProp, hero operations from roleProp.
            // The target type decides which of the two counts.
            modifyRole(*role, op, battleFor(role));
            break;
        case TT::武器子弹: {
            // A copy: a weapon operation never changes the list, but a broken one must not walk it.
            const std::vector<EntityWeapon*> weapons = role->weaponList;
            for (EntityWeapon* w : weapons) {
                // The skill's weapon condition is asked per weapon, so one operation can change
                // some of a role's weapons and pass over others.
                if (!w || !canModify(w->getId())) continue;
                if (!modifyWeapon(*w, op)) {
                    plat::Log::error("技能[" + skillId + "]的后续操作不再执行");
                    // Leaves the whole method, not just this loop: the remaining weapons and the
                    // later operations of other targets are given up too.
                    return oneShot;
                }
            }
            break;
        }
        case TT::英雄:
            // The hero changed here need not be the role the skill was added to: for a tower it is
            // the battle hero. The battle test is therefore made on the hero that was found.
            if (Hero* hero = heroTarget(role)) {
                modifyHero(*hero, op, battleFor(hero));
            } else {
                plat::Log::warn("技能[" + skillId + "]: 没有英雄可修改");
            }
            break;
        default:
            break;
        }
    }
    // The result tells whether the skill was a lone one-shot operation, not whether its change
    // succeeded.
    return oneShot;
}

void EntitySkill::onWeaponAdd(EntityWeapon* weapon) {
    if (!weapon || !skillData) return;
    if (!canModify(weapon->getId())) return;
    for (const Op& op : skillData->operateList) {
        // Hero and role operations are passed over, because they were applied when the skill was
        // added and would count twice here.
        if (op.targetType != TT::武器子弹) continue;
        if (!modifyWeapon(*weapon, op)) {
            plat::Log::error("技能[" + skillId + "]的后续操作不再执行");
            return;
        }
    }
}

bool EntitySkill::canModify(const std::string& weaponId) const {
    // No condition means that any weapon fits.
    if (!skillData || skillData->conditionWeapon.empty()) return true;
    bool listed = false;
    for (const std::string& id : skillData->conditionWeapon)
        if (id == weaponId) {
            listed = true;
            break;
        }
    // isInclude turns the list from an allow list into a block list. With a list holding just A,
    // true lets A through and refuses B, false refuses A and lets B through.
    return skillData->isInclude ? listed : !listed;
}

Hero* EntitySkill::heroTarget(EntityRole* role) {
    Hero* self = dynamic_cast<Hero*>(role);
    // A stat-screen hero keeps its changes to itself, whatever battle is running. The cast yields
    // null for a role that is no hero, so such a role goes on to the battle hero.
    if (dynamic_cast<HeroData*>(self)) return self;
    // The remaining case is a dead hero that has been replaced: its changes go to the director's
    // present hero. Without a director or a hero the result can be null, which the caller has to
    // handle.
    Hero* battleHero = GameManager::Inst ? dynamic_cast<Hero*>(GameManager::Inst->hero) : nullptr;
    // A live hero that is not the director's yet is one being built (its init, a switch).
    if (self && (self == battleHero || !battleHero || !self->isDead)) return self;
    return battleHero;
}

void EntitySkill::modifyHero(Hero& hero, const Op& op, bool inBattle) {
    const SkillStruct::sParam& p = op.param;
    std::string error;
    bool ok = true;
    // An exception from any case is turned into a logged failure, so one broken operation does not
    // stop the rest of the skill.
    try {
        switch (op.roleProp) {
        // The bare group entry changes nothing and is no error, unlike an unknown value, which
        // reaches the default case.
        case HP::修改角色属性:
            break;
        case HP::激活护盾_B:
            ok = modifyData(hero, &DataRole::bShield, p, error);
            break;
        case HP::修改护盾值:
            ok = modifyData(hero, &DataRole::shieldValue, p, error);
            if (ok) {
                // A changed shield value also refills the shield to its new full amount and shows
                // its effect. roleData is known to exist here, since modifyData fails without it.
                hero.curShieldValue = hero.roleData->shieldValue;
                if (plat::SceneObject* fx = hero.shieldEffect.get()) fx->setActive(true);
            }
            break;
        case HP::修改护盾CD:
            ok = modifyData(hero, &DataRole::shieldCd, p, error);
            break;
        case HP::修改恢复加成:
            ok = modifyData(hero, &DataRole::allHealRate, p, error);
            break;
        case HP::修改每秒恢复:
            ok = modifyData(hero, &DataRole::perSecHealValue, p, error);
            break;
        case HP::修改固定恢复值:
            ok = modifyData(hero, &DataRole::durationHealValue, p, error);
            break;
        case HP::修改固定恢复时间:
            ok = modifyData(hero, &DataRole::durationHealTime, p, error);
            break;
        case HP::修改静止恢复:
            ok = modifyData(hero, &DataRole::stayHealValue, p, error);
            break;
        case HP::修改致死率:
            ok = modifyData(hero, &DataRole::killRate, p, error);
            break;
        case HP::暴击率:
            ok = modifyData(hero, &DataRole::critRate, p, error);
            break;
        case HP::暴击伤害:
            ok = modifyData(hero, &DataRole::critDamage, p, error);
            break;
        case HP::增加武器_S:
            // An empty weapon id is logged on the spot and ok stays true, so opFailed does not
            // report it a second time.
            if (p.strValue.empty())
                plat::Log::error("modifyData 添加武器异常");
            else
                hero.addWeapon(p.strValue);
            break;
        case HP::修改减伤:
            ok = modifyData(hero, &DataRole::jianShangValue, p, error);
            break;
        case HP::修改移动速度:
            ok = modifyValue(hero.moveSpeed, p, &error);
            break;
        case HP::修改缩放:
            ok = modifyData(hero, &DataRole::roleScale, p, error);
            break;
        case HP::修改最大生命:
            ok = changeMaxHp(hero, p, error);
            break;
        case HP::修改当前生命: {
            // Hit points are reached through curHp and setCurHp, so the change is worked out on a
            // local value and written back only when it succeeded.
            float hp = hero.curHp();
            ok = modifyValue(hp, p, &error);
            if (ok) hero.setCurHp(hp);
            break;
        }
        case HP::修改经验值加成:
            ok = modifyValue(hero.expValue, p, &error);
            break;
        case HP::修改拾取范围:
            ok = modifyData(hero, &DataRole::pickRange, p, error);
            break;
        case HP::修改技能加成: {
            std::vector<std::pair<std::string, int32_t>> pairs;
            // The pairs are read before the battle test. A list that cannot be read ends the case
            // without a change and without a report from opFailed.
            if (!skillWeightPairs(op, pairs, nullptr)) break;
            if (!inBattle) break;
            for (const auto& [id, weight] : pairs)
                mgrSkill::addModify(id, weight);
            break;
        }
        case HP::移除武器_S:
            if (!p.strValue.empty()) hero.removeWeapon(p.strValue);
            break;
        case HP::修改无敌持续时间:
            ok = modifyValue(hero.invincibleTime, p, &error);
            break;
        case HP::修改无敌cd时间:
            ok = modifyValue(hero.invincibleCd, p, &error);
            break;
        case HP::修改受致命伤无敌持续时间:
            ok = modifyValue(hero.invincibleTimeFromHurt, p, &error);
            break;
        case HP::修改受致命伤无敌cd时间:
            ok = modifyValue(hero.invincibleCdFromHurt, p, &error);
            break;
        case HP::增加金币: {
            // A kept skill replayed on a new hero has paid its coins already.
            if (!inBattle || replaying) break;
            // The amount is added as it stands, whatever function the parameter names. Halves go
            // to the even neighbour, so 2.5 pays 2 coins.
            const float r = std::nearbyint(p.floatValue);
            // Written so that NaN fails as well, since its comparisons are false. The bounds keep
            // the cast to int below within range, where a larger float would be undefined.
            if (!(r > -1e9f && r < 1e9f)) {
                error = "数值无效";
                ok = false;
                break;
            }
            const int n = static_cast<int>(r);
            if (mItem::Inst)
                mItem::Inst->addItem("2", n, -1);
            else
                plat::Log::warn("增加金币: mItem 不存在");
            // Counted even when mItem is missing and the coins themselves could not be stored.
            GameManager::totalCoin += n;
            break;
        }
        case HP::R_幸运值:
            ok = modifyValue(hero.luckValue_, p, &error);
            break;
        case HP::R_力量:
            ok = modifyValue(hero.powerValue, p, &error);
            // Weapon damage has to be refreshed after this stat. The other R_ values in this
            // switch are stored without a follow-up call.
            if (ok) hero.updateWeaponDamage();
            break;
        case HP::R_范围:
            ok = modifyValue(hero.rangeValue_, p, &error);
            break;
        case HP::R_弹道速度:
            ok = modifyValue(hero.bulletSpeedValue, p, &error);
            break;
        case HP::R_持续时间:
            ok = modifyValue(hero.timeValue, p, &error);
            break;
        case HP::R_数量:
            ok = modifyValue(hero.countValue, p, &error);
            break;
        case HP::R_冷却:
            ok = modifyValue(hero.cdValue, p, &error);
            break;
        case HP::R_贪婪:
            ok = modifyValue(hero.coinValue, p, &error);
            break;
        case HP::R_复活:
            ok = modifyValue(hero.reviveValue_, p, &error);
            break;
        case HP::R_重新选择:
            ok = modifyValue(hero.reselectValue, p, &error);
            break;
        case HP::R_跳过:
            ok = modifyValue(hero.jumpValue, p, &error);
            break;
        case HP::增加当前氧气:
            ok = modifyValue(hero.o2Value, p, &error);
            // With 80 of 100, adding 30 gives 110 and is cut back to 100. Raising the maximum in
            // the next case does not refill the current value, so in a list that does both, the
            // maximum has to come first to make room.
            if (ok && hero.o2Value > hero.o2ValueMax) hero.o2Value = hero.o2ValueMax;
            break;
        case HP::增加最大氧气:
            ok = modifyValue(hero.o2ValueMax, p, &error);
            break;
        default:
            notBuilt(static_cast<int>(op.roleProp));
            break;
        }
    } catch (const std::exception& e) {
        ok = false;
        error = e.what();
    } catch (...) {
        ok = false;
        error = "unknown";
    }
    if (!ok) opFailed(heroPropName(op.roleProp), error);
}

void EntitySkill::modifyRole(EntityRole& role, const Op& op, bool inBattle) {
    const SkillStruct::sParam& p = op.param;
    std::string error;
    bool ok = true;
    try {
        // Only values that a role without hero stats can have are handled here. The two weapon
        // cases and the maximum hit points behave as in modifyHero.
        switch (op.towerProp) {
        case RP::修改塔属性:
            break;
        case RP::增加武器_S:
            if (p.strValue.empty())
                plat::Log::error("modifyData 添加武器异常");
            else
                role.addWeapon(p.strValue);
            break;
        case RP::移除武器_S:
            if (!p.strValue.empty()) role.removeWeapon(p.strValue);
            break;
        case RP::增加经验:
            if (!inBattle || !GameManager::Inst) break;
            // Checked by hand, because the amount goes straight to addExp and not through
            // modifyValue. NaN or infinity is refused before it can reach the experience total.
            if (!std::isfinite(p.floatValue)) {
                error = "数值无效";
                ok = false;
                break;
            }
            GameManager::Inst->addExp(p.floatValue);
            // Sent after the experience was added, with the role's place as the starting point for
            // the display.
            KVEventDispatcher::DispatchEventImm(MSG::FLY_EXP_TO_UI, role.positionV3());
            break;
        case RP::修改最大生命:
            ok = changeMaxHp(role, p, error);
            break;
        default:
            notBuilt(static_cast<int>(op.towerProp));
            break;
        }
    } catch (const std::exception& e) {
        ok = false;
        error = e.what();
    } catch (...) {
        ok = false;
        error = "unknown";
    }
    if (!ok) opFailed(rolePropName(op.towerProp), error);
}

bool EntitySkill::modifyWeapon(EntityWeapon& weapon, const Op& op) {
    const SkillStruct::sParam& p = op.param;
    DataBullet* tpl = weapon.bulletTemplateData.get();
    DataShooter* sd = weapon.shooterData.get();
    std::string error;
    bool ok = true;
    // Set by the cases that change what damage is worked out from. The recomputation itself waits
    // until the switch is done and the operation has succeeded.
    bool recompute = false;
    // Template and shooter values need their records; a weapon without one is skipped, not stopped.
    auto onTemplate = [&](auto DataBullet::*field) {
        if (!tpl) {
            plat::Log::warn("武器[" + weapon.getId() + "]没有子弹模板");
            return;
        }
        ok = modifyValue(tpl->*field, p, &error);
    };
    auto onShooter = [&](auto DataShooter::*field) {
        if (!sd) {
            plat::Log::warn("武器[" + weapon.getId() + "]没有射击数据");
            return;
        }
        ok = modifyValue(sd->*field, p, &error);
    };
    try {
        switch (op.weaponProp) {
        case WP::修改武器属性:
            break;
        case WP::修改伤害加成:
            // A parameter that is not a number is tried on a throwaway float, just to learn
            // whether it fails and with what text. The calculator does not get it.
            if (p.type != PT::数值) {
                float probe = 0;
                ok = modifyValue(probe, p, &error);
            } else if (p.paramFun == SkillStruct::ParamFun::除 && p.floatValue == 0) {
                error = "被除数不能为0";
                ok = false;
            } else if (!std::isfinite(p.floatValue)) {
                error = "数值无效";
                ok = false;
            } else {
                // The bonus is tied to the operation's damage type and shows in the bullets after
                // updateAllBulletDamage.
                weapon.damageCalculator.addFun(p.paramFun, op.damageType, p.floatValue);
                recompute = true;
            }
            break;
        case WP::修改子弹大小:
            onTemplate(&DataBullet::bulletScale);
            break;
        case WP::修改子弹速度:
            onTemplate(&DataBullet::moveSpeed);
            break;
        case WP::修改子弹时间:
            onTemplate(&DataBullet::lifeTime);
            break;
        case WP::修改子弹数量:
            onShooter(&DataShooter::bulletCount);
            break;
        case WP::修改子弹生命:
            onTemplate(&DataBullet::lifeCount);
            break;
        case WP::修改武器攻击间隔:
            onShooter(&DataShooter::shotDelta);
            break;
        case WP::修改穿透:
            onTemplate(&DataBullet::bThrough);
            break;
        case WP::修改弹射:
            onTemplate(&DataBullet::bTanShe);
            break;
        case WP::修改分裂:
            onTemplate(&DataBullet::bFenLie);
            break;
        case WP::修改自分裂:
            onTemplate(&DataBullet::bZiFenLie);
            break;
        case WP::修改连线攻击:
            onTemplate(&DataBullet::bFenLieLinkParent);
            // The mask belongs to the link switch, so it is stored only when the switch was
            // changed. The template is tested again because onTemplate leaves ok true without one.
            if (ok && tpl) tpl->linkDamageTypeMask = op.damageTypeMask;
            break;
        case WP::修改伤害属性:
            // Set directly from the operation's own damage type; the parameter is not read.
            if (tpl) tpl->damageType = static_cast<int32_t>(op.damageType);
            recompute = true;
            break;
        case WP::修改基础伤害: {
            // All or nothing: a failing step leaves every base as it was.
            std::map<std::string, float> bases = weapon.bulletBaseAtk;
            for (auto& [id, atk] : bases) {
                if (!modifyValue(atk, p, &error)) {
                    ok = false;
                    break;
                }
            }
            if (ok) {
                // Swapped in after the loop ended without an error. If a weapon has bases 10 and
                // 20 and the step for the second fails, the weapon still holds 10 and 20.
                weapon.bulletBaseAtk = std::move(bases);
                recompute = true;
            }
            break;
        }
        case WP::修改显示子弹外观:
            onShooter(&DataShooter::bulletVisible);
            break;
        case WP::修改自分裂间隔:
            onTemplate(&DataBullet::ziFenLieDeltaTime);
            break;
        case WP::修改连线间隔:
            onTemplate(&DataBullet::fenLieLinkDeltaTime);
            break;
        case WP::修改爆炸子弹:
            onTemplate(&DataBullet::bBoom);
            break;
        case WP::修改激活状态:
            // This switch lives on the weapon itself and needs neither a template nor shooter
            // data. The same goes for the two healing values further down.
            ok = modifyValue(weapon.isShotEnable, p, &error);
            break;
        case WP::修改击退力量:
            onTemplate(&DataBullet::repelForce);
            break;
        case WP::修改吸血:
            ok = modifyValue(weapon.healFromAttackRate, p, &error);
            break;
        case WP::修改参数1:
            onTemplate(&DataBullet::param1);
            break;
        case WP::修改子弹伤害间隔:
            onTemplate(&DataBullet::atkDeltaTime);
            break;
        case WP::修改冻结概率:
            onTemplate(&DataBullet::frozenRate);
            break;
        case WP::修改子弹攻击间隔:
            onShooter(&DataShooter::shotDeltaTime);
            break;
        case WP::修改子弹ID:
            onTemplate(&DataBullet::bulletId);
            // A different bullet id can mean a different base damage, so the damages are worked
            // out again once the id was changed.
            recompute = ok;
            break;
        case WP::修改击杀后恢复值:
            ok = modifyValue(weapon.healWhenKill, p, &error);
            break;
        case WP::修改穿刺伤害:
            // Sets or clears this one bit and leaves the weapon's other damage tags as they are.
            // The flag is read straight from the parameter, so this case has no failure.
            if (p.boolValue)
                weapon.damageTag |= DamageTag::ChuanCi;
            else
                weapon.damageTag &= ~DamageTag::ChuanCi;
            break;
        default:
            notBuilt(static_cast<int>(op.weaponProp));
            break;
        }
        // Damages are brought up to date before onWeaponUp, so it meets the new numbers. Both
        // calls are inside the try: if one throws, the operation is reported as failed although
        // its value has already changed.
        if (ok) {
            if (recompute) weapon.updateAllBulletDamage();
            weapon.onWeaponUp();
        }
    } catch (const std::exception& e) {
        ok = false;
        error = e.what();
    } catch (...) {
        ok = false;
        error = "unknown";
    }
    if (!ok) opFailed(weaponPropName(op.weaponProp), error);
    // False makes onSkillAddToRole and onWeaponAdd drop the rest of the list.
    return ok;
}

// Makes the case label and the returned text from the same token, so a logged name cannot drift
// from its enumerator. It is undefined again after the three tables.
#define NW_NAME(E, x)                                                                                        \
    case E::x:                                                                                               \
        return #x;

// Serves the failure log of modifyHero. A property added to that switch needs a line here too, or
// its failures are logged as a question mark.
const char* EntitySkill::heroPropName(HP p) {
    switch (p) {
        NW_NAME(HP, 修改角色属性)
        NW_NAME(HP, 激活护盾_B)
        NW_NAME(HP, 修改护盾值)
        NW_NAME(HP, 修改护盾CD)
        NW_NAME(HP, 修改恢复加成)
        NW_NAME(HP, 修改每秒恢复)
        NW_NAME(HP, 修改固定恢复值)
        NW_NAME(HP, 修改固定恢复时间)
        NW_NAME(HP, 修改静止恢复)
        NW_NAME(HP, 修改致死率)
        NW_NAME(HP, 暴击率)
        NW_NAME(HP, 暴击伤害)
        NW_NAME(HP, 增加武器_S)
        NW_NAME(HP, 修改减伤)
        NW_NAME(HP, 修改移动速度)
        NW_NAME(HP, 修改缩放)
        NW_NAME(HP, 修改最大生命)
        NW_NAME(HP, 修改当前生命)
        NW_NAME(HP, 修改经验值加成)
        NW_NAME(HP, 修改拾取范围)
        NW_NAME(HP, 修改技能加成)
        NW_NAME(HP, 移除武器_S)
        NW_NAME(HP, 修改无敌持续时间)
        NW_NAME(HP, 修改无敌cd时间)
        NW_NAME(HP, 修改受致命伤无敌持续时间)
        NW_NAME(HP, 修改受致命伤无敌cd时间)
        NW_NAME(HP, 增加金币)
        NW_NAME(HP, R_幸运值)
        NW_NAME(HP, R_力量)
        NW_NAME(HP, R_范围)
        NW_NAME(HP, R_弹道速度)
        NW_NAME(HP, R_持续时间)
        NW_NAME(HP, R_数量)
        NW_NAME(HP, R_冷却)
        NW_NAME(HP, R_贪婪)
        NW_NAME(HP, R_复活)
        NW_NAME(HP, R_重新选择)
        NW_NAME(HP, R_跳过)
        NW_NAME(HP, 增加当前氧气)
        NW_NAME(HP, 增加最大氧气)
    }
    // Reached by a value without a line above. opFailed builds a string from the result, so it
    // must not be null.
    return "?";
}

// The names for modifyRole. Some match hero properties, but they belong to a separate enum, so the
// tables cannot be merged.
const char* EntitySkill::rolePropName(RP p) {
    switch (p) {
        NW_NAME(RP, 修改塔属性)
        NW_NAME(RP, 增加武器_S)
        NW_NAME(RP, 移除武器_S)
        NW_NAME(RP, 增加经验)
        NW_NAME(RP, 修改最大生命)
    }
    return "?";
}

// The names for modifyWeapon. The text is a literal that lives as long as the program, so a caller
// may keep the pointer.
const char* EntitySkill::weaponPropName(WP p) {
    switch (p) {
        NW_NAME(WP, 修改武器属性)
        NW_NAME(WP, 修改伤害加成)
        NW_NAME(WP, 修改子弹大小)
        NW_NAME(WP, 修改子弹速度)
        NW_NAME(WP, 修改子弹时间)
        NW_NAME(WP, 修改子弹数量)
        NW_NAME(WP, 修改子弹生命)
        NW_NAME(WP, 修改武器攻击间隔)
        NW_NAME(WP, 修改穿透)
        NW_NAME(WP, 修改弹射)
        NW_NAME(WP, 修改分裂)
        NW_NAME(WP, 修改自分裂)
        NW_NAME(WP, 修改连线攻击)
        NW_NAME(WP, 修改伤害属性)
        NW_NAME(WP, 修改基础伤害)
        NW_NAME(WP, 修改显示子弹外观)
        NW_NAME(WP, 修改自分裂间隔)
        NW_NAME(WP, 修改连线间隔)
        NW_NAME(WP, 修改爆炸子弹)
        NW_NAME(WP, 修改激活状态)
        NW_NAME(WP, 修改击退力量)
        NW_NAME(WP, 修改吸血)
        NW_NAME(WP, 修改参数1)
        NW_NAME(WP, 修改子弹伤害间隔)
        NW_NAME(WP, 修改冻结概率)
        NW_NAME(WP, 修改子弹攻击间隔)
        NW_NAME(WP, 修改子弹ID)
        NW_NAME(WP, 修改击杀后恢复值)
        NW_NAME(WP, 修改穿刺伤害)
    }
    return "?";
}

#undef NW_NAME
