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
#include "battle/EntityDropItem.h"
#include "battle/GameManager.h"
#include "battle/Hero.h"
#include "combat/EntityBullet.h"
#include "combat/EntityRole.h"
#include "combat/EntityWeapon.h"
#include "combat/Monster.h"
#include "combat/WeaponCompanions.h"
#include "core/db.h"
#include "platform/core/Engine.h"
#include "platform/physics/Physics2D.h"
#include "platform/render/Camera.h"
#include "platform/render/DrawList.h"
#include "platform/render/Drawable.h"
#include "platform/render/RenderDevice.h"
#include "platform/render/Renderer.h"
#include "platform/render/SpriteDraw.h"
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
        // The renderer is there from the first frame on, so every frame's list is built.
        engine().service<plat::Renderer>();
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

// ---- the map objects ----

// The first map's objects lie as pickups on the templates they have as breakable monsters: their
// bodies are off, so no bullet meets them (a met object would be told as a contact without a role)
// and none stops there.
class MapObjectPickups : public ShippedWeaponBattle {};

TEST_F(MapObjectPickups, MeetNoBullet) {
    ASSERT_TRUE(start(3)) << ::testing::PrintToString(log.texts(plat::LogLevel::Error));
    std::vector<EntityDropItem*> objects;
    for (EntityDropItem* d : GameManager::Inst->dropItemList.getList())
        if (d->type == EntityDropType::Skill && d->bLoaded) objects.push_back(d);
    ASSERT_FALSE(objects.empty());
    Hero* hero = bf->hero();
    EntityWeapon* w = hero->addWeapon("1004");
    ASSERT_NE(w, nullptr);
    w->isShotEnable = false;
    log.clear();
    for (EntityDropItem* d : objects) {
        const plat::Vec2 at = d->position();
        SCOPED_TRACE(::testing::Message() << "object at " << at.x << "," << at.y);
        for (plat::Collider2D* c : d->view()->getComponentsInChildren<plat::Collider2D>(true))
            EXPECT_FALSE(c->enabled());
        auto* b = dynamic_cast<EntityBullet*>(GameManager::Inst->createBullet(
            "1005", w, w->bulletTemplateData.get(), w->attacker, BulletDataResetMode::FromTemplate));
        ASSERT_NE(b, nullptr);
        b->setBornPosition(at - plat::Vec2{1, 0});
        b->resetDirection({1, 0});
        const int id = b->objectId;
        bool past = false;
        for (int f = 0; f < 30 && b->objectId == id && !b->isDead; ++f) {
            bf->frames(1);
            past = past || (b->objectId == id && b->position().x > at.x + 0.5f);
        }
        EXPECT_TRUE(past) << "the bullet stopped at the object";
        b->dead();
        bf->frames(1);
    }
    EXPECT_EQ(log.texts(plat::LogLevel::Error), std::vector<std::string>{});
}

// ---- the pictures ----

class WeaponShots : public ShippedWeaponBattle {
  protected:
    // One drawn part of the weapon: a bullet's view, a companion or the weapon's own view, drawn alone
    // over black and over white (the pixels its art covers differ from one or the other).
    struct Part {
        std::string what;
        bool own = false; // a bullet or companion, not the weapon's mount
        std::vector<plat::Drawable*> drawables;
        plat::IntRect box;   // target pixels on the screen; empty when nothing of it is there
        float drawnArea = 0; // target pixels of its whole geometry's bounds, on the screen or not
        plat::TexturePtr onBlack, onWhite;
    };
    static bool same(plat::Color32 p, plat::Color32 q) {
        return std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) <= 24;
    }
    plat::Renderer& renderer() { return engine().service<plat::Renderer>(); }
    // The screen drawn from `list` over `clear`; the frame on show is already in pixels, so the read
    // takes these.
    plat::TexturePtr draw(plat::DrawList& list, plat::Color clear) {
        plat::RenderDevice& d = renderer().device();
        d.setTarget(nullptr);
        d.clear(clear);
        d.execute(list);
        return renderer().video().readScreen();
    }
    static std::vector<EntityBullet*> bulletsOf(EntityWeapon* w) {
        std::vector<EntityBullet*> out;
        for (EntityBase* e : GameManager::Inst->bulletList.getList())
            if (auto* b = dynamic_cast<EntityBullet*>(e); b && !b->isDead && b->shooter == w && b->bLoaded)
                out.push_back(b);
        return out;
    }
    // The weapon's parts as the main camera draws them now.
    static std::vector<Part> partsOf(EntityWeapon* w, const plat::Camera& cam) {
        std::vector<std::pair<std::string, plat::SceneObject*>> views;
        for (EntityBullet* b : bulletsOf(w))
            views.emplace_back("bullet " + b->bulletId, b->view());
        // Flying swords are objects of their own beside the weapon.
        if (auto* fj = dynamic_cast<WeaponFeiJian*>(w))
            for (const auto& item : fj->bullets)
                views.emplace_back("sword", item->transform.get());
        views.emplace_back("weapon", w->view());
        std::vector<Part> parts;
        for (const auto& [what, view] : views) {
            Part p;
            p.what = what;
            p.own = what != "weapon";
            if (view && view->activeInHierarchy())
                for (plat::Drawable* d : view->getComponentsInChildren<plat::Drawable>())
                    if (d->isActiveAndEnabled() && (cam.cullingMask & (1u << d->object().layer())) != 0)
                        p.drawables.push_back(d);
            parts.push_back(std::move(p));
        }
        return parts;
    }
    // Where each part is drawn on the screen, from its drawables' geometry through the camera.
    void place(std::vector<Part>& parts, const plat::Camera& cam, bool paint) {
        const plat::Affine2 toTarget = plat::worldToTargetMap(cam.view());
        const plat::Vec2i screen = renderer().screenSize();
        for (Part& p : parts) {
            plat::DrawList alone;
            for (plat::Drawable* d : p.drawables)
                d->submit(alone, toTarget);
            p.box = {};
            const auto& v = alone.vertices();
            if (v.empty()) continue;
            float x0 = v[0].x, y0 = v[0].y, x1 = x0, y1 = y0;
            for (const plat::Vertex& q : v) {
                x0 = std::min(x0, q.x), y0 = std::min(y0, q.y);
                x1 = std::max(x1, q.x), y1 = std::max(y1, q.y);
            }
            const int l = std::max(0, static_cast<int>(x0)), t = std::max(0, static_cast<int>(y0));
            const int r = std::min(screen.x, static_cast<int>(x1) + 1),
                      b = std::min(screen.y, static_cast<int>(y1) + 1);
            p.drawnArea = (x1 - x0) * (y1 - y0);
            if (r > l && b > t) p.box = {l, t, r - l, b - t};
            if (paint && p.box.w > 0) {
                p.onBlack = draw(alone, plat::Color{0, 0, 0, 1});
                p.onWhite = draw(alone, plat::Color{1, 1, 1, 1});
            }
        }
    }
    // Whether a bullet or companion of the weapon is drawn now, at least half of it on the screen.
    bool ownArtOnScreen(EntityWeapon* w) {
        plat::Camera* cam = plat::Camera::main();
        if (!cam) return false;
        std::vector<Part> parts = partsOf(w, *cam);
        place(parts, *cam, false);
        return std::any_of(parts.begin(), parts.end(), [](const Part& p) {
            return p.own && p.box.w > 0 && 2.0f * static_cast<float>(p.box.w * p.box.h) >= p.drawnArea;
        });
    }

    // Each kind alone among a ring of monsters, paused mid-effect once its own art is on the screen.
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
            EXPECT_TRUE(bf->framesUntil(
                [&] {
                    closeDrafts();
                    return !bulletsOf(w).empty();
                },
                600))
                << "no bullet of its own came out";
            bf->frames(8);
            EXPECT_TRUE(bf->framesUntil(
                [&] {
                    closeDrafts();
                    return ownArtOnScreen(w);
                },
                120))
                << "none of its bullets is drawn on the screen";
            GameManager::pause(PauseFlag::debug);
            bf->frames(1);
            plat::TexturePtr shown = renderer().video().readScreen();
            ASSERT_TRUE(shown);
            const std::string name = "weapon_" + std::to_string(classId) + "_" + std::to_string(width) + "x" +
                                     std::to_string(height) + ".png";
            EXPECT_TRUE(shown->savePng((dir / name).string()));
            probe(w, *shown);
            GameManager::resume(PauseFlag::debug);
            hero->removeWeapon(id);
            for (EntityBase* e : GameManager::Inst->bulletList.getList())
                if (auto* b = dynamic_cast<EntityBullet*>(e)) b->dead();
            for (IBattleMonster* m : GameManager::Inst->monsterList.getList())
                if (m->roleType() == RoleType::Enemy) m->remove(0);
            bf->frames(4);
        }
    }

    // The picture against its own frame drawn again without the weapon (its objects moved to a layer
    // no camera draws; nothing steps in between): in each part's pixels on the screen, the picture
    // must differ from that frame, and where the part's art is opaque it must show the art's own
    // colours. At least one bullet or companion must be among them.
    void probe(EntityWeapon* w, const plat::Texture& shown) {
        plat::Camera* cam = plat::Camera::main();
        ASSERT_NE(cam, nullptr);
        std::vector<Part> parts = partsOf(w, *cam);
        place(parts, *cam, true);
        uint32_t drawn = 0;
        engine().world().forEach<plat::Camera>([&](plat::Camera& c) { drawn |= c.cullingMask; });
        int32_t offLayer = 0;
        while (offLayer < 31 && (drawn & (1u << offLayer)) != 0)
            ++offLayer;
        ASSERT_EQ(drawn & (1u << offLayer), 0u) << "every layer is drawn";
        std::vector<std::pair<plat::SceneObject*, int32_t>> layers;
        for (const Part& p : parts)
            for (plat::Drawable* d : p.drawables)
                if (d->object().layer() != offLayer) {
                    layers.emplace_back(&d->object(), d->object().layer());
                    d->object().setLayer(offLayer);
                }
        renderer().buildDrawList();
        plat::TexturePtr bare = draw(renderer().drawList(), renderer().clearColor);
        for (auto it = layers.rbegin(); it != layers.rend(); ++it)
            it->first->setLayer(it->second);
        ASSERT_TRUE(bare);

        int ownShown = 0;
        for (const Part& p : parts) {
            if (p.box.w <= 0) continue;
            SCOPED_TRACE(p.what);
            ASSERT_TRUE(p.onBlack && p.onWhite);
            int cover = 0, showing = 0, opaque = 0, ownColour = 0;
            for (int y = p.box.y; y < p.box.y + p.box.h; ++y)
                for (int x = p.box.x; x < p.box.x + p.box.w; ++x) {
                    const plat::Color32 b = p.onBlack->pixel(x, y), wh = p.onWhite->pixel(x, y);
                    if (same(b, {0, 0, 0, 255}) && same(wh, {255, 255, 255, 255})) continue;
                    ++cover;
                    const plat::Color32 s = shown.pixel(x, y);
                    if (!same(s, bare->pixel(x, y))) ++showing;
                    if (same(b, wh)) {
                        ++opaque;
                        if (same(s, b)) ++ownColour;
                    }
                }
            if (cover == 0) continue;
            EXPECT_GE(showing * 4, cover)
                << "its art is hidden: " << showing << " of " << cover << " pixels show";
            EXPECT_GE(ownColour * 4, opaque)
                << "its colours are not there: " << ownColour << " of " << opaque;
            if (p.own && showing > 0) ++ownShown;
        }
        EXPECT_GT(ownShown, 0) << "no bullet or companion of it shows";
    }
};

TEST_F(WeaponShots, EveryKindMidEffectAtTheDesignSize) {
    shootEveryKind(1024, 576);
}

TEST_F(WeaponShots, EveryKindMidEffectOnAWidePhone) {
    shootEveryKind(2400, 1080);
}

} // namespace
