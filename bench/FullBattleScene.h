// The full battle scene of the shipped content shared by the full battle benchmarks: the crypt map
// "13" with the shipped configuration and skills, hero "1001" with its starting weapon and four more
// weapons of other kinds, N shipped monsters of six kinds following it, N/2 drops of three kinds and
// N bullets of those weapons kept among them (topped up each frame as they end, as are the monsters
// they kill; the chests the kills drop are taken off again), the map's spawners running, physics.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <string>
#include <vector>

#include "BattleScenes.h"
#include "BenchTempDir.h"
#include "battle/BattleFixture.h"
#include "battle/EntityDropItem.h"
#include "battle/GameManager.h"
#include "battle/Hero.h"
#include "combat/EntityBullet.h"
#include "combat/EntityRole.h"
#include "combat/EntityWeapon.h"
#include "core/db.h"
#include "platform/core/Engine.h"
#include "platform/render/Camera.h"
#include "platform/scene/World.h"
#include "platform/sys/FileSys.h"

namespace nwbench {

inline constexpr const char* kMap = "13";
inline constexpr const char* kHero = "1001";
inline constexpr const char* kMonsters[] = {"2001", "2003", "2007", "2002", "2008", "2009"};
// Weapons of other kinds beside the starting knives: axe, whip, flask and saw ring.
inline constexpr const char* kWeaponSkills[] = {"17101", "17103", "17106", "17123"};

// Starts the process's peak resident memory afresh from what it holds now, free heap memory handed
// back to the system first.
inline void resetPeakResident() {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}
inline double peakResidentMb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return -1;
}

struct FullScene {
    TempDir data{"nightwave-battle-full-bench"};
    std::unique_ptr<plat::Engine> engine;
    std::unique_ptr<nwtest::BattleFixture> bf;
    plat::Vec2 hero{0, 0};
    float speed = 0;
    int monsters = 0, drops = 0, n = 0;
    std::vector<EntityWeapon*> weapons;
    size_t nextShot = 0;
    std::vector<int> out;   // bullets out per weapon, counted at each top-up
    std::vector<int> kinds; // monsters left per kind, counted at each refill
    int respawned = 0;
    bool ok = false;

    // With `draw` the cameras stay on, for the draw benchmark; otherwise nothing is drawn.
    explicit FullScene(int n, bool draw = false) {
        engine = battleEngine(data);
        bf = std::make_unique<nwtest::BattleFixture>(*engine);
        nwtest::BattleWorld::Options o;
        o.shippedConfig = true;
        if (!bf->setUp(o)) return;
        const auto skills =
            plat::FileSys::readAllText(std::filesystem::path(NW_ASSETS_DIR) / "Game/cfg/skill_data.json");
        if (!skills) return;
        nwtest::BattleFixture::useSkills(*skills);
        if (!bf->startBattle(kMap, kHero)) return;
        std::vector<plat::Camera*> cams;
        engine->world().forEach<plat::Camera>([&](plat::Camera& cam) { cams.push_back(&cam); });
        for (plat::Camera* cam : cams)
            cam->setEnabled(draw);
        Hero* h = bf->hero();
        if (!h) return;
        h->setLeftInvincibleTime(1e9f);
        for (const char* s : kWeaponSkills)
            h->addSkill(s);
        hero = h->position();
        const db_d::role_db* first = db::get_role_db(kMonsters[0]);
        speed = first ? first->speed * GameManager::moveSpeedAdd : 1.0f;
        for (int i = 0; i < n; ++i)
            if (bf->spawnMonster(kMonsters[i % 6], monsterStart(i, hero))) ++monsters;
        const EntityDropType kinds[] = {EntityDropType::Exp, EntityDropType::Coin, EntityDropType::Hp};
        for (int i = 0; i < n / 2; ++i)
            if (bf->drop(kinds[i % 3], 1, dropStart(i, hero))) ++drops;
        for (EntityWeapon* w : h->weaponList)
            if (w && w->canFire()) weapons.push_back(w);
        this->n = n;
        topUp();
        ok = monsters == n && weapons.size() >= 3;
    }
    // The hero's weapons' bullets among the crowd until the battle holds n of them, each new one of
    // the weapon with the fewest bullets out, so every kind keeps its share and an ended bullet is
    // replaced by one of its own kind (taken back from its pool).
    void topUp() {
        auto* shooter = dynamic_cast<EntityRole*>(&GameManager::Inst->hero->entity());
        if (!shooter || weapons.empty()) return;
        int have = GameManager::Inst->bulletList.Count();
        if (have >= n) return;
        out.assign(weapons.size(), 0);
        for (EntityBase* e : GameManager::Inst->bulletList.getList())
            for (size_t k = 0; k < weapons.size(); ++k)
                if (e && e->poolKey == weapons[k]->bulletTemplateData->bulletId) {
                    ++out[k];
                    break;
                }
        for (; have < n; ++have) {
            const size_t k = static_cast<size_t>(std::min_element(out.begin(), out.end()) - out.begin());
            EntityWeapon* w = weapons[k];
            auto* b = dynamic_cast<EntityBullet*>(GameManager::Inst->createBullet(
                w->bulletTemplateData->bulletId, w, w->bulletTemplateData.get(), shooter,
                BulletDataResetMode::FromTemplate));
            if (!b) return;
            ++out[k];
            b->setBornPosition(monsterStart(static_cast<int>(nextShot % static_cast<size_t>(n)), hero));
            ++nextShot;
        }
    }
    int respawnSpots() const { return std::max(64, n / 4); }
    ~FullScene() {
        if (bf) bf->endBattle();
        bf.reset();
        engine.reset();
    }
    void frame() {
        if (Hero* h = bf->hero()) h->setLeftInvincibleTime(1e9f);
        // Killed monsters come back at the crowd's edge, so the crowd stays N strong, each of the
        // kind with the fewest left, so every kind keeps its share (and takes its dead back from
        // its pool). Each on the next spot of the crowd's outer quarter in turn: the game's spawner
        // picks a fresh point for every monster, it never piles them onto one point.
        int have = GameManager::Inst->monsterList.Count();
        if (have < n) {
            kinds.assign(std::size(kMonsters), 0);
            for (IBattleMonster* m : GameManager::Inst->monsterList.getList())
                for (size_t k = 0; m && k < kinds.size(); ++k)
                    if (m->entity().poolKey == kMonsters[k]) {
                        ++kinds[k];
                        break;
                    }
        }
        for (; have < n; ++have) {
            const size_t k = static_cast<size_t>(std::min_element(kinds.begin(), kinds.end()) - kinds.begin());
            bf->spawnMonster(kMonsters[k], monsterStart(n - 1 - (respawned % respawnSpots()), hero));
            ++kinds[k];
            ++respawned;
        }
        topUp();
        // The hero stands still and opens no chest (opening one takes a screen), so the chests the
        // kills drop would pile up for the whole run, each one a new drop. Each is taken off again
        // (back to its pool) the frame after it lands, so the scene keeps its N/2 drops.
        for (EntityDropItem* d : GameManager::Inst->dropItemList.getList())
            if (d && d->isBox() && !d->isDead) d->dead();
        engine->frame(kFrameDt);
    }
};


} // namespace nwbench
