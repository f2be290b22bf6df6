// The validator's boss rules: the slime's row and the waves that spawn it, the circling boss's
// weapon, and the rig parts of the boss templates. One planted fault each gives exactly its line.
#include <gtest/gtest.h>

#include "ContentCopy.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

// Configuration faults go through the `cfg` JSON, while template faults are written to the boss
// prefabs under `root`, because the checker reads those from disk.
class ContentBossRules : public nwtest::ContentCopyTest {
  protected:
    ContentBossRules() : ContentCopyTest("nw_boss_rules_") {}
    void SetUp() override {
        ContentCopyTest::SetUp();
        fs::copy_file(shipped("Game/cfg/skill_data.json"), root / "Game/cfg/skill_data.json");
    }
    fs::path templatePath(const std::string& id) const {
        return root / "Game/res/prefab/boss" / ("Boss_" + id + ".prefab");
    }
    // Removes the first node named `name` below `node`; true when one was there.
    static bool removeChild(Json& node, const std::string& name) {
        // Searches depth first: a child's own name, then everything below it, then its next
        // sibling. It returns straight after the erase, since the indices behind the removed
        // element have shifted.
        if (!node.contains("children")) return false;
        Json& ch = node["children"];
        for (size_t i = 0; i < ch.size(); ++i) {
            if (ch[i].value("name", std::string()) == name) {
                ch.erase(i);
                return true;
            }
            if (removeChild(ch[i], name)) return true;
        }
        return false;
    }
};

TEST_F(ContentBossRules, EachPlantedFaultGivesExactlyItsLine) {
    // The unchanged content has to pass first; otherwise a leftover problem would be counted
    // against each case below.
    const ContentReport clean = check(cfg);
    ASSERT_TRUE(clean.ok()) << list(clean);
    // The slime wave shows the limit from both sides. One slime stands for 897 kills and 20 others
    // join it, 917 together; the finish count must be above that, so 917 is reported and 918
    // passes.
    expectCfgFaults({
        {"a slime that ends the run", [](Json& c) { c["role_db"]["5001"]["bGameOver"] = true; },
         {{"role_db", "5001", "bGameOver", "the first split would end the run"}}},
        {"a slime that dies at once", [](Json& c) { c["role_db"]["5001"]["bKill"] = true; },
         {{"role_db", "5001", "bKill", "must not die at once"}}},
        {"a slime wave that ends too soon", [](Json& c) { c["level_db"]["2"][0]["finishCount"] = 917; },
         {{"level_db", "2[0]", "finishCount", "must be above 917 (897 per slime and 20 others), found 917"}}},
        {"a slime wave just above its slimes", [](Json& c) { c["level_db"]["2"][0]["finishCount"] = 918; }, {}},
        {"a slime on a map with a clearance", [](Json& c) { c["map_db"]["2"]["clearMonMin"] = 30; },
         {{"map_db", "2", "clearMonMin", "it must be 0, found 30"}}},
        {"no weapon for the circling boss", [](Json& c) { c["weapon_db"].erase("b_102"); },
         {{"weapon_db", "b_102", "id", "fires the weapon \"b_102\""}}},
    });
}

TEST_F(ContentBossRules, ABossTemplateWithoutItsRigPartsIsReported) {
    struct Case {
        const char* name;
        const char* id;
        // Returns whether anything was removed, so a case whose target has vanished from the
        // shipped template fails at the ASSERT instead of checking an unchanged file.
        std::function<bool(Json& root)> plant;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"slime without its shadow", "5001", [](Json& r) { return removeChild(r, "shadow"); },
         "lacks the child \"shadow\""},
        {"slime without its rig", "5001",
         [](Json& r) {
             // Looks for the component by type and not by position, so reordering the root's
             // components does not break the case.
             Json& cs = r["components"];
             for (size_t i = 0; i < cs.size(); ++i)
                 if (cs[i]["type"] == "Boss_Acid_Anim") {
                     cs.erase(i);
                     return true;
                 }
             return false;
         },
         "lacks the component Boss_Acid_Anim"},
        {"circling boss without its phantom", "5002", [](Json& r) { return removeChild(r, "phantom"); },
         "lacks the child \"bodyNode/phantom\""},
        {"hands boss without its right hand", "5003", [](Json& r) { return removeChild(r, "right_hand"); },
         "lacks the child \"right_hand\""},
        {"hands boss without a ray line", "5003", [](Json& r) { return removeChild(r, "leftLine"); },
         "lacks the child \"ray/leftLine\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path p = templatePath(c.id);
        // The original text is kept and written back byte for byte at the end of the pass, because
        // several cases edit the same boss and each must start from the shipped template.
        const std::string original = readFile(p);
        Json tpl = Json::parse(original);
        ASSERT_TRUE(c.plant(tpl["root"]));
        writeFile(p, tpl.dump(1));
        const ContentReport r = check(cfg);
        // EXPECT and not ASSERT: a failure here must still reach the restoring write below, or the
        // following cases would see two changes at once.
        EXPECT_EQ(r.problems.size(), 1u) << list(r);
        EXPECT_TRUE(has(r, {"role_db", c.id, "prefab", c.message})) << list(r);
        writeFile(p, original);
    }
}

} // namespace
