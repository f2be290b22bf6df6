// The validator's weapon and bullet rules: kinds, the bullet a kind relies on, weapons that can
// never fire, rows naming missing bullets, and view templates lacking what their kind binds. Each
// planted fault gives exactly its lines; the shipped copy is clean.
#include "ContentCopy.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

using nwtest::ProblemLine;

// Each test works on its own copy under root, so the shipped files stay untouched. A row fault
// changes the configuration JSON through a lambda, while a template fault rewrites a .prefab file
// on disk and leaves the configuration alone. The drop helpers make the second kind of fault by
// deleting one sort of part from a template's node tree.
class ContentWeaponRules : public nwtest::ContentCopyTest {
  protected:
    ContentWeaponRules() : ContentCopyTest("nw_weapon_rules_") {}

    // The templates and the skill file are added after the base set-up, because the validator
    // reads more than the configuration. The copy has no overwrite option, so
    // std::filesystem::copy throws if one of these files is already under root.
    void SetUp() override {
        ContentCopyTest::SetUp();
        for (const char* dir : {"Game/res/prefab/weapon", "Game/res/prefab/bullet"})
            std::filesystem::copy(shipped(dir), root / dir, std::filesystem::copy_options::recursive);
        writeFile(root / "Game/cfg/skill_data.json", readFile(shipped("Game/cfg/skill_data.json")));
    }

    // Rewrites one copied template through `edit`.
    void editTemplate(const std::string& rel, const std::function<void(Json& root)>& edit) {
        // edit gets a reference into tpl, so its changes are in the tree when it is dumped. The
        // dump also reformats the whole file with a one-space indent, so undoing an edit means
        // writing back the text read before it.
        Json tpl = Json::parse(readFile(root / rel));
        edit(tpl["root"]);
        writeFile(root / rel, tpl.dump(1));
    }
    // Searches depth first and returns right after an erase, because erasing invalidates the
    // iterator. That return ends only the current call: the callers go on with their next
    // siblings, so a second child of the same name in another branch goes too. Within one list the
    // first match is removed and the siblings after it are not searched.
    static void dropChild(Json& node, const std::string& name) {
        Json& ch = node["children"];
        for (auto it = ch.begin(); it != ch.end(); ++it) {
            if ((*it)["name"] == name) {
                ch.erase(it);
                return;
            }
            dropChild(*it, name);
        }
    }
    // A node that loses a component is finished: its second component of that type, if any, and
    // its children are left alone. Where nothing matches, the search goes down into each child, so
    // one call can remove the component from several branches.
    static void dropComponent(Json& node, const std::string& type) {
        Json& cs = node["components"];
        for (auto it = cs.begin(); it != cs.end(); ++it)
            if ((*it)["type"] == type) {
                cs.erase(it);
                return;
            }
        for (Json& c : node["children"])
            dropComponent(c, type);
    }
    // Takes the named sequence out of the anims of a SpriteSheetPlayer. The first hit returns
    // before the node's children are visited; a player without that name does not stop the search.
    // Branches next to each other are searched independently, as in dropComponent.
    static void dropAnim(Json& node, const std::string& name) {
        for (Json& c : node["components"])
            if (c["type"] == "SpriteSheetPlayer") {
                Json& list = c["props"]["anims"];
                for (auto it = list.begin(); it != list.end(); ++it)
                    if ((*it)["name"] == name) {
                        list.erase(it);
                        return;
                    }
            }
        for (Json& c : node["children"])
            dropAnim(c, name);
    }
};

TEST_F(ContentWeaponRules, RowFaultsGiveTheirFileRowAndField) {
    // The inner lambda captures by value because it runs after this helper has returned. For id
    // and field that copies just the pointers, so pass string literals or other text that outlives
    // the table.
    auto weapon = [](const char* id, const char* field, Json v) {
        return [=](Json& c) { c["weapon_db"][id][field] = v; };
    };
    auto bullet = [](const char* id, const char* field, Json v) {
        return [=](Json& c) { c["bullet_db"][id][field] = v; };
    };
    // Each entry holds a name, one change and the lines it must give; an empty list means the
    // change is allowed. Some messages are only part of the full text: the saw ring case spells
    // out the sentence about the bullet's class, while the pigeon cases stop before it.
    expectCfgFaults({
        {"a weapon class past the last kind", weapon("1101", "classId", 22),
         {{"weapon_db", "1101", "classId", "class id 22 has no weapon kind; kinds are 0 to 21"}}},
        {"a negative weapon class", weapon("1004", "classId", -1),
         {{"weapon_db", "1004", "classId", "class id -1 has no weapon kind"}}},
        {"a volley kind takes any bullet", weapon("1004", "classId", 18), {}},
        {"a bullet class past the last kind", bullet("1101", "classId", 21),
         {{"bullet_db", "1101", "classId", "class id 21 has no bullet kind; kinds are 0 to 20"}}},
        {"an active weapon that holds no bullet", weapon("1101", "bulletMaxCount", 0),
         {{"weapon_db", "1101", "bulletMaxCount", "an active weapon with bulletMaxCount 0 never fires"}}},
        {"an idle weapon may hold none",
         [](Json& c) {
             // Needs two fields, so the one-field helper does not fit. The count of 0 is the same
             // as in the case before; only the active flag makes the difference between a fault
             // and none.
             c["weapon_db"]["1101"]["bulletMaxCount"] = 0;
             c["weapon_db"]["1101"]["active"] = false;
         },
         {}},
        {"a saw ring firing axes", weapon("1123", "bulletId", "1101"),
         {{"weapon_db", "1123", "bulletId", "weapon class 20 fires bullets of class 13; bullet \"1101\" is class 1"}}},
        {"pigeons firing axes", weapon("1109", "bulletId", "1101"),
         {{"weapon_db", "1109", "bulletId", "weapon class 9 fires bullets of class 8"}}},
        {"evolved pigeons firing axes", weapon("1110", "bulletId", "1101"),
         {{"weapon_db", "1110", "bulletId", "weapon class 10 fires bullets of class 8"}}},
        {"books firing axes", weapon("1003", "bulletId", "1101"),
         {{"weapon_db", "1003", "bulletId", "weapon class 7 fires bullets of class 4 or 15"}}},
        {"books firing rotating books", weapon("1003", "bulletId", "1136"), {}},
        {"a blade firing axes", weapon("1124", "bulletId", "1101"),
         {{"weapon_db", "1124", "bulletId", "weapon class 21 fires bullets of class 17 or 20"}}},
        {"a blade firing the evolved flash", weapon("1124", "bulletId", "1125"), {}},
        {"dragons firing axes", weapon("1122", "bulletId", "1101"),
         {{"weapon_db", "1122", "bulletId", "weapon class 19 fires bullets of class 12"}}},
        {"a missing template bullet", weapon("1101", "bulletId", "9999"),
         {{"weapon_db", "1101", "bulletId", "\"9999\" is not a row of bullet_db"}}},
        {"a missing explosion", bullet("1104", "boomBulletId", "9999"),
         {{"bullet_db", "1104", "boomBulletId", "\"9999\" is not a row of bullet_db"}}},
        {"a missing follow-up", bullet("1112", "nextBulletId", "9999"),
         {{"bullet_db", "1112", "nextBulletId", "\"9999\" is not a row of bullet_db"}}},
        {"a missing split", bullet("1114", "fenLieBulletId", "9999"),
         {{"bullet_db", "1114", "fenLieBulletId", "\"9999\" is not a row of bullet_db"}}},
        {"a missing link", bullet("1114", "linkBulletId", "9999"),
         {{"bullet_db", "1114", "linkBulletId", "\"9999\" is not a row of bullet_db"}}},
        {"a bullet whose kind binds a template part its template lacks", bullet("1101", "classId", 19),
         {{"bullet_db", "1101", "prefab", "lacks the child \"View2\""},
          {"bullet_db", "1101", "prefab", "lacks the child \"fx_begain_glow\""},
          {"bullet_db", "1101", "prefab", "lacks the child \"fx_end_glow\""},
          {"bullet_db", "1101", "prefab", "lacks the child \"fx_smoke02\""},
          {"bullet_db", "1101", "prefab", "lacks the child \"col\""},
          {"bullet_db", "1101", "prefab", "lacks the child \"heroView\""}}},
    });
}

// The configuration stays as shipped and one template file is damaged at a time. The expected
// lines still name a table row, since the validator reports a template through the row whose
// prefab it is.
TEST_F(ContentWeaponRules, TemplateFaultsNameTheTemplateAndWhatItLacks) {
    struct Case {
        const char* name;
        const char* file;
        std::function<void(Json& root)> edit;
        std::vector<ProblemLine> lines;
    };
    const std::string b = "Game/res/prefab/bullet/", w = "Game/res/prefab/weapon/";
    const std::vector<Case> cases = {
        {"pigeons without their bird", "Weapon_1109.prefab", [](Json& r) { dropChild(r, "bird"); },
         {{"weapon_db", "1109", "prefab", "Weapon_1109.prefab\" lacks the child \"bird\""}}},
        {"evolved pigeons without their second ring", "Weapon_1110.prefab", [](Json& r) { dropChild(r, "circle2"); },
         {{"weapon_db", "1110", "prefab", "lacks the child \"circle2\""}}},
        {"swords without their shadow", "Weapon_1119.prefab", [](Json& r) { dropChild(r, "shadow"); },
         {{"weapon_db", "1119", "prefab", "lacks the child \"item/shadow\""}}},
        {"a flame jet without its idle sequence", "Bullet_1008.prefab", [](Json& r) { dropAnim(r, "idle"); },
         {{"bullet_db", "1008", "prefab", "lacks the animation \"idle\""}}},
        {"a beam whose hero view cannot show", "Bullet_1133.prefab", [](Json& r) { dropAnim(r, "show"); },
         {{"bullet_db", "1133", "prefab", "lacks the animation \"show\" of \"heroView\""}}},
        {"an evolved flame without its particles", "Bullet_1128.prefab", [](Json& r) { dropChild(r, "ps"); },
         {{"bullet_db", "1128", "prefab", "lacks the child \"ps\""}}},
        {"a saw ring without its ring component", "Bullet_1123.prefab",
         [](Json& r) { dropComponent(r, "BulletDianJuAnim"); },
         {{"bullet_db", "1123", "prefab", "lacks the component BulletDianJuAnim"}}},
        {"a pigeon without a collider", "Bullet_1109.prefab", [](Json& r) { dropComponent(r, "CircleCollider"); },
         {{"bullet_db", "1109", "prefab", "lacks the component BoxCollider|CircleCollider"}}},
        {"a rune without its trail", "Bullet_1002.prefab", [](Json& r) { dropComponent(r, "TrailRenderer"); },
         {{"bullet_db", "1002", "prefab", "lacks the component TrailRenderer"}}},
        {"a black hole that cannot boom", "Bullet_1132.prefab", [](Json& r) { dropAnim(r, "boomBefore"); },
         {{"bullet_db", "1132", "prefab", "lacks the animation \"boomBefore\" that BulletHeiDongAnim plays"}}},
        {"a slash whose full animation has no end", "Bullet_1126.prefab", [](Json& r) { dropAnim(r, "end"); },
         {{"bullet_db", "1126", "prefab", "lacks the animation \"end\" that BulletFullAnim plays"}}},
        {"a plain bullet binds nothing", "Bullet_1101.prefab", [](Json& r) { dropChild(r, "View"); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // rfind with position 0 tests for a prefix: "Weapon_1109.prefab" goes to the weapon folder
        // and "Bullet_1008.prefab" to the bullet folder.
        const std::string rel = (std::string(c.file).rfind("Weapon", 0) == 0 ? w : b) + c.file;
        const std::string before = readFile(root / rel);
        editTemplate(rel, c.edit);
        const ContentReport r = check(cfg);
        // The number of problems is compared as well, since has() alone would let extra lines
        // pass. For the plain bullet it is the only check: its list is empty, so any problem
        // fails.
        EXPECT_EQ(r.problems.size(), c.lines.size()) << list(r);
        for (const ProblemLine& l : c.lines)
            EXPECT_TRUE(has(r, l)) << l.message << "\n" << list(r);
        // The next case must start from an undamaged copy, or its count would include this fault.
        // The checks above are EXPECT and not ASSERT, so a failed one still reaches this line.
        writeFile(root / rel, before);
    }
}

// The text is valid JSON but an array, so there is no root object to look into. The row must then
// give one line about the file, and not a further line for each part that its kind binds.
TEST_F(ContentWeaponRules, ATemplateThatIsNoTemplateIsReportedOnce) {
    writeFile(root / "Game/res/prefab/bullet/Bullet_1133.prefab", "[1, 2]");
    const ContentReport r = check(cfg);
    EXPECT_EQ(r.problems.size(), 1u) << list(r);
    EXPECT_TRUE(has(r, {"bullet_db", "1133", "prefab", "\"Assets/Game/res/prefab/bullet/Bullet_1133.prefab\" is not a template"}))
        << list(r);
}

// The exact counts in the other tests rest on this: a fault already in the shipped content would
// be added to each planted one.
TEST_F(ContentWeaponRules, TheShippedCopyIsClean) {
    const ContentReport r = check(cfg);
    EXPECT_TRUE(r.ok()) << list(r);
}

} // namespace
