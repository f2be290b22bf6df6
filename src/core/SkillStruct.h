// Shared vocabularies of skills and stats, and the skill records of the skill file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct SkillStruct {
    // Arithmetic step kinds of stat chains and skill operations.
    enum class ParamFun : int { 加 = 0, 减 = 1, 乘 = 2, 除 = 3, 替换 = 4 };

    enum class SkillType : int { 技能 = 0, 物品 = 1, 非随机 = 2 };
    enum class TargetType : int { 设置操作目标 = 0, 英雄 = 1, 武器子弹 = 2, 角色通用 = 3 };
    enum class ParamType : int { 数值 = 0, 布尔 = 1, 字符串 = 2 };
    enum class DamageType : int {
        伤害类型 = 0,
        普通 = 1,
        电流 = 2,
        寒冷 = 3,
        火焰 = 4,
        冻结 = 5,
        所有伤害 = 6
    };

    // What a hero operation changes.
    enum class HeroProp : int {
        修改角色属性 = 0,
        激活护盾_B = 5,
        修改护盾值 = 6,
        修改护盾CD = 7,
        修改恢复加成 = 10,
        修改每秒恢复 = 11,
        修改固定恢复值 = 12,
        修改固定恢复时间 = 13,
        修改静止恢复 = 14,
        修改致死率 = 15,
        暴击率 = 16,
        暴击伤害 = 17,
        增加武器_S = 30,
        修改减伤 = 31,
        修改移动速度 = 32,
        修改缩放 = 33,
        修改最大生命 = 34,
        修改当前生命 = 35,
        修改经验值加成 = 36,
        修改拾取范围 = 37,
        修改技能加成 = 38,
        移除武器_S = 39,
        修改无敌持续时间 = 40,
        修改无敌cd时间 = 41,
        修改受致命伤无敌持续时间 = 42,
        修改受致命伤无敌cd时间 = 43,
        增加金币 = 44,
        R_幸运值 = 45,
        R_力量 = 46,
        R_范围 = 47,
        R_弹道速度 = 48,
        R_持续时间 = 49,
        R_数量 = 50,
        R_冷却 = 51,
        R_贪婪 = 52,
        R_复活 = 53,
        R_重新选择 = 54,
        R_跳过 = 55,
        增加当前氧气 = 56,
        增加最大氧气 = 57,
    };

    // What a role operation changes (buildings for tower skills).
    enum class RoleProp : int {
        修改塔属性 = 0,
        增加武器_S = 1,
        移除武器_S = 2,
        增加经验 = 3,
        修改最大生命 = 4
    };

    // What a weapon operation changes.
    enum class WeaponProp : int {
        修改武器属性 = 0,
        修改伤害加成 = 1,
        修改子弹大小 = 2,
        修改子弹速度 = 3,
        修改子弹时间 = 4,
        修改子弹数量 = 5,
        修改子弹生命 = 6,
        修改武器攻击间隔 = 7,
        修改穿透 = 8,
        修改弹射 = 9,
        修改分裂 = 10,
        修改自分裂 = 11,
        修改连线攻击 = 12,
        修改伤害属性 = 13,
        修改基础伤害 = 14,
        修改显示子弹外观 = 15,
        修改自分裂间隔 = 16,
        修改连线间隔 = 17,
        修改爆炸子弹 = 18,
        修改激活状态 = 19,
        修改击退力量 = 20,
        修改吸血 = 21,
        修改参数1 = 22,
        修改子弹伤害间隔 = 23,
        修改冻结概率 = 24,
        修改子弹攻击间隔 = 25,
        修改子弹ID = 26,
        修改击杀后恢复值 = 27,
        修改穿刺伤害 = 28,
    };

    // The kind of value an operation changes, which decides the parameter it takes.
    enum class OpValue : int {
        Unknown, // not a value of its table
        None,    // changes nothing through its parameter
        Number,  // float
        Whole,   // int, the parameter rounded
        Chain,   // a step appended to a stat chain
        Bool,
        Text,
        Lists,    // the operation's skill and weight lists
        Untested, // reads one member of the parameter whatever its kind
    };
    static OpValue heroPropValue(HeroProp p);
    static OpValue rolePropValue(RoleProp p);
    static OpValue weaponPropValue(WeaponProp p);
    // The parameter kind a value kind takes; none when any kind passes.
    static std::optional<ParamType> paramFor(OpValue v);

    struct sParam {
        ParamType type = ParamType::数值;
        ParamFun paramFun = ParamFun::加;
        std::string strValue;
        bool boolValue = false;
        float floatValue = 0;
    };

    struct sSkillOperate {
        TargetType targetType = TargetType::设置操作目标;
        HeroProp roleProp = HeroProp::修改角色属性;
        WeaponProp weaponProp = WeaponProp::修改武器属性;
        RoleProp towerProp = RoleProp::修改塔属性;
        sParam param;
        DamageType damageType = DamageType::伤害类型;
        std::vector<std::string> skillList;
        std::vector<int32_t> weightList;
        int32_t damageTypeMask = 0;
    };

    struct sSkill {
        std::string id;
        std::string name;
        std::string desc;
        int32_t weight = 1;
        int32_t group = 0;
        std::string icon;
        std::string sprite;
        bool bSuper = false;
        SkillType type = SkillType::技能;
        bool bRepeat = false;
        std::vector<std::string> includeSkill;
        bool isIncludeAllSkill = false;
        std::vector<std::string> excludeSkill;
        int32_t includeGroup = 0;
        std::vector<std::string> includeWeapon;
        std::vector<std::string> excludeWeapon;
        bool isInclude = false;
        std::vector<std::string> conditionWeapon;
        std::vector<int32_t> includeMap;
        std::vector<int32_t> excludeMap;
        std::vector<std::string> includeTower;
        std::vector<sSkillOperate> operateList;
    };

    // One thing wrong in a skill file: the record (its id, or "[n]" without one), the member
    // ("operateList[2].param.type") and what is wrong.
    struct FileIssue {
        std::string row;
        std::string field;
        std::string message;
    };

    // Reads a skill file: a JSON array of skill records. A text that is not JSON or not an array
    // gives an empty list. Records without an id are skipped, a repeated id keeps the first
    // record, a member of the wrong type keeps its default and unknown members are ignored; each
    // of these is one issue. Never throws.
    static std::vector<sSkill> readSkillFile(std::string_view text, std::vector<FileIssue>& issues);
};
