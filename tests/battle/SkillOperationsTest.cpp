// Skill operations: what each hero, role and weapon operation changes, the weapon condition, the
// one-shot rule, failures that stop or skip, and skills given during a battle and outside one.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "battle/BattleTest.h"
#include "battle/DataRole.h"
#include "battle/EntitySkill.h"
#include "battle/Hero.h"
#include "combat/EntityWeapon.h"
#include "core/CfgLoader.h"
#include "core/FileRecord.h"
#include "core/KVEventDispatcher.h"
#include "core/Tools.h"
#include "core/db.h"
#include "progression/mItem.h"
#include "progression/mgrSkill.h"

using namespace nwtest;

namespace {

using S = SkillStruct;
using PF = S::ParamFun;
using Fields = std::map<std::string, std::string>;

// %g keeps six significant digits, so 60 prints as "60" and 0.1f as "0.1". The expected tables can
// then be written as short text, and rounding noise beyond the sixth digit does not count as a
// change.
std::string fmt(float v) {
    char b[32];
    std::snprintf(b, sizeof b, "%g", static_cast<double>(v));
    return b;
}
// The overload follows the type of the field: a bool gives "true" or "false", an int its digits.
// The expected text has to match that type.
std::string fmt(bool v) {
    return v ? "true" : "false";
}
std::string fmt(int v) {
    return std::to_string(v);
}

// These three helpers set the kind of the parameter and the one value that belongs to it. Giving
// an operation the wrong kind, such as flag() where it wants a number, is how the tests provoke
// the logged failures.
S::sParam num(PF fun, float v) {
    S::sParam p;
    p.type = S::ParamType::数值;
    p.paramFun = fun;
    p.floatValue = v;
    return p;
}
S::sParam flag(bool b) {
    S::sParam p;
    p.type = S::ParamType::布尔;
    p.boolValue = b;
    return p;
}
S::sParam text(std::string s) {
    S::sParam p;
    p.type = S::ParamType::字符串;
    p.strValue = std::move(s);
    return p;
}

// The property is a plain int that is cast, so a test can use the numbers of the skill data and
// also one that has no operation, such as 3.
S::sSkillOperate heroOp(int prop, S::sParam p) {
    S::sSkillOperate op;
    op.targetType = S::TargetType::英雄;
    op.roleProp = static_cast<S::HeroProp>(prop);
    op.param = std::move(p);
    return op;
}
// A role operation carries its property in towerProp, not in roleProp. The same number therefore
// means something else than in a hero operation.
S::sSkillOperate roleOp(int prop, S::sParam p) {
    S::sSkillOperate op;
    op.targetType = S::TargetType::角色通用;
    op.towerProp = static_cast<S::RoleProp>(prop);
    op.param = std::move(p);
    return op;
}
// For weapon operations the property is weaponProp. Members beyond the parameter, such as
// damageType, are set by the tests that need them.
S::sSkillOperate weaponOp(int prop, S::sParam p) {
    S::sSkillOperate op;
    op.targetType = S::TargetType::武器子弹;
    op.weaponProp = static_cast<S::WeaponProp>(prop);
    op.param = std::move(p);
    return op;
}

// The entries of `after` that differ from `before`.
Fields changed(const Fields& before, const Fields& after) {
    Fields out;
    for (const auto& [k, v] : after) {
        auto it = before.find(k);
        if (it == before.end() || it->second != v) out[k] = v;
    }
    return out;
}

// Only used for failure messages, where key=value pairs are easier to compare than a printed map.
std::string show(const Fields& f) {
    std::string s;
    for (const auto& [k, v] : f)
        s += k + "=" + v + " ";
    return s;
}

// Skills of the battle tests: hero rows 8400 and 8401 hold 8400 and 8401 as their own skill.
constexpr const char* kSkills = R"([
  {"id": "8400", "group": 840, "operateList": [
    {"targetType": 1, "roleProp": 46, "param": {"type": 0, "paramFun": 2, "floatValue": 1.5}}]},
  {"id": "8401", "group": 841, "operateList": [
    {"targetType": 1, "roleProp": 46, "param": {"type": 0, "paramFun": 2, "floatValue": 2}}]},
  {"id": "8410", "group": 842, "type": 1, "operateList": [
    {"targetType": 1, "roleProp": 35, "param": {"type": 0, "paramFun": 0, "floatValue": 50}}]},
  {"id": "8411", "group": 843, "operateList": [
    {"targetType": 1, "roleProp": 44, "param": {"type": 0, "paramFun": 0, "floatValue": 5}},
    {"targetType": 1, "roleProp": 45, "param": {"type": 0, "paramFun": 0, "floatValue": 1}}]},
  {"id": "8412", "group": 844, "operateList": [
    {"targetType": 1, "roleProp": 47, "param": {"type": 0, "paramFun": 0, "floatValue": 1}},
    {"targetType": 2, "weaponProp": 2, "param": {"type": 2, "strValue": "big"}},
    {"targetType": 1, "roleProp": 52, "param": {"type": 0, "paramFun": 0, "floatValue": 1}}]},
  {"id": "8414", "group": 845, "operateList": [
    {"targetType": 1, "roleProp": 44, "param": {"type": 0, "paramFun": 0, "floatValue": 5}},
    {"targetType": 3, "towerProp": 3, "param": {"type": 0, "paramFun": 0, "floatValue": 3}},
    {"targetType": 1, "roleProp": 38, "skillList": ["8400"], "weightList": [4]},
    {"targetType": 1, "roleProp": 51, "param": {"type": 0, "paramFun": 2, "floatValue": 0.5}}]},
  {"id": "8413", "group": 846, "conditionWeapon": ["8401"], "operateList": [
    {"targetType": 2, "weaponProp": 3, "param": {"type": 0, "paramFun": 0, "floatValue": 4}}]},
  {"id": "8415", "group": 847, "operateList": [
    {"targetType": 1, "roleProp": 30, "param": {"type": 2, "strValue": "8401"}},
    {"targetType": 3, "towerProp": 1, "param": {"type": 2, "strValue": "8400"}}]}
])";

class SkillOperations : public BattleTest {
  protected:
    // In kSkills targetType 1 goes with roleProp, 2 with weaponProp and 3 with towerProp, as in
    // heroOp, weaponOp and roleOp. A paramFun of 0 adds and 2 multiplies: 8410 takes 30 hit points
    // to 80 before the cap, and 8400 takes a power of 1 to 1.5.
    void SetUp() override {
        BattleTest::SetUp();
        // The catalogue is parsed before any test starts a battle, so a hero made from row 8400 or
        // 8401 finds its own skill.
        mgrSkill::parseSkillData(kSkills, "test skills");
    }
    // Looks the hero up anew at every call, because a role switch puts another object in its
    // place. Without a battle it gives null, which dynamic_cast passes through.
    Hero* hero() const { return dynamic_cast<Hero*>(GameManager::Inst ? GameManager::Inst->hero : nullptr); }
    int coins() const { return mItem::Inst->getItemAmount("2"); }
    // The fixture battle, with the coin row the coin operation needs.
    void start() {
        // Hides the base version. The coin row is added only if the fixture's tables lack it, and
        // it must be there before a coin operation runs.
        BattleTest::start();
        if (!db::get_item_db("2")) {
            db_d::item_db coin;
            coin.id = "2";
            coin.type = 1;
            db::allDbs().item_db.set("2", coin);
        }
    }

    // A bare hero with known numbers: 30 of 60 hit points.
    std::unique_ptr<Hero> bareHero() {
        // This hero belongs to the test and is not the battle's hero. It has no weapons or skills,
        // so whatever changes comes from the operation under test.
        auto h = std::make_unique<Hero>();
        h->roleData = std::make_unique<DataRole>();
        h->roleData->maxHp = 60;
        h->setCurHp(30);
        h->moveSpeed.setBaseValue(2);
        return h;
    }

    // Turns the state into text so that one map can hold numbers and flags alike. Coins, total
    // coins and the number of draft modifiers are battle-wide, not the hero's. They are included
    // so that an operation which reaches beyond the hero is noticed.
    Fields heroFields(const Hero& h) const {
        const DataRole& d = *h.roleData;
        return {
            {"maxHp", fmt(d.maxHp)},
            {"curHp", fmt(h.curHp())},
            {"bShield", fmt(d.bShield)},
            {"shieldValue", fmt(d.shieldValue)},
            {"shieldCd", fmt(d.shieldCd)},
            {"stayHealValue", fmt(d.stayHealValue)},
            {"perSecHealValue", fmt(d.perSecHealValue)},
            {"durationHealValue", fmt(d.durationHealValue)},
            {"durationHealTime", fmt(d.durationHealTime)},
            {"allHealRate", fmt(d.allHealRate)},
            {"jianShangValue", fmt(d.jianShangValue.value())},
            {"killRate", fmt(d.killRate)},
            {"critRate", fmt(d.critRate)},
            {"critDamage", fmt(d.critDamage)},
            {"roleScale", fmt(d.roleScale)},
            {"pickRange", fmt(d.pickRange)},
            {"moveSpeed", fmt(h.moveSpeed.value())},
            {"expValue", fmt(h.expValue.value())},
            {"invincibleTime", fmt(h.invincibleTime)},
            {"invincibleCd", fmt(h.invincibleCd)},
            {"invincibleTimeFromHurt", fmt(h.invincibleTimeFromHurt)},
            {"invincibleCdFromHurt", fmt(h.invincibleCdFromHurt)},
            {"curShieldValue", fmt(h.curShieldValue)},
            {"luckValue", fmt(h.luckValue_)},
            {"powerValue", fmt(h.powerValue.value())},
            {"rangeValue", fmt(h.rangeValue_)},
            {"bulletSpeedValue", fmt(h.bulletSpeedValue)},
            {"timeValue", fmt(h.timeValue)},
            {"countValue", fmt(h.countValue)},
            {"cdValue", fmt(h.cdValue)},
            {"coinValue", fmt(h.coinValue)},
            {"reviveValue", fmt(h.reviveValue_)},
            {"reselectValue", fmt(h.reselectValue)},
            {"jumpValue", fmt(h.jumpValue)},
            {"o2Value", fmt(h.o2Value)},
            {"o2ValueMax", fmt(h.o2ValueMax)},
            {"weapons", fmt(static_cast<int>(h.weaponList.size()))},
            {"totalCoin", fmt(GameManager::totalCoin)},
            {"coins", fmt(mItem::Inst ? mItem::Inst->getItemAmount("2") : -1)},
            {"addModify", fmt(static_cast<int>(mgrSkill::skillWeightModify.size()))},
        };
    }

    // A bare weapon with a template, shooter data and one base attack.
    std::unique_ptr<EntityWeapon> bareWeapon(EntityRole* owner) {
        // The caller owns the weapon, and `owner` may be null. The template names bullet b1 and
        // the base attack has an entry for b1, so the two fit together: adding 5 to the attack
        // takes 10 to 15.
        auto w = std::make_unique<EntityWeapon>();
        w->weaponId = "w1";
        w->attacker = owner;
        w->shooterData = std::make_unique<DataWeapon>();
        w->bulletTemplateData = std::make_unique<DataBullet>();
        w->bulletTemplateData->bulletId = "b1";
        w->bulletBaseAtk["b1"] = 10;
        return w;
    }

    // The base attack is read under b1 even after an operation changes the bullet id, and at()
    // throws if that entry is gone. For damage bonuses only their number is recorded, not their
    // content.
    static Fields weaponFields(const EntityWeapon& w) {
        const DataBullet& t = *w.bulletTemplateData;
        const DataShooter& s = *w.shooterData;
        return {
            {"opts", fmt(static_cast<int>(w.damageCalculator.optList.size()))},
            {"bulletScale", fmt(t.bulletScale)},
            {"moveSpeed", fmt(t.moveSpeed)},
            {"lifeTime", fmt(t.lifeTime)},
            {"bulletCount", fmt(s.bulletCount)},
            {"lifeCount", fmt(t.lifeCount)},
            {"shotDelta", fmt(s.shotDelta)},
            {"bThrough", fmt(t.bThrough)},
            {"bTanShe", fmt(t.bTanShe)},
            {"bFenLie", fmt(t.bFenLie)},
            {"bZiFenLie", fmt(t.bZiFenLie)},
            {"bFenLieLinkParent", fmt(t.bFenLieLinkParent)},
            {"linkDamageTypeMask", fmt(t.linkDamageTypeMask)},
            {"damageType", fmt(t.damageType)},
            {"baseAtk", fmt(w.bulletBaseAtk.at("b1"))},
            {"bulletVisible", fmt(s.bulletVisible)},
            {"ziFenLieDeltaTime", fmt(t.ziFenLieDeltaTime)},
            {"fenLieLinkDeltaTime", fmt(t.fenLieLinkDeltaTime)},
            {"bBoom", fmt(t.bBoom)},
            {"isShotEnable", fmt(w.isShotEnable)},
            {"repelForce", fmt(t.repelForce)},
            {"healFromAttackRate", fmt(w.healFromAttackRate)},
            {"param1", fmt(t.param1)},
            {"atkDeltaTime", fmt(t.atkDeltaTime)},
            {"frozenRate", fmt(t.frozenRate)},
            {"shotDeltaTime", fmt(s.shotDeltaTime)},
            {"bulletId", t.bulletId},
            {"healWhenKill", fmt(w.healWhenKill)},
            {"damageTag", fmt(w.damageTag)},
        };
    }

    // Looks at every line since the last log.clear(), so tests that loop over cases clear the log
    // before each one.
    bool logged(const std::string& part) const {
        for (const std::string& t : log.texts())
            if (t.find(part) != std::string::npos) return true;
        return false;
    }
};

// One row of an operation table. A value in `expect` that starts with "+" is a growth over the
// value before. An empty logPart means that no line is checked, not that none may be logged.
struct OpCase {
    const char* name;
    int prop;
    S::sParam param;
    Fields expect;            // exactly the fields that change
    const char* logPart = ""; // a line that must be logged
};

// Takes a snapshot before and after each operation and compares only the differences. An operation
// that changes a second field fails just like one that changes nothing.
TEST_F(SkillOperations, EveryHeroOperationChangesExactlyItsField) {
    start();
    // The hero starts with 30 of 60 hit points. Doubling the maximum keeps the half, giving 60 of
    // 120, and adding 50 stops at 60. Values that must be whole round halves to the even
    // neighbour: 2.5 counts as 2, 3.5 coins as 4.
    const OpCase cases[] = {
        {"nothing", 0, num(PF::加, 5), {}},
        {"shield on", 5, flag(true), {{"bShield", "true"}}},
        {"shield value fills the shield",
         6,
         num(PF::替换, 25),
         {{"shieldValue", "25"}, {"curShieldValue", "25"}}},
        {"shield cd", 7, num(PF::加, 4), {{"shieldCd", "4"}}},
        {"heal rate", 10, num(PF::乘, 1.5f), {{"allHealRate", "1.5"}}},
        {"per second heal", 11, num(PF::加, 2), {{"perSecHealValue", "2"}}},
        {"fixed heal", 12, num(PF::加, 3), {{"durationHealValue", "3"}}},
        {"fixed heal time", 13, num(PF::加, 6), {{"durationHealTime", "6"}}},
        {"heal standing", 14, num(PF::加, 1), {{"stayHealValue", "1"}}},
        {"kill rate", 15, num(PF::加, 0.25f), {{"killRate", "0.25"}}},
        {"crit rate", 16, num(PF::加, 0.1f), {{"critRate", "0.1"}}},
        {"crit damage", 17, num(PF::乘, 1.5f), {{"critDamage", "3"}}},
        {"weapon without id", 30, text(""), {}, "modifyData 添加武器异常"},
        {"damage reduction", 31, num(PF::加, 3), {{"jianShangValue", "3"}}},
        {"move speed", 32, num(PF::乘, 1.5f), {{"moveSpeed", "3"}}},
        {"scale", 33, num(PF::替换, 1.25f), {{"roleScale", "1.25"}}},
        {"max hp keeps the fraction", 34, num(PF::乘, 2), {{"maxHp", "120"}, {"curHp", "60"}}},
        {"current hp is capped", 35, num(PF::加, 50), {{"curHp", "60"}}},
        {"experience", 36, num(PF::加, 0.5f), {{"expValue", "1.5"}}},
        {"pick range", 37, num(PF::加, 2), {{"pickRange", "2"}}},
        {"remove weapon without id", 39, text(""), {}},
        {"invincible time", 40, num(PF::加, 1), {{"invincibleTime", "1"}}},
        {"invincible cd", 41, num(PF::加, 10), {{"invincibleCd", "10"}}},
        {"lethal-hit invincible time", 42, num(PF::加, 2), {{"invincibleTimeFromHurt", "2"}}},
        {"lethal-hit invincible cd", 43, num(PF::加, 30), {{"invincibleCdFromHurt", "30"}}},
        {"luck", 45, num(PF::加, 0.5f), {{"luckValue", "1.5"}}},
        {"power", 46, num(PF::乘, 1.5f), {{"powerValue", "1.5"}}},
        {"range", 47, num(PF::加, 0.5f), {{"rangeValue", "1.5"}}},
        {"bullet speed", 48, num(PF::乘, 2), {{"bulletSpeedValue", "2"}}},
        {"duration", 49, num(PF::加, 0.25f), {{"timeValue", "1.25"}}},
        {"count rounds halves to even", 50, num(PF::加, 2.5f), {{"countValue", "2"}}},
        {"cooldown", 51, num(PF::乘, 0.5f), {{"cdValue", "0.5"}}},
        {"greed", 52, num(PF::加, 1), {{"coinValue", "2"}}},
        {"revive", 53, num(PF::加, 1), {{"reviveValue", "1"}}},
        {"reselect", 54, num(PF::加, 2), {{"reselectValue", "2"}}},
        {"skip", 55, num(PF::加, 3), {{"jumpValue", "3"}}},
        {"oxygen is capped at its maximum", 56, num(PF::加, 50), {{"o2Value", "30"}}},
        {"oxygen maximum", 57, num(PF::加, 10), {{"o2ValueMax", "40"}}},
        {"coins, rounded to even", 44, num(PF::加, 3.5f), {{"coins", "+4"}, {"totalCoin", "+4"}}},
        {"unknown value", 3, num(PF::加, 1), {}, "程序尚未实现，请找程序麻烦:3"},
        {"wrong kind", 33, flag(true), {}, "修改[修改缩放]异常:不能用布尔赋值!"},
        {"divide by 0", 17, num(PF::除, 0), {}, "修改[暴击伤害]异常:被除数不能为0"},
    };
    for (const OpCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new hero for each case keeps earlier operations from adding up.
        auto h = bareHero();
        log.clear();
        const Fields before = heroFields(*h);
        EntitySkill::modifyHero(*h, heroOp(c.prop, c.param), true);
        Fields expect = c.expect;
        // Relative entries: "+n" on the value before.
        for (auto& [k, v] : expect)
            if (!v.empty() && v[0] == '+') v = fmt(std::stoi(before.at(k)) + std::stoi(v.substr(1)));
        EXPECT_EQ(changed(before, heroFields(*h)), expect) << show(changed(before, heroFields(*h)));
        // Tests the first character, which is the terminator when no log text was given.
        if (*c.logPart) {
            EXPECT_TRUE(logged(c.logPart)) << ::testing::PrintToString(log.texts());
        }
    }
}

TEST_F(SkillOperations, SkillWeightsGoToTheDraftOnlyWithListsOfOneLength) {
    start();
    auto h = bareHero();
    S::sSkillOperate op = heroOp(38, num(PF::加, 0));
    op.skillList = {"a", "b"};
    // Weights belong to skills by position, so b gets -3. Negative values are allowed.
    op.weightList = {5, -3};
    mgrSkill::skillWeightModify.clear();
    EntitySkill::modifyHero(*h, op, true);
    EXPECT_EQ(mgrSkill::skillWeightModify, (std::map<std::string, int, std::less<>>{{"a", 5}, {"b", -3}}));

    mgrSkill::skillWeightModify.clear();
    // One weight for two skills: the operation is refused as a whole, and the weight that would
    // fit "a" is not applied either.
    op.weightList = {5};
    EntitySkill::modifyHero(*h, op, true);
    EXPECT_TRUE(mgrSkill::skillWeightModify.empty());
    EXPECT_TRUE(logged("修改技能加成: 技能数量和权重数量不一致!"));

    // Outside a battle nothing reaches the draft.
    op.weightList = {5, -3};
    // The lists match again, so the flag `false` is the only thing that keeps the modifiers out.
    EntitySkill::modifyHero(*h, op, false);
    EXPECT_TRUE(mgrSkill::skillWeightModify.empty());
}

// A battle is running here, so it is the last argument and not the absence of a GameManager that
// holds back coins and experience.
TEST_F(SkillOperations, NothingBattleWideChangesOutsideABattle) {
    start();
    auto h = bareHero();
    const int coins = mItem::Inst->getItemAmount("2");
    const int total = GameManager::totalCoin;
    EntitySkill::modifyHero(*h, heroOp(44, num(PF::加, 10)), false);
    EXPECT_EQ(mItem::Inst->getItemAmount("2"), coins);
    EXPECT_EQ(GameManager::totalCoin, total);

    const float exp = GameManager::curExp;
    // Role operation 3 would add experience to the battle, which is shared state like the coins
    // above.
    EntitySkill::modifyRole(*h, roleOp(3, num(PF::加, 5)), false);
    EXPECT_FLOAT_EQ(GameManager::curExp, exp);
}

TEST_F(SkillOperations, EveryRoleOperationChangesExactlyItsField) {
    start();
    auto role = std::make_unique<EntityRole>();
    role->roleData = std::make_unique<DataRole>();
    // curExp belongs to the battle and not to the role. It is in the snapshot because role
    // operation 3 works on it.
    auto fields = [&] {
        return Fields{{"maxHp", fmt(role->roleData->maxHp)},
                      {"curHp", fmt(role->curHp())},
                      {"weapons", fmt(static_cast<int>(role->weaponList.size()))},
                      {"curExp", fmt(GameManager::curExp)}};
    };
    const OpCase cases[] = {
        {"nothing", 0, num(PF::加, 1), {}},
        {"weapon without id", 1, text(""), {}, "modifyData 添加武器异常"},
        {"remove weapon without id", 2, text(""), {}},
        {"experience", 3, num(PF::加, 5), {{"curExp", "+5"}}},
        {"max hp keeps the fraction", 4, num(PF::乘, 2), {{"maxHp", "120"}, {"curHp", "60"}}},
        {"unknown value", 9, num(PF::加, 1), {}, "程序尚未实现，请找程序麻烦:9"},
        {"wrong kind", 4, text("x"), {}, "修改[修改最大生命]异常:不能用字符串赋值!"},
    };
    for (const OpCase& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one role, so its hit points go back to 30 of 60 before the snapshot. The
        // doubled maximum would otherwise leak into the next case.
        role->roleData->maxHp = 60;
        role->setCurHp(30);
        log.clear();
        const Fields before = fields();
        EntitySkill::modifyRole(*role, roleOp(c.prop, c.param), true);
        Fields expect = c.expect;
        // Experience is a float and keeps growing over the cases, so its row gives the growth and
        // is parsed with stof.
        for (auto& [k, v] : expect)
            if (!v.empty() && v[0] == '+') v = fmt(std::stof(before.at(k)) + std::stof(v.substr(1)));
        EXPECT_EQ(changed(before, fields()), expect) << show(changed(before, fields()));
        if (*c.logPart) {
            EXPECT_TRUE(logged(c.logPart)) << ::testing::PrintToString(log.texts());
        }
    }
}

TEST_F(SkillOperations, ExperienceFliesFromTheRolesPosition) {
    start();
    // Registering an event needs a listener object. This one reports itself valid, so the callback
    // runs.
    struct Owner : IEventListener {
        bool isListenerValid() const override { return true; }
    } owner;
    std::vector<plat::Vec3> flights;
    // The callback writes to a local vector through a reference. It must be gone before the vector
    // is, which the RemoveEvent call below sees to.
    KVEventDispatcher::RegisterEvent(MSG::FLY_EXP_TO_UI, &owner, [&](const std::any& d) {
        flights.push_back(std::any_cast<plat::Vec3>(d));
    });
    auto role = std::make_unique<EntityRole>();
    role->roleData = std::make_unique<DataRole>();
    // The role stands at a place other than the origin, so a flight that started from a default
    // position would fail the check.
    role->setBornPosition({2, 3});
    EntitySkill::modifyRole(*role, roleOp(3, num(PF::加, 1)), true);
    KVEventDispatcher::RemoveEvent(&owner);
    ASSERT_EQ(flights.size(), 1u);
    EXPECT_FLOAT_EQ(flights[0].x, 2);
    EXPECT_FLOAT_EQ(flights[0].y, 3);
}

// Keeping the fraction of hit points divides by the old maximum, and 0 / 0 would give NaN. A role
// with a maximum of 0 counts as empty: raising it to 50 leaves the current value at 0, and a
// maximum set to 0 takes the current value down with it.
TEST_F(SkillOperations, MaxHpOfAnEmptyRoleStaysANumber) {
    start();
    struct Case {
        const char* name;
        float maxHp, curHp;
        S::sParam p;
        float wantMax, wantCur;
    };
    const Case cases[] = {
        {"maximum 0 raised", 0, 0, num(PF::加, 50), 50, 0},
        {"maximum 0 multiplied", 0, 0, num(PF::乘, 2), 0, 0},
        {"to 0", 60, 30, num(PF::替换, 0), 0, 0},
        {"from 0 divided", 0, 0, num(PF::除, 2), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Hero operation 34 and role operation 4 both change the maximum. A hero is also a role,
        // so the same object can go through both.
        for (bool hero : {true, false}) {
            auto h = bareHero();
            h->roleData->maxHp = c.maxHp;
            h->setCurHp(c.curHp);
            if (hero)
                EntitySkill::modifyHero(*h, heroOp(34, c.p), true);
            else
                EntitySkill::modifyRole(*h, roleOp(4, c.p), true);
            EXPECT_FALSE(std::isnan(h->curHp()));
            EXPECT_FLOAT_EQ(h->roleData->maxHp, c.wantMax);
            EXPECT_FLOAT_EQ(h->curHp(), c.wantCur);
        }
    }
}

TEST_F(SkillOperations, EveryWeaponOperationChangesExactlyItsFieldAndCountsAsAnUpgrade) {
    start();
    auto owner = bareHero();
    // The link operation reads two members: the flag from its parameter and the mask from
    // damageTypeMask. One operation therefore changes two fields.
    S::sSkillOperate link = weaponOp(12, flag(true));
    link.damageTypeMask = 6;
    // Operation 13 takes its value from damageType, and the number in the parameter plays no part.
    // The snapshot shows the new type as 4.
    S::sSkillOperate dtype = weaponOp(13, num(PF::加, 0));
    dtype.damageType = S::DamageType::火焰;
    S::sSkillOperate bonus = weaponOp(1, num(PF::乘, 2));
    bonus.damageType = S::DamageType::所有伤害;
    struct Case {
        const char* name;
        S::sSkillOperate op;
        Fields expect;
        bool ok = true;
        const char* logPart = "";
    };
    // Bullet counts start at 1 and the added amount is rounded to even first: 2.5 adds 2 and gives
    // 3, 3.5 adds 4 and gives 5. An unknown property is logged but still counts as done, while a
    // wrong kind or a division by 0 returns false.
    const Case cases[] = {
        {"nothing but the notice", weaponOp(0, num(PF::加, 1)), {}},
        {"damage bonus", bonus, {{"opts", "1"}}},
        {"bullet size", weaponOp(2, num(PF::乘, 1.5f)), {{"bulletScale", "1.5"}}},
        {"bullet speed", weaponOp(3, num(PF::加, 4)), {{"moveSpeed", "4"}}},
        {"bullet time", weaponOp(4, num(PF::加, 2)), {{"lifeTime", "2"}}},
        {"bullet count 2.5 adds 2", weaponOp(5, num(PF::加, 2.5f)), {{"bulletCount", "3"}}},
        {"bullet count 3.5 adds 4", weaponOp(5, num(PF::加, 3.5f)), {{"bulletCount", "5"}}},
        {"bullet lives", weaponOp(6, num(PF::加, 2)), {{"lifeCount", "2"}}},
        {"shot interval", weaponOp(7, num(PF::加, 0.5f)), {{"shotDelta", "0.5"}}},
        {"through", weaponOp(8, flag(true)), {{"bThrough", "true"}}},
        {"bounce", weaponOp(9, flag(true)), {{"bTanShe", "true"}}},
        {"split", weaponOp(10, flag(true)), {{"bFenLie", "true"}}},
        {"self split", weaponOp(11, flag(true)), {{"bZiFenLie", "true"}}},
        {"link takes the mask", link, {{"bFenLieLinkParent", "true"}, {"linkDamageTypeMask", "6"}}},
        {"damage type", dtype, {{"damageType", "4"}}},
        {"base attack", weaponOp(14, num(PF::加, 5)), {{"baseAtk", "15"}}},
        {"bullet visible", weaponOp(15, flag(false)), {{"bulletVisible", "false"}}},
        {"self split interval", weaponOp(16, num(PF::加, 0.5f)), {{"ziFenLieDeltaTime", "0.5"}}},
        {"link interval", weaponOp(17, num(PF::加, 0.5f)), {{"fenLieLinkDeltaTime", "0.5"}}},
        {"boom", weaponOp(18, flag(true)), {{"bBoom", "true"}}},
        {"enabled", weaponOp(19, flag(true)), {{"isShotEnable", "true"}}},
        {"knockback", weaponOp(20, num(PF::加, 3)), {{"repelForce", "3"}}},
        {"lifesteal", weaponOp(21, num(PF::加, 0.1f)), {{"healFromAttackRate", "0.1"}}},
        {"param1", weaponOp(22, num(PF::加, 7)), {{"param1", "7"}}},
        {"hit interval", weaponOp(23, num(PF::乘, 0.5f)), {{"atkDeltaTime", "0.5"}}},
        {"freeze chance", weaponOp(24, num(PF::加, 0.3f)), {{"frozenRate", "0.3"}}},
        {"volley interval", weaponOp(25, num(PF::加, 0.2f)), {{"shotDeltaTime", "0.2"}}},
        {"bullet id", weaponOp(26, text("b2")), {{"bulletId", "b2"}}},
        {"heal on kill", weaponOp(27, num(PF::加, 4)), {{"healWhenKill", "4"}}},
        {"piercing", weaponOp(28, flag(true)), {{"damageTag", "1"}}},
        {"unknown value", weaponOp(99, num(PF::加, 1)), {}, true, "程序尚未实现，请找程序麻烦:99"},
        {"wrong kind stops", weaponOp(2, text("big")), {}, false, "修改[修改子弹大小]异常:不能用字符串赋值!"},
        {"divide by 0 stops", weaponOp(3, num(PF::除, 0)), {}, false, "修改[修改子弹速度]异常:被除数不能为0"},
        {"damage bonus divide by 0 stops", weaponOp(1, num(PF::除, 0)), {}, false, "被除数不能为0"},
        {"base attack of the wrong kind stops", weaponOp(14, flag(true)), {}, false, "不能用布尔赋值!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = bareWeapon(owner.get());
        log.clear();
        const Fields before = weaponFields(*w);
        // The flag goes up by one for each operation that returns true, even one that changes no
        // field. A failed operation must leave it alone, since the weapon was not upgraded.
        const int up = w->currentUpFlag;
        EXPECT_EQ(EntitySkill::modifyWeapon(*w, c.op), c.ok);
        EXPECT_EQ(changed(before, weaponFields(*w)), c.expect) << show(changed(before, weaponFields(*w)));
        EXPECT_EQ(w->currentUpFlag, c.ok ? up + 1 : up);
        if (*c.logPart) {
            EXPECT_TRUE(logged(c.logPart)) << ::testing::PrintToString(log.texts());
        }
    }
}

TEST_F(SkillOperations, PiercingIsSetAndClearedWithoutTouchingOtherTagBits) {
    start();
    auto w = bareWeapon(nullptr);
    // Bit 4 is set beforehand and stands for tags set elsewhere. Piercing adds bit 1, so 4 becomes
    // 5, and clearing it must give 4 again and not 0.
    w->damageTag = 4;
    EntitySkill::modifyWeapon(*w, weaponOp(28, flag(true)));
    EXPECT_EQ(w->damageTag, 5);
    EntitySkill::modifyWeapon(*w, weaponOp(28, flag(false)));
    EXPECT_EQ(w->damageTag, 4);
}

// isInclude turns the same list from one of allowed weapons into one of barred weapons. An empty
// list lets every weapon through either way, so a skill without a condition needs no special flag.
TEST_F(SkillOperations, TheWeaponConditionListsWeaponsInOrOut) {
    struct Case {
        std::vector<std::string> list;
        bool isInclude;
        const char* weapon;
        bool passes;
    };
    const Case cases[] = {
        {{}, false, "1001", true},
        {{}, true, "1001", true},
        {{"1001"}, true, "1001", true},
        {{"1001"}, true, "1002", false},
        {{"1001"}, false, "1001", false},
        {{"1001"}, false, "1002", true},
        {{"1001", "1003"}, true, "1003", true},
    };
    for (const Case& c : cases) {
        S::sSkill s;
        s.id = "c";
        s.conditionWeapon = c.list;
        s.isInclude = c.isInclude;
        // The skill gets the address of the local record. The record is declared first and so
        // outlives it.
        EntitySkill skill("c", &s);
        EXPECT_EQ(skill.canModify(c.weapon), c.passes)
            << ::testing::PrintToString(c.list) << " " << c.isInclude << " " << c.weapon;
    }
}

TEST_F(SkillOperations, WeaponsOutsideTheConditionAreNotChanged) {
    start();
    auto owner = bareHero();
    auto w1 = bareWeapon(owner.get());
    w1->weaponId = "1001";
    auto w2 = bareWeapon(owner.get());
    w2->weaponId = "1002";
    // The list holds plain pointers, while the unique_ptrs of the test own the weapons. `owner` is
    // declared before them and destroyed after them, so the list is emptied at the end of the test
    // and not left with dangling entries.
    owner->weaponList = {w1.get(), w2.get()};
    S::sSkill s;
    s.id = "c";
    s.conditionWeapon = {"1001"};
    s.isInclude = false;
    s.operateList = {weaponOp(3, num(PF::加, 4))};
    EntitySkill skill("c", &s);
    // False means that this is not a one-shot skill. The weapon operation has run by then on each
    // weapon that passes the condition.
    EXPECT_FALSE(skill.onSkillAddToRole(owner.get()));
    EXPECT_FLOAT_EQ(w1->bulletTemplateData->moveSpeed, 0);
    // A weapon that the condition bars is not counted as upgraded either, so the skill leaves no
    // trace on it.
    EXPECT_EQ(w1->currentUpFlag, 0);
    EXPECT_FLOAT_EQ(w2->bulletTemplateData->moveSpeed, 4);
    EXPECT_EQ(w2->currentUpFlag, 1);

    // A weapon gained later gets the weapon operations it passes, and only those.
    s.operateList.push_back(heroOp(45, num(PF::加, 1)));
    auto w3 = bareWeapon(owner.get());
    w3->weaponId = "1003";
    const float luck = owner->luckValue_;
    // onWeaponAdd() is handed the weapon directly, so w3 need not be in the owner's list. It must
    // not repeat hero operations, or each new weapon would raise the luck again.
    skill.onWeaponAdd(w3.get());
    EXPECT_FLOAT_EQ(w3->bulletTemplateData->moveSpeed, 4);
    EXPECT_FLOAT_EQ(owner->luckValue_, luck);
    // The condition applies on this path too: w1 is on the barred list and keeps its speed of 0.
    skill.onWeaponAdd(w1.get());
    EXPECT_FLOAT_EQ(w1->bulletTemplateData->moveSpeed, 0);
    owner->weaponList.clear();
}

// The return value tells the caller whether to drop the skill after it has acted. It is true for
// exactly one operation, aimed at the hero, with property 35 or 44. A second operation needs the
// skill to stay, and the role operation shows that the number 35 alone does not decide.
TEST_F(SkillOperations, OnlyASingleOneShotHeroOperationMakesAOneShotSkill) {
    struct Case {
        const char* name;
        std::vector<S::sSkillOperate> ops;
        bool oneShot;
    };
    const Case cases[] = {
        {"current hp", {heroOp(35, num(PF::加, 50))}, true},
        {"coins", {heroOp(44, num(PF::加, 5))}, true},
        {"coins and another", {heroOp(44, num(PF::加, 5)), heroOp(45, num(PF::加, 1))}, false},
        {"max hp", {heroOp(34, num(PF::加, 5))}, false},
        {"no operation", {}, false},
        {"a role operation of the same value", {roleOp(35, num(PF::加, 5))}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto h = bareHero();
        S::sSkill s;
        s.id = "o";
        s.operateList = c.ops;
        EntitySkill skill("o", &s);
        EXPECT_EQ(skill.onSkillAddToRole(h.get()), c.oneShot);
    }
}

// The operations run in order. The luck operation has the wrong kind and is only logged, and range
// then goes from 1 to 2. The bullet size operation fails on the weapon and ends the skill, so the
// greed operation after it does not run and coinValue stays 1.
TEST_F(SkillOperations, AFailingWeaponOperationStopsItsSkillButNotTheHeroOrRoleOnes) {
    start();
    auto owner = bareHero();
    auto w = bareWeapon(owner.get());
    owner->weaponList = {w.get()};
    S::sSkill s;
    s.id = "e";
    // Hero operation with the wrong kind: logged, the next one runs.
    s.operateList = {heroOp(45, text("x")), heroOp(47, num(PF::加, 1)), weaponOp(2, text("big")),
                     heroOp(52, num(PF::加, 1))};
    EntitySkill skill("e", &s);
    EXPECT_FALSE(skill.onSkillAddToRole(owner.get()));
    EXPECT_TRUE(logged("修改[R_幸运值]异常:不能用字符串赋值!"));
    EXPECT_FLOAT_EQ(owner->luckValue_, 1);
    EXPECT_FLOAT_EQ(owner->rangeValue_, 2);
    EXPECT_FLOAT_EQ(w->bulletTemplateData->bulletScale, 1);
    EXPECT_FLOAT_EQ(owner->coinValue, 1);
    // As the weapon is destroyed before its owner, the plain pointer to it is removed first.
    owner->weaponList.clear();
}

TEST_F(SkillOperations, AOneShotSkillActsAndIsNotKept) {
    start();
    Hero* h = hero();
    ASSERT_TRUE(h);
    h->setCurHp(30);
    const float maxHp = h->roleData->maxHp;
    // The result is not null although the skill is not kept, so a caller cannot use it to tell
    // whether the hero now holds the skill.
    EXPECT_NE(h->addSkill("8410"), nullptr);
    // 30 + 50 gives 80, or the maximum if that is lower, because the test does not fix the maximum
    // of the hero's row.
    EXPECT_FLOAT_EQ(h->curHp(), std::fmin(80.0f, maxHp));
    EXPECT_FALSE(h->containsSkill("8410"));
    // The level of the group stays 0, so the same skill can be gained again.
    EXPECT_EQ(h->getSkillLevel(842), 0);
    // A second one heals again and is capped.
    h->addSkill("8410");
    EXPECT_FLOAT_EQ(h->curHp(), maxHp);
}

// The luck operation next to the coins keeps 8411 from being one-shot, so the hero holds on to a
// skill that has already paid out.
TEST_F(SkillOperations, CoinsWithASecondOperationAreGrantedOnceAndTheSkillStays) {
    start();
    Hero* h = hero();
    ASSERT_TRUE(h);
    const int before = coins();
    const int total = GameManager::totalCoin;
    const float luck = h->luckValue_;
    h->addSkill("8411");
    EXPECT_EQ(coins(), before + 5);
    EXPECT_EQ(GameManager::totalCoin, total + 5);
    EXPECT_FLOAT_EQ(h->luckValue_, luck + 1);
    EXPECT_TRUE(h->containsSkill("8411"));
    EXPECT_EQ(h->getSkillLevel(843), 1);
    // Runs a few frames with the skill held, to show that the coins are not granted again as time
    // goes on.
    bf().frames(10);
    EXPECT_EQ(coins(), before + 5);
}

TEST_F(SkillOperations, ARoleSwitchGrantsNoCoinsAgainForAKeptSkill) {
    start();
    hero()->addSkill("8411");
    // Taken after the skill was gained, so the first grant is already included and any further one
    // shows up as a difference.
    const int before = coins();
    const int total = GameManager::totalCoin;
    // The switch makes a new hero and applies the kept skills to it. Operations on the hero itself
    // must run again, because the new one starts from its own values, but a grant of coins must
    // not. From here on hero() returns the new object.
    hero()->switchRole("8400");
    ASSERT_TRUE(hero());
    EXPECT_TRUE(hero()->containsSkill("8411"));
    EXPECT_EQ(coins(), before);
    EXPECT_EQ(GameManager::totalCoin, total);
    // The other operation of the kept skill is applied to the new hero.
    EXPECT_FLOAT_EQ(hero()->luckValue_, 2);
    // Coins of a skill gained after the switch are granted.
    hero()->addSkill("8411");
    // The block on coins covers only the switch itself. Gaining the skill again pays its 5 coins,
    // although the hero already holds it.
    EXPECT_EQ(coins(), before + 5);
}

TEST_F(SkillOperations, ARowSkillRaisesTheNewHerosPowerAtStartAndAfterASwitch) {
    // Starts with hero row 8400, whose own skill multiplies the power by 1.5, and so does not go
    // through the start() helper.
    ASSERT_TRUE(bf().startBattle(kBattleMap, "8400"))
        << ::testing::PrintToString(log.texts(plat::LogLevel::Error));
    Hero* first = hero();
    ASSERT_TRUE(first);
    EXPECT_FLOAT_EQ(first->powerValue.value(), 1.5f);
    first->switchRole("8401");
    Hero* second = hero();
    ASSERT_TRUE(second);
    // Makes sure that two objects are compared. Were they the same, the two power checks below
    // could not both hold.
    ASSERT_NE(second, first);
    // Its own row skill (x2) during its init, then the kept one (x1.5); the old hero keeps its own.
    EXPECT_FLOAT_EQ(second->powerValue.value(), 3.0f);
    // The old hero is still there right after the switch. It is read here, before any further
    // frame runs, and not afterwards.
    EXPECT_FLOAT_EQ(first->powerValue.value(), 1.5f);
    bf().frames(5);
}

TEST_F(SkillOperations, AFailingWeaponOperationKeepsTheSkillAndTheBattleRuns) {
    start();
    Hero* h = hero();
    ASSERT_TRUE(h);
    // A weapon operation needs a weapon to act on, so the hero gets one before the failing skill.
    ASSERT_TRUE(h->addWeapon("8400"));
    const float range = h->rangeValue_;
    const float coin = h->coinValue;
    EXPECT_NE(h->addSkill("8412"), nullptr);
    EXPECT_FLOAT_EQ(h->rangeValue_, range + 1);
    // 8412 raises range, then fails on the bullet size, then would raise greed. Range has gone up
    // and greed has not, which marks the place where the skill stopped.
    EXPECT_FLOAT_EQ(h->coinValue, coin);
    EXPECT_TRUE(h->containsSkill("8412"));
    EXPECT_TRUE(logged("修改[修改子弹大小]异常:不能用字符串赋值!"));
    // A weapon gained later meets the same failure, and is still added.
    h->addSkill("8413");
    // Adding a weapon applies the skills already held, so 8412 fails once more here. That must not
    // cost the hero the weapon.
    EntityWeapon* later = h->addWeapon("8401");
    ASSERT_TRUE(later);
    EXPECT_EQ(h->getWeapon("8401"), later);
    EXPECT_FLOAT_EQ(later->bulletTemplateData->bulletScale, 1);
    // Sixty frames with the half-applied skill in place show that the battle goes on with the same
    // hero, alive.
    bf().frames(60);
    EXPECT_FALSE(h->isDead);
    EXPECT_EQ(hero(), h);
}

TEST_F(SkillOperations, AStatScreenHeroNeedsNoBattleAndCommitsNothing) {
    ASSERT_EQ(GameManager::Inst, nullptr);
    // The saved records are read before and after, so a write to either one would be noticed even
    // without a battle.
    const auto goals = FileRecord::getData("s_goal_data");
    const auto used = FileRecord::getData("skill_use_state");
    const int before = coins();
    Seams::clearCalls();
    {
        // The block destroys the hero before the records are compared, so anything written during
        // its destruction would be seen as well.
        HeroData data("8400");
        EXPECT_FLOAT_EQ(data.powerValue.value(), 1.5f);
        // 8414 mixes coins, experience, draft weights and a cooldown. Only the cooldown belongs to
        // the hero, so it goes from 1 to 0.5, while the other three would reach shared state and
        // must have no effect.
        EXPECT_NE(data.addSkill("8414"), nullptr);
        EXPECT_FLOAT_EQ(data.cdValue, 0.5f);
        EXPECT_TRUE(data.containsSkill("8414"));
    }
    EXPECT_EQ(FileRecord::getData("s_goal_data"), goals);
    EXPECT_EQ(FileRecord::getData("skill_use_state"), used);
    EXPECT_EQ(coins(), before);
    EXPECT_TRUE(mgrSkill::skillWeightModify.empty());
    EXPECT_TRUE(mgrSkill::skillUseState.empty());
}

// The skill comes first and finds no weapon of these two to change. Each weapon receives the
// operations when it is added, so the order of gaining skill and weapon does not matter.
TEST_F(SkillOperations, AWeaponGainedAfterTheSkillStillReceivesItsOperations) {
    start();
    Hero* h = hero();
    ASSERT_TRUE(h);
    h->addSkill("8413");
    EntityWeapon* plain = h->addWeapon("8400");
    EntityWeapon* listed = h->addWeapon("8401");
    ASSERT_TRUE(plain && listed && plain->bulletTemplateData && listed->bulletTemplateData);
    // The skill's condition lists 8401 with isInclude false: every other weapon is changed.
    EXPECT_FLOAT_EQ(plain->bulletTemplateData->moveSpeed, 9);
    EXPECT_FLOAT_EQ(listed->bulletTemplateData->moveSpeed, 5);
    EXPECT_GT(plain->currentUpFlag, listed->currentUpFlag);
}

TEST_F(SkillOperations, PowerRecomputesTheWeaponsDamage) {
    start();
    Hero* h = hero();
    ASSERT_TRUE(h);
    EntityWeapon* w = h->addWeapon("8400");
    ASSERT_TRUE(w);
    // The damage is read before the power changes, so a value that is kept and not recomputed
    // would fail the last check.
    const float before = w->getBulletDamage("8400");
    // With a damage of 0 the comparison with 1.5 times as much would hold without proving
    // anything.
    ASSERT_GT(before, 0);
    h->addSkill("8400");
    EXPECT_FLOAT_EQ(w->getBulletDamage("8400"), before * 1.5f);
}

TEST_F(SkillOperations, WeaponsAreGainedByHeroAndRoleOperationsAndLostByName) {
    start();
    Hero* h = hero();
    ASSERT_TRUE(h);
    // The hero may start with weapons of its own, so the counts below are relative to this number.
    const size_t n = h->weaponList.size();
    // 8415 uses both ways in: a hero operation adds weapon 8401 and a role operation adds 8400.
    h->addSkill("8415");
    ASSERT_EQ(h->weaponList.size(), n + 2);
    EXPECT_TRUE(h->getWeapon("8401"));
    EXPECT_TRUE(h->getWeapon("8400"));
    // Removal goes by weapon id and must take only the named one. 8400 is still there for the role
    // operation that follows.
    EntitySkill::modifyHero(*h, heroOp(39, text("8401")), true);
    EXPECT_FALSE(h->getWeapon("8401"));
    EntitySkill::modifyRole(*h, roleOp(2, text("8400")), true);
    EXPECT_FALSE(h->getWeapon("8400"));
    EXPECT_EQ(h->weaponList.size(), n);
    bf().frames(5);
}

TEST_F(SkillOperations, EveryShippedSkillAppliesToAStatScreenHeroWithoutAnOperationError) {
    // From here on the shipped tables replace those of the fixture. Tables are loaded before the
    // skills are parsed and before the hero is made from row 1001.
    ASSERT_TRUE(CfgLoader::initFromFile(std::string(NW_ASSETS_DIR) + "/Game/cfg/allCfgDb.json"));
    mgrSkill::parseSkillData(Tools::ReadAllText(std::string(NW_ASSETS_DIR) + "/Game/cfg/skill_data.json"));
    // With an empty list the loop would pass without testing a single skill.
    ASSERT_FALSE(mgrSkill::skillList.empty());
    HeroData data("1001");
    ASSERT_TRUE(data.roleData);
    log.clear();
    for (const S::sSkill& s : mgrSkill::skillList) {
        SCOPED_TRACE(s.id);
        // Skills tied to a tower are passed over, because this hero stands alone and has no tower.
        if (!s.includeTower.empty()) continue;
        // One hero takes all the skills in turn, so their effects add up. That also tests each
        // operation on values already changed by others.
        data.addSkill(s.id);
        // The failure lines that the other tests expect contain this text, and an operation that
        // does not exist logs the second one. Searching for both catches either kind of error.
        EXPECT_FALSE(logged("异常")) << ::testing::PrintToString(log.texts());
        EXPECT_FALSE(logged("程序尚未实现")) << ::testing::PrintToString(log.texts());
        EXPECT_FALSE(std::isnan(data.curHp()) || std::isnan(data.roleData->maxHp));
        // Clearing after each skill ties a logged line to the id in the trace.
        log.clear();
    }
}

TEST_F(SkillOperations, DamageOperationsRecomputeTheWeaponsCache) {
    start();
    Hero* h = hero();
    ASSERT_TRUE(h);
    // Builds a weapon operation with a damage type, which weaponOp() leaves at its default.
    auto typed = [](int prop, S::sParam p, S::DamageType t) {
        S::sSkillOperate op = weaponOp(prop, std::move(p));
        op.damageType = t;
        return op;
    };
    struct Case {
        const char* name;
        std::vector<S::sSkillOperate> ops;
        float rate; // of the damage before
    };
    // A bonus counts only if its type matches the weapon's or covers all types. In the third case
    // a bonus for fire has no effect until the second operation makes the weapon a fire weapon, so
    // the damage doubles only then. A base attack raised by 5 gives 1.5 times the damage, as from
    // 10 to 15.
    const Case cases[] = {
        {"bonus for all types", {typed(1, num(PF::乘, 2), S::DamageType::所有伤害)}, 2},
        {"bonus for another type", {typed(1, num(PF::乘, 2), S::DamageType::火焰)}, 1},
        {"type changed to the bonus's",
         {typed(1, num(PF::乘, 2), S::DamageType::火焰), typed(13, {}, S::DamageType::火焰)},
         2},
        {"base attack", {weaponOp(14, num(PF::加, 5))}, 1.5f},
        {"a failing bonus changes nothing", {typed(1, num(PF::除, 0), S::DamageType::所有伤害)}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new weapon and removes it at the end, because bonuses stay on the
        // weapon and would multiply into the next case.
        EntityWeapon* w = h->addWeapon("8400");
        ASSERT_TRUE(w);
        const float before = w->getBulletDamage("8400");
        ASSERT_GT(before, 0);
        for (const S::sSkillOperate& op : c.ops)
            EntitySkill::modifyWeapon(*w, op);
        // The rate refers to this weapon's damage before the operations, so the test does not
        // depend on the exact number in the row.
        EXPECT_FLOAT_EQ(w->getBulletDamage("8400"), before * c.rate);
        h->removeWeapon("8400");
    }
}

// A hero from the stat screen is its own target, in a battle or outside one. Any other role has no
// target outside a battle and gets the running battle's hero inside one.
TEST_F(SkillOperations, HeroOperationsFindTheirHero) {
    EXPECT_EQ(EntitySkill::heroTarget(nullptr), nullptr);
    {
        // Outside a battle only a hero itself.
        HeroData data("8400");
        EXPECT_EQ(EntitySkill::heroTarget(&data), &data);
        EntityRole other;
        EXPECT_EQ(EntitySkill::heroTarget(&other), nullptr);
    }
    start();
    Hero* first = hero();
    ASSERT_TRUE(first);
    EntityRole building;
    // Made while a battle is running, to show that this hero still gets its own operations and
    // does not pass them to the battle's hero.
    HeroData data("8400");
    EXPECT_EQ(EntitySkill::heroTarget(first), first);
    EXPECT_EQ(EntitySkill::heroTarget(&building), first);
    EXPECT_EQ(EntitySkill::heroTarget(&data), &data);
    first->switchRole("8401");
    Hero* second = hero();
    ASSERT_TRUE(second && second != first);
    // The replaced hero sends its operations on to the new one.
    EXPECT_EQ(EntitySkill::heroTarget(first), second);
    EXPECT_EQ(EntitySkill::heroTarget(&building), second);
}

} // namespace
