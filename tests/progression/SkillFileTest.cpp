// The skill file: records and their defaults, every kind of bad input, and the catalogue that
// the skill manager reads from the resource cache on its first frame.
#include "core/ResLoader.h"
#include "platform/assets/AssetDecoders.h"
#include "platform/assets/AssetService.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "progression/mgrSkill.h"
#include "support/EngineFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using S = SkillStruct;

// Fixture with two ways into the skill file. read() hands text straight to readSkillFile() and
// keeps the reported issues, with no manager involved; startManager() goes the game's way, through
// the resource cache and the first frame of a mgrSkill component, and its problems are then looked
// for in the log.
class SkillFile : public nwtest::EngineFixture {
  protected:
    // The skill list and Inst are static and would outlive the test object. A derived destructor
    // runs before the base one, so the reset happens while the engine fixture still exists.
    ~SkillFile() override { mgrSkill::reset(); }

    // Clearing first makes issues describe the last text alone, which the checks for exactly one
    // issue depend on when a test reads many texts.
    std::vector<S::sSkill> read(const std::string& text) {
        issues.clear();
        return S::readSkillFile(text, issues);
    }
    // Row and field must match exactly, so an empty string asks for an issue without a row or
    // field and is no wildcard. Only the message is matched by a part of it.
    bool issue(const std::string& row, const std::string& field, const std::string& part) const {
        for (const S::FileIssue& i : issues)
            if (i.row == row && i.field == field && i.message.find(part) != std::string::npos) return true;
        return false;
    }
    // One "row | field | message" line per issue, streamed into failing checks so that they show
    // what the reader reported.
    std::string issueList() const {
        std::string s;
        for (const S::FileIssue& i : issues)
            s += i.row + " | " + i.field + " | " + i.message + "\n";
        return s;
    }
    // Searches all the lines the log holds, not just those since the last call. A check that
    // something was not logged therefore has to come before the step that logs it.
    bool logged(plat::LogLevel level, const std::string& part) const {
        for (const plat::LogLine& l : log.lines())
            if (l.level == level && l.text.find(part) != std::string::npos) return true;
        return false;
    }
    // Loads the skill file of the engine's asset folder into the cache and starts the manager.
    void startManager() {
        bool loaded = false;
        // The callback ignores the asset and only raises the flag: the load is made for the cached
        // copy, which the manager picks up itself.
        ResLoader::loadRes<plat::TextAsset>(mgrSkill::SKILL_DATA,
                                            [&](std::shared_ptr<plat::TextAsset>) { loaded = true; });
        // Frames are stepped until the load has called back. Adding the manager sooner could let
        // its first frame pass before the file is in the cache.
        ASSERT_TRUE(stepUntilDone([&] { return loaded; }));
        world().createObject("Main")->addComponent<mgrSkill>();
        step();
    }
    std::vector<S::FileIssue> issues;
};

// Values are chosen to differ from the defaults, such as weight 7 against 1 and group 12 against
// 0, so a member that is not read shows up as a failure.
TEST_F(SkillFile, EveryMemberIsReadWithEnumerationsAsNumbers) {
    // The "condition" key is one the reader does not know; the empty issue list below shows that
    // it is passed over without a report. The second operation holds numbers outside the
    // enumerations.
    const auto list = read(R"([{
        "id": "s1", "name": "n1", "desc": "d1", "weight": 7, "group": 12, "icon": "ui://icon/s1",
        "sprite": "sp", "bSuper": true, "type": 1, "bRepeat": true, "includeSkill": ["a", "b"],
        "isIncludeAllSkill": true, "excludeSkill": ["c"], "includeGroup": 4, "includeWeapon": ["1001"],
        "excludeWeapon": ["1002"], "isInclude": true, "conditionWeapon": ["1003"], "includeMap": [1, 2],
        "excludeMap": [3], "includeTower": ["t1"],
        "operateList": [
            {"targetType": 1, "roleProp": 38, "weaponProp": 26, "towerProp": 4,
             "param": {"type": 2, "paramFun": 3, "strValue": "x", "boolValue": true, "floatValue": 2.5},
             "damageType": 6, "skillList": ["a", "b"], "weightList": [5, -3], "damageTypeMask": 9,
             "condition": "not read"},
            {"targetType": 99, "roleProp": 58, "weaponProp": -1}
        ]}])");
    // Fatal, because list[0] is used below; the issue list tells why a record was dropped.
    ASSERT_EQ(list.size(), 1u) << issueList();
    EXPECT_TRUE(issues.empty()) << issueList();
    const S::sSkill& s = list[0];
    EXPECT_EQ(s.id, "s1");
    EXPECT_EQ(s.name, "n1");
    EXPECT_EQ(s.desc, "d1");
    EXPECT_EQ(s.weight, 7);
    EXPECT_EQ(s.group, 12);
    EXPECT_EQ(s.icon, "ui://icon/s1");
    EXPECT_EQ(s.sprite, "sp");
    EXPECT_TRUE(s.bSuper);
    EXPECT_EQ(s.type, S::SkillType::物品);
    EXPECT_TRUE(s.bRepeat);
    EXPECT_EQ(s.includeSkill, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(s.isIncludeAllSkill);
    EXPECT_EQ(s.excludeSkill, (std::vector<std::string>{"c"}));
    EXPECT_EQ(s.includeGroup, 4);
    EXPECT_EQ(s.includeWeapon, (std::vector<std::string>{"1001"}));
    EXPECT_EQ(s.excludeWeapon, (std::vector<std::string>{"1002"}));
    EXPECT_TRUE(s.isInclude);
    EXPECT_EQ(s.conditionWeapon, (std::vector<std::string>{"1003"}));
    EXPECT_EQ(s.includeMap, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(s.excludeMap, (std::vector<int32_t>{3}));
    EXPECT_EQ(s.includeTower, (std::vector<std::string>{"t1"}));
    ASSERT_EQ(s.operateList.size(), 2u);
    const S::sSkillOperate& op = s.operateList[0];
    EXPECT_EQ(op.targetType, S::TargetType::英雄);
    // The three property members use different enumerations, and the names mislead: roleProp is a
    // HeroProp, while towerProp is a RoleProp. The same number therefore means different things in
    // each, and 4 in towerProp is 修改最大生命.
    EXPECT_EQ(op.roleProp, S::HeroProp::修改技能加成);
    EXPECT_EQ(op.weaponProp, S::WeaponProp::修改子弹ID);
    EXPECT_EQ(op.towerProp, S::RoleProp::修改最大生命);
    EXPECT_EQ(op.param.type, S::ParamType::字符串);
    EXPECT_EQ(op.param.paramFun, S::ParamFun::除);
    EXPECT_EQ(op.param.strValue, "x");
    EXPECT_TRUE(op.param.boolValue);
    EXPECT_FLOAT_EQ(op.param.floatValue, 2.5f);
    EXPECT_EQ(op.damageType, S::DamageType::所有伤害);
    EXPECT_EQ(op.skillList, (std::vector<std::string>{"a", "b"}));
    // Weights are signed: -3 is kept as it is, neither rejected nor raised to zero.
    EXPECT_EQ(op.weightList, (std::vector<int32_t>{5, -3}));
    EXPECT_EQ(op.damageTypeMask, 9);
    // Values outside the tables are kept as numbers; applying them logs later.
    EXPECT_EQ(static_cast<int>(s.operateList[1].targetType), 99);
    EXPECT_EQ(static_cast<int>(s.operateList[1].roleProp), 58);
    // The reader makes no range check at the lower end either, so code that switches on these
    // members must cope with negative numbers.
    EXPECT_EQ(static_cast<int>(s.operateList[1].weaponProp), -1);
}

// A key that is absent is no issue, unlike a key with a wrong type, which keeps the same default
// but is reported.
TEST_F(SkillFile, MissingKeysKeepTheirDefaults) {
    // The first operation has no "param" at all and the second an empty one; both must end with
    // the same defaults, which is why one loop checks them.
    const auto list = read(R"([{"id": "bare", "operateList": [{}, {"param": {}}]}])");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_TRUE(issues.empty()) << issueList();
    const S::sSkill& s = list[0];
    // The default weight is 1, not 0, so a record that leaves it out still carries weight.
    EXPECT_EQ(s.weight, 1);
    EXPECT_EQ(s.group, 0);
    EXPECT_EQ(s.type, S::SkillType::技能);
    EXPECT_FALSE(s.bSuper || s.bRepeat || s.isInclude || s.isIncludeAllSkill);
    EXPECT_TRUE(s.name.empty() && s.desc.empty() && s.icon.empty());
    EXPECT_TRUE(s.includeSkill.empty() && s.includeMap.empty() && s.conditionWeapon.empty());
    ASSERT_EQ(s.operateList.size(), 2u);
    for (const S::sSkillOperate& op : s.operateList) {
        EXPECT_EQ(op.targetType, S::TargetType::设置操作目标);
        EXPECT_EQ(op.roleProp, S::HeroProp::修改角色属性);
        EXPECT_EQ(op.param.type, S::ParamType::数值);
        EXPECT_EQ(op.param.paramFun, S::ParamFun::加);
        EXPECT_FLOAT_EQ(op.param.floatValue, 0.0f);
        EXPECT_TRUE(op.skillList.empty() && op.weightList.empty());
    }
}

// Damage stays as local as possible: a bad file gives no records, a bad record or operation is
// skipped alone, and a bad member keeps its default while its record stays in the catalogue.
TEST_F(SkillFile, BadInputIsSkippedOrKeepsItsDefaultWithOneIssue) {
    struct Case {
        const char* name;
        const char* text;
        std::vector<std::string> ids; // the catalogue read
        // The record's id once it is known, else its position such as "[0]"; empty when the whole
        // file is at fault.
        const char* row;
        // Path of the member inside the record, such as "operateList[0].param.floatValue"; empty
        // when the record or file itself has the wrong shape.
        const char* field;
        const char* message; // empty: no issue at all
    };
    // Each text holds at most one problem, so one issue is the exact count. Where a record is
    // skipped, a good record "b" follows to show that reading goes on. The group 9999999999 lies
    // above 2147483647, the largest 32-bit integer, and is reported instead of being wrapped or
    // cut.
    const Case cases[] = {
        {"not JSON", "[{\"id\": ", {}, "", "", "not JSON"},
        {"empty text", "", {}, "", "", "not JSON"},
        {"an object", R"({"id": "a"})", {}, "", "", "expected an array of skill records, found object"},
        {"a number", "7", {}, "", "", "expected an array"},
        {"record without id", R"([{"name": "x"}, {"id": "b"}])", {"b"}, "[0]", "id", "missing skill id"},
        {"empty id", R"([{"id": ""}, {"id": "b"}])", {"b"}, "[0]", "id", "missing skill id"},
        {"id of the wrong type", R"([{"id": 5}, {"id": "b"}])", {"b"}, "[0]", "id", "missing skill id"},
        {"record not an object", R"([3, {"id": "b"}])", {"b"}, "[0]", "", "expected a skill record object"},
        {"duplicate id",
         R"([{"id": "a", "weight": 2}, {"id": "a", "weight": 9}])",
         {"a"},
         "a",
         "id",
         "the first record is kept"},
        {"text member as a number", R"([{"id": "a", "name": 3}])", {"a"}, "a", "name", "expected text"},
        {"int member as text",
         R"([{"id": "a", "weight": "ten"}])",
         {"a"},
         "a",
         "weight",
         "expected an integer"},
        {"int member as a fraction",
         R"([{"id": "a", "group": 1.5}])",
         {"a"},
         "a",
         "group",
         "expected an integer"},
        {"int member too large",
         R"([{"id": "a", "group": 9999999999}])",
         {"a"},
         "a",
         "group",
         "expected an integer"},
        {"bool member as a number", R"([{"id": "a", "bSuper": 1}])", {"a"}, "a", "bSuper", "expected bool"},
        {"enumeration as its name",
         R"([{"id": "a", "type": "物品"}])",
         {"a"},
         "a",
         "type",
         "expected an integer"},
        {"list with a wrong element",
         R"([{"id": "a", "includeSkill": ["x", 2]}])",
         {"a"},
         "a",
         "includeSkill",
         "expected a list of texts"},
        {"map list of texts",
         R"([{"id": "a", "includeMap": ["1"]}])",
         {"a"},
         "a",
         "includeMap",
         "expected a list of integers"},
        {"operations not a list",
         R"([{"id": "a", "operateList": {}}])",
         {"a"},
         "a",
         "operateList",
         "expected a list of operations"},
        {"operation not an object",
         R"([{"id": "a", "operateList": [1, {}]}])",
         {"a"},
         "a",
         "operateList[0]",
         "the operation is skipped"},
        {"parameter not an object",
         R"([{"id": "a", "operateList": [{"param": 4}]}])",
         {"a"},
         "a",
         "operateList[0].param",
         "expected an object"},
        {"parameter member wrongly typed",
         R"([{"id": "a", "operateList": [{"param": {"floatValue": "2"}}]}])",
         {"a"},
         "a",
         "operateList[0].param.floatValue",
         "expected a number"},
        {"unknown members",
         R"([{"id": "a", "colour": "red", "operateList": [{"extra": 1}]}])",
         {"a"},
         "",
         "",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto list = read(c.text);
        std::vector<std::string> ids;
        for (const S::sSkill& s : list)
            ids.push_back(s.id);
        // Compares the whole list, so a record lost, added or moved fails as well as a wrong id.
        EXPECT_EQ(ids, c.ids);
        // An empty message marks the case that must pass without any issue.
        if (*c.message) {
            // The count and the match are both needed: the match alone would pass if the same
            // problem were reported twice.
            EXPECT_EQ(issues.size(), 1u) << issueList();
            EXPECT_TRUE(issue(c.row, c.field, c.message)) << issueList();
        } else {
            EXPECT_TRUE(issues.empty()) << issueList();
        }
    }
    // What a wrongly typed member leaves, and which duplicate stays.
    EXPECT_EQ(read(R"([{"id": "a", "weight": "ten", "group": 3}])")[0].weight, 1);
    // The member after the bad one is still read, so a wrong type does not end the record.
    EXPECT_EQ(read(R"([{"id": "a", "weight": "ten", "group": 3}])")[0].group, 3);
    // With weights 2 and 9 under the same id, 2 remains: the later record neither replaces the
    // first nor is merged into it.
    EXPECT_EQ(read(R"([{"id": "a", "weight": 2}, {"id": "a", "weight": 9}])")[0].weight, 2);
    // Taken by value on purpose: read() returns a temporary list that is gone after this
    // statement, and a reference into it would dangle.
    const auto op =
        read(R"([{"id": "a", "operateList": [{"targetType": 1, "param": {"floatValue": "2", "type": 0,
                         "paramFun": 2}}]}])")[0]
            .operateList.at(0);
    EXPECT_EQ(op.targetType, S::TargetType::英雄);
    EXPECT_EQ(op.param.paramFun, S::ParamFun::乘);
    // The text "2" is not converted to a number, so the default 0 stays, while paramFun 2 in the
    // same object is read as 乘.
    EXPECT_FLOAT_EQ(op.param.floatValue, 0.0f);
}

TEST_F(SkillFile, TheManagerReadsTheShippedFileOnItsFirstFrame) {
    // Has to come before startManager(), which loads from whichever asset folder is then in use.
    useShippedAssets();
    startManager();
    ASSERT_EQ(mgrSkill::Inst, world().find("Main")->getComponent<mgrSkill>());
    ASSERT_FALSE(mgrSkill::skillList.empty());
    EXPECT_FALSE(logged(plat::LogLevel::Warn, "skill_data.json"));
    EXPECT_FALSE(logged(plat::LogLevel::Error, "skill_data.json"));

    const S::sSkill* broth = mgrSkill::getSkill("12005");
    ASSERT_NE(broth, nullptr);
    EXPECT_EQ(broth->id, "12005");
    EXPECT_EQ(broth->type, S::SkillType::物品);
    // Checked ahead of the failing lookup below, which logs this very text.
    EXPECT_FALSE(logged(plat::LogLevel::Warn, "找不到技能id"));

    // An unknown id gives null and a warning with the id in brackets, so callers have to test the
    // pointer.
    EXPECT_EQ(mgrSkill::getSkill("no-such-skill"), nullptr);
    EXPECT_TRUE(logged(plat::LogLevel::Warn, "找不到技能id:[no-such-skill]"));

    // A group's first skill in file order; none for a group without skills.
    const S::sSkill* first = mgrSkill::getOne(101);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->id, "10001");
    // A group without skills gives null as well.
    EXPECT_EQ(mgrSkill::getOne(-12345), nullptr);
}

TEST_F(SkillFile, ABrokenFileIsLoggedWithItsNameAndTheGameRunsWithoutSkills) {
    const nwtest::TempDir assets;
    std::filesystem::create_directories(assets.path() / "Game/cfg");
    // Cut off in the middle of a record. The stream is a temporary, so it is flushed and closed at
    // the end of this statement, before anything loads the file.
    std::ofstream(assets.path() / "Game/cfg/skill_data.json") << "[{\"id\": \"a\",";
    // The folder goes into the configuration before the engine is reset, and the asset service is
    // requested from the new engine before startManager() loads through it.
    config.assetsDir = assets.str();
    resetEngine();
    engine().service<plat::AssetService>();
    startManager();
    // The reader's own message is only "not JSON"; the path in front of it tells which file is
    // broken.
    EXPECT_TRUE(logged(plat::LogLevel::Error, "Assets/Game/cfg/skill_data.json: not JSON"));
    EXPECT_TRUE(mgrSkill::skillList.empty());
    EXPECT_EQ(mgrSkill::getSkill("a"), nullptr);
    // 0 is the group of a record that names none, so this would find a skill if the cut-off record
    // had been kept.
    EXPECT_EQ(mgrSkill::getOne(0), nullptr);
    // Further frames show that the manager stays in place with an empty catalogue.
    step(5);
    EXPECT_NE(mgrSkill::Inst, nullptr);
}

} // namespace
