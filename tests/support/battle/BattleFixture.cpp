/*
 * Takes a test from a bare engine to a running battle and lets it place monsters and drops by
 * hand. setUp() comes first, then startBattle(), which chains create(), preload() and the start
 * itself; endBattle() tears the battle down. The battle lives in GameManager's statics and its
 * Inst pointer rather than in the fixture, so helpers look Inst up on each call and return null or
 * false without one. digest() turns the state into text that two runs can be compared by.
 */
#include "BattleFixture.h"

#include <cmath>
#include <cstdio>

#include "app/StartupPlan.h"
#include "battle/BattleClasses.h"
#include "battle/EntityDropItem.h"
#include "battle/Hero.h"
#include "core/FileRecord.h"
#include "core/TaskManager.h"
#include "core/db.h"
#include "platform/core/Engine.h"
#include "platform/scene/World.h"
#include "platform/sys/Log.h"
#include "progression/mgrSkill.h"
#include "services/GameStatistics.h"
#include "services/SdkBridge.h"
#include "services/SdkStandin.h"

namespace nwtest {

BattleFixture::BattleFixture(plat::Engine& engine) : engine_(engine), world_(engine) {}

BattleFixture::~BattleFixture() = default;

bool BattleFixture::setUp(const BattleWorld::Options& options) {
    auto profile = SdkStandin::loadProfile(engine_, SdkStandin::kDefaultProfile);
    if (!profile) {
        plat::Log::error("BattleFixture: no SDK stand-in profile");
        return false;
    }
    standin = SdkStandin::install(engine_, std::move(*profile));
    SdkBridge::init();
    bool read = false;
    FileRecord::init([&read](bool ok) { read = ok; });
    // The result is checked right after the call, so setUp() counts on init() running its callback
    // before it returns.
    if (!read) {
        plat::Log::error("BattleFixture: the save record was not read");
        return false;
    }
    GameStatistics::init();
    if (!world_.start(options)) return false;
    root = engine_.world().createObject("Main");
    StartupPlan::run(StartupPlan::baseModules(), *root);
    // The draft's records, curve and prices; the catalogue is each test's own.
    mgrSkill::prepareTables();
    world_.step();
    return true;
}

bool BattleFixture::create(const std::string& mapId, const std::string& heroId, const RunParams& params) {
    // These settings are static and outlast a battle, so they are written on every call, and
    // before GameManager::create() so that the new battle starts with them.
    GameManager::setMapId(mapId);
    GameManager::isSuper = params.isSuper;
    GameManager::coinAdd = params.coinAdd;
    GameManager::moveSpeedAdd = params.moveSpeedAdd;
    GameManager::monHpAdd = params.monHpAdd;
    GameManager::weaponId = params.weaponId;
    GameManager::heroId = heroId;
    // A second battle in one process begins like the first.
    resetBattleClassState();
    GameManager::create();
    return GameManager::Inst != nullptr;
}

bool BattleFixture::preload() {
    GameManager* g = GameManager::Inst;
    if (!g) return false;
    auto task = TaskManager::create("battle");
    g->onAddPreLoadRes(*task);
    // Shared with the callback so the flag stays alive if the wait below gives up while loading
    // still goes on. The callback's own argument is ignored: true from preload() means that
    // loading ended.
    auto done = std::make_shared<bool>(false);
    task->setLoadingCallback([done](bool) { *done = true; }, nullptr);
    task->loadAll();
    if (!world_.stepUntil([&] { return *done; }, 1200)) {
        plat::Log::error("BattleFixture: the battle's preload did not end");
        return false;
    }
    return true;
}

bool BattleFixture::startBattle(const std::string& mapId, const std::string& heroId,
                                const RunParams& params) {
    // The short circuit keeps the order: nothing is preloaded unless create() made a battle, and
    // startGame() runs only after the preload ended. On failure the battle is left in place for
    // endBattle().
    if (!create(mapId, heroId, params) || !preload()) return false;
    GameManager::Inst->startGame();
    // startGame() need not start the battle at once, so up to 600 frames are run until isStart is
    // set.
    if (!world_.stepUntil([] { return GameManager::isStart; }, 600)) {
        plat::Log::error("BattleFixture: the battle did not start");
        return false;
    }
    return true;
}

void BattleFixture::endBattle() {
    if (!GameManager::Inst) return;
    GameManager::destroy();
    world_.step();
}

// Null both without a battle and when the current hero is not a Hero.
Hero* BattleFixture::hero() const {
    GameManager* g = GameManager::Inst;
    return g ? dynamic_cast<Hero*>(g->hero) : nullptr;
}

void BattleFixture::useSkills(std::string_view json) {
    mgrSkill::parseSkillData(json, "test skills");
}

// Sets up a single monster outside the wave logic, marked as if a wave had made it. Origin,
// position and movement are set before it joins monsterList. The list and the total are updated by
// hand here, and both show up in digest().
IBattleMonster* BattleFixture::spawnMonster(const std::string& id, plat::Vec2 at) {
    GameManager* g = GameManager::Inst;
    if (!g) return nullptr;
    IBattleMonster* m = g->newMonster(id);
    if (!m) return nullptr;
    m->setCreateFrom(MonsterCreateFrom::Wave);
    m->entity().setBornPosition(at);
    m->setMoveType(MonsterMoveType::Follow, {});
    g->monsterList.Add(m);
    GameManager::totalMonsterCount += 1;
    return m;
}

EntityDropItem* BattleFixture::drop(EntityDropType type, float count, plat::Vec2 at) {
    GameManager* g = GameManager::Inst;
    if (!g) return nullptr;
    EntityDropItem* d = g->createItem(type, count, std::string());
    if (!d) return nullptr;
    // Written again after createItem(), so the item carries exactly the requested count whatever
    // createItem() did with it.
    d->count = count;
    d->setBornPosition(at);
    return d;
}

void BattleFixture::frames(int n) {
    world_.step(n);
}

namespace {
// Four fixed decimals keep the text stable: 1.5 becomes "gameTime=1.5000;". Differences that
// vanish in that rounding do not show in a digest.
void put(std::string& out, const char* name, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s=%.4f;", name, v);
    out += buf;
}
// A live monster at (1.5, -2) gives "M(1.5000,-2.0000,0)"; the last field is 1 once it is dead.
void putEntity(std::string& out, char kind, const EntityBase& e) {
    const plat::Vec2 p = e.position();
    char buf[96];
    std::snprintf(buf, sizeof buf, "%c(%.4f,%.4f,%d)", kind, static_cast<double>(p.x),
                  static_cast<double>(p.y), e.isDead ? 1 : 0);
    out += buf;
}
} // namespace

// Entities are written in list order, so two runs with the same entities in a different order give
// different digests. Without a battle only the static counters are written.
std::string BattleFixture::digest() const {
    std::string out;
    put(out, "gameTime", GameManager::gameTime);
    put(out, "killCount", GameManager::killCount);
    put(out, "totalCoin", GameManager::totalCoin);
    put(out, "curExp", GameManager::curExp);
    put(out, "curExpLevel", GameManager::curExpLevel);
    put(out, "totalMonsterCount", GameManager::totalMonsterCount);
    put(out, "totalDropItemCount", GameManager::totalDropItemCount);
    put(out, "pauseFlag", GameManager::pauseFlag);
    GameManager* g = GameManager::Inst;
    if (!g) return out;
    if (g->hero) putEntity(out, 'H', g->hero->entity());
    for (IBattleMonster* m : g->monsterList.getList())
        putEntity(out, 'M', m->entity());
    for (EntityBase* b : g->bulletList.getList())
        putEntity(out, 'B', *b);
    for (EntityDropItem* d : g->dropItemList.getList())
        putEntity(out, 'D', *d);
    return out;
}

std::vector<BattleFixture::Strings> BattleFixture::statistics() const {
    std::vector<Strings> out;
    if (!standin) return out;
    for (const auto& r : standin->received())
        if (r.cmd == GameStatistics::CMD) out.push_back(r.quorvane);
    return out;
}

void BattleFixture::clearStatistics() {
    if (standin) standin->clearLog();
}

} // namespace nwtest
