// The shipped content reaches every part of the battle: each weapon and bullet kind the battle has
// is won through the skill draft and fires; every level-up offers a full draft; the evolution
// recipes work in play; the drops, the monster sequences, the sounds and the texts are all there.
// Each test runs the shipped configuration and skill file on the battle fixture.
#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "battle/BattleTest.h"
#include "battle/EntityDropItem.h"
#include "battle/EntitySkill.h"
#include "battle/Hero.h"
#include "combat/EntityBullet.h"
#include "combat/EntityRole.h"
#include "combat/EntityWeapon.h"
#include "combat/Monster.h"
#include "core/LanguageIds.h"
#include "core/Seams.h"
#include "core/db.h"
#include "platform/audio/Audio.h"
#include "platform/sys/FileSys.h"
#include "progression/mgrMap.h"
#include "progression/mgrSkill.h"
#include "progression/mgrSound.h"
#include "screens/ScreenAssets.h"
#include "ui/ViewBase.h"

namespace {

namespace fs = std::filesystem;
using Ids = std::vector<std::string>;
using Skill = SkillStruct::sSkill;

const fs::path kAssets = NW_ASSETS_DIR;

bool adds(const SkillStruct::sSkillOperate& op, std::string& weapon) {
    const bool hero = op.targetType == SkillStruct::TargetType::英雄 && op.roleProp == SkillStruct::HeroProp::增加武器_S;
    const bool role =
        op.targetType == SkillStruct::TargetType::角色通用 && op.towerProp == SkillStruct::RoleProp::增加武器_S;
    if (hero || role) weapon = op.param.strValue;
    return hero || role;
}

// The weapon ids a skill adds.
Ids weaponsOf(const Skill& s) {
    Ids out;
    std::string w;
    for (const auto& op : s.operateList)
        if (adds(op, w)) out.push_back(w);
    return out;
}

bool drawable(const Skill& s) {
    return s.type == SkillStruct::SkillType::技能 || s.type == SkillStruct::SkillType::物品;
}

// Both texts of a language id.
std::string textFault(const std::string& id) {
    if (id.empty()) return {};
    const db_d::language_db* row = db::get_language_db_map().get(id);
    if (!row) return "\"" + id + "\" has no text row";
    if (row->english.empty() || row->chinese.empty()) return "\"" + id + "\" lacks a language";
    return {};
}

std::set<std::string> rolesOf(const std::string& map);

class ContentReach : public nwtest::BattleTest {
  protected:
    void SetUp() override {
        worldOptions.shippedConfig = true;
        BattleTest::SetUp();
        if (HasFatalFailure()) return;
        const auto skills = plat::FileSys::readAllText(kAssets / "Game/cfg/skill_data.json");
        ASSERT_TRUE(skills);
        nwtest::BattleFixture::useSkills(*skills);
        // The level screen's maps, with the remote defaults the SDK hands over at boot.
        const auto text = plat::FileSys::readAllText(kAssets / "resources/cConfig.json");
        ASSERT_TRUE(text);
        const nlohmann::json config = nlohmann::json::parse(*text);
        ASSERT_TRUE(db::tessel_db::assignText(config.at("t_sdk_tessel_default_tessel").dump()));
        maps = mgrMap::getMapList(0);
        db::tessel_db::reset();
        ASSERT_GE(maps.size(), 3u);
    }
    void TearDown() override {
        if (GameManager::Inst) bf().endBattle();
        BattleTest::TearDown();
    }
    std::string errors() const { return ::testing::PrintToString(log.texts(plat::LogLevel::Error)); }
    Hero* hero() { return bf().hero(); }

    void begin(const std::string& map, const std::string& heroId) {
        if (GameManager::Inst) bf().endBattle();
        ASSERT_TRUE(bf().startBattle(map, heroId)) << errors();
        ASSERT_TRUE(bf().framesUntil([] { return GameManager::Inst->hero->entity().bLoaded; })) << errors();
        offersSeen = Seams::callsOf("Panel_shengji").size();
    }
    // Frames with the hero kept alive.
    void play(int frames) {
        for (int i = 0; i < frames && GameManager::Inst; ++i) {
            if (Hero* h = hero()) {
                h->setCurHp(h->roleData ? h->roleData->maxHp : 1);
                h->setLeftInvincibleTime(1);
            }
            bf().frames(1);
            for (EntityBase* b : gm().bulletList.getList())
                if (auto* eb = dynamic_cast<EntityBullet*>(b); eb && eb->bulletDb) bulletKinds.insert(eb->bulletDb->classId);
        }
    }
    // The ids every draw of the running battle can give now (the draft's own filter, no limit).
    Ids drawableNow() {
        Ids out;
        for (const Skill* s : mgrSkill::randomSkills(99999, 9999, false))
            out.push_back(s->id);
        return out;
    }
    // Takes a skill the way a card is taken, after checking that the draft offers it now.
    bool take(const std::string& id) {
        const Ids now = drawableNow();
        if (std::find(now.begin(), now.end(), id) == now.end()) return false;
        return hero()->addSkill(id) != nullptr;
    }
    Ids heroWeapons() {
        Ids out;
        for (const EntityWeapon* w : hero()->weaponList)
            if (w) out.push_back(w->getId());
        return out;
    }
    bool holds(const std::string& weapon) {
        const Ids w = heroWeapons();
        return std::find(w.begin(), w.end(), weapon) != w.end();
    }
    std::set<int> heroItemGroups() {
        std::set<int> g;
        for (const auto& s : hero()->skillList)
            if (s && s->skillData && s->skillData->type == SkillStruct::SkillType::物品) g.insert(s->skillData->group);
        return g;
    }
    // Monsters round the hero, so that aimed weapons find targets.
    void ring(const std::string& monster, int n, float radius) {
        const plat::Vec2 at = hero()->position();
        for (int i = 0; i < n; ++i) {
            const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
            bf().spawnMonster(monster, {at.x + radius * std::cos(a), at.y + radius * std::sin(a)});
        }
    }
    // The skills to take, in order, before `id` can be drawn: its required skills first.
    Ids pathTo(const std::string& id, std::set<std::string> seen = {}) {
        const Skill* s = mgrSkill::getSkill(id);
        if (!s || !seen.insert(id).second) return {};
        Ids out;
        const size_t need = s->isIncludeAllSkill ? s->includeSkill.size() : std::min<size_t>(1, s->includeSkill.size());
        for (size_t i = 0; i < need; ++i)
            for (const std::string& p : pathTo(s->includeSkill[i], seen))
                if (std::find(out.begin(), out.end(), p) == out.end()) out.push_back(p);
        out.push_back(id);
        return out;
    }
    // Roster heroes (not hidden), with their starting weapons.
    static std::map<std::string, Ids> rosterHeroes() {
        std::map<std::string, Ids> out;
        for (const auto& e : db::get_role_db_map())
            if (e.value.type == -1 && !e.value.hide) {
                const Skill* s = mgrSkill::getSkill(e.value.skillId);
                out[e.key] = s ? weaponsOf(*s) : Ids{};
            }
        return out;
    }

    Ids maps;
    size_t offersSeen = 0;
    std::set<int> bulletKinds;
};

TEST_F(ContentReach, EveryWeaponAndBulletKindIsWonThroughTheDraftAndFires) {
    std::set<int> weaponKinds, bulletKindsBuilt;
    for (int c = 0; c < EntityWeapon::kWeaponSlots; ++c)
        if (EntityWeapon::hasWeaponClass(c)) weaponKinds.insert(c);
    for (int c = 0; c < GameManager::kBulletSlots; ++c)
        if (GameManager::hasBulletClass(c)) bulletKindsBuilt.insert(c);
    ASSERT_FALSE(weaponKinds.empty());

    auto classOf = [](const std::string& w) {
        const db_d::weapon_db* r = db::get_weapon_db_map().get(w);
        return r ? r->classId : -1;
    };
    std::set<int> reached;
    // Every hero of the roster starts with its own weapon, which fires.
    const auto heroes = rosterHeroes();
    ASSERT_GE(heroes.size(), 3u);
    for (const auto& [id, start] : heroes) {
        begin(maps[0], id);
        if (HasFatalFailure()) return;
        for (const std::string& w : start) {
            EXPECT_TRUE(holds(w)) << "hero " << id << " starts without " << w;
            reached.insert(classOf(w));
        }
        ring("2001", 8, 2.5f);
        play(90);
    }

    // Every other weapon the draft gives: a skill is taken (with the skills it needs first) when
    // its weapon brings a kind not seen yet, and the weapon fires at a ring of monsters.
    auto chainKinds = [](const std::string& w) {
        std::set<int> kinds;
        const db_d::weapon_db* row = db::get_weapon_db_map().get(w);
        Ids todo{row ? row->bulletId : std::string()};
        std::set<std::string> seen;
        while (!todo.empty()) {
            const std::string b = todo.back();
            todo.pop_back();
            const db_d::bullet_db* r = b.empty() || !seen.insert(b).second ? nullptr : db::get_bullet_db_map().get(b);
            if (!r) continue;
            kinds.insert(r->classId);
            todo.insert(todo.end(), {r->linkBulletId, r->boomBulletId, r->fenLieBulletId, r->nextBulletId});
        }
        return kinds;
    };
    auto owned = [&](const std::string& id) {
        return std::any_of(hero()->skillList.begin(), hero()->skillList.end(),
                           [&](const auto& k) { return k && k->skillId == id; });
    };
    auto fresh = [&] {
        begin(maps[0], heroes.begin()->first);
        GameManager::gameTime = 600; // past every map's wait for the evolved weapons
    };
    fresh();
    if (HasFatalFailure()) return;
    for (const Skill& s : mgrSkill::skillList) {
        if (!drawable(s) || !s.includeTower.empty() || (s.weight < 1 && !s.bSuper)) continue;
        const Ids ws = weaponsOf(s);
        const bool brings = std::any_of(ws.begin(), ws.end(), [&](const std::string& w) {
            const std::set<int> k = chainKinds(w);
            return !reached.contains(classOf(w)) ||
                   std::any_of(k.begin(), k.end(), [&](int b) { return !bulletKinds.contains(b); });
        });
        if (ws.empty() || !brings) continue;
        Ids path;
        for (const std::string& step : pathTo(s.id))
            if (!owned(step)) path.push_back(step);
        if (heroWeapons().size() + path.size() > 5 || heroItemGroups().size() + path.size() > 5) {
            fresh();
            if (HasFatalFailure()) return;
            path = pathTo(s.id);
        }
        bool ok = true;
        for (const std::string& step : path)
            if (!take(step)) {
                ok = false;
                break;
            }
        EXPECT_TRUE(ok) << "the draft never offers " << s.id;
        for (const std::string& w : ws)
            if (holds(w)) {
                reached.insert(classOf(w));
                // The weapon list shows its name and description.
                EXPECT_EQ(textFault(db::get_weapon_db_map().get(w)->name), "") << w;
                EXPECT_EQ(textFault(db::get_weapon_db_map().get(w)->desc), "") << w;
            }
        ring("2001", 8, 2.5f);
        play(120);
    }

    // A kind that only monsters carry comes with the monster whose row gives it...
    for (int kind : weaponKinds) {
        if (reached.contains(kind)) continue;
        for (const auto& e : db::get_role_db_map()) {
            const Skill* s = e.value.type == 0 ? mgrSkill::getSkill(e.value.skillId) : nullptr;
            if (!s) continue;
            const Ids w = weaponsOf(*s);
            if (std::none_of(w.begin(), w.end(), [&](const std::string& x) { return classOf(x) == kind; })) continue;
            // ... and the monster comes in a level's waves.
            if (std::none_of(maps.begin(), maps.end(), [&](const std::string& map) { return rolesOf(map).contains(e.key); }))
                continue;
            IBattleMonster* m = bf().spawnMonster(e.key, hero()->position() + plat::Vec2{1.5f, 0});
            ASSERT_TRUE(m) << e.key;
            play(60);
            if (auto* r = dynamic_cast<EntityRole*>(&m->entity()))
                for (const EntityWeapon* x : r->weaponList)
                    if (x && x->weaponDb) reached.insert(x->weaponDb->classId);
            play(60);
            break;
        }
    }
    for (int kind : weaponKinds)
        EXPECT_TRUE(reached.contains(kind)) << "weapon kind " << kind << " is never won";
    for (int kind : bulletKindsBuilt)
        EXPECT_TRUE(bulletKinds.contains(kind)) << "bullet kind " << kind << " never flies";
    EXPECT_EQ(log.count(plat::LogLevel::Error), 0u) << errors();
}


// Every level-up on every level of the screen offers a full draft, up to the last level.
TEST_F(ContentReach, EveryLevelUpOffersAFullDraft) {
    for (const std::string& map : maps) {
        begin(map, rosterHeroes().begin()->first);
        if (HasFatalFailure()) return;
        int levels = 0;
        while (GameManager::maxExp > 0 && levels < 200) {
            gm().addExp(GameManager::maxExp);
            bf().frames(1);
            const auto shown = Seams::callsOf("Panel_shengji");
            ASSERT_GT(shown.size(), offersSeen) << "no offer at level " << GameManager::curExpLevel;
            for (; offersSeen < shown.size(); ++offersSeen) {
                const Ids ids = std::any_cast<Ids>(shown[offersSeen].args.at(0));
                EXPECT_GE(ids.size(), 3u) << "map " << map << ", level " << GameManager::curExpLevel << [&] {
                    std::string t;
                    for (const auto& k : hero()->skillList)
                        if (k && k->skillData) t += k->skillId + "/" + std::to_string(k->skillData->group) + " ";
                    return t;
                }();
                for (const std::string& id : ids) {
                    const Skill* s = mgrSkill::getSkill(id);
                    ASSERT_TRUE(s) << id;
                    // The card shows the skill's name and description in either language.
                    EXPECT_EQ(textFault(s->name), "") << id;
                    EXPECT_EQ(textFault(s->desc), "") << id;
                }
                // Cards taken in turn: first, second, third.
                if (!ids.empty()) hero()->addSkill(ids[static_cast<size_t>(levels) % ids.size()]);
            }
            ++levels;
        }
        EXPECT_GE(levels, 20) << map;
        EXPECT_EQ(GameManager::curExpLevel, mgrSkill::maxLevel) << map;
    }
    EXPECT_EQ(log.count(plat::LogLevel::Error), 0u) << errors();
}

// Each recipe's weapon and partner are taken through the draft; only then does a chest offer the
// evolution, and taking it puts the evolved weapon in the weapon's place.
TEST_F(ContentReach, ThreeEvolutionRecipesWorkInPlay) {
    int worked = 0;
    for (const auto& e : db::get_super_group_db_map()) {
        if (worked >= 3) break;
        const db_d::super_group_db& r = e.value;
        const Skill *weapon = mgrSkill::getOne(r.group1), *partner = mgrSkill::getOne(r.group2),
                    *evolved = mgrSkill::getOne(r.finalGroup);
        if (!weapon || !partner || !evolved || !drawable(*weapon) || weaponsOf(*weapon).empty() ||
            weaponsOf(*evolved).empty())
            continue;
        const std::string base = weaponsOf(*weapon)[0], next = weaponsOf(*evolved)[0];
        begin(maps[0], rosterHeroes().begin()->first);
        if (HasFatalFailure()) return;
        GameManager::gameTime = 600; // past the map's wait for the evolved weapons
        auto chestOffers = [&] {
            Ids out;
            for (const Skill* s : mgrSkill::randomSkills(5, 1, true))
                out.push_back(s->id);
            return out;
        };
        auto offered = [&](const Ids& ids) { return std::find(ids.begin(), ids.end(), evolved->id) != ids.end(); };
        ASSERT_TRUE(take(weapon->id)) << "recipe " << e.key;
        EXPECT_FALSE(offered(drawableNow())) << "recipe " << e.key << ": evolves without its partner";
        ASSERT_TRUE(take(partner->id)) << "recipe " << e.key;
        ASSERT_TRUE(holds(base));
        bool seen = false;
        for (int i = 0; i < 50 && !seen; ++i)
            seen = offered(chestOffers());
        ASSERT_TRUE(seen) << "recipe " << e.key << ": no chest offers " << evolved->id;
        ASSERT_TRUE(hero()->addSkill(evolved->id));
        play(30);
        EXPECT_TRUE(holds(next)) << "recipe " << e.key;
        EXPECT_FALSE(holds(base)) << "recipe " << e.key;
        ++worked;
    }
    EXPECT_EQ(worked, 3);
    EXPECT_EQ(log.count(plat::LogLevel::Error), 0u) << errors();
}


// The roles a level spawns: its waves (and their groups), its nights, the extra waves of those
// monsters, its map objects and its fire object.
std::set<std::string> rolesOf(const std::string& map) {
    std::set<std::string> roles, waves;
    if (const auto* lv = db::get_level_db_map().get(map))
        for (const auto& r : *lv)
            waves.insert(r.waveId);
    if (const auto* dn = db::get_day_night_db_map().get(map))
        for (const auto& r : *dn)
            waves.insert(r.waveId);
    std::set<std::string> done;
    while (!waves.empty()) {
        const std::string w = *waves.begin();
        waves.erase(waves.begin());
        if (!done.insert(w).second) continue;
        const auto* list = db::get_monster_wave_db_map().get(w);
        if (!list) continue;
        for (const auto& e : *list) {
            std::vector<std::string> ids = e.monsterIdList;
            for (const std::string& g : e.groupIdList)
                if (const auto* group = db::get_monster_group_db_map().get(g))
                    for (const auto& m : *group)
                        ids.push_back(m.monsterId);
            for (const std::string& id : ids)
                if (roles.insert(id).second)
                    if (const auto* r = db::get_role_db_map().get(id); r && r->monsterWave.size() == 2)
                        waves.insert(r->monsterWave[1]);
        }
    }
    if (const db_d::map_db* m = db::get_map_db_map().get(map)) {
        for (const auto* o : {&m->mapObj1, &m->mapObj2, &m->mapObj3, &m->mapObj4, &m->mapObj5, &m->mapObj6,
                              &m->mapObj7})
            if (o->size() == 3) roles.insert((*o)[0]);
        if (!m->fireId.empty()) roles.insert(m->fireId);
    }
    return roles;
}

// Every drop kind a monster or the map can leave comes from the levels' own rows: small and large
// gems, coins, health, the magnet, chests, skill pickups and the map's scattered items. Each role
// that leaves one is killed in play a few times and its drops are looked at.
TEST_F(ContentReach, TheLevelsLeaveEveryKindOfDrop) {
    std::set<std::string> kinds;
    for (const std::string& map : maps) {
        begin(map, rosterHeroes().begin()->first);
        if (HasFatalFailure()) return;
        auto look = [&] {
            for (EntityDropItem* d : gm().dropItemList.getList()) {
                if (!d) continue;
                switch (d->type) {
                case EntityDropType::Exp:
                    kinds.insert(d->poolKey.find("Exp2") != std::string::npos ? "large gem" : "small gem");
                    break;
                case EntityDropType::Coin: kinds.insert("coin"); break;
                case EntityDropType::Hp: kinds.insert("health"); break;
                case EntityDropType::Pickup: kinds.insert("magnet"); break;
                case EntityDropType::Box1:
                case EntityDropType::Box2:
                case EntityDropType::Box3: kinds.insert("chest"); break;
                case EntityDropType::Skill: kinds.insert("skill pickup"); break;
                case EntityDropType::CustomItem: kinds.insert("map item"); break;
                default: kinds.insert("other"); break;
                }
            }
        };
        look(); // the map's scattered items and objects lie there from the start
        for (const std::string& id : rolesOf(map)) {
            const db_d::role_db* r = db::get_role_db_map().get(id);
            ASSERT_TRUE(r) << map << ": " << id;
            const bool drops = r->bDropBox || (!r->dropSkillId.empty() && r->dropSkillRate > 0) ||
                               (r->type == 1 && (r->coinWeight > 0 || r->hpWeight > 0 || r->pickupWeight > 0)) ||
                               (r->expRate > 0 && r->exp >= db::game_cnf::exp_yellow_view);
            if (!drops) continue;
            // Chance drops need a few kills; a boss's rows are certain.
            for (int k = 0, n = r->classId == 0 ? 12 : 1; k < n; ++k) {
                IBattleMonster* m = bf().spawnMonster(id, hero()->position() + plat::Vec2{6.0f, 0.5f * k});
                ASSERT_TRUE(m) << id;
                bf().frames(2);
                if (auto* role = dynamic_cast<EntityRole*>(&m->entity())) role->hurt(1.0e9f, 0);
                play(3);
                look();
            }
        }
        play(60);
        look();
    }
    const std::set<std::string> want = {"small gem", "large gem", "coin",         "health",
                                        "magnet",    "chest",     "skill pickup", "map item"};
    for (const std::string& k : want)
        EXPECT_TRUE(kinds.contains(k)) << "no level leaves a " << k;
    EXPECT_FALSE(kinds.contains("other"));
    EXPECT_EQ(log.count(plat::LogLevel::Error), 0u) << errors();
}

// At least six kinds of monster on the levels have art of their own, played as sequences of
// several frames for moving, standing and dying.
TEST_F(ContentReach, SixMonsterKindsMoveAndDieInSequencesOfTheirOwn) {
    std::set<std::string> monsters;
    for (const std::string& map : maps)
        for (const std::string& id : rolesOf(map))
            if (const auto* r = db::get_role_db_map().get(id); r && r->type == 0 && r->classId == 0)
                monsters.insert(id);
    std::set<std::string> good, frames;
    for (const std::string& id : monsters) {
        const std::string key = db::get_role_db_map().get(id)->prefab;
        const auto text = plat::FileSys::readAllText(kAssets / key.substr(key.rfind("Assets/", 0) == 0 ? 7 : 0));
        ASSERT_TRUE(text) << id << ": " << key;
        const nlohmann::json tpl = nlohmann::json::parse(*text, nullptr, false);
        std::map<std::string, std::set<std::string>> anims;
        std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& n) {
            if (!n.is_object()) return;
            for (const auto& c : n.value("components", nlohmann::json::array()))
                if (c.value("type", "") == "SpriteSheetPlayer")
                    for (const auto& a : c["props"].value("anims", nlohmann::json::array()))
                        for (const auto& f : a.value("sprites", nlohmann::json::array()))
                            anims[a.value("name", "")].insert(f.value("sprite", ""));
            for (const auto& ch : n.value("children", nlohmann::json::array()))
                walk(ch);
        };
        walk(tpl.value("root", nlohmann::json::object()));
        bool ok = true;
        for (const char* seq : {"run", "idle", "dead"})
            ok = ok && anims[seq].size() >= 2;
        // Art of its own: its running frames are no other monster's.
        for (const std::string& f : anims["run"])
            ok = frames.insert(f).second && ok;
        if (ok) good.insert(id);
    }
    EXPECT_GE(good.size(), 6u) << ::testing::PrintToString(good);
}

// Music for each level, a shot sound for each weapon kind, the hit, pickup, level-up and button
// sounds: all named by the rows (or fixed by the battle) and shipped.
TEST_F(ContentReach, EverySoundTheBattlePlaysIsShipped) {
    const fs::path sound = kAssets / "Game/sound";
    for (const std::string& map : maps) {
        const db_d::map_db* m = db::get_map_db_map().get(map);
        ASSERT_TRUE(m);
        EXPECT_FALSE(m->music.empty()) << map;
        EXPECT_TRUE(fs::exists(sound / m->music)) << map << ": " << m->music;
    }
    std::map<int, std::string> shot; // weapon kind -> a shot sound of one of its weapons
    for (const auto& e : db::get_weapon_db_map())
        if (const auto* b = db::get_bullet_db_map().get(e.value.bulletId); b && !b->startSound.empty())
            if (fs::exists(sound / b->startSound)) shot.emplace(e.value.classId, b->startSound);
    for (int c = 0; c < EntityWeapon::kWeaponSlots; ++c)
        if (EntityWeapon::hasWeaponClass(c)) EXPECT_TRUE(shot.contains(c)) << "weapon kind " << c << " fires silently";
    const db_d::sound_db* button = db::get_sound_db_map().get("btn");
    ASSERT_TRUE(button);
    for (const std::string f : {std::string(Monster::kHitSound), std::string(EntityDropItem::kPickSound),
                                std::string(ScreenAssets::kLevelUpSound), button->fileName})
        EXPECT_TRUE(fs::exists(sound / f)) << f;
}

// The settings' switches: with music and sound off a whole stretch of battle plays nothing at all;
// switched on, the same stretch plays the level's music, shots, hits, pickups, level-up and a button.
TEST_F(ContentReach, TheSettingsSwitchesSilenceTheBattle) {
    plat::RecordingAudioBackend& audio = engine().service<plat::AudioService>().useRecording();
    bf().root->addComponent<mgrSound>();
    auto stretch = [&] {
        begin(maps[0], rosterHeroes().begin()->first);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(take("17101")); // the axe's throw has a sound
        ring("2001", 8, 1.5f);
        play(120);
        gm().addExp(GameManager::maxExp);
        mgrSound::playSound(ScreenAssets::kLevelUpSound); // as the level-up screen does
        if (ExportViewTool::playSound) ExportViewTool::playSound("btn.ogg"); // as a button does
        play(30);
    };
    auto played = [&] {
        std::set<std::string> out;
        for (const auto& c : audio.calls())
            if (c.op == "play" || c.op == "playMusic") out.insert(fs::path(c.clip).filename().string());
        return out;
    };
    mgrSound::setMusicEnabled(false);
    mgrSound::setSoundEnabled(false);
    stretch();
    if (HasFatalFailure()) return;
    EXPECT_TRUE(played().empty()) << ::testing::PrintToString(played());

    audio.clearCalls();
    mgrSound::setMusicEnabled(true);
    mgrSound::setSoundEnabled(true);
    stretch();
    if (HasFatalFailure()) return;
    const std::set<std::string> heard = played();
    for (const std::string f : {db::get_map_db_map().get(maps[0])->music, std::string(Monster::kHitSound),
                                std::string(EntityDropItem::kPickSound), std::string(ScreenAssets::kLevelUpSound),
                                std::string("btn.ogg"), db::get_bullet_db_map().get("1101")->startSound})
        EXPECT_TRUE(heard.contains(f)) << f << " in " << ::testing::PrintToString(heard);
}


// The texts the screens and the battle read by number, and those of what the level screen and the
// hero cards show, are there in English and Chinese.
TEST_F(ContentReach, TheTextsOfTheScreensHaveBothLanguages) {
    for (std::string_view id : LanguageIds::used)
        EXPECT_EQ(textFault(std::string(id)), "");
    for (const std::string& map : maps) {
        const db_d::map_db* m = db::get_map_db_map().get(map);
        ASSERT_TRUE(m);
        EXPECT_EQ(textFault(m->name), "") << map;
        EXPECT_EQ(textFault(m->desc), "") << map;
    }
    for (const auto& [id, weapons] : rosterHeroes()) {
        const db_d::role_db* r = db::get_role_db_map().get(id);
        EXPECT_EQ(textFault(r->name), "") << id;
        EXPECT_EQ(textFault(r->desc), "") << id;
        for (const std::string& w : weapons) {
            const db_d::weapon_db* row = db::get_weapon_db_map().get(w);
            ASSERT_TRUE(row) << w;
            EXPECT_EQ(textFault(row->name), "") << w;
            EXPECT_EQ(textFault(row->desc), "") << w;
        }
    }
}

}  // namespace
