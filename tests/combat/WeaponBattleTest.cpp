// The shipped weapons in a shipped-content battle: a scripted fight with every weapon kind replays
// frame by frame, and a picture of each kind mid-effect around the hero among monsters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "battle/BattleTest.h"
#include "battle/EntityBase.h"
#include "battle/GameManager.h"
#include "battle/Hero.h"
#include "combat/EntityBullet.h"
#include "combat/EntityRole.h"
#include "combat/EntityWeapon.h"
#include "combat/Monster.h"
#include "core/db.h"
#include "platform/core/Engine.h"
#include "platform/render/Renderer.h"
#include "platform/render/Texture.h"
#include "platform/render/VideoBackend.h"
#include "platform/scene/SceneObject.h"
#include "platform/time/Random.h"

using namespace nwtest;

namespace {

constexpr const char* kMap = "1";
constexpr const char* kHero = "1001";
constexpr const char* kMonster = "2002";

std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The first shipped weapon row of every weapon class id.
std::map<int, std::string> weaponKinds() {
    std::map<int, std::string> kinds;
    for (const auto& e : db::get_weapon_db_map())
        kinds.emplace(e.value.classId, e.value.id);
    return kinds;
}

// A shipped-content battle on the first map with the first hero: the map's own waves and fires
// stopped, its monsters gone, the hero invincible and without its own weapons.
class ShippedWeaponBattle : public EngineFixture {
  protected:
    std::unique_ptr<BattleFixture> bf;

    bool start(uint64_t seed, int width = 1024, int height = 576) {
        config.windowWidth = width;
        config.windowHeight = height;
        resetEngine();
        engine().setRandom(std::make_unique<plat::Random>(seed));
        bf = std::make_unique<BattleFixture>(engine());
        BattleWorld::Options o;
        o.shippedConfig = true;
        if (!bf->setUp(o)) return false;
        BattleFixture::useSkills(readFile(std::filesystem::path(NW_ASSETS_DIR) / "Game/cfg/skill_data.json"));
        if (!bf->startBattle(kMap, kHero)) return false;
        GameManager& gm = *GameManager::Inst;
        Hero* hero = bf->hero();
        if (!hero) return false;
        hero->setLeftInvincibleTime(1e6f);
        std::vector<std::string> own;
        for (EntityWeapon* w : hero->weaponList)
            if (w) own.push_back(w->weaponId);
        for (const std::string& id : own)
            hero->removeWeapon(id);
        if (gm.monCreater) gm.monCreater->stop();
        if (gm.monCreaterDayNight) gm.monCreaterDayNight->stop();
        gm.fireRate = 0;
        for (IBattleMonster* m : gm.monsterList.getList())
            if (m->roleType() == RoleType::Enemy) m->remove(0);
        bf->frames(3);
        return true;
    }
    void TearDown() override {
        if (bf) bf->endBattle();
        bf.reset();
        EngineFixture::TearDown();
    }
    // A ring of `n` monsters at `radius` around the hero, following it.
    static void ring(int n, float radius, float turn = 0) {
        GameManager& gm = *GameManager::Inst;
        for (int i = 0; i < n; ++i) {
            const float a = turn + 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
            CreateItem item;
            item.monsterId = kMonster;
            item.monsterType = MonsterMoveType::Follow;
            item.startPos = {radius * plat::fcos(a), radius * plat::fsin(a)};
            gm.createMonster(item, MonsterCreateFrom::Wave);
        }
    }
    // Draft screens that opened close at once.
    static void closeDrafts() {
        if (GameManager::pauseFlag != 0) GameManager::resume(GameManager::pauseFlag);
    }
};

// ---- the replay ----

class WeaponReplay : public ShippedWeaponBattle {
  protected:
    // Every bullet, monster and counter of the battle in one line.
    static std::string digest() {
        GameManager* g = GameManager::Inst;
        if (!g) return "no battle";
        std::ostringstream out;
        out.setf(std::ios::fixed);
        out.precision(4);
        for (EntityBase* e : g->bulletList.getList()) {
            const plat::Vec2 p = e->position();
            out << 'B';
            if (auto* b = dynamic_cast<EntityBullet*>(e)) out << b->bulletId << 'l' << b->curLifeCount;
            out << '(' << p.x << ',' << p.y << ')' << (e->isDead ? 'd' : 'a') << ';';
        }
        for (IBattleMonster* m : g->monsterList.getList()) {
            const plat::Vec2 p = m->entity().position();
            auto* r = dynamic_cast<EntityRole*>(&m->entity());
            out << 'M' << m->entity().objectId << '(' << p.x << ',' << p.y << ")hp" << (r ? r->curHp() : -1.0f)
                << ';';
        }
        if (g->hero) {
            const plat::Vec2 p = g->hero->entity().position();
            out << "H(" << p.x << ',' << p.y << ')';
        }
        out << "kills" << GameManager::killCount << ";live" << GameManager::totalMonsterCount << ";pause"
            << GameManager::pauseFlag;
        return out.str();
    }
    // The fight: every weapon kind on the hero, a ring of monsters every second for ten seconds.
    std::vector<std::string> run(uint64_t seed) {
        std::vector<std::string> out;
        if (!start(seed)) {
            ADD_FAILURE() << ::testing::PrintToString(log.texts(plat::LogLevel::Error));
            return out;
        }
        Hero* hero = bf->hero();
        for (const auto& [classId, id] : weaponKinds())
            EXPECT_NE(hero->addWeapon(id), nullptr) << id;
        for (int f = 0; f < 600; ++f) {
            if (f % 60 == 0) ring(10, 4.5f, 0.3f * static_cast<float>(f / 60));
            bf->frames(1);
            closeDrafts();
            out.push_back(digest());
        }
        bf->endBattle();
        bf.reset();
        return out;
    }
};

TEST_F(WeaponReplay, EveryWeaponKindReplaysFrameByFrame) {
    const std::vector<std::string> a = run(21);
    const std::vector<std::string> b = run(21);
    ASSERT_EQ(a.size(), 600u);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ(a[i], b[i]) << "frame " << i;
    // The weapons fought: bullets flew and monsters died.
    EXPECT_NE(a[10], a[300]);
    EXPECT_NE(a.back().find("kills"), std::string::npos);
    EXPECT_EQ(a.back().find("kills0;"), std::string::npos);
}

// ---- the pictures ----

class WeaponShots : public ShippedWeaponBattle {
  protected:
    // Pixels that differ between two pictures of one size, every second pixel of every second row.
    static int differing(const plat::Texture& a, const plat::Texture& b) {
        int n = 0;
        for (int y = 0; y < a.height(); y += 2)
            for (int x = 0; x < a.width(); x += 2) {
                const plat::Color32 p = a.pixel(x, y), q = b.pixel(x, y);
                if (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 24) ++n;
            }
        return n;
    }
    plat::TexturePtr picture() {
        bf->frames(1);
        return engine().service<plat::Renderer>().video().readScreen();
    }
    static std::vector<EntityBullet*> bulletsOf(EntityWeapon* w) {
        std::vector<EntityBullet*> out;
        for (EntityBase* e : GameManager::Inst->bulletList.getList())
            if (auto* b = dynamic_cast<EntityBullet*>(e); b && !b->isDead && b->shooter == w && b->bLoaded)
                out.push_back(b);
        return out;
    }
    // Each kind alone among a ring of monsters: a picture once its bullets have been out a while,
    // and the same frame again with the weapon's bullets and view hidden, which must differ.
    void shootEveryKind(int width, int height) {
        ASSERT_TRUE(start(5, width, height)) << ::testing::PrintToString(log.texts(plat::LogLevel::Error));
        Hero* hero = bf->hero();
        const std::filesystem::path dir = std::filesystem::path(NW_BUILD_DIR) / "shots";
        std::filesystem::create_directories(dir);
        for (const auto& [classId, id] : weaponKinds()) {
            SCOPED_TRACE("weapon " + id + " class " + std::to_string(classId));
            ring(12, 2.6f);
            EntityWeapon* w = hero->addWeapon(id);
            ASSERT_NE(w, nullptr);
            bool out = bf->framesUntil(
                [&] {
                    closeDrafts();
                    return !bulletsOf(w).empty();
                },
                600);
            EXPECT_TRUE(out) << "no bullet of its own came out";
            bf->frames(8);
            closeDrafts();
            GameManager::pause(PauseFlag::debug);
            plat::TexturePtr shown = picture();
            ASSERT_TRUE(shown);
            const std::string name = "weapon_" + std::to_string(classId) + "_" + std::to_string(width) + "x" +
                                     std::to_string(height) + ".png";
            EXPECT_TRUE(shown->savePng((dir / name).string()));
            std::vector<plat::SceneObject*> hidden;
            for (EntityBullet* b : bulletsOf(w))
                if (plat::SceneObject* v = b->view(); v && v->activeSelf()) hidden.push_back(v);
            if (plat::SceneObject* v = w->view(); v && v->activeSelf()) hidden.push_back(v);
            for (plat::SceneObject* v : hidden)
                v->setActive(false);
            plat::TexturePtr bare = picture();
            ASSERT_TRUE(bare);
            EXPECT_GT(differing(*shown, *bare), 10) << "its art is not drawn";
            for (plat::SceneObject* v : hidden)
                v->setActive(true);
            GameManager::resume(PauseFlag::debug);
            hero->removeWeapon(id);
            for (EntityBase* e : GameManager::Inst->bulletList.getList())
                if (auto* b = dynamic_cast<EntityBullet*>(e)) b->dead();
            for (IBattleMonster* m : GameManager::Inst->monsterList.getList())
                if (m->roleType() == RoleType::Enemy) m->remove(0);
            bf->frames(4);
        }
    }
};

TEST_F(WeaponShots, EveryKindMidEffectAtTheDesignSize) {
    shootEveryKind(1024, 576);
}

TEST_F(WeaponShots, EveryKindMidEffectOnAWidePhone) {
    shootEveryKind(2400, 1080);
}

} // namespace
