/*
 * Checks a game's content folder and collects what it finds as problems, warnings, notes and
 * summary lines. checkContent builds one Checker, whose run parses the configuration tables and
 * the skill file and then calls a series of passes that compare rows with other rows, with files
 * under the root and with the JSON view templates. The passes share the loaded tables, the skill
 * map and the report, and they append findings and carry on, so one run can list many faults. The
 * tables must be parsed before the skills are checked, and both before the later passes, which
 * look ids up in them. runContentCheck prints the report and turns it into an exit code, while
 * missingKindParts and checkSdkConfigText work on plain text and need no Checker.
 */
#include "core/ContentCheck.h"
#include "core/JsonKind.h"

#include "core/CfgLoadImpl.h"
#include "core/CfgLoader.h"
#include "core/SkillStruct.h"
#include "core/db.h"
#include "platform/data/Fmt.h"
#include "platform/data/Json.h"
#include "platform/net/Url.h"
#include "core/LanguageIds.h"
#include "screens/ScreenAssets.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <limits>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>

namespace fs = std::filesystem;
using db_d::Json;

namespace {

// Returns the whole file as bytes; binary mode keeps line endings unchanged. Only a file that
// cannot be opened gives false, and out is then left untouched. An empty file gives true with an
// empty text, so callers that parse the result must cope with that.
bool readText(const fs::path& p, std::string& out) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

// Stands in the table column of findings about resources/cConfig.json, which is not a table of the
// configuration but is reported in the same form.
constexpr const char* kSdkConfigTable = "cConfig";

// The first two characters, which tell the type of a cConfig key: "i_count" gives "i_". A key
// shorter than two characters gives an empty prefix, which matches none of the type rules.
std::string prefixOf(const std::string& key) {
    return key.size() >= 2 ? key.substr(0, 2) : std::string();
}

// Labels one row of an id-list table. The position counts from 0, so the second row of id "3" is
// "3[1]".
std::string posName(const std::string& key, int pos) {
    return key + "[" + std::to_string(pos) + "]";
}


// ---- weapon and bullet templates ----
// A node's children by name, "a/b" walking one name per level (each found anywhere below).
const Json* findChild(const Json& node, const std::string& path) {
    // Each round searches below the node found by the round before, so "bodyNode/phantom" first
    // finds "bodyNode" and then looks for "phantom" at any depth under it. The starting node
    // itself is not compared, which is why missingKindParts handles an empty child name before
    // calling this.
    const Json* at = &node;
    size_t from = 0;
    while (at && from <= path.size()) {
        size_t slash = path.find('/', from);
        std::string name = path.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
        const Json* found = nullptr;
        // Depth-first and in document order, so the first match wins when a name occurs twice.
        // There is no going back: if that first match lacks the next name of the path, the result
        // is null even when a second node of the same name has it.
        std::function<void(const Json&)> walk = [&](const Json& n) {
            auto ch = n.find("children");
            if (found || ch == n.end() || !ch->is_array()) return;
            for (const Json& c : *ch) {
                if (!c.is_object()) continue;
                if (c.value("name", std::string()) == name) {
                    found = &c;
                    return;
                }
                walk(c);
                // Unwinds the recursion once a deeper call has set found, so that later siblings
                // cannot replace the first match.
                if (found) return;
            }
        };
        walk(*at);
        // A name that was not found makes at null, which ends the outer loop and becomes the
        // result.
        at = found;
        if (slash == std::string::npos) break;
        from = slash + 1;
    }
    return at;
}

// Components of a node and everything below it, in pre-order.
void eachComponent(const Json& node, const std::function<void(const Json&)>& fn) {
    // The node's own components come before those of its children. firstPlayerAnims relies on this
    // order to decide which sprite-sheet player counts as the first.
    if (auto cs = node.find("components"); cs != node.end() && cs->is_array())
        for (const Json& c : *cs)
            if (c.is_object()) fn(c);
    if (auto ch = node.find("children"); ch != node.end() && ch->is_array())
        for (const Json& c : *ch)
            if (c.is_object()) eachComponent(c, fn);
}

// Takes alternatives separated by '|', and one match is enough: "BoxCollider|CircleCollider" is
// split at index 11 and accepts either. Whole names are compared, not parts of them. The node
// itself counts as well as everything below it.
bool hasComponentBelow(const Json& node, const std::string& types) {
    bool found = false;
    eachComponent(node, [&](const Json& c) {
        std::string t = c.value("type", std::string());
        size_t from = 0;
        // The loop tests found, so components visited after a match cost nothing more;
        // eachComponent has no way to stop early.
        while (!found) {
            size_t bar = types.find('|', from);
            if (types.substr(from, bar == std::string::npos ? std::string::npos : bar - from) == t) found = true;
            if (bar == std::string::npos) break;
            from = bar + 1;
        }
    });
    return found;
}

// The animation names with frames of the first sprite-sheet player at or below the node.
std::set<std::string> firstPlayerAnims(const Json& node) {
    std::set<std::string> names;
    bool seen = false;
    eachComponent(node, [&](const Json& c) {
        // The first player settles the answer even if it has no animation with frames. The flag is
        // set before its props are read, so a later player cannot fill in for an empty first one.
        if (seen || c.value("type", std::string()) != "SpriteSheetPlayer") return;
        seen = true;
        // An animation counts only when its sprites list has at least one entry, so a named
        // animation without frames is treated as absent. The contains test comes before the index
        // because reading a missing key of a const JSON object is not allowed.
        if (auto props = c.find("props"); props != c.end() && props->is_object())
            if (auto list = props->find("anims"); list != props->end() && list->is_array())
                for (const Json& a : *list)
                    if (a.is_object() && a.contains("sprites") && a["sprites"].is_array() && !a["sprites"].empty())
                        names.insert(a.value("name", std::string()));
    });
    return names;
}

// Animation names with frames in any sprite-sheet player of the template.
std::set<std::string> allPlayerAnims(const Json& node) {
    // Differs from firstPlayerAnims in merging the names of every player below the node.
    // missingKindParts uses it for view components, where it is enough that one of the template's
    // players has the animation.
    std::set<std::string> names;
    eachComponent(node, [&](const Json& c) {
        if (c.value("type", std::string()) != "SpriteSheetPlayer") return;
        if (auto props = c.find("props"); props != c.end() && props->is_object())
            if (auto list = props->find("anims"); list != props->end() && list->is_array())
                for (const Json& a : *list)
                    if (a.is_object() && a.contains("sprites") && a["sprites"].is_array() && !a["sprites"].empty())
                        names.insert(a.value("name", std::string()));
    });
    return names;
}

// The animations a view component plays by name on one of the template's players.
const std::map<std::string, std::vector<std::string>>& componentSequences() {
    // Keyed by component type. A type that is not listed gets no animation check, so a component
    // that starts playing further names needs its entry here extended. The table is built once, on
    // the first call.
    static const std::map<std::string, std::vector<std::string>> table = {
        {"BulletFullAnim", {"start", "loop", "end"}},
        {"BulletHeiDongAnim", {"start", "run", "boomBefore", "boom"}},
        {"BulletJianZhenAnim", {"start", "fly", "end", "normal"}},
        {"BulletLeiFaAnim", {"ken"}},
        {"BulletYunShiAnim_small", {"fly", "end", "ken"}},
        {"BulletYunShiAnim_big", {"fly", "ken", "normal"}},
        {"BulletChiLunAnim", {"start", "run", "TuoYing"}},
    };
    return table;
}

} // namespace

// Lists what the view template of a weapon class must contain, each entry being a child path, an
// animation name and a component type, where an empty text asks for nothing. A class without an
// entry yields the shared empty list, so only the template form is checked for it. The returned
// reference points into a static table and stays valid.
const std::vector<KindPart>& weaponKindParts(int32_t classId) {
    static const std::map<int32_t, std::vector<KindPart>> table = {
        {9, {{"bird", "", ""}, {"circle", "", "SpriteRenderer"}}},
        {10, {{"bird", "", ""}, {"circle", "", "SpriteRenderer"}, {"circle2", "", "SpriteRenderer"}}},
        {17, {{"item", "", ""}, {"item/View", "", "SpriteSheetPlayer"}, {"item/shadow", "", "SpriteRenderer"}}},
    };
    static const std::vector<KindPart> none;
    auto it = table.find(classId);
    return it == table.end() ? none : it->second;
}

// The bullet counterpart of weaponKindParts, with the same meaning of the three texts. An empty
// child stands for the template's root, and a component is then accepted anywhere below it.
// Several entries may name the same child when more than one animation is needed there, as class
// 19 does with "heroView".
const std::vector<KindPart>& bulletKindParts(int32_t classId) {
    static const std::string col = "BoxCollider|CircleCollider";
    static const std::map<int32_t, std::vector<KindPart>> table = {
        {2, {{"", "", col}}},
        {3, {{"", "", "BoxCollider"}}},
        {7, {{"", "", "BulletAnim_ChanYing"}}},
        {8, {{"", "", col}, {"", "", "TrailRenderer"}}},
        {10, {{"", "", "TrailRenderer"}}},
        {11, {{"", "", "BoxCollider"}}},
        {13, {{"", "", "BulletDianJuAnim"}}},
        {14, {{"", "", "BulletHeiDongAnim"}}},
        {16, {{"", "start", ""}, {"", "idle", ""}, {"", "end", ""}, {"", "", col}}},
        {17, {{"", "", "SpriteSheetPlayer"}, {"", "", col}}},
        {18, {{"col", "", col}, {"ps", "", "ParticleSystem"}, {"", "start", ""}, {"", "idle", ""}, {"", "end", ""}}},
        {19, {{"View", "", ""}, {"View2", "", ""}, {"fx_begain_glow", "", ""}, {"fx_end_glow", "", ""},
              {"fx_smoke02", "", "ParticleSystem"}, {"col", "", col}, {"heroView", "hide", ""},
              {"heroView", "show", ""}, {"heroView", "loop_start", ""}, {"heroView", "loop", ""}}},
        {20, {{"", "", "SpriteSheetPlayer"}, {"", "", col}}},
    };
    static const std::vector<KindPart> none;
    auto it = table.find(classId);
    return it == table.end() ? none : it->second;
}

// Turns a template text and its list of parts into readable lines, one for each missing thing; an
// empty result means that everything was found. It needs no Checker, as it works on the text
// alone.
std::vector<std::string> missingKindParts(const std::string& templateText, const std::vector<KindPart>& parts) {
    // The last argument switches exceptions off, so a malformed text gives a discarded value that
    // fails is_object and ends in the "not a template" answer.
    Json tpl = Json::parse(templateText, nullptr, false);
    const Json* root = tpl.is_object() && tpl.contains("root") && tpl["root"].is_object() ? &tpl["root"] : nullptr;
    // kindTemplate compares against this exact text to choose its message, so the two strings must
    // be changed together.
    if (!root) return {"not a template"};
    std::vector<std::string> out;
    for (const KindPart& p : parts) {
        const Json* at = p.child.empty() ? root : findChild(*root, p.child);
        const std::string where = p.child.empty() ? std::string() : " of \"" + p.child + "\"";
        if (!at) {
            const std::string line = "child \"" + p.child + "\"";
            // A child can be listed several times, once per animation. Without this search a
            // template of bullet class 19 lacking "heroView" would produce the same line four
            // times.
            if (std::find(out.begin(), out.end(), line) == out.end()) out.push_back(line);
            // With the child missing there is no node to search, so its animation and component
            // are not reported on top of it.
            continue;
        }
        // Only the first player at or below the node is asked here, unlike the component table
        // further down, which accepts any player of the template.
        if (!p.sequence.empty() && !firstPlayerAnims(*at).count(p.sequence))
            out.push_back("animation \"" + p.sequence + "\"" + where);
        if (!p.component.empty() && !hasComponentBelow(*at, p.component))
            out.push_back("component " + p.component + where);
    }
    // The second half does not depend on the parts list. It looks at which view components the
    // template really uses and asks for the animations these play, so it also covers classes that
    // have no entry in the tables above.
    std::set<std::string> used;
    eachComponent(*root, [&](const Json& c) { used.insert(c.value("type", std::string())); });
    const std::set<std::string> anims = allPlayerAnims(*root);
    for (const auto& [type, seqs] : componentSequences()) {
        if (!used.count(type)) continue;
        for (const std::string& q : seqs)
            if (!anims.count(q)) out.push_back("animation \"" + q + "\" that " + type + " plays");
    }
    return out;
}

namespace {

// Holds the loaded content and the growing report for one run. The passes are methods so that they
// can share the tables, the skill map and the caches; an object is meant to have its root set and
// then run called once.
struct Checker {
    // The folder that stands for "Assets" in the asset keys. It must be set before run, since file
    // paths in the passes are built from it.
    fs::path root;
    db::AllDbType all;
    // Skills by id, filled by loadSkills and only read afterwards. Other passes keep pointers and
    // iterators into it, so it must not change once they run.
    std::map<std::string, SkillStruct::sSkill> skills;
    ContentReport report;
    // Counts asset keys passed over because their folder does not exist. It counts uses, not
    // distinct keys: two rows naming the same key add two. run turns it into a note at the end.
    int pendingAssets = 0;
    std::set<std::string> monsterTemplates; // template keys of the rows that spawn as monsters
    // The distinct folders behind pendingAssets, relative to the root. Being a set, it lists a
    // folder once however many keys point there, and in sorted order.
    std::set<std::string> pendingFolders;

    // The common way for a pass to record a fault. Row and field may be empty, and the printout
    // then leaves them out. Warnings and notes do not go through here but straight into their own
    // lists of the report.
    void problem(std::string table, std::string row, std::string field, std::string message) {
        report.problems.push_back(
            CfgProblem{std::move(table), std::move(row), std::move(field), std::move(message), false});
    }

    // ---- skill_data.json ----
    void loadSkills() {
        const std::string file = "skill_data.json";
        std::string text;
        // Returning here leaves the skill map empty, so the later passes go on and report each
        // skill id named in the tables as unknown. After this message those are consequences, not
        // separate faults.
        if (!readText(root / "Game/cfg/skill_data.json", text)) {
            problem(file, "", "", "file missing");
            return;
        }
        std::vector<SkillStruct::FileIssue> issues;
        std::vector<SkillStruct::sSkill> list = SkillStruct::readSkillFile(text, issues);
        for (SkillStruct::FileIssue& is : issues)
            problem(file, std::move(is.row), std::move(is.field), std::move(is.message));
        for (SkillStruct::sSkill& sk : list) {
            // The id is copied out first because the skill itself is moved into the map in the
            // next statement. emplace keeps the entry already there, so of two skills with one id
            // the first in the file is the one that gets checked.
            std::string id = sk.id;
            skills.emplace(std::move(id), std::move(sk));
        }
        // A second loop, after the map is complete: a skill may name another that stands later in
        // the file, and checking during the fill would report it as missing.
        for (const auto& [id, sk] : skills)
            checkSkill(sk);
    }

    // The lists that name skills, weapons and towers, and every operation.
    void checkSkill(const SkillStruct::sSkill& sk) {
        const std::string file = "skill_data.json";
        // Runs one list against one test. The test is passed as a function because the lists refer
        // to three different places: the skills, the weapons and the roles.
        auto names = [&](const std::vector<std::string>& list, const char* field, auto&& exists,
                         const char* where) {
            for (const std::string& v : list)
                if (!exists(v)) problem(file, sk.id, field, "\"" + v + "\" is not " + where);
        };
        auto isSkill = [&](const std::string& v) { return skills.count(v) > 0; };
        auto isWeapon = [&](const std::string& v) { return all.weapon_db.get(v) != nullptr; };
        auto isRole = [&](const std::string& v) { return all.role_db.get(v) != nullptr; };
        names(sk.includeSkill, "includeSkill", isSkill, "a skill of skill_data.json");
        names(sk.excludeSkill, "excludeSkill", isSkill, "a skill of skill_data.json");
        names(sk.includeWeapon, "includeWeapon", isWeapon, "a row of weapon_db");
        names(sk.excludeWeapon, "excludeWeapon", isWeapon, "a row of weapon_db");
        names(sk.conditionWeapon, "conditionWeapon", isWeapon, "a row of weapon_db");
        names(sk.includeTower, "includeTower", isRole, "a row of role_db");
        // Ids that role_db lacks were reported just above, so the null test keeps them from being
        // named twice. Here only existing rows of the wrong type are caught.
        for (const std::string& v : sk.includeTower)
            if (const db_d::role_db* r = all.role_db.get(v); r && r->type != 2)
                problem(file, sk.id, "includeTower",
                        "\"" + v + "\" is a role_db row of type " + std::to_string(r->type) +
                            ", not a building (type 2)");
        for (size_t i = 0; i < sk.operateList.size(); ++i)
            checkOperate(sk, static_cast<int>(i), sk.operateList[i]);
    }

    // Checks one operation of a skill in steps: the raw enum values first, then the property that
    // goes with the target, then the kind of parameter that property takes, and last the ids
    // carried in the parameter. Except for an unknown target, a fault does not end the checks, so
    // one operation can yield several messages.
    void checkOperate(const SkillStruct::sSkill& sk, int index, const SkillStruct::sSkillOperate& op) {
        using S = SkillStruct;
        const std::string at = "operation " + std::to_string(index) + ": ";
        auto report = [&](const std::string& m) { problem("skill_data.json", sk.id, "operateList", at + m); };
        // Indexed by the parameter type: number, boolean, text. An index outside 0 to 2 must not
        // reach this array.
        static const char* const kParamNames[] = {"数值", "布尔", "字符串"};
        // The enum values are compared as plain integers so that a number outside the declared
        // values can be detected and printed.
        const int target = static_cast<int>(op.targetType);
        const int paramType = static_cast<int>(op.param.type);
        const int fun = static_cast<int>(op.param.paramFun);
        const int damage = static_cast<int>(op.damageType);
        if (paramType < 0 || paramType > 2)
            report("parameter type " + std::to_string(paramType) + " is not a value of ParamType");
        if (fun < 0 || fun > 4)
            report("parameter step " + std::to_string(fun) + " is not a value of ParamFun");
        if (damage < 0 || damage > 6)
            report("damage type " + std::to_string(damage) + " is not a value of DamageType");

        // The target decides which of the three property fields of the operation is meaningful;
        // the other two are ignored. For target 0 nothing is read, kind stays None and prop stays
        // 0.
        S::OpValue kind = S::OpValue::None;
        std::string what;
        int prop = 0;
        switch (target) {
        case 0:
            break;
        case 1:
            prop = static_cast<int>(op.roleProp);
            kind = S::heroPropValue(op.roleProp);
            what = "hero property " + std::to_string(prop);
            if (kind == S::OpValue::Unknown) report(what + " is not a value of HeroProp");
            break;
        case 2:
            prop = static_cast<int>(op.weaponProp);
            kind = S::weaponPropValue(op.weaponProp);
            what = "weapon property " + std::to_string(prop);
            if (kind == S::OpValue::Unknown) report(what + " is not a value of WeaponProp");
            break;
        case 3:
            prop = static_cast<int>(op.towerProp);
            kind = S::rolePropValue(op.towerProp);
            what = "role property " + std::to_string(prop);
            if (kind == S::OpValue::Unknown) report(what + " is not a value of RoleProp");
            break;
        default:
            report("target type " + std::to_string(target) + " is not a value of TargetType");
            // Without a known target there is no telling which property field applies, so the
            // checks that follow would have nothing to work on.
            return;
        }
        // The range test on paramType repeats the one above for a reason: an illegal type is
        // already reported, and using it here would read past the end of kParamNames. When
        // paramFor gives no wanted type, any parameter passes.
        if (auto want = S::paramFor(kind); want && paramType >= 0 && paramType <= 2 && *want != op.param.type)
            report(what + " takes a " + kParamNames[static_cast<int>(*want)] + " parameter, found " +
                   kParamNames[paramType]);

        const std::string& str = op.param.strValue;
        // The properties that add a weapon (增加武器_S) exist for heroes and for roles as separate
        // enum values, so the number means something only together with its target. The same holds
        // for removing a weapon (移除武器_S) below.
        const bool adds = (target == 1 && prop == static_cast<int>(S::HeroProp::增加武器_S)) ||
                          (target == 3 && prop == static_cast<int>(S::RoleProp::增加武器_S));
        const bool removes = (target == 1 && prop == static_cast<int>(S::HeroProp::移除武器_S)) ||
                             (target == 3 && prop == static_cast<int>(S::RoleProp::移除武器_S));
        // Adding and removing both need an existing weapon row. The empty text gets its own
        // wording, "adds no weapon", since quoting an empty id would read oddly.
        if ((adds || removes) && !all.weapon_db.get(str))
            report(str.empty() ? std::string(adds ? "adds" : "removes") + " no weapon"
                               : std::string(adds ? "adds" : "removes") + " weapon \"" + str +
                                     "\" that weapon_db lacks");
        if (target == 2 && prop == static_cast<int>(S::WeaponProp::修改子弹ID) && !all.bullet_db.get(str))
            report("sets bullet \"" + str + "\" that bullet_db lacks");
        // The property that changes skill bonuses (修改技能加成) carries two lists, skill ids and
        // weights, which must have equal length: three ids with two weights is reported as "(3 and
        // 2)". The ids are then checked whether or not the lengths agree.
        if (target == 1 && prop == static_cast<int>(S::HeroProp::修改技能加成)) {
            if (op.skillList.size() != op.weightList.size())
                report("skill and weight lists differ in length (" + std::to_string(op.skillList.size()) +
                       " and " + std::to_string(op.weightList.size()) + ")");
            for (const std::string& id : op.skillList)
                if (!skills.count(id)) report("weights skill \"" + id + "\" that skill_data.json lacks");
        }
    }

    // ---- references ----
    template <class Map>
    void ref(const Map& target, const std::string& targetName, const std::string& value,
             const std::string& table, const std::string& row, const std::string& field) {
        // An empty value means that the row makes no reference, which is accepted here. Fields
        // that must not be empty need a check of their own next to the call, as weapon_db's
        // bulletId has.
        if (value.empty()) return;
        if (!target.get(value)) problem(table, row, field, "\"" + value + "\" is not a row of " + targetName);
    }
    void skillRef(const std::string& value, const std::string& table, const std::string& row,
                  const std::string& field) {
        // Skills live in a map and not in a table with get, so they need this separate form of
        // ref; empty values pass in the same way.
        if (!value.empty() && !skills.count(value))
            problem(table, row, field, "\"" + value + "\" is not a skill of skill_data.json");
    }
    void waveRef(const std::string& value, const std::string& table, const std::string& row,
                 const std::string& field) {
        // A wave may stand in either of two tables, so only an id absent from both is a fault.
        // checkMapsAndWaves reports ids that stand in both.
        if (value.empty()) return;
        if (!all.monster_wave_db.get(value) && !all.monster_wave2_db.get(value))
            problem(table, row, field,
                    "\"" + value + "\" is not a wave of monster_wave_db or monster_wave2_db");
    }

    // Rows that spawn as monsters: enemies and breakable objects.
    static bool isMonsterType(int32_t type) { return type == 0 || type == 1; }
    // Stricter than ref: an empty id is a fault here, and the row found must also be of a type
    // that spawns as a monster. Callers with an optional field must test for empty themselves. At
    // most one of the three messages is given.
    void monsterRef(const std::string& value, const std::string& table, const std::string& row,
                    const std::string& field) {
        const db_d::role_db* r = value.empty() ? nullptr : all.role_db.get(value);
        if (value.empty())
            problem(table, row, field, "an empty monster id");
        else if (!r)
            problem(table, row, field, "\"" + value + "\" is not a row of role_db");
        else if (!isMonsterType(r->type))
            problem(table, row, field,
                    "\"" + value + "\" is a role of type " + std::to_string(r->type) +
                        ", not a monster (type 0) or an object (type 1)");
    }

    // First checks that the four links of each bullet lead to existing rows, then searches the
    // links for loops.
    void checkBullets() {
        for (const auto& e : all.bullet_db) {
            const db_d::bullet_db& b = e.value;
            ref(all.bullet_db, "bullet_db", b.linkBulletId, "bullet_db", e.key, "linkBulletId");
            ref(all.bullet_db, "bullet_db", b.boomBulletId, "bullet_db", e.key, "boomBulletId");
            ref(all.bullet_db, "bullet_db", b.fenLieBulletId, "bullet_db", e.key, "fenLieBulletId");
            ref(all.bullet_db, "bullet_db", b.nextBulletId, "bullet_db", e.key, "nextBulletId");
        }
        // Cycles: a chain that leads back to a bullet on its own path.
        std::map<std::string, int> state; // 1 on the path, 2 done
        // Depth-first walk that marks a bullet 1 while it is on the current path. With A linking
        // to B and B back to A, the walk enters A, then B, and B's link meets A still marked 1, so
        // the finding stands against row B.
        std::function<void(const std::string&)> walk = [&](const std::string& id) {
            state[id] = 1;
            // Not null: the walk is entered with keys of the table or with ids that passed the get
            // test below.
            const db_d::bullet_db* b = all.bullet_db.get(id);
            const std::pair<const char*, const std::string*> next[] = {{"linkBulletId", &b->linkBulletId},
                                                                       {"boomBulletId", &b->boomBulletId},
                                                                       {"fenLieBulletId", &b->fenLieBulletId},
                                                                       {"nextBulletId", &b->nextBulletId}};
            for (const auto& [field, n] : next) {
                // A link to a missing row was reported by ref above and has nothing to follow.
                if (n->empty() || !all.bullet_db.get(*n)) continue;
                // Indexing creates the entry with 0, which serves as the mark for a bullet not yet
                // visited.
                int s = state[*n];
                if (s == 1)
                    problem("bullet_db", id, field, "chain leads back to bullet \"" + *n + "\"");
                else if (s == 0)
                    walk(*n);
            }
            // Marks the bullet as finished. Two bullets that share a tail then do not look like a
            // loop, and the shared tail is walked once.
            state[id] = 2;
        };
        for (const auto& e : all.bullet_db)
            if (state[e.key] == 0) walk(e.key);
    }

    // Covers more than role_db: weapons, the upgrade tables, building upgrades, skill_db and the
    // skill lists of exp_db are checked here too, mostly for ids that lead nowhere.
    void checkRoles() {
        for (const auto& e : all.role_db) {
            const db_d::role_db& r = e.value;
            skillRef(r.skillId, "role_db", e.key, "skillId");
            skillRef(r.dropSkillId, "role_db", e.key, "dropSkillId");
            if (!r.listId.empty()) {
                // listId holds the name of an exp_db column, not a row id, so it is looked up
                // among the fields of the row type. The column must also hold a list of texts,
                // since it is read as a list of skills.
                const db_d::FieldDesc* f = db_d::rowType<db_d::exp_db>().find(r.listId);
                if (!f)
                    problem("role_db", e.key, "listId", "\"" + r.listId + "\" is not a field of exp_db");
                else if (f->kind != db_d::FieldKind::TextArr)
                    problem("role_db", e.key, "listId",
                            "\"" + r.listId + "\" is not a skill list (text[]) of exp_db");
            }
            // The list is either empty or exactly a day and a wave id. The content is examined
            // only at the right length, which keeps the two indexes below in range.
            if (!r.monsterWave.empty() && r.monsterWave.size() != 2) {
                problem("role_db", e.key, "monsterWave",
                        "expected [day, wave id], found " + std::to_string(r.monsterWave.size()) + " entries");
            } else if (r.monsterWave.size() == 2) {
                if (!plat::Fmt::parseInt(r.monsterWave[0]))
                    problem("role_db", e.key, "monsterWave",
                            "day \"" + r.monsterWave[0] + "\" is not a whole number");
                if (r.monsterWave[1].empty())
                    problem("role_db", e.key, "monsterWave", "names no wave");
                // Gives no second message for an empty id, because waveRef lets empty values pass.
                waveRef(r.monsterWave[1], "role_db", e.key, "monsterWave");
            }
            if (r.expRate < 0 || r.expRate > 1)
                problem("role_db", e.key, "expRate", "rate " + secs(r.expRate) + " is outside 0 to 1");
            // The types in use are -1 for a hero, 0 for a monster, 1 for a breakable object and 2
            // for a building.
            if (r.type < -1 || r.type > 2)
                problem("role_db", e.key, "type", "unknown role type " + std::to_string(r.type));
        }
        for (const auto& e : all.weapon_db) {
            // Needed beside the ref call that follows, since ref accepts an empty id and a weapon
            // without a bullet would go unnoticed.
            if (e.value.bulletId.empty()) problem("weapon_db", e.key, "bulletId", "no bullet");
            ref(all.bullet_db, "bullet_db", e.value.bulletId, "weapon_db", e.key, "bulletId");
            skillRef(e.value.skillId, "weapon_db", e.key, "skillId");
        }
        for (const auto& e : all.weapon_up_db) {
            // The id of an upgrade list is itself the reference: it must be the id of the weapon
            // being upgraded.
            ref(all.weapon_db, "weapon_db", e.key, "weapon_up_db", e.key, "id");
            // The loop stops at the first row out of order. With levels 1, 3, 4 only position 1 is
            // reported; going on would also report the 4, which is merely shifted.
            int pos = 0;
            for (const auto& r : e.value)
                if (!levelInOrder(r.level, pos++, "weapon_up_db", e.key, "level")) break;
        }
        for (const auto& e : all.up_db) {
            // The rows are walked twice on purpose. Each bad type is worth a message, while the
            // order check below ends at its first fault, so the two cannot share a loop.
            int pos = 0;
            for (const auto& r : e.value) {
                if (r.type < 0 || r.type > kMaxStatIndex)
                    problem("up_db", posName(e.key, pos), "type",
                            "type " + std::to_string(r.type) + " is not a hero stat index 0 to " +
                                std::to_string(kMaxStatIndex));
                ++pos;
            }
            // Starts the count again for the second walk; without this the first row would be
            // measured against a level beyond the end of the list.
            pos = 0;
            for (const auto& r : e.value)
                if (!levelInOrder(r.idx, pos++, "up_db", e.key, "idx")) break;
        }
        checkSuperGroups();
        for (const auto& e : all.building_up_db) {
            ref(all.role_db, "role_db", e.key, "building_up_db", e.key, "id");
            int pos = 0;
            for (const auto& r : e.value)
                skillRef(r.skillId, "building_up_db", posName(e.key, pos++), "skillId");
        }
        for (const auto& e : all.skill_db)
            skillRef(e.key, "skill_db", e.key, "id");
        // A hero's list gives each skill that cannot be taken again at one level only.
        std::map<std::string, std::map<std::string, std::string>> firstLevel;
        // Walks the text-list columns of the row type instead of naming them, so a new skill list
        // in exp_db is checked without a change here. firstLevel is keyed by column first, because
        // each column is a separate list and the same skill may appear in two of them.
        for (const auto& e : all.exp_db)
            for (const db_d::FieldDesc& f : db_d::rowType<db_d::exp_db>().fields) {
                if (f.kind != db_d::FieldKind::TextArr) continue;
                for (const std::string& s : db_d::getField<std::vector<std::string>>(e.value, f.name)) {
                    skillRef(s, "exp_db", e.key, std::string(f.name));
                    auto sk = skills.find(s);
                    // Unknown skills were reported by skillRef just above, and skills marked as
                    // repeatable may be given any number of times.
                    if (sk == skills.end() || sk->second.bRepeat) continue;
                    // emplace leaves an existing entry alone and returns it, so at->second is the
                    // level where the skill was first given. A skill written twice within the same
                    // level is caught in the same way.
                    auto [at, fresh] = firstLevel[std::string(f.name)].emplace(s, e.key);
                    if (!fresh)
                        problem("exp_db", e.key, std::string(f.name),
                                "skill \"" + s + "\" is given again (first at level " + at->second +
                                    ") and cannot be taken twice");
                }
            }
    }

    // Whether `name` is one of the columns prefix + 0, prefix + 1, ... that the row type has.
    template <class Row> static bool inFamily(const std::string& prefix, const std::string& name) {
        // Counts upward until the row type has no such column, so the family needs no fixed size
        // but must have no gap in its numbering. With prefix "value", "value2" matches at n = 2 if
        // value0 to value2 exist, while "value02" does not match.
        for (int n = 0; db_d::hasField<Row>(prefix + std::to_string(n)); ++n)
            if (name == prefix + std::to_string(n)) return true;
        return false;
    }

    // Hero stats an upgrade can raise: 0 to 18.
    static constexpr int32_t kMaxStatIndex = 18;

    // Row pos of an id-list table must hold level pos + 1; reports the first row that does not.
    bool levelInOrder(int32_t level, int pos, const char* table, const std::string& id, const char* field) {
        if (level == pos + 1) return true;
        // The label counts from 0 and the level from 1: the row shown as "5[1]" is expected to
        // hold level 2.
        problem(table, posName(id, pos), field,
                "level " + std::to_string(level) + " where " + std::to_string(pos + 1) +
                    " was expected; the rows of \"" + id + "\" run 1, 2, ... in order");
        return false;
    }

    // Each recipe's groups are catalogue groups, and every skill of its final group is super.
    void checkSuperGroups() {
        // Skills arranged by group number, so that each recipe is answered by a lookup. The
        // pointers refer to entries of the skill map, which does not change during the checks.
        std::map<int32_t, std::vector<const SkillStruct::sSkill*>> groups;
        for (const auto& [id, sk] : skills)
            groups[sk.group].push_back(&sk);
        for (const auto& e : all.super_group_db) {
            const db_d::super_group_db& g = e.value;
            const std::pair<const char*, int32_t> fields[] = {
                {"group1", g.group1}, {"group2", g.group2}, {"finalGroup", g.finalGroup}};
            for (const auto& [field, group] : fields)
                if (!groups.count(group))
                    problem("super_group_db", e.key, field,
                            "group " + std::to_string(group) + " has no skill in skill_data.json");
            // A final group without skills was named by the loop above, so it is skipped here
            // without a word.
            if (auto it = groups.find(g.finalGroup); it != groups.end())
                for (const SkillStruct::sSkill* sk : it->second)
                    if (!sk->bSuper)
                        problem("super_group_db", e.key, "finalGroup",
                                "skill \"" + sk->id + "\" of group " + std::to_string(g.finalGroup) +
                                    " is not super (bSuper)");
        }
    }

    // Follows the chain from maps to level rows, from these to waves and from waves to monsters
    // and groups, checking at each step that the id leads to a row. What the numbers in those rows
    // add up to is left to checkRunEnd.
    void checkMapsAndWaves() {
        for (const auto& e : all.map_db) {
            const db_d::map_db& m = e.value;
            ref(all.role_db, "role_db", m.wallId, "map_db", e.key, "wallId");
            // The emptiness test is needed because monsterRef reports an empty id, whereas a map
            // may do without this one.
            if (!m.fireId.empty()) monsterRef(m.fireId, "map_db", e.key, "fireId");
            ref(all.quest_db, "quest_db", m.unlockQuestId, "map_db", e.key, "unlockQuestId");
            for (const std::string& it : m.showItems)
                ref(all.item_db, "item_db", it, "map_db", e.key, "showItems");
            // Two questions with separate messages: whether the column exists at all, and whether
            // it belongs to the numbered family. Some other existing column of exp_db passes the
            // first question and fails the second. priceKey is treated alike against skill_db.
            if (!m.expKey.empty() && !db_d::hasField<db_d::exp_db>(m.expKey))
                problem("map_db", e.key, "expKey", "\"" + m.expKey + "\" is not a field of exp_db");
            else if (!m.expKey.empty() && !inFamily<db_d::exp_db>("value", m.expKey))
                problem("map_db", e.key, "expKey",
                        "\"" + m.expKey + "\" is not an experience column (value0, value1, ...) of exp_db");
            if (!m.priceKey.empty() && !db_d::hasField<db_d::skill_db>(m.priceKey))
                problem("map_db", e.key, "priceKey", "\"" + m.priceKey + "\" is not a field of skill_db");
            else if (!m.priceKey.empty() && !inFamily<db_d::skill_db>("price", m.priceKey))
                problem("map_db", e.key, "priceKey",
                        "\"" + m.priceKey + "\" is not a price column (price0, price1, ...) of skill_db");
            // The columns are numbered from 1, and the loop ends at the first number the row type
            // lacks, so an added mapObj column is picked up by itself.
            for (int n = 1; db_d::hasField<db_d::map_db>("mapObj" + std::to_string(n)); ++n) {
                std::string f = "mapObj" + std::to_string(n);
                const auto& obj = db_d::getField<std::vector<std::string>>(m, f);
                // Only the role id is checked here; whether x and y are numbers is decided in
                // checkPositions, which in turn skips lists that do not have three entries.
                if (obj.size() == 3)
                    ref(all.role_db, "role_db", obj[0], "map_db", e.key, f);
                else if (!obj.empty())
                    problem("map_db", e.key, f, "expected [role id, x, y]");
            }
            // Mode 2 takes its waves from level_tower_db. For the other modes a row in either
            // level_db or day_night_db is enough.
            bool hasWaves =
                m.mode == 2 ? all.level_tower_db.get(e.key) != nullptr
                            : all.level_db.get(e.key) != nullptr || all.day_night_db.get(e.key) != nullptr;
            if (!hasWaves)
                problem("map_db", e.key, "id",
                        m.mode == 2 ? "no level_tower_db floors" : "no level_db waves");
        }
        for (const auto& e : all.level_db)
            if (all.level_tower_db.get(e.key))
                problem("level_db", e.key, "id", "id also stands in level_tower_db");
        // A generic lambda, because the three tables have different row types that share only the
        // waveId member. An empty id is reported separately, as waveRef would let it pass.
        auto waveIds = [&](const auto& table, const char* name) {
            for (const auto& e : table) {
                int pos = 0;
                for (const auto& r : e.value) {
                    std::string row = posName(e.key, pos++);
                    if (r.waveId.empty()) problem(name, row, "waveId", "names no wave");
                    waveRef(r.waveId, name, row, "waveId");
                }
            }
        };
        waveIds(all.level_db, "level_db");
        waveIds(all.level_tower_db, "level_tower_db");
        waveIds(all.day_night_db, "day_night_db");
        // References to waves do not say which of the two tables they mean, so an id must not
        // stand in both.
        for (const auto& e : all.monster_wave_db)
            if (all.monster_wave2_db.get(e.key))
                problem("monster_wave_db", e.key, "id", "id also stands in monster_wave2_db");
        auto waves = [&](const auto& table, const char* name) {
            for (const auto& e : table) {
                int pos = 0;
                for (const auto& r : e.value) {
                    std::string row = posName(e.key, pos++);
                    for (const std::string& mon : r.monsterIdList)
                        monsterRef(mon, name, row, "monsterIdList");
                    // ref ignores empty ids, so they are reported in a loop of their own before
                    // the references are checked.
                    for (const std::string& g : r.groupIdList)
                        if (g.empty()) problem(name, row, "groupIdList", "an empty group id");
                    for (const std::string& g : r.groupIdList)
                        ref(all.monster_group_db, "monster_group_db", g, name, row, "groupIdList");
                    // A count asks for monsters, so a row with a positive count must offer either
                    // a list of monsters or a list of groups to take them from.
                    if (r.count > 0 && r.monsterIdList.empty() && r.groupIdList.empty())
                        problem(name, row, "monsterIdList", "count without monsters");
                }
            }
        };
        waves(all.monster_wave_db, "monster_wave_db");
        waves(all.monster_wave2_db, "monster_wave2_db");
        for (const auto& e : all.monster_group_db) {
            int pos = 0;
            for (const auto& r : e.value)
                monsterRef(r.monsterId, "monster_group_db", posName(e.key, pos++), "monsterId");
        }
        for (const auto& e : all.map_drop_item_db) {
            ref(all.map_db, "map_db", e.key, "map_drop_item_db", e.key, "id");
            int pos = 0;
            for (const auto& r : e.value)
                ref(all.item_db, "item_db", r.itemId, "map_drop_item_db", posName(e.key, pos++), "itemId");
        }
        for (const auto& e : all.super_group_db)
            for (const std::string& m : e.value.includeMap)
                ref(all.map_db, "map_db", m, "super_group_db", e.key, "includeMap");
    }

    // Checks what surrounds the battles: experience levels, items, quests, daily quests, sign-in
    // and online rewards, goods, guide steps and advert keys.
    void checkProgression() {
        // exp_db: levels "1", "2", ... in order without gaps.
        int expect = 1;
        // The key is compared as text, so "01" is not accepted for level 1. The loop ends at the
        // first gap, since all keys after it would be off by the same amount.
        for (const auto& e : all.exp_db) {
            if (e.key != std::to_string(expect)) {
                problem("exp_db", e.key, "level",
                        "levels must run from \"1\" without gaps; expected \"" + std::to_string(expect) +
                            "\"");
                break;
            }
            ++expect;
        }
        for (const auto& e : all.item_db) {
            ref(all.role_db, "role_db", e.value.unlcokRoleId, "item_db", e.key, "unlcokRoleId");
            ref(all.pay_db, "pay_db", e.value.payId, "item_db", e.key, "payId");
            ref(all.item_db, "item_db", e.value.sellItemId, "item_db", e.key, "sellItemId");
            skillRef(e.value.skillId, "item_db", e.key, "skillId");
            // Types 5 and 6 give a meaning to fields that other items may leave empty. ref passes
            // empty values, so a role-unlock item without a role or a goods item without goods has
            // to be caught here.
            if (e.value.type == 5 && e.value.unlcokRoleId.empty())
                problem("item_db", e.key, "unlcokRoleId", "a role-unlock item names no role");
            if (e.value.type == 6 && e.value.payId.empty())
                problem("item_db", e.key, "payId", "a goods item names no goods");
        }
        for (const auto& e : all.quest_db) {
            const db_d::quest_db& q = e.value;
            for (const std::string& g : q.goals)
                ref(all.goal_db, "goal_db", g, "quest_db", e.key, "goals");
            ref(all.role_db, "role_db", q.roleId, "quest_db", e.key, "roleId");
            ref(all.map_db, "map_db", q.mapId, "quest_db", e.key, "mapId");
            skillRef(q.skillId, "quest_db", e.key, "skillId");
            // The item id is read only at the expected length; other lengths are reported by
            // checkQuestsAndGoals. boss_info below works the same way, with checkQuestBosses
            // naming wrong lengths.
            if (q.quest_reward.size() == 2)
                ref(all.item_db, "item_db", q.quest_reward[0], "quest_db", e.key, "quest_reward");
            if (q.boss_info.size() == 3) {
                ref(all.map_db, "map_db", q.boss_info[0], "quest_db", e.key, "boss_info");
                ref(all.role_db, "role_db", q.boss_info[1], "quest_db", e.key, "boss_info");
            }
        }
        checkQuestsAndGoals();
        for (const auto& e : all.daily_quest_db)
            for (int k = 1; k <= 8; ++k) {
                // The fields questId1 to questId8 are read by built name, so the column name
                // doubles as the field in the message.
                std::string f = "questId" + std::to_string(k);
                ref(all.quest_db, "quest_db", db_d::getField<std::string>(e.value, f), "daily_quest_db",
                    e.key, f);
            }
        for (const auto& e : all.signin_db)
            ref(all.item_db, "item_db", e.value.item_id, "signin_db", e.key, "item_id");
        for (const auto& e : all.online_rewards_db)
            ref(all.item_db, "item_db", e.value.reward_id, "online_rewards_db", e.key, "reward_id");
        for (const auto& e : all.pay_db)
            ref(all.item_db, "item_db", e.value.getItemId, "pay_db", e.key, "getItemId");
        for (const auto& e : all.auto_increase_db) {
            ref(all.item_db, "item_db", e.key, "auto_increase_db", e.key, "itemId");
            ref(all.item_db, "item_db", e.value.maxCheckItemId, "auto_increase_db", e.key, "maxCheckItemId");
        }
        for (const auto& e : all.guide_db) {
            ref(all.guide_db, "guide_db", e.value.nextId, "guide_db", e.key, "nextId");
            ref(all.sound_db, "sound_db", e.value.soundId, "guide_db", e.key, "soundId");
        }
        for (const auto& e : all.adv_db) {
            const db_d::adv_db& a = e.value;
            const std::pair<const char*, const std::string*> keys[] = {{"tesselKey", &a.tesselKey},
                                                                       {"tesselCdKey", &a.tesselCdKey},
                                                                       {"tesselCountKey", &a.tesselCountKey}};
            // An id that is also found in adv_banner_int_db is reported against that table, so
            // that the message points to the sheet where the row can be corrected.
            const char* table = all.adv_banner_int_db.get(e.key) ? "adv_banner_int_db" : "adv_db";
            for (const auto& [field, k] : keys) {
                if (k->empty()) continue;
                // The keys name fields of tessel_db, not rows, and the field must be a list of
                // integers. A field of the right name but another kind gets the same message as a
                // missing one.
                const db::StaticField* f = db::tessel_db::field(*k);
                if (!f || f->kind != db_d::FieldKind::IntArr)
                    problem(table, e.key, field, "\"" + *k + "\" is not an int[] field of tessel_db");
            }
        }
    }

    // Quest types and rewards; goal types, the actions the game commits and their targets.
    void checkQuestsAndGoals() {
        for (const auto& e : all.quest_db) {
            const db_d::quest_db& q = e.value;
            if (q.type < 0 || q.type > 3)
                problem("quest_db", e.key, "type",
                        "type " + std::to_string(q.type) + " is not a quest type 0 to 3");
            // A reward is absent or has exactly two entries; the second branch can therefore read
            // index 1.
            if (!q.quest_reward.empty() && q.quest_reward.size() != 2) {
                problem("quest_db", e.key, "quest_reward", "expected [item id, count] or nothing");
            } else if (q.quest_reward.size() == 2) {
                const std::string& n = q.quest_reward[1];
                // Skips one leading minus sign. The text must still have a character after it:
                // "-5" starts at index 1 and passes, whereas "-" and the empty text leave digits
                // false.
                size_t i = !n.empty() && n[0] == '-' ? 1 : 0;
                bool digits = i < n.size();
                for (; i < n.size(); ++i)
                    digits = digits && n[i] >= '0' && n[i] <= '9';
                if (!digits)
                    problem("quest_db", e.key, "quest_reward", "count \"" + n + "\" is not an integer");
            }
        }
        // Asks for both things at once, that the row exists and that it has the given type, so a
        // missing role and a role of the wrong type share one message.
        auto roleOfType = [&](const std::string& id, int type) {
            const db_d::role_db* r = all.role_db.get(id);
            return r && r->type == type;
        };
        for (const auto& e : all.goal_db) {
            const db_d::goal_db& g = e.value;
            if (g.type != "min" && g.type != "max")
                problem("goal_db", e.key, "type", "type \"" + g.type + "\" is not \"min\" or \"max\"");
            const std::string& a = g.actionId;
            const std::string& t = g.targetId;
            const std::string bad = "\"" + t + "\" is not ";
            // The action decides what the target id refers to: a monster, a hero, a skill, a map
            // or a level. An empty target is accepted for all of these; only an id that is given
            // must fit. An action outside this chain is reported as unknown, so a new action needs
            // its branch here.
            if (a == "KILL_COUNT") {
                if (!t.empty() && !roleOfType(t, 0))
                    problem("goal_db", e.key, "targetId", bad + "a monster of role_db");
            } else if (a == "GAME_TIME" || a == "LEVEL_ROLE") {
                if (!t.empty() && !roleOfType(t, -1))
                    problem("goal_db", e.key, "targetId", bad + "a hero of role_db");
            } else if (a == "GET_SKILL") {
                skillRef(t, "goal_db", e.key, "targetId");
            } else if (a == "LEVEL_MAP") {
                ref(all.map_db, "map_db", t, "goal_db", e.key, "targetId");
            } else if (a == "DAY_MAP") {
                ref(all.level_db, "level_db", t, "goal_db", e.key, "targetId");
            } else if (a != "LV_UP") {
                problem("goal_db", e.key, "actionId", "\"" + a + "\" is not an action the game commits");
            }
        }
    }

    // ---- asset keys ----
    void asset(const std::string& key, const std::string& table, const std::string& row,
               const std::string& field) {
        // An empty key means that the row uses no asset in this field.
        if (key.empty()) return;
        // The root takes the place of the "Assets/" folder, so the seven characters of that prefix
        // are cut: "Assets/Game/sound/a" is looked up as Game/sound/a under the root. A key
        // without the prefix is used as it is.
        std::string rel = key.rfind("Assets/", 0) == 0 ? key.substr(7) : key;
        fs::path p = root / rel;
        // A folder that does not exist yet holds content still to come: counted, not failed.
        // Monster templates are never still to come.
        if (!fs::is_directory(p.parent_path()) && !monsterTemplates.count(key)) {
            // Depends on monsterTemplates being filled already; otherwise the template of a
            // monster in a missing folder would be counted as pending instead of being reported.
            ++pendingAssets;
            pendingFolders.insert(p.parent_path().lexically_relative(root).generic_string());
            return;
        }
        if (!fs::exists(p)) problem(table, row, field, "asset \"" + key + "\" has no file");
    }
    void soundAsset(const std::string& name, const std::string& table, const std::string& row,
                    const std::string& field) {
        // Sound names in the tables are given relative to the sound folder, so the common part of
        // the key is added here.
        if (!name.empty()) asset("Assets/Game/sound/" + name, table, row, field);
    }

    void checkAssets() {
        // This loop must finish before the first call of asset. Keys are matched exactly as
        // written in the rows, so the same template is recognised when another table names it too.
        for (const auto& e : all.role_db)
            if (isMonsterType(e.value.type) && !e.value.prefab.empty()) monsterTemplates.insert(e.value.prefab);
        for (const auto& e : all.role_db) {
            asset(e.value.prefab, "role_db", e.key, "prefab");
            asset(e.value.deadEffect, "role_db", e.key, "deadEffect");
        }
        for (const auto& e : all.weapon_db)
            asset(e.value.prefab, "weapon_db", e.key, "prefab");
        for (const auto& e : all.bullet_db) {
            asset(e.value.prefab, "bullet_db", e.key, "prefab");
            soundAsset(e.value.startSound, "bullet_db", e.key, "startSound");
        }
        for (const auto& e : all.drop_db)
            asset(e.value.prefab, "drop_db", e.key, "prefab");
        for (const auto& e : all.map_db) {
            asset(e.value.bgName, "map_db", e.key, "bgName");
            asset(e.value.mapRes, "map_db", e.key, "mapRes");
            asset(e.value.finishAnim, "map_db", e.key, "finishAnim");
            soundAsset(e.value.music, "map_db", e.key, "music");
        }
        for (const auto& e : all.level_tower_db) {
            // The position is raised by hand at the end of the loop body because both fields of a
            // row need the same label.
            int pos = 0;
            for (const auto& r : e.value) {
                asset(r.bgRes, "level_tower_db", posName(e.key, pos), "bgRes");
                asset(r.mapRes, "level_tower_db", posName(e.key, pos), "mapRes");
                ++pos;
            }
        }
        for (const auto& e : all.sound_db)
            soundAsset(e.value.fileName, "sound_db", e.key, "fileName");
        checkItemSprites();
        checkMapObjectTemplates();
    }


    // ---- weapons and bullets: kinds, their template bullets and their view templates ----
    // The bullet class a weapon kind fires and relies on (none: any class).
    static const std::vector<int32_t>* templateBulletClasses(int32_t weaponClass) {
        static const std::map<int32_t, std::vector<int32_t>> table = {
            {7, {4, 15}}, {9, {8}}, {10, {8}}, {19, {12}}, {20, {13}}, {21, {17, 20}}};
        // A null result means that the weapon class puts no condition on its bullet. The pointer
        // leads into the static table and may be kept.
        auto it = table.find(weaponClass);
        return it == table.end() ? nullptr : &it->second;
    }

    // A view template's missing parts, reported once per row against its prefab field.
    void kindTemplate(const std::string& key, const std::vector<KindPart>& parts, const std::string& table,
                      const std::string& row) {
        // Shared by weapons, bullets and bosses. It reads the template again on each call, so a
        // template named by two rows is reported for both, each time against the row that names
        // it.
        if (key.empty()) return;
        std::string rel = key.rfind("Assets/", 0) == 0 ? key.substr(7) : key;
        std::string text;
        if (!readText(root / rel, text)) return; // reported as an asset without a file
        for (const std::string& m : missingKindParts(text, parts))
            problem(table, row, "prefab",
                    m == "not a template" ? "template \"" + key + "\" is not a template"
                                          : "template \"" + key + "\" lacks the " + m);
    }

    // Checks each weapon's class, its bullet count, whether its bullet belongs to a class it can
    // fire, and the parts of its view template; the bullets' own templates follow at the end.
    void checkWeaponKinds() {
        constexpr int32_t kMaxWeaponClass = 21;
        for (const auto& e : all.weapon_db) {
            const db_d::weapon_db& w = e.value;
            if (w.classId < 0 || w.classId > kMaxWeaponClass) {
                problem("weapon_db", e.key, "classId",
                        "class id " + std::to_string(w.classId) + " has no weapon kind; kinds are 0 to 21");
                // An unknown class has no list of bullet classes and no list of parts, so nothing
                // further can be said about the row.
                continue;
            }
            if (w.active && w.bulletMaxCount <= 0)
                problem("weapon_db", e.key, "bulletMaxCount",
                        "an active weapon with bulletMaxCount " + std::to_string(w.bulletMaxCount) +
                            " never fires");
            if (const auto* classes = templateBulletClasses(w.classId)) {
                // A bullet class outside the kinds is reported on the bullet's row alone.
                if (const db_d::bullet_db* b = all.bullet_db.get(w.bulletId);
                    b && b->classId >= 0 && b->classId <= 20 &&
                    std::find(classes->begin(), classes->end(), b->classId) == classes->end()) {
                    // Joins the allowed classes for the message: for class 21 the text becomes "17
                    // or 20".
                    std::string want;
                    for (int32_t c : *classes)
                        want += (want.empty() ? "" : " or ") + std::to_string(c);
                    problem("weapon_db", e.key, "bulletId",
                            "weapon class " + std::to_string(w.classId) + " fires bullets of class " + want +
                                "; bullet \"" + w.bulletId + "\" is class " + std::to_string(b->classId));
                }
            }
            kindTemplate(w.prefab, weaponKindParts(w.classId), "weapon_db", e.key);
        }
        // Bullets whose class is out of range are named by checkClassSlots and have no parts to
        // look for.
        for (const auto& e : all.bullet_db)
            if (e.value.classId >= 0 && e.value.classId <= 20)
                kindTemplate(e.value.prefab, bulletKindParts(e.value.classId), "bullet_db", e.key);
    }

    // ---- battle rules: class slots, drop rings, positions, quest bosses, sprites, run end ----
    // A number as the map objects' coordinates are read.
    static bool isNumber(const std::string& s) { return plat::Fmt::parseFloat(s).has_value(); }

    // Formats a time or a rate for messages: whole numbers without decimals and others with two,
    // so 12 gives "12" and 12.5 gives "12.50".
    static std::string secs(float t) {
        std::ostringstream s;
        s << std::fixed << std::setprecision(t == std::floor(t) ? 0 : 2) << t;
        return s.str();
    }

    // Checks that each bullet and monster row has a class id for which a kind exists.
    void checkClassSlots() {
        // Bullet kinds fill slots 0 to 20 of 30; monster kinds 0 to 6 (any other id spawns a
        // plain monster).
        for (const auto& e : all.bullet_db) {
            int32_t c = e.value.classId;
            if (c < 0 || c > 20)
                problem("bullet_db", e.key, "classId",
                        "class id " + std::to_string(c) + " has no bullet kind; kinds are 0 to 20");
        }
        for (const auto& e : all.role_db) {
            int32_t c = e.value.classId;
            // The range applies only to rows that spawn as monsters. Buildings use classId with a
            // range of their own, which checkBuildings tests.
            if (isMonsterType(e.value.type) && (c < 0 || c > 6))
                problem("role_db", e.key, "classId",
                        "class id " + std::to_string(c) + " has no monster kind; kinds are 0 to 6");
        }
    }

    void checkDropRings() {
        constexpr int kMaxDropRows = 16;
        for (const auto& e : all.map_drop_item_db) {
            // Counts the rows listed under one map id; exactly 16 is still accepted. The number in
            // the message is written out and must follow the constant.
            if (e.value.count() > kMaxDropRows)
                problem("map_drop_item_db", e.key, "id",
                        std::to_string(e.value.count()) + " drop rows; a map holds at most 16");
            int pos = 0;
            for (const auto& r : e.value) {
                // Pairs each of the three rings with its drop count, so one loop can treat them
                // alike; k + 1 then gives the column number for the message.
                const std::pair<const std::vector<float>*, int32_t> rings[] = {
                    {&r.range1, r.count1}, {&r.range2, r.count2}, {&r.range3, r.count3}};
                for (int k = 0; k < 3; ++k) {
                    const auto& [range, count] = rings[k];
                    // A ring is complete with two radii, or unused when it has no radii and drops
                    // nothing. An empty range with count 3 is reported, and so is a range of one
                    // value, even with count 0.
                    if (range->size() == 2 || (range->empty() && count <= 0)) continue;
                    problem("map_drop_item_db", posName(e.key, pos), "range" + std::to_string(k + 1),
                            "expected [inner radius, outer radius], found " + std::to_string(range->size()) +
                                " value(s)");
                }
                ++pos;
            }
        }
    }

    // Group rows: a movement pattern a group can give, and positions read as [x, y] (an empty
    // list is allowed: the placement then falls back to its default).
    void checkPositions() {
        // The highest movement pattern. It is a valid number but cannot be used in a group row, so
        // it gets its own message before the general range test.
        constexpr int32_t kRandLine = 6;
        for (const auto& e : all.monster_group_db) {
            int pos = 0;
            for (const auto& r : e.value) {
                std::string row = posName(e.key, pos++);
                if (r.monsterType == kRandLine)
                    problem("monster_group_db", row, "monsterType",
                            "RandLine (6) carries no entry angle or spread in a group row; an edge line "
                            "is a wave row with type not 0");
                else if (r.monsterType < 0 || r.monsterType > kRandLine)
                    problem("monster_group_db", row, "monsterType",
                            "movement pattern " + std::to_string(r.monsterType) + " is not a pattern 0 to 6");
                // Both lists follow the same rule, and the name kept beside each pointer becomes
                // the field in the message.
                const std::pair<const char*, const std::vector<float>*> lists[] = {{"startPos", &r.startPos},
                                                                                   {"destPos", &r.destPos}};
                for (const auto& [field, list] : lists)
                    if (!list->empty() && list->size() != 2)
                        problem("monster_group_db", row, field,
                                "expected [x, y] or nothing, found " + std::to_string(list->size()) +
                                    " value(s)");
            }
        }
        for (const auto& e : all.map_db)
            for (int n = 1; db_d::hasField<db_d::map_db>("mapObj" + std::to_string(n)); ++n) {
                std::string f = "mapObj" + std::to_string(n);
                const auto& obj = db_d::getField<std::vector<std::string>>(e.value, f);
                // Lists of another length are reported by checkMapsAndWaves. Skipping them also
                // keeps the indexes 1 and 2 below in range.
                if (obj.size() != 3) continue;
                for (int i = 1; i <= 2; ++i)
                    if (!isNumber(obj[static_cast<size_t>(i)]))
                        problem("map_db", e.key, f,
                                std::string(i == 1 ? "x" : "y") + " \"" + obj[static_cast<size_t>(i)] +
                                    "\" is not a number");
            }
    }

    void checkQuestBosses() {
        for (const auto& e : all.quest_db) {
            // The list is either empty, for a quest without a boss, or has all three entries. The
            // ids inside a complete list are checked by checkProgression.
            const auto& b = e.value.boss_info;
            if (!b.empty() && b.size() != 3)
                problem("quest_db", e.key, "boss_info",
                        "expected [map id, monster id, seconds], found " + std::to_string(b.size()) +
                            " entries");
        }
    }

    // The sprite names of an atlas: from its packed file in the root, or from the frames drawn
    // for it under tools/art/atlas/ when the root is the source tree's; none when neither exists.
    std::map<std::string, std::optional<std::set<std::string>>> atlases;
    // The result tells two cases apart: no value means that nothing is known about the atlas, so
    // sprites cannot be judged, while an empty set means that the atlas was read and holds no
    // usable names, so every sprite asked of it is missing.
    const std::optional<std::set<std::string>>& atlasSprites(const std::string& tag) {
        if (auto it = atlases.find(tag); it != atlases.end()) return it->second;
        // Creates the cache entry before anything is read, so an atlas that cannot be found is
        // remembered as well and not looked for again. The reference stays valid while further
        // atlases are added, because a std::map does not move its entries.
        std::optional<std::set<std::string>>& out = atlases[tag];
        std::string text;
        if (readText(root / "Game/res/spriteatlas" / (tag + ".spriteatlas"), text)) {
            // A packed file that does not parse still counts as read: the set was created and
            // stays empty, and the sprites named from this atlas are then reported.
            Json a = Json::parse(text, nullptr, false);
            out.emplace();
            if (a.is_object() && a.contains("sprites") && a["sprites"].is_array())
                for (const Json& s : a["sprites"])
                    if (s.is_object() && s.contains("name") && s["name"].is_string())
                        out->insert(s["name"].get<std::string>());
            return out;
        }
        // Reached only without a packed file. The path steps out of the root to a neighbouring
        // tools folder, and each PNG there counts as the sprite named by its file name without the
        // extension.
        const fs::path frames = root / ".." / "tools/art/atlas" / tag;
        std::error_code ec;
        if (fs::is_directory(frames, ec)) {
            out.emplace();
            for (const auto& f : fs::directory_iterator(frames, ec))
                if (f.path().extension() == ".png") out->insert(f.path().stem().string());
        }
        return out;
    }

    void checkItemSprites() {
        for (const auto& e : all.item_db) {
            const auto& s = e.value.sprite;
            // An item without a sprite is accepted; otherwise the list must hold exactly the atlas
            // and the sprite.
            if (s.empty()) continue;
            if (s.size() != 2) {
                problem("item_db", e.key, "sprite", "expected [atlas, sprite]");
                continue;
            }
            const auto& names = atlasSprites(s[0]);
            // Passing the atlas file to asset means that a folder still to come is counted as
            // pending, while a missing file in an existing folder is reported.
            if (!names) {
                // Not packed here and no frames to read: the atlas file rule decides.
                asset("Assets/Game/res/spriteatlas/" + s[0] + ".spriteatlas", "item_db", e.key, "sprite");
                continue;
            }
            if (!names->count(s[1]))
                problem("item_db", e.key, "sprite",
                        "\"" + s[1] + "\" is not a sprite of the atlas \"" + s[0] + "\"");
        }
    }

    // The drop that each map object places is taken from the pool by its role's template.
    void checkMapObjectTemplates() {
        for (const auto& e : all.map_db)
            for (int n = 1; db_d::hasField<db_d::map_db>("mapObj" + std::to_string(n)); ++n) {
                std::string f = "mapObj" + std::to_string(n);
                const auto& obj = db_d::getField<std::vector<std::string>>(e.value, f);
                if (obj.size() != 3) continue;
                const db_d::role_db* role = all.role_db.get(obj[0]);
                // Follows the role named by a map object to its template. The template is checked
                // again here although checkAssets handles role_db too, so that the finding also
                // appears against the map that places the object.
                if (!role) continue; // reported as a missing role
                if (role->prefab.empty())
                    problem("map_db", e.key, f, "role \"" + obj[0] + "\" has no template (prefab)");
                else
                    asset(role->prefab, "map_db", e.key, f);
            }
    }

    // When a wave can end at the earliest and when a game-ending monster surely spawns in it,
    // in seconds of the wave: every wave monster is taken as killed the moment it spawns.
    struct WaveTimes {
        // Infinity stands for never. Both times keep it unless the wave gathers enough spawns, or
        // a game-ending monster is certain, and comparisons then work without a special case.
        float end = std::numeric_limits<float>::infinity();
        float boss = std::numeric_limits<float>::infinity();
        // How many spawn times were collected. A row is cut off only at the kill target itself, so
        // whenever the target is not reached nothing was cut, and the number given in the message
        // for a stalled wave is exact.
        int spawned = 0;
    };
    // An unknown role gives false, so a broken reference cannot count as the monster that ends the
    // run.
    bool endsRun(const std::string& roleId) {
        const db_d::role_db* r = all.role_db.get(roleId);
        return r && r->bGameOver;
    }
    template <class Rows>
    void collectWave(const Rows& rows, int32_t finishCount, std::vector<float>& times, WaveTimes& w) {
        // One row never needs to add more times than the kill target, since that many already
        // settle when the wave can end. This keeps rows with huge counts cheap. At least one is
        // kept even when the target is 0 or less.
        const size_t cap = static_cast<size_t>(std::max(finishCount, 1));
        for (const auto& r : rows) {
            // Rows with a negative start time are left out of the calculation.
            if (r.startTime < 0) continue;
            if (r.count > 0 && !r.monsterIdList.empty()) {
                // The monsters of a row come from a list, and the boss is taken as certain only
                // when every id in it ends the run. One ordinary monster among them makes it a
                // mere possibility.
                bool boss = true;
                for (const std::string& id : r.monsterIdList)
                    boss = boss && endsRun(id);
                if (boss) w.boss = std::min(w.boss, r.startTime);
                // Spawns of one row are deltaTime apart: with start 4, count 3 and deltaTime 2 the
                // times are 4, 6 and 8.
                for (size_t j = 0; j < std::min(static_cast<size_t>(r.count), cap); ++j)
                    times.push_back(r.startTime + static_cast<float>(j) * r.deltaTime);
            }
            if (r.groupIdList.empty()) continue;
            // One group is drawn: the largest is the earliest end, and a boss is sure only when
            // every group brings one.
            size_t most = 0;
            bool sure = true;
            float bossAt = 0;
            for (const std::string& g : r.groupIdList) {
                const auto* members = all.monster_group_db.get(g);
                float at = -1;
                if (members) {
                    // The size of the largest group, which gives the earliest possible end when
                    // the group is not known in advance.
                    most = std::max(most, members->size());
                    // Group members are timed 0.01 s apart, and the search ends at the first one
                    // that ends the run. With a start of 5 and the boss as third member, at
                    // becomes 5.02. It stays -1 when the group has none or does not exist.
                    for (int j = 0; j < members->count() && at < 0; ++j)
                        if (endsRun(members->get(j)->monsterId))
                            at = r.startTime + static_cast<float>(j) * 0.01f;
                }
                // A single group without a boss makes the boss uncertain for the whole row.
                // Otherwise the latest of the groups' times is kept, since the draw may fall on
                // the slowest one.
                if (at < 0)
                    sure = false;
                else
                    bossAt = std::max(bossAt, at);
            }
            if (sure) w.boss = std::min(w.boss, bossAt);
            for (size_t j = 0; j < std::min(most, cap); ++j)
                times.push_back(r.startTime + static_cast<float>(j) * 0.01f);
        }
    }
    WaveTimes waveTimes(const std::string& waveId, int32_t finishCount) {
        WaveTimes w;
        std::vector<float> times;
        // Both wave tables are asked and their rows put together, because the level row does not
        // say which one holds the id.
        if (const auto* rows = all.monster_wave_db.get(waveId)) collectWave(*rows, finishCount, times, w);
        if (const auto* rows = all.monster_wave2_db.get(waveId)) collectWave(*rows, finishCount, times, w);
        // Rows may overlap in time, so the times must be sorted before the kill that ends the wave
        // can be picked by its position.
        std::sort(times.begin(), times.end());
        w.spawned = static_cast<int>(times.size());
        // With no kill target the wave is over at once. Otherwise it ends with the spawn that
        // completes the target: for target 3 and times 0, 2, 4, 6 that is index 2, so the end is
        // 4. With fewer times than the target the end stays infinite.
        if (finishCount <= 0)
            w.end = 0;
        else if (times.size() >= static_cast<size_t>(finishCount))
            w.end = times[static_cast<size_t>(finishCount) - 1];
        return w;
    }
    // Asks whether a game-ending monster could come at all, where waveTimes asks whether it surely
    // does. One such id in a list or in any group is enough. checkRunEnd uses it to tell a map
    // without a boss from one whose boss may come too late.
    bool wavesHaveBoss(const db_d::level_db_id_arr& levels) {
        auto any = [&](const auto* rows) {
            if (!rows) return false;
            for (const auto& r : *rows) {
                for (const std::string& id : r.monsterIdList)
                    if (r.count > 0 && endsRun(id)) return true;
                for (const std::string& g : r.groupIdList)
                    if (const auto* members = all.monster_group_db.get(g))
                        for (const auto& m : *members)
                            if (endsRun(m.monsterId)) return true;
            }
            return false;
        };
        for (const auto& lv : levels)
            if (any(all.monster_wave_db.get(lv.waveId)) || any(all.monster_wave2_db.get(lv.waveId)))
                return true;
        return false;
    }

    // The level's waves in order at their earliest: whether a game-ending monster surely comes
    // before its wave ends, else when the waves run out or which wave never ends.
    struct WaveWalk {
        bool bossComes = false;
        float runOut = 0;     // when the last wave ends, with the free times between
        std::string stalled;  // the wave that can never meet its kill target
        float firstBoss = -1; // when the first sure game-ending monster would spawn
        // Counted from 1 for the message; 0 as long as no sure boss was found.
        int firstBossWave = 0;
    };
    // Adds up the earliest end of each wave and stops early in two cases: when a boss surely
    // arrives in time, or when a wave cannot end. At most one of bossComes and stalled is set, and
    // runOut is meaningful only when neither is.
    WaveWalk walkWaves(const db_d::level_db_id_arr& levels) {
        constexpr float kNever = std::numeric_limits<float>::infinity();
        WaveWalk walk;
        float t = 0;
        for (int i = 0; i < levels.count(); ++i) {
            const db_d::level_db& lv = *levels.get(i);
            WaveTimes w = waveTimes(lv.waveId, lv.finishCount);
            // Remembers the first sure boss even if the wave ends before it spawns, so that the
            // message can say where it was lost. The time is counted from the start of the level,
            // not of the wave.
            if (w.boss < kNever && walk.firstBoss < 0) {
                walk.firstBoss = t + w.boss;
                walk.firstBossWave = i + 1;
            }
            // A boss that spawns at the very moment the wave ends still counts as coming.
            if (w.boss < kNever && w.boss <= w.end) {
                walk.bossComes = true;
                return walk;
            }
            if (w.end == kNever) {
                walk.stalled = "wave " + std::to_string(i + 1) + " (\"" + lv.waveId + "\") spawns " +
                               std::to_string(w.spawned) + " of the " + std::to_string(lv.finishCount) +
                               " kills it needs, so it never ends";
                return walk;
            }
            // The pause belongs between two waves, so none is added after the last. Two waves that
            // end after 30 and 40 s with a deltaTime of 5 in the first row give 30 + 5 + 40 = 75.
            t += w.end + (i + 1 < levels.count() ? static_cast<float>(lv.deltaTime) : 0.0f);
        }
        walk.runOut = t;
        return walk;
    }

    // A normal map's run ends with its last day or with a game-ending monster; with neither, or
    // when the waves run out before that monster comes, the battle stops with no end screen.
    // Waves that run out on a map ended by its days freeze the hero until the last day, and on a
    // tower-defence map without days they end nothing: warnings.
    void checkRunEnd() {
        for (const auto& e : all.map_db) {
            // Maps of mode 2 are left out; their floors stand in level_tower_db, not in the level
            // rows walked here.
            if (e.value.mode == 2) continue;
            const auto* levels = all.level_db.get(e.key);
            if (!levels) continue; // reported as a map without waves
            if (const auto* days = all.day_night_db.get(e.key)) {
                WaveWalk walk = walkWaves(*levels);
                // The length of the run on such a map: day and night times of all its rows added
                // up.
                float last = 0;
                for (const auto& d : *days)
                    last += static_cast<float>(d.dayTime + d.nightTime);
                // Warns only when the waves are certain to be able to finish first. A boss that
                // comes ends the run itself, and a wave that never ends keeps the level busy until
                // the last day.
                if (!walk.bossComes && walk.stalled.empty() && walk.runOut < last)
                    report.warnings.push_back("map_db row " + e.key + ": its waves can run out after " +
                                              secs(walk.runOut) + " s, before its last day ends at " +
                                              secs(last) + " s; the hero then stands frozen until then");
                continue;
            }
            // A tower-defence map that reaches this point has no days. It gets a warning here,
            // while checkBuildings reports the missing rows as a problem.
            if (e.value.mode == 1) {
                WaveWalk walk = walkWaves(*levels);
                if (!walk.bossComes && walk.stalled.empty())
                    report.warnings.push_back("map_db row " + e.key + ": its waves run out after " +
                                              secs(walk.runOut) + " s and nothing ends the run");
                continue;
            }
            // The simple case comes first, with a message that says what the map needs. Only when
            // a boss is possible is it worth working out whether it arrives in time.
            if (!wavesHaveBoss(*levels)) {
                problem(
                    "map_db", e.key, "id",
                    "a normal map needs day_night_db rows or a game-ending monster (bGameOver) in its waves");
                continue;
            }
            WaveWalk walk = walkWaves(*levels);
            if (walk.bossComes) continue;
            // Three outcomes are told apart for the author of the table: a wave that cannot reach
            // its kill target, waves that run out with no boss certain, and a boss that is certain
            // but spawns after its wave can already be over.
            if (!walk.stalled.empty())
                problem("map_db", e.key, "id", walk.stalled + " and no game-ending monster comes");
            else
                problem("map_db", e.key, "id",
                        "the waves run out after " + secs(walk.runOut) +
                            " s, before a game-ending monster comes" +
                            (walk.firstBoss < 0
                                 ? std::string(" (none is sure to spawn)")
                                 : " (wave " + std::to_string(walk.firstBossWave) + " at " +
                                       secs(walk.firstBoss) + " s, dropped when its wave ends)"));
        }
    }

    // ---- monster templates ----
    // What the monster classes look up in their view: a rigid body and a circle collider on the
    // root, on the monsters' layer, and the first sprite-sheet player (the one the role plays)
    // with "run", "idle" and "dead".
    static const Json* firstPlayer(const Json& node) {
        // Same order as eachComponent, a node's own components before its children, so this finds
        // the very player whose animations firstPlayerAnims would return. The pointer leads into
        // the parsed template and is valid only while that lives.
        if (auto cs = node.find("components"); cs != node.end() && cs->is_array())
            for (const Json& c : *cs)
                if (c.is_object() && c.value("type", std::string()) == "SpriteSheetPlayer") return &c;
        if (auto ch = node.find("children"); ch != node.end() && ch->is_array())
            for (const Json& c : *ch)
                if (c.is_object())
                    if (const Json* p = firstPlayer(c)) return p;
        return nullptr;
    }
    // Looks at this one node only, unlike hasComponentBelow. The monster checks need this, because
    // a body or a collider on a child does not stand in for one on the root.
    static bool hasComponent(const Json& node, const char* type) {
        if (auto cs = node.find("components"); cs != node.end() && cs->is_array())
            for (const Json& c : *cs)
                if (c.is_object() && c.value("type", std::string()) == type) return true;
        return false;
    }

    // Every {"atlas", "sprite"} reference below a template node.
    static void spriteRefs(const Json& node, std::set<std::pair<std::string, std::string>>& out) {
        // Goes through every value of every object and array, not just children and components, so
        // sprite references deep inside component props are found. The set removes repeats, so a
        // sprite used ten times is checked once.
        if (node.is_object()) {
            auto a = node.find("atlas");
            auto s = node.find("sprite");
            if (a != node.end() && s != node.end() && a->is_string() && s->is_string())
                out.emplace(a->get<std::string>(), s->get<std::string>());
            for (const auto& [k, v] : node.items())
                spriteRefs(v, out);
        } else if (node.is_array()) {
            for (const Json& v : node)
                spriteRefs(v, out);
        }
    }

    // Examines the template of each role that spawns as a monster. Most faults are collected side
    // by side; only a missing key, an unreadable file, a malformed template or the lack of a
    // player ends the work on a row.
    void checkMonsterTemplates() {
        for (const auto& e : all.role_db) {
            if (!isMonsterType(e.value.type)) continue;
            const std::string& key = e.value.prefab;
            auto report = [&](const std::string& m) { problem("role_db", e.key, "prefab", m); };
            if (key.empty()) {
                report("a monster needs a view template");
                continue;
            }
            std::string rel = key.rfind("Assets/", 0) == 0 ? key.substr(7) : key;
            std::string text;
            if (!readText(root / rel, text)) continue; // reported as an asset without a file
            Json tpl = Json::parse(text, nullptr, false);
            const Json* node = tpl.is_object() && tpl.contains("root") ? &tpl["root"] : nullptr;
            if (!node || !node->is_object()) {
                report("template \"" + key + "\" is not a template");
                continue;
            }
            const std::string what = "template \"" + key + "\" ";
            if (!hasComponent(*node, "Body2D")) report(what + "has no rigid body (Body2D) on its root");
            if (!hasComponent(*node, "CircleCollider"))
                report(what + "has no circle collider (CircleCollider) on its root");
            if (std::string layer = node->value("layer", std::string()); layer != "Body")
                report(what + "has its root on layer \"" + layer + "\", not the monsters' layer \"Body\"");
            std::set<std::pair<std::string, std::string>> sprites;
            spriteRefs(*node, sprites);
            for (const auto& [atlas, name] : sprites) {
                const auto& names = atlasSprites(atlas);
                // names is empty when nothing could be read for the atlas, and its sprites are
                // then left unjudged.
                if (names && !names->count(name))
                    report(what + "names the sprite \"" + name + "\" that the atlas \"" + atlas + "\" lacks");
            }
            const Json* player = firstPlayer(*node);
            if (!player) {
                report(what + "has no sprite-sheet player (SpriteSheetPlayer)");
                // Without a player the three animations below would all be reported as missing
                // too, which would only repeat this fault.
                continue;
            }
            // Taken from the first player alone: an animation that exists only in a second player
            // is reported as lacking.
            std::set<std::string> anims;
            if (auto props = player->find("props"); props != player->end() && props->is_object())
                if (auto list = props->find("anims"); list != props->end() && list->is_array())
                    for (const Json& a : *list)
                        if (a.is_object() && a.contains("sprites") && a["sprites"].is_array() &&
                            !a["sprites"].empty())
                            anims.insert(a.value("name", std::string()));
            for (const char* name : {"run", "idle", "dead"})
                if (!anims.count(name))
                    report(what + "lacks the animation \"" + name + "\" in its first sprite-sheet player");
        }
    }

    // ---- map templates ----
    // The path layer of a map template: absent, present, or present and usable (with tiles).
    enum class PathLayer { None, Broken, Empty, Usable };
    // Results by template key. As the cache is asked before the file is read, a fault in a
    // template used by several maps is reported once, against the first row that names it.
    std::map<std::string, PathLayer> mapLayers;

    // The search of findChild for a single name: children only, depth first, first match wins.
    static const Json* findNamed(const Json& node, const std::string& name) {
        auto ch = node.find("children");
        if (ch == node.end() || !ch->is_array()) return nullptr;
        for (const Json& c : *ch) {
            if (!c.is_object()) continue;
            if (c.value("name", std::string()) == name) return &c;
            if (const Json* f = findNamed(c, name)) return f;
        }
        return nullptr;
    }

    // Reads the template once; nullopt when its file is not there to check.
    std::optional<PathLayer> pathLayerOf(const std::string& key, const std::string& table,
                                         const std::string& row, const std::string& field) {
        if (auto it = mapLayers.find(key); it != mapLayers.end()) return it->second;
        std::string rel = key.rfind("Assets/", 0) == 0 ? key.substr(7) : key;
        std::string text;
        // Not stored in the cache, and no problem is recorded here: missing files are the concern
        // of the asset checks.
        if (!readText(root / rel, text)) return std::nullopt;
        Json tpl = Json::parse(text, nullptr, false);
        // tpl is not const, so indexing adds a null "root" when there is none, and the is_object
        // test below turns that into the template message.
        const Json* rootNode = tpl.is_object() ? &tpl["root"] : nullptr;
        if (!rootNode || !rootNode->is_object()) {
            problem(table, row, field, "template \"" + key + "\" is not a template");
            return mapLayers[key] = PathLayer::None;
        }
        const Json* layer = findNamed(*rootNode, "Layer_Phy");
        // A template without this layer is not at fault by itself. It matters only when waves need
        // it, which checkMapTemplates decides.
        if (!layer) return mapLayers[key] = PathLayer::None;
        bool tilemap = false, collider = false, tiles = false;
        if (auto cs = layer->find("components"); cs != layer->end() && cs->is_array())
            for (const Json& c : *cs) {
                std::string type = c.is_object() ? c.value("type", std::string()) : std::string();
                if (type == "TilemapCollider") collider = true;
                if (type == "Tilemap") {
                    tilemap = true;
                    auto props = c.find("props");
                    if (props != c.end() && props->is_object())
                        if (auto cells = props->find("cells"); cells != props->end() && cells->is_array())
                            tiles = !cells->empty();
                }
            }
        // A layer that exists must have both components, whether or not any wave uses it. The
        // result is then Broken, regardless of tiles.
        if (!tilemap || !collider) {
            problem(table, row, field,
                    "\"Layer_Phy\" in \"" + key + "\" needs a Tilemap and a TilemapCollider");
            return mapLayers[key] = PathLayer::Broken;
        }
        return mapLayers[key] = tiles ? PathLayer::Usable : PathLayer::Empty;
    }

    // Whether the level's waves bring in monsters that walk the grid path.
    bool wavesUsePath(const std::string& levelId) {
        // The movement pattern of the monsters that follow the path. It is looked for in the group
        // rows, reached from level to wave to group.
        constexpr int32_t kPath = 5;
        const auto* levels = all.level_db.get(levelId);
        if (!levels) return false;
        for (const auto& lv : *levels)
            if (const auto* waves = all.monster_wave_db.get(lv.waveId))
                for (const auto& w : *waves)
                    for (const std::string& g : w.groupIdList)
                        if (const auto* groups = all.monster_group_db.get(g))
                            for (const auto& m : *groups)
                                if (m.monsterType == kPath) return true;
        return false;
    }

    void checkMapTemplates() {
        for (const auto& e : all.map_db) {
            auto layer = pathLayerOf(e.value.mapRes, "map_db", e.key, "mapRes");
            if (e.value.mapRes.empty() || !layer) continue;
            // Any result other than Usable counts as no path, including a layer that has its
            // components but no tiles. It is a warning, since the map still runs.
            if (*layer != PathLayer::Usable && wavesUsePath(e.key))
                report.warnings.push_back("map_db row " + e.key + ": its waves have Path monsters but \"" +
                                          e.value.mapRes + "\" has no path layer; they will stand still");
        }
        for (const auto& e : all.level_tower_db) {
            int pos = 0;
            for (const auto& r : e.value) {
                // Called for the faults it reports; the returned layer is not used for tower
                // floors.
                if (!r.mapRes.empty()) pathLayerOf(r.mapRes, "level_tower_db", posName(e.key, pos), "mapRes");
                ++pos;
            }
        }
    }

    // ---- the starter minimums ----
    void minimums() {
        // Findings of this kind concern a table as a whole, so row and field stay empty.
        auto need = [&](bool ok, const std::string& table, const std::string& what) {
            if (!ok) problem(table, "", "", "the starter content needs " + what);
        };
        for (const char* id : {"1", "2", "3", "4", "5", "13"})
            need(all.item_db.get(id) != nullptr, "item_db", std::string("item \"") + id + "\"");
        int advPoints = 0;
        // Each missing point gets its own problem, while those present are counted for the summary
        // line.
        for (const char* n : db::ADV_DB_ADVNAME::all()) {
            if (all.adv_db.get(n))
                ++advPoints;
            else
                problem("adv_db", n, "", "advert point missing");
        }
        need(all.online_rewards_db.get("1") != nullptr, "online_rewards_db", "row \"1\"");
        need(all.pay_db.get("2") && all.pay_db.get("3"), "pay_db", "goods \"2\" and \"3\"");
        int heroes = 0, monsters = 0, objects = 0, armed = 0;
        for (const auto& e : all.role_db) {
            if (e.value.type == -1) {
                ++heroes;
                // Whether a hero is armed follows from its skill: one of the skill's operations
                // must add a weapon that exists and whose bullet exists too. A hero with an
                // unknown skill is counted as a hero but not as armed.
                auto s = skills.find(e.value.skillId);
                bool hasWeapon = false;
                if (s != skills.end())
                    for (const SkillStruct::sSkillOperate& op : s->second.operateList) {
                        // The hero (or role) gains a weapon: hero operation 30, role operation 1.
                        const bool adds = (op.targetType == SkillStruct::TargetType::英雄 &&
                                           op.roleProp == SkillStruct::HeroProp::增加武器_S) ||
                                          (op.targetType == SkillStruct::TargetType::角色通用 &&
                                           op.towerProp == SkillStruct::RoleProp::增加武器_S);
                        // The null for other operations makes the test below fail without looking
                        // anything up.
                        const auto* wr = adds ? all.weapon_db.get(op.param.strValue) : nullptr;
                        if (wr && all.bullet_db.get(wr->bulletId)) hasWeapon = true;
                    }
                if (hasWeapon) ++armed;
            }
            if (e.value.type == 0) ++monsters;
            if (e.value.type == 1) ++objects;
        }
        int bestWaves = 0;
        std::string bestMap;
        for (const auto& e : all.map_db) {
            // Only normal maps count towards the minimum, so tower-defence maps and mode 2 are
            // left out. On a tie the map met first is kept, because the comparison is strict.
            if (e.value.mode == 1 || e.value.mode == 2) continue;
            const auto* lv = all.level_db.get(e.key);
            if (lv && lv->count() > bestWaves) {
                bestWaves = lv->count();
                bestMap = e.key;
            }
        }
        need(armed >= 2, "role_db", "2 or more heroes with a weapon and its bullet");
        need(monsters >= 4, "role_db", "4 or more monster kinds");
        need(objects >= 3, "role_db", "3 or more breakable objects");
        need(bestWaves >= 5, "map_db", "a normal map with 5 or more waves");
        need(all.exp_db.count() >= 20, "exp_db", "20 or more levels");
        // The summary comes from the same counts as the checks above and is written whether or not
        // they passed.
        auto& s = report.summary;
        s.push_back("tables: " + std::to_string(db_d::allTables().size()));
        int rows = 0;
        for (const db_d::TableInfo& t : db_d::allTables())
            rows += t.rowCount(all);
        s.push_back("rows: " + std::to_string(rows) + ", skills: " + std::to_string(skills.size()));
        // The six ids are the ones tested at the top of this method. The "/6" here and the "/23"
        // below are written as plain text, so they must be changed along with their lists.
        s.push_back("items of ITEM_ID: " + std::to_string([&] {
                        int n = 0;
                        for (const char* id : {"1", "2", "3", "4", "5", "13"})
                            n += all.item_db.get(id) ? 1 : 0;
                        return n;
                    }()) +
                    "/6");
        s.push_back("advert points: " + std::to_string(advPoints) + "/23");
        s.push_back("heroes: " + std::to_string(heroes) + " (" + std::to_string(armed) +
                    " with weapon and bullet)");
        s.push_back("monster kinds: " + std::to_string(monsters) +
                    ", breakable objects: " + std::to_string(objects));
        s.push_back("normal map with most waves: " +
                    (bestMap.empty() ? std::string("none")
                                     : "\"" + bestMap + "\" with " + std::to_string(bestWaves)));
        s.push_back("exp_db levels: " + std::to_string(all.exp_db.count()));
    }

    // ---- bosses: the slime's row and waves, the circling boss's weapon, the rig templates ----
    static constexpr int32_t kSlimeClass = 2, kCirclerClass = 3, kHandsClass = 5;
    // One spawned slime dies as 897 slimes: 3 parents, the heart and 511, 255 and 127 shells.
    static constexpr int kSlimeKills = 897;

    // Tests the type as well, because class numbers are reused: class 2 of a building has nothing
    // to do with class 2 of a monster.
    bool isClass(const std::string& roleId, int32_t classId) {
        const db_d::role_db* r = all.role_db.get(roleId);
        return r && isMonsterType(r->type) && r->classId == classId;
    }

    // Rules for three monster classes that need more than an ordinary monster: flags on the row,
    // parts of the template, a fixed weapon and, for the splitting slime, a kill target that fits
    // the number of slimes it turns into.
    void checkBosses() {
        bool circler = false;
        for (const auto& e : all.role_db) {
            const db_d::role_db& r = e.value;
            if (!isMonsterType(r.type)) continue;
            if (r.classId == kSlimeClass) {
                if (r.bGameOver)
                    problem("role_db", e.key, "bGameOver",
                            "the splitting slime reports every slime's death with its row, so the first split "
                            "would end the run");
                if (r.bKill)
                    problem("role_db", e.key, "bKill",
                            "the splitting slime must not die at once: an instant kill skips its split and a heart "
                            "killed so never ends its wave");
            }
            if (r.classId == kCirclerClass) circler = true;
            // Parts by monster class in the form used for weapons and bullets. A path such as
            // "ray/endNode" asks for the second node below the first. Classes without an entry get
            // no extra template check.
            static const std::map<int32_t, std::vector<KindPart>> rigs = {
                {kSlimeClass,
                 {{"", "", "Boss_Acid_Anim"}, {"body", "", ""}, {"heart", "", ""}, {"touchGround", "", ""},
                  {"shadow", "", "CircleCollider|BoxCollider"}}},
                {kCirclerClass, {{"bodyNode", "", ""}, {"shadowNode", "", ""}, {"bodyNode/phantom", "", "SpriteRenderer"}}},
                {kHandsClass,
                 {{"", "", "Boss_03_Anim"}, {"left_hand", "", "Boss_03_Hand_Anim"},
                  {"right_hand", "", "Boss_03_Hand_Anim"}, {"left_touch", "", "SpriteSheetPlayer"},
                  {"right_touch", "", "SpriteSheetPlayer"}, {"left_door", "", ""}, {"right_door", "", ""},
                  {"ray", "", "Boss_03_Ray_Anim"}, {"ray/endNode", "", "CircleCollider|BoxCollider"},
                  {"ray/leftLine", "", "Boss_03_Ray_Line"}, {"ray/rightLine", "", "Boss_03_Ray_Line"}}},
            };
            if (auto rig = rigs.find(r.classId); rig != rigs.end())
                kindTemplate(r.prefab, rig->second, "role_db", e.key);
        }
        // The weapon id is fixed and not named by any row, so no reference check would notice its
        // absence. It is asked for only when a role of this class exists.
        if (circler && !all.weapon_db.get("b_102"))
            problem("weapon_db", "b_102", "id", "the circling boss (monster class 3) fires the weapon \"b_102\"");
        // A wave with the slime needs more kills than its slimes make, on a map without a clearance.
        for (const auto& e : all.level_db) {
            int pos = 0;
            bool slimeWave = false;
            for (const auto& lv : e.value) {
                const std::string row = posName(e.key, pos++);
                const auto* rows = all.monster_wave_db.get(lv.waveId);
                if (!rows) continue;
                int slimes = 0, others = 0;
                for (const auto& w : *rows) {
                    if (w.startTime < 0) continue;
                    bool slime = false;
                    for (const std::string& id : w.monsterIdList)
                        slime = slime || isClass(id, kSlimeClass);
                    // The conditional picks the counter to raise. If one id of the list is a
                    // slime, the whole count goes to the slimes, as any of the spawns may turn out
                    // to be one; this leans towards a higher kill target.
                    if (w.count > 0 && !w.monsterIdList.empty()) (slime ? slimes : others) += w.count;
                    // One group is drawn per row, so the largest number of slimes and the largest
                    // number of other monsters are taken over the groups. The two may come from
                    // different groups, which again gives an upper bound.
                    int most = 0, groupSlimes = 0;
                    for (const std::string& g : w.groupIdList)
                        if (const auto* members = all.monster_group_db.get(g)) {
                            int n = 0;
                            for (const auto& m : *members)
                                n += isClass(m.monsterId, kSlimeClass) ? 1 : 0;
                            groupSlimes = std::max(groupSlimes, n);
                            most = std::max(most, members->count() - n);
                        }
                    slimes += groupSlimes;
                    others += most;
                }
                if (slimes == 0) continue;
                slimeWave = true;
                // One slime and 10 other monsters give 897 + 10 = 907 kills. The target must lie
                // above that, so 907 is reported and 908 passes.
                const int need = kSlimeKills * slimes + others;
                if (lv.finishCount <= need)
                    problem("level_db", row, "finishCount",
                            "wave \"" + lv.waveId + "\" spawns the splitting slime: its kill target must be above " +
                                std::to_string(need) + " (" + std::to_string(kSlimeKills) + " per slime and " +
                                std::to_string(others) + " others), found " + std::to_string(lv.finishCount));
            }
            // Judged once per map, after all its waves have been seen, since clearMonMin belongs
            // to the map and not to a wave.
            if (const db_d::map_db* m = all.map_db.get(e.key); m && slimeWave && m->clearMonMin > 0)
                problem("map_db", e.key, "clearMonMin",
                        "the map's waves spawn the splitting slime, whose wave a clearance would leave unable to "
                        "end; it must be 0, found " + std::to_string(m->clearMonMin));
        }
    }

    // ---- interface urls and the language texts the program reads ----
    void checkWidgetContent() {
        checkUiUrls();
        checkUsedLanguageIds();
    }
    // Every "ui://pkg/name" of the configuration and the skill file names an image (or clip) of a
    // shipped package whose atlas file exists.
    void checkUiUrls() {
        const fs::path fgui = root / "Game/fgui";
        if (!fs::is_directory(fgui)) {
            // Without the layout folder every url would fail, so the check is skipped and a note
            // says so; a note does not count as a problem.
            report.notes.push_back("ui urls not checked: the assets root has no Game/fgui folder");
            return;
        }
        std::map<std::string, std::set<std::string>> shipped; // package -> images and clips
        std::map<std::string, bool> loaded;
        // Loads a package the first time it is asked for. emplace reports true only for a new
        // name, so a package that is missing or broken is tried once and afterwards answers with
        // an empty set.
        auto packageImages = [&](const std::string& pkg) -> const std::set<std::string>& {
            if (loaded.emplace(pkg, true).second) {
                std::string text;
                const fs::path dir = fgui / pkg;
                if (readText(dir / (pkg + "_fui.bytes"), text)) {
                    Json d = Json::parse(text, nullptr, false);
                    if (d.is_object() && d.contains("images") && d["images"].is_object())
                        for (auto& [name, img] : d["images"].items()) {
                            const std::string atlas = img.is_object() ? img.value("atlas", std::string()) : "";
                            // An image counts as shipped only if the picture of its atlas lies
                            // beside the package: atlas "atlas0" of package "Main" needs
                            // Main_atlas0.png. Clips are accepted by name alone.
                            if (fs::exists(dir / (pkg + "_" + atlas + ".png"))) shipped[pkg].insert(name);
                        }
                    if (d.is_object() && d.contains("movieclips") && d["movieclips"].is_object())
                        for (auto& [name, clip] : d["movieclips"].items())
                            shipped[pkg].insert(name);
                }
            }
            return shipped[pkg];
        };
        // Searches the raw text instead of the parsed tables, so urls are found in every field and
        // also in the middle of longer texts. An url ends at a quote, a semicolon or a backslash,
        // which covers lists of urls and escaped quotes.
        auto scan = [&](const std::string& file, const std::string& text) {
            std::set<std::string> seen;
            for (size_t at = text.find("ui://"); at != std::string::npos; at = text.find("ui://", at + 5)) {
                size_t end = at + 5;
                while (end < text.size() && text[end] != '"' && text[end] != ';' && text[end] != '\\') ++end;
                const std::string url = text.substr(at, end - at);
                // Each different url is judged once per file, however many rows use it.
                if (!seen.insert(url).second) continue;
                const size_t slash = url.find('/', 5);
                const std::string pkg = slash == std::string::npos ? "" : url.substr(5, slash - 5);
                const std::string name = slash == std::string::npos ? "" : url.substr(slash + 1);
                if (pkg.empty() || name.empty() || !packageImages(pkg).count(name))
                    problem(file, "", "", "\"" + url + "\" is not a shipped image");
            }
        };
        std::string text;
        if (readText(root / "Game/cfg/allCfgDb.json", text)) scan("allCfgDb.json", text);
        if (readText(root / "Game/cfg/skill_data.json", text)) scan("skill_data.json", text);
    }
    // Every language id the program reads by number has both texts.
    void checkUsedLanguageIds() {
        for (std::string_view id : LanguageIds::used) {
            const db_d::language_db* row = all.language_db.get(std::string(id));
            if (!row)
                problem("language_db", std::string(id), "", "the program reads it but the table lacks it");
            else if (row->chinese.empty() || row->english.empty())
                problem("language_db", std::string(id), row->chinese.empty() ? "chinese" : "english", "empty text");
        }
    }

    // ---- advert points ----
    // Each point's row has the type its use needs: a reward point is a video, a native block is
    // embedded; the screens' banner and interstitial ids name rows of those types.
    void checkAdvertPoints() {
        static const char* const kRewardPoints[] = {
            "revieve",     "get_all_skill", "rnd_skill",  "free_lvup",     "free_box",
            "speed_x2",    "auto_pickup",   "skill_fzq",  "try_role",      "rnd_shop_skill",
            "recycle_tower", "free_lvup2",  "more_coin",  "refresh_week"};
        static const char* const kNativePoints[] = {"map_item",  "role_item",  "up_item",
                                                    "skill_item", "box_side",  "sign_item",
                                                    "award_item", "ach_item",  "game_box"};
        // Compares one point's type with the type its use needs. When the field is "advType" the
        // point is the row itself, and a missing row is passed over here; for the ids named by the
        // screens a missing row is a broken reference and is reported.
        auto needType = [this](const std::string& point, const char* type, const std::string& table,
                               const std::string& row, const std::string& field) {
            const db_d::adv_db* a = all.adv_db.get(point);
            if (!a) {
                if (field != "advType") problem(table, row, field, "\"" + point + "\" is not a row of adv_db");
                return;
            }
            if (a->advType != type)
                problem(table, row, field,
                        "\"" + point + "\" has advType \"" + a->advType + "\", expected \"" + type + "\"");
        };
        auto tableOf = [this](const char* p) { return all.adv_banner_int_db.get(p) ? "adv_banner_int_db" : "adv_db"; };
        for (const char* p : kRewardPoints)
            needType(p, "video", tableOf(p), p, "advType");
        for (const char* p : kNativePoints)
            needType(p, "embedded", tableOf(p), p, "advType");
        // The screens may leave either id empty; those given must lead to a row of the matching
        // type.
        for (const auto& e : all.ad_banner_int_ui_db) {
            if (!e.value.bannerEventId.empty())
                needType(e.value.bannerEventId, "banner", "ad_banner_int_ui_db", e.key, "bannerEventId");
            if (!e.value.intEventId.empty())
                needType(e.value.intEventId, "interstitial", "ad_banner_int_ui_db", e.key, "intEventId");
        }
    }

    // ---- resources/cConfig.json: the SDK runtime's module list ----
    // The module classes the runtime has; the demo channel grants every purchase, so it never ships.
    void checkSdkModuleList() {
        // The module names the list may contain. A new module has to be added here or the check
        // reports it as unknown.
        static const std::set<std::string> known = {"KVModuleDemo", "KVModuleCDK"};
        const fs::path file = root / "resources/cConfig.json";
        std::string text;
        if (!fs::is_regular_file(file) || !readText(file, text)) return; // named by checkSdkConfig
        std::string why;
        std::optional<plat::Json> parsed = plat::tryParseJson(text, {}, why);
        // A text that is not a JSON object is reported by checkSdkConfigText, so this stays
        // silent.
        if (!parsed || !parsed->is_object()) return;
        const char* key = "s_sdk_module_list";
        auto it = parsed->find(key);
        if (it == parsed->end() || !it->is_string() || it->get<std::string>().empty()) {
            problem(kSdkConfigTable, key, "", "the SDK runtime needs a module list (a text naming its modules)");
            return;
        }
        const std::string list = it->get<std::string>();
        std::size_t from = 0;
        while (true) {
            // Splits at commas without trimming, so a blank after a comma becomes part of the name
            // and fails. An empty piece is a name too: "KVModuleCDK," ends in one and is reported.
            std::size_t comma = list.find(',', from);
            std::string name = list.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
            // Tested before the known names, because this module is among them and would otherwise
            // pass.
            if (name == "KVModuleDemo")
                problem(kSdkConfigTable, key, "", "KVModuleDemo must not ship: it grants every purchase");
            else if (!known.count(name))
                problem(kSdkConfigTable, key, "", "no module class named \"" + name + "\"");
            if (comma == std::string::npos) break;
            from = comma + 1;
        }
    }

    // ---- tower-defence buildings ----
    // The walls (the tower-defence maps' wallId rows), the buildings' rows, their upgrade rows and
    // their templates, the slot "921", and the shop and day-start templates the base needs.
    static bool isBuildingClass(int32_t c) { return c >= 0 && c <= 15; }
    // The returned pointer leads into holder, so the caller must keep holder alive and unchanged
    // while using it. Null covers both a file that cannot be read and a text without a root
    // object.
    const Json* templateRoot(const std::string& key, Json& holder) {
        std::string rel = key.rfind("Assets/", 0) == 0 ? key.substr(7) : key;
        std::string text;
        if (!readText(root / rel, text)) return nullptr;
        holder = Json::parse(text, nullptr, false);
        return holder.is_object() && holder.contains("root") && holder["root"].is_object() ? &holder["root"]
                                                                                             : nullptr;
    }
    static bool hasCollider(const Json& node) {
        bool found = false;
        if (auto cs = node.find("components"); cs != node.end() && cs->is_array())
            for (const Json& c : *cs) {
                const std::string t = c.value("type", std::string());
                if (t == "CircleCollider" || t == "BoxCollider" || t == "PolygonCollider") found = true;
            }
        return found;
    }
    // A node (the root or below) on `layer` carrying a collider.
    static bool colliderOnLayer(const Json& node, const std::string& layer) {
        // Layer and collider must belong to the same node. A node on the layer without a collider
        // does not count, even if a child on another layer has one.
        if (node.value("layer", std::string()) == layer && hasCollider(node)) return true;
        if (auto ch = node.find("children"); ch != node.end() && ch->is_array())
            for (const Json& c : *ch)
                if (c.is_object() && colliderOnLayer(c, layer)) return true;
        return false;
    }
    // Checks what a building's view needs: a collider for its body, one to tap on, the first
    // level's animation and the named children. A wall needs more than other buildings, so the
    // caller says whether some map uses this role as its wall.
    void checkBuildingTemplate(const std::string& id, const db_d::role_db& r, bool isWall) {
        Json holder;
        const Json* node = templateRoot(r.prefab, holder);
        auto report = [&](const std::string& m) { problem("role_db", id, "prefab", m); };
        const std::string what = "template \"" + r.prefab + "\" ";
        if (r.prefab.empty()) {
            report("a building needs a view template");
            return;
        }
        if (!node) return; // a missing file is reported with the asset keys
        // A building no map names as its wall may still stand on the walls' layer.
        const std::string solid = isWall ? "Wall" : "Tower";
        // A wall must have its collider on "Wall". Any other building needs one on "Tower" but is
        // also accepted with one on "Wall".
        if (!colliderOnLayer(*node, solid) && (isWall || !colliderOnLayer(*node, "Wall")))
            report(what + "has no collider on the layer \"" + solid + "\"");
        if (!colliderOnLayer(*node, "Shop")) report(what + "has no tap collider on the layer \"Shop\"");
        if (firstPlayerAnims(*node).count(std::string(EntityLevel1)) == 0)
            report(what + "lacks the animation \"level1\" in its first sprite-sheet player");
        // The children each building needs; walls add "finger", and a wall of class 14 adds
        // "o2Area" as well.
        std::vector<std::string> children = {"bar", "shadow", "lvup"};
        if (isWall) children.push_back("finger");
        if (isWall && r.classId == 14) children.push_back("o2Area");
        for (const std::string& c : children)
            if (!findChild(*node, c)) report(what + "lacks the child \"" + c + "\"");
    }
    static constexpr const char* EntityLevel1 = "level1";
    void checkBuildings() {
        // Filled by the loop over the maps and read by the loop over the roles, so the maps must
        // come first. Only wall ids that passed the test are entered.
        std::set<std::string> walls;
        bool anyTowerMap = false;
        for (const auto& e : all.map_db) {
            // Mode 1 marks the tower-defence maps; the wall, the days and the slot are asked of
            // these alone.
            if (e.value.mode != 1) continue;
            anyTowerMap = true;
            const db_d::role_db* w = e.value.wallId.empty() ? nullptr : all.role_db.get(e.value.wallId);
            if (!w || w->type != 2 || (w->classId != 0 && w->classId != 14))
                problem("map_db", e.key, "wallId",
                        "a tower-defence map needs a wall role (type 2, class 0 or 14), not \"" + e.value.wallId +
                            "\"");
            else
                walls.insert(e.value.wallId);
            const auto* days = all.day_night_db.get(e.key);
            if (!days || days->empty()) problem("map_db", e.key, "mode", "a tower-defence map needs day_night_db rows");
        }
        // The slot and the two templates are named by the program and not by a row, so they are
        // required only once a tower-defence map exists.
        if (anyTowerMap) {
            const db_d::role_db* slot = all.role_db.get("921");
            if (!slot || slot->type != 2 || slot->classId != 1)
                problem("role_db", "921", "classId", "the tower-defence maps need the slot \"921\" of class 1");
            for (const char* key : {"Assets/Game/res/prefab/map/Shop.prefab",
                                    "Assets/Artist/Effect/Prefab/fx_rayshine01.prefab"}) {
                const fs::path file = root / std::string(key).substr(7);
                // As with every asset key: a folder still to come is not a failure.
                if (fs::is_directory(file.parent_path()) && !fs::exists(file))
                    problem("map_db", "", "mode", std::string("the tower-defence base needs \"") + key + "\"");
            }
        }
        for (const auto& e : all.role_db) {
            const db_d::role_db& r = e.value;
            if (r.type != 2) continue;
            if (!isBuildingClass(r.classId))
                problem("role_db", e.key, "classId", "building class " + std::to_string(r.classId) +
                                                         " is outside 0 to 15");
            else if (r.classId == 14 && !walls.count(e.key))
                problem("role_db", e.key, "classId", "class 14 is the underwater wall, and no map's wallId");
            if (r.gid < 0 || r.gid > 3)
                problem("role_db", e.key, "gid", "building gid " + std::to_string(r.gid) + " is outside 0 to 3");
            else if (r.classId == 1 && r.gid == 1)
                problem("role_db", e.key, "gid", "a slot (class 1) cannot be built on a slot (gid 1)");
            checkBuildingTemplate(e.key, r, walls.count(e.key) > 0);
        }
        for (const auto& e : all.building_up_db) {
            const db_d::role_db* r = all.role_db.get(e.key);
            if (!r || r->type != 2) problem("building_up_db", e.key, "id", "\"" + e.key + "\" is not a building role");
            for (const db_d::building_up_db& u : e.value) {
                const std::string row = e.key + "/" + std::to_string(u.idx);
                // Loops over pointers to the two cost fields, so that comparing the address gives
                // the column name for the message.
                for (const auto* cost : {&u.costItem1, &u.costItem2}) {
                    const char* field = cost == &u.costItem1 ? "costItem1" : "costItem2";
                    if (cost->empty()) continue;
                    if (cost->size() != 2) {
                        problem("building_up_db", row, field, "a cost is an item id and a count");
                        continue;
                    }
                    if (!all.item_db.get((*cost)[0]))
                        problem("building_up_db", row, field, "\"" + (*cost)[0] + "\" is not a row of item_db");
                    const std::string& n = (*cost)[1];
                    // Only digits are allowed, so a minus sign fails here, although the count of a
                    // quest reward may have one.
                    if (n.empty() || n.find_first_not_of("0123456789") != std::string::npos)
                        problem("building_up_db", row, field, "count \"" + n + "\" is not a whole number");
                }
            }
        }
    }

    // ---- level screen and map cards ----
    // The bonuses are [normal, super] fractions (the unlock quest is checked with the maps).
    void checkMapCards() {
        for (const auto& e : all.map_db) {
            const db_d::map_db& m = e.value;
            // The same pointer comparison as for building costs: the address of the field tells
            // which column is being checked.
            for (const auto* field : {&m.coinAdd, &m.moveSpeedAdd, &m.monHpAdd}) {
                const char* name = field == &m.coinAdd        ? "coinAdd"
                                   : field == &m.moveSpeedAdd ? "moveSpeedAdd"
                                                              : "monHpAdd";
                if (field->size() < 1 || field->size() > 2)
                    problem("map_db", e.key, name,
                            "holds " + std::to_string(field->size()) + " numbers; a bonus is one or two");
            }
        }
    }

    // ---- main menu screens: the packages they load on demand ----
    void checkMenuScreens() {
        // Without any layout folder the packages are content still to come.
        if (!fs::is_directory(root / "Game/fgui")) return;
        for (std::string_view key : ScreenAssets::kMenuAssets) {
            const std::string k(key);
            // Reports a missing file directly instead of through asset, so a key whose folder is
            // missing is a fault here and not content still to come.
            if (!fs::exists(root / k.substr(std::string_view("Assets/").size())))
                problem("ScreenAssets", "kMenuAssets", "", "asset \"" + k + "\" has no file");
        }
    }

    // ---- level-up and chest screens ----
    void checkLevelUpScreens() {
        // Without any layout folder the screens are content still to come.
        if (!fs::is_directory(root / "Game/fgui")) return;
        // Goes through asset, so a key in a folder that does not exist yet is counted as pending.
        // The checks of the run-end screens work alike.
        for (std::string_view key : ScreenAssets::kLevelUpAssets)
            asset(std::string(key), "ScreenAssets", "kLevelUpAssets", "key");
    }

    // ---- end-of-run and pause screens ----
    // Every asset key these screens name in code has its file.
    void checkRunEndScreens() {
        if (!fs::is_directory(root / "Game/fgui")) return;
        for (std::string_view key : ScreenAssets::kRunEndAssets)
            asset(std::string(key), "ScreenAssets", "kRunEndAssets", "key");
    }

    // ---- in-run shop, bonus and reward screens ----
    // Each layout or picture the screens name ships in its package, with its atlas file.
    void checkShopScreens() {
        const fs::path fgui = root / "Game/fgui";
        if (!fs::is_directory(fgui)) return; // noted by checkUiUrls
        // Parsed packages by name, so that the many keys of one package do not read its file
        // again. A package that could not be read is stored as a null value and not tried a second
        // time.
        std::map<std::string, Json> packages;
        for (std::string_view key : ScreenAssets::kShopAssets) {
            const std::string url(key);
            const size_t slash = url.find('/', 5);
            // Both conditions guard the substr calls below, which assume the prefix and the slash
            // to be there.
            if (url.rfind("ui://", 0) != 0 || slash == std::string::npos) {
                problem("ScreenAssets", url, "", "not a \"ui://package/item\" key");
                continue;
            }
            const std::string pkg = url.substr(5, slash - 5), item = url.substr(slash + 1);
            auto it = packages.find(pkg);
            if (it == packages.end()) {
                std::string text;
                Json d = readText(fgui / pkg / (pkg + "_fui.bytes"), text) ? Json::parse(text, nullptr, false) : Json();
                it = packages.emplace(pkg, std::move(d)).first;
            }
            const Json& d = it->second;
            // An unreadable package is no object, so both tests give false and its items are
            // reported as not found.
            const bool comp = d.is_object() && d.contains("components") && d["components"].contains(item);
            const bool img = d.is_object() && d.contains("images") && d["images"].contains(item);
            if (!comp && !img) {
                problem("ScreenAssets", url, "", "no such layout or image in package \"" + pkg + "\"");
                continue;
            }
            // Only pictures are tied to an atlas file; for a layout it is enough that the package
            // lists it.
            if (img) {
                const std::string atlas = d["images"][item].value("atlas", std::string());
                if (!fs::exists(fgui / pkg / (pkg + "_" + atlas + ".png")))
                    problem("ScreenAssets", url, "", "its atlas \"" + atlas + "\" is not shipped");
            }
        }
    }

    // ---- the texts the rows name ----
    // The name and description fields of rows and skills are language ids: each names a row with
    // both of its texts.
    void textRef(const std::string& id, const std::string& table, const std::string& row, const char* field) {
        if (id.empty()) return;
        const db_d::language_db* text = all.language_db.get(id);
        // Either both texts are there or one message is given. When both are empty it names the
        // English one.
        if (!text)
            problem(table, row, field, "\"" + id + "\" is not a row of language_db");
        else if (text->english.empty() || text->chinese.empty())
            problem(table, row, field,
                    "text \"" + id + "\" has no " + (text->english.empty() ? "english" : "chinese"));
    }
    // Takes pairs of a column name and a pointer to the member that holds it, so the caller lists
    // the columns and the compiler checks that the row type has them. The fold expression calls
    // textRef once per pair for each row.
    template <class Table, class... Fields>
    void rowTexts(const Table& table, const char* name, std::pair<const char*, Fields>... fields) {
        for (const auto& e : table)
            (textRef(e.value.*(fields.second), name, e.key, fields.first), ...);
    }
    void checkRowTexts() {
        using db_d::role_db, db_d::weapon_db, db_d::map_db, db_d::water_db, db_d::quest_db, db_d::pay_db;
        // The tables whose rows carry language ids. A new text column is checked only once it is
        // added here.
        rowTexts(all.role_db, "role_db", std::pair{"name", &role_db::name}, std::pair{"desc", &role_db::desc});
        rowTexts(all.weapon_db, "weapon_db", std::pair{"name", &weapon_db::name},
                 std::pair{"desc", &weapon_db::desc});
        rowTexts(all.map_db, "map_db", std::pair{"name", &map_db::name}, std::pair{"desc", &map_db::desc});
        rowTexts(all.water_db, "water_db", std::pair{"name", &water_db::name}, std::pair{"desc", &water_db::desc});
        rowTexts(all.quest_db, "quest_db", std::pair{"name", &quest_db::name}, std::pair{"desc", &quest_db::desc});
        rowTexts(all.item_db, "item_db", std::pair{"name", &db_d::item_db::name});
        rowTexts(all.goal_db, "goal_db", std::pair{"name", &db_d::goal_db::name});
        rowTexts(all.sound_db, "sound_db", std::pair{"name", &db_d::sound_db::name});
        rowTexts(all.pay_db, "pay_db", std::pair{"name", &pay_db::name}, std::pair{"title", &pay_db::title},
                 std::pair{"desc1", &pay_db::desc1}, std::pair{"desc2", &pay_db::desc2});
        for (const auto& [id, sk] : skills) {
            textRef(sk.name, "skill_data.json", id, "name");
            textRef(sk.desc, "skill_data.json", id, "desc");
        }
    }

    // ---- level rewards and evolution recipes ----
    // A level's fixed skill is not a card the draft can give: a hero who drew it first would hold
    // it twice, its group would never count as complete and the repeatable cards never come.
    void checkLevelRewards() {
        for (const auto& e : all.exp_db)
            for (const db_d::FieldDesc& f : db_d::rowType<db_d::exp_db>().fields) {
                if (f.kind != db_d::FieldKind::TextArr) continue;
                for (const std::string& s : db_d::getField<std::vector<std::string>>(e.value, f.name)) {
                    auto sk = skills.find(s);
                    // Leaves out unknown skills, reported by checkRoles, repeatable skills, which
                    // may be held more than once, and skills with a group below 1.
                    if (sk == skills.end() || sk->second.bRepeat || sk->second.group < 1) continue;
                    // Of the remaining skills only those of type skill (技能) and item (物品) are
                    // taken as cards of the draft; other types may be given by a level.
                    const SkillStruct::SkillType t = sk->second.type;
                    if (t == SkillStruct::SkillType::技能 || t == SkillStruct::SkillType::物品)
                        problem("exp_db", e.key, std::string(f.name),
                                "skill \"" + s + "\" is also a card of the draft (group " +
                                    std::to_string(sk->second.group) + "); a level gives fixed skills only");
                }
            }
    }
    // The evolving cards of a recipe's final group require a skill of each of its two groups.
    void checkRecipeHalves() {
        for (const auto& e : all.super_group_db) {
            const db_d::super_group_db& g = e.value;
            for (const auto& [id, sk] : skills) {
                // Only super skills of the final group are examined. A skill there that is not
                // super is reported by checkSuperGroups.
                if (sk.group != g.finalGroup || !sk.bSuper) continue;
                for (const auto& [field, group] : {std::pair{"group1", g.group1}, std::pair{"group2", g.group2}}) {
                    // A group without skills is reported as such.
                    if (std::none_of(skills.begin(), skills.end(), [&](const auto& k) { return k.second.group == group; }))
                        continue;
                    // The list holds skill ids, so each is looked up to learn its group. An id
                    // that does not exist cannot satisfy the half.
                    const bool needed =
                        std::any_of(sk.includeSkill.begin(), sk.includeSkill.end(), [&](const std::string& i) {
                            auto it = skills.find(i);
                            return it != skills.end() && it->second.group == group;
                        });
                    // Naming both halves is not enough when the skill asks for any one of several:
                    // with isIncludeAllSkill off and two entries, both fields are reported. With a
                    // single entry the flag makes no difference, and the other half is reported as
                    // not required.
                    if (!needed || (!sk.isIncludeAllSkill && sk.includeSkill.size() > 1))
                        problem("super_group_db", e.key, field,
                                "the evolving skill \"" + id + "\" does not require a skill of group " +
                                    std::to_string(group));
                }
            }
        }
    }

    void checkReachedContent() {
        checkRowTexts();
        checkLevelRewards();
        checkRecipeHalves();
    }

    // ---- resources/cConfig.json ----
    void checkSdkConfig() {
        const fs::path folder = root / "resources";
        // A root without this folder is accepted with a note. Once the folder exists, the file
        // itself is required.
        if (!fs::is_directory(folder)) {
            report.notes.push_back("cConfig not checked: the assets root has no resources folder");
            return;
        }
        std::string text;
        if (!readText(folder / "cConfig.json", text)) {
            problem(kSdkConfigTable, "", "", "file missing: " + (folder / "cConfig.json").string());
            return;
        }
        // The rules for the content are in a free function, so a text can be checked without a
        // folder or a Checker.
        checkSdkConfigText(text, report.problems);
    }

    // Loads the tables and then calls the passes one after another. Several passes stay silent
    // about a fault because another one reports it, so leaving one out can hide faults that look
    // covered elsewhere.
    void run() {
        std::string text;
        fs::path cfg = root / "Game/cfg/allCfgDb.json";
        // The one failure that ends the run: without tables every other pass would report only the
        // consequences.
        if (!readText(cfg, text)) {
            problem("allCfgDb.json", "", "", "file missing: " + cfg.string());
            return;
        }
        db_d::CfgLoadCtx ctx;
        ctx.file = CfgLoader::CFG_PATH;
        CfgLoader::parse(text, all, ctx);
        // Problems found while parsing come first in the report. Those that belong to no table get
        // the file's name, so that the printed line has something in the table column.
        for (CfgProblem& p : ctx.problems) {
            if (p.table.empty()) p.table = "allCfgDb.json";
            report.problems.push_back(std::move(p));
        }
        // Must follow the parse, because checking skills looks up weapons, roles and bullets, and
        // must precede the other passes, which look up skills.
        loadSkills();
        checkBullets();
        checkRoles();
        checkMapsAndWaves();
        checkProgression();
        // Fills monsterTemplates, which asset consults, so it comes before the screen checks that
        // also call asset.
        checkAssets();
        checkMapTemplates();
        checkMonsterTemplates();
        checkClassSlots();
        checkWeaponKinds();
        checkDropRings();
        checkPositions();
        checkQuestBosses();
        checkRunEnd();
        checkBosses();
        minimums();
        checkWidgetContent();
        checkAdvertPoints();
        checkBuildings();
        checkShopScreens();
        checkMenuScreens();
        checkLevelUpScreens();
        checkMapCards();
        checkRunEndScreens();
        checkSdkConfig();
        checkReachedContent();
        checkSdkModuleList();
        // Comes last because several passes add to the count. The keys passed over are mentioned
        // in one note with their folders, and not as problems.
        if (pendingAssets > 0) {
            std::string folders;
            for (const std::string& f : pendingFolders)
                folders += (folders.empty() ? "" : ", ") + f;
            report.notes.push_back(std::to_string(pendingAssets) +
                                   " asset keys not checked: their folders do not exist yet (" + folders +
                                   ")");
        }
    }
};

} // namespace

// Checks the text of cConfig.json and appends to the caller's list without clearing it. A key's
// type follows from its two-character prefix, apart from a few keys with rules of their own; keys
// with other prefixes are accepted with any value.
void checkSdkConfigText(const std::string& text, std::vector<CfgProblem>& problems) {
    auto problem = [&](const std::string& row, const std::string& field, std::string message) {
        problems.push_back(CfgProblem{kSdkConfigTable, row, field, std::move(message), false});
    };
    std::string why;
    std::optional<plat::Json> parsed = plat::tryParseJson(text, {}, why);
    // Without a parsed object there are no keys to look at, so these two faults end the check.
    if (!parsed) return problem("", "", "not JSON: " + why);
    if (!parsed->is_object())
        return problem("", "", std::string("expected an object, got ") + jsonKindName(*parsed));
    static const std::set<std::string> addressKeys = {"s_sdk_tessel_addr", "s_sdk_quorvane_url",
                                                      "s_sdk_cdk_url"};
    for (const auto& [key, value] : parsed->items()) {
        const std::string prefix = prefixOf(key);
        // The keys with special rules must be tested before the prefixes. This one starts with
        // "s_" but holds a bool, so the text rule further down would reject its proper value.
        if (key == "s_common_close_tessel") {
            if (!value.is_boolean())
                problem(key, "", std::string("expected a bool, got ") + jsonKindName(value));
        } else if (addressKeys.count(key)) {
            // The type is tested first because reading a value of another type as a text would
            // throw.
            if (!value.is_string() || !plat::Url::parseAbsolute(value.get<std::string>()))
                problem(key, "", "expected an absolute http(s) address, got " + plat::dumpJson(value));
        } else if (prefix == "i_") {
            // Two tests are needed: 3000000000 is an integer in JSON but does not fit into 32
            // bits, so the number is written out again and parsed within that range. A value such
            // as 1.5 fails the first test already.
            if (!value.is_number_integer() || !plat::Fmt::parseInt(plat::dumpJson(value)))
                problem(key, "", std::string("expected a 32-bit integer, got ") + jsonKindName(value));
        } else if (prefix == "s_") {
            if (!value.is_string())
                problem(key, "", std::string("expected a text, got ") + jsonKindName(value));
        } else if (prefix == "t_" || prefix == "o_") {
            if (!value.is_object() && !value.is_array())
                problem(key, "", std::string("expected an object or an array, got ") + jsonKindName(value));
        }
    }
    // The remote defaults arrive as the service's would: texts converted by their own prefix.
    auto defaults = parsed->find("t_sdk_tessel_default_tessel");
    // The block of defaults is optional. If the key is there with some other type, the loop above
    // has judged it by its "t_" prefix.
    if (defaults == parsed->end() || !defaults->is_object()) return;
    for (const auto& [key, value] : defaults->items()) {
        const std::string row = "t_sdk_tessel_default_tessel";
        // Inside this block each value is a text, even for numbers and objects, so "i_" expects
        // "12" here where the top level expects 12.
        if (!value.is_string()) {
            problem(row, key, std::string("a remote default must be a text, got ") + jsonKindName(value));
            continue;
        }
        const std::string& v = value.get_ref<const std::string&>();
        const std::string prefix = prefixOf(key);
        if (prefix == "i_" && !plat::Fmt::parseInt(v)) {
            problem(row, key, "\"" + v + "\" is not a 32-bit integer");
        } else if (prefix == "t_" || prefix == "o_") {
            // The text must itself be JSON that holds an object or an array. Parsing succeeds for
            // a bare number or word in quotes too, which is why the kind is tested afterwards.
            std::string jsonWhy;
            auto j = plat::tryParseJson(v, {}, jsonWhy);
            if (!j)
                problem(row, key, "not JSON: " + jsonWhy);
            else if (!j->is_object() && !j->is_array())
                problem(row, key, std::string("expected an object or an array, got ") + jsonKindName(*j));
        }
    }
}

// Runs the whole check on a fresh Checker, so no caches or counts carry over from one call to the
// next.
ContentReport checkContent(const std::string& assetsRoot) {
    Checker c;
    c.root = assetsRoot;
    c.run();
    // A member of a local object is not moved by a plain return, so the move is written out to
    // avoid copying the lists of messages.
    return std::move(c.report);
}

// Prints one line per finding, problems first, then the summary, warnings and notes, and ends with
// a verdict. The return value follows the verdict, 0 for ok and 1 otherwise, so it can serve as
// the exit code of a program.
int runContentCheck(const std::string& assetsRoot, std::ostream& out) {
    ContentReport r = checkContent(assetsRoot);
    for (const CfgProblem& p : r.problems) {
        out << "table " << p.table;
        // Row and field are left out when empty, so a fault of a whole file prints as the table
        // and the message alone.
        if (!p.row.empty()) out << ", row " << p.row;
        if (!p.field.empty()) out << ", field " << p.field;
        out << ": " << p.message << "\n";
    }
    for (const std::string& s : r.summary)
        out << s << "\n";
    for (const std::string& w : r.warnings)
        out << "warning: " << w << "\n";
    for (const std::string& n : r.notes)
        out << "note: " << n << "\n";
    out << (r.ok() ? "content ok" : std::to_string(r.problems.size()) + " problem(s)") << "\n";
    return r.ok() ? 0 : 1;
}
