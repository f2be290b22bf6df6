// A full battle frame on the shipped content.
// BM_BattleStepFull/N: one engine frame of a battle on the crypt map "13" with the shipped
// configuration and skills: hero "1001" with its starting weapon and four more weapons of other
// kinds, N shipped monsters of six kinds following it, N/2 drops of three
// kinds, N bullets of those weapons kept among them (topped up each frame as they end, as are the
// monsters they kill), the map's
// spawners running, physics; headless, no drawing. Against a plain Box2D world
// with the same bodies and contacts (the crowd taken over from the battle), in the same run.
// Counters: ratio_vs_raw (target <= 2.0 at 10000), allocs_per_frame (target 0 once warm),
// bullets, peak_rss_mb (the process's peak resident memory after the case; target < 200 at 10000).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <box2d/box2d.h>

#include "AllocCounter.h"
#include "BattleScenes.h"
#include "BenchRatio.h"
#include "BenchTempDir.h"
#include "battle/BattleFixture.h"
#include "battle/GameManager.h"
#include "battle/Hero.h"
#include "combat/EntityBullet.h"
#include "combat/EntityRole.h"
#include "combat/EntityWeapon.h"
#include "core/db.h"
#include "platform/core/Engine.h"
#include "platform/physics/Physics2D.h"
#include "platform/render/Camera.h"
#include "platform/scene/World.h"
#include "platform/sys/FileSys.h"

namespace {

using nwbench::frameSeconds;
using nwbench::median;
using nwbench::RawBattle;

constexpr const char* kMap = "13";
constexpr const char* kHero = "1001";
constexpr const char* kMonsters[] = {"2001", "2003", "2007", "2002", "2008", "2009"};
// Weapons of other kinds beside the starting knives: axe, whip, flask and saw ring.
constexpr const char* kWeaponSkills[] = {"17101", "17103", "17106", "17123"};

double peakResidentMb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return -1;
}

struct FullScene {
    nwbench::TempDir data{"nightwave-battle-full-bench"};
    std::unique_ptr<plat::Engine> engine;
    std::unique_ptr<nwtest::BattleFixture> bf;
    plat::Vec2 hero{0, 0};
    float speed = 0;
    int monsters = 0, drops = 0, n = 0;
    std::vector<EntityWeapon*> weapons;
    size_t nextShot = 0;
    std::vector<int> out; // bullets out per weapon, counted at each top-up
    int respawned = 0;
    bool ok = false;

    explicit FullScene(int n) {
        engine = nwbench::battleEngine(data);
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
            cam->setEnabled(false);
        Hero* h = bf->hero();
        if (!h) return;
        h->setLeftInvincibleTime(1e9f);
        for (const char* s : kWeaponSkills)
            h->addSkill(s);
        hero = h->position();
        const db_d::role_db* first = db::get_role_db(kMonsters[0]);
        speed = first ? first->speed * GameManager::moveSpeedAdd : 1.0f;
        for (int i = 0; i < n; ++i)
            if (bf->spawnMonster(kMonsters[i % 6], nwbench::monsterStart(i, hero))) ++monsters;
        const EntityDropType kinds[] = {EntityDropType::Exp, EntityDropType::Coin, EntityDropType::Hp};
        for (int i = 0; i < n / 2; ++i)
            if (bf->drop(kinds[i % 3], 1, nwbench::dropStart(i, hero))) ++drops;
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
            b->setBornPosition(nwbench::monsterStart(static_cast<int>(nextShot % static_cast<size_t>(n)), hero));
            ++nextShot;
        }
    }
    ~FullScene() {
        if (bf) bf->endBattle();
        bf.reset();
        engine.reset();
    }
    void frame() {
        if (Hero* h = bf->hero()) h->setLeftInvincibleTime(1e9f);
        // Killed monsters come back at the crowd's edge, so the crowd stays N strong.
        for (int have = GameManager::Inst->monsterList.Count(); have < n; ++have)
            {
            bf->spawnMonster(kMonsters[respawned % 6], nwbench::monsterStart(n - 1 - (respawned % 64), hero));
            ++respawned;
        }
        topUp();
        engine->frame(nwbench::kFrameDt);
    }
};

constexpr int kWarmup = 60;
constexpr int kSamples = 9;
constexpr int kFramesPerSample = 5;

void BM_BattleStepFull(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<double> battle, raw, ratios;
    double allocsPerFrame = -1;
    int bullets = 0, drops = 0;
    for (auto _ : state) {
        std::optional<nwbench::AllocTraceScope> setupTrace(std::in_place, "setup");
        FullScene b(n);
        if (!b.ok) {
            state.SkipWithError("the shipped battle did not start with its monsters");
            return;
        }
        drops = b.drops;
        RawBattle r(n, b.hero, b.speed);
        frameSeconds(b, kWarmup);
        setupTrace.reset();
        frameSeconds(r, kWarmup);
        bullets = GameManager::Inst->bulletList.Count();
        b2World& facadeWorld = plat::Physics2D::get().b2();
        nwbench::PairedSamples p;
        p.run(
            kSamples, [&] { return frameSeconds(b, kFramesPerSample); },
            [&] { return frameSeconds(r, kFramesPerSample); },
            [&] { r.takeOver(facadeWorld, GameManager::Inst->hero->entity().position()); });
        battle.insert(battle.end(), p.measured.begin(), p.measured.end());
        raw.insert(raw.end(), p.reference.begin(), p.reference.end());
        ratios.insert(ratios.end(), p.ratios.begin(), p.ratios.end());
        for (int k = 0; k < 4; ++k) {
            std::optional<nwbench::AllocTraceScope> trace;
            if (k == 3) trace.emplace("frame");
            nwbench::AllocScope allocs;
            frameSeconds(b, kFramesPerSample);
            const double per = static_cast<double>(allocs.count()) / kFramesPerSample;
            if (allocsPerFrame < 0 || per < allocsPerFrame) allocsPerFrame = per;
        }
        state.counters["monsters_left"] = static_cast<double>(GameManager::Inst->monsterList.getList().size());
    }
    const double ratio = median(ratios);
    state.counters["battle_ms"] = median(battle) * 1e3;
    state.counters["raw_ms"] = median(raw) * 1e3;
    state.counters["bullets"] = bullets;
    state.counters["drops"] = drops;
    state.counters["allocs_per_frame"] = allocsPerFrame;
    state.counters["ratio_vs_raw"] = ratio;
    state.counters["peak_rss_mb"] = peakResidentMb();
    if (n >= 10000)
        nwbench::reportRatio(state, ratio, 2.0);
    else
        state.SetLabel("no ratio target below 10000");
}
BENCHMARK(BM_BattleStepFull)->Arg(1000)->Arg(5000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
