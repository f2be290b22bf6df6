// A headless picture of the land base at nightfall: the wall, towers of several kinds on its slots
// (one damaged, one destroyed) and the shop with its countdown, each probed at its pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "TowerDefenceHarness.h"
#include "battle/GameMap.h"
#include "battle/SpriteSheetPlayer.h"
#include "core/mgrLanguage.h"
#include "platform/data/Fmt.h"
#include "platform/render/Renderer.h"
#include "platform/render/TextMesh.h"
#include "platform/render/Texture.h"
#include "platform/render/VideoBackend.h"

namespace {

using plat::Color32;
using plat::Vec2;
using Probe = std::function<bool(Color32)>;

class TowerDefenceShots : public nwtest::TowerDefenceTest {
  protected:
    void SetUp() override {
        worldOptions.shippedConfig = true;
        TowerDefenceTest::SetUp();
    }
    // Draws the next frame, reads it back and keeps it as a PNG in the test's data folder.
    plat::TexturePtr shoot(const std::string& name) {
        auto& video = engine().service<plat::Renderer>().video();
        bf().frames(1);
        plat::TexturePtr shot = video.readScreen();
        EXPECT_TRUE(shot);
        if (!shot) return shot;
        const std::filesystem::path dir = dataDir.path() / "shots";
        std::filesystem::create_directories(dir);
        EXPECT_TRUE(shot->savePng((dir / ("td_" + name + ".png")).string()));
        // NW_KEEP_SHOTS names a folder that keeps a copy to look at.
        if (const char* keep = std::getenv("NW_KEEP_SHOTS")) shot->savePng(std::string(keep) + "/td_" + name + ".png");
        return shot;
    }
    // Pixels within `radius` world units of `at` that pass `probe`.
    int count(const plat::TexturePtr& shot, Vec2 at, float radius, const Probe& probe) {
        const Vec2 c = bf().world().screenPixelOf(at);
        const Vec2 e = bf().world().screenPixelOf(at + Vec2{radius, 0});
        const int r = std::max(1, static_cast<int>(std::abs(e.x - c.x)));
        int n = 0;
        for (int y = -r; y <= r; ++y)
            for (int x = -r; x <= r; ++x) {
                const int px = static_cast<int>(c.x) + x, py = static_cast<int>(c.y) + y;
                if (px >= 0 && py >= 0 && px < shot->width() && py < shot->height())
                    n += probe(shot->pixel(px, py)) ? 1 : 0;
            }
        return n;
    }
    // A tower of the row in place of a slot, with its picture bound.
    EntityTower* build(const std::string& id, EntityBuilding* slot) {
        EntityTower* t = gm().createTower(id);
        if (!t) return nullptr;
        t->setParent(slot->parent());
        t->setBornPosition(slot->bornPosition());
        gm().removeTower(slot);
        bf().framesUntil([t] { return t->bLoaded && t->animPlayer.get() && t->animPlayer.get()->anims[0].framesBound; });
        return t;
    }
};

TEST_F(TowerDefenceShots, TheLandBaseAtNightfall) {
    startOn("3", "300");
    ASSERT_TRUE(wall());
    std::vector<EntityBuilding*> slots;
    for (EntityBase* e : gm().buildingList)
        if (auto* b = dynamic_cast<EntityBuilding*>(e); b && b->classId() == TowerClassId::Base) slots.push_back(b);
    ASSERT_EQ(slots.size(), 4u);
    // Slots at the wall's (-1, 1), (-1, -1), (1, 1), (1, -1): the plain and frost towers standing, the
    // watch tower damaged, the bolt tower destroyed.
    EntityTower* plain = build("4001", slots[0]);
    EntityTower* frost = build("4007", slots[1]);
    EntityTower* damaged = build("4003", slots[2]);
    EntityTower* destroyed = build("4005", slots[3]);
    ASSERT_TRUE(plain && frost && damaged && destroyed);
    // A hit shows the look of the hit points it finds: one more after the big one shows the damage.
    damaged->hurt(damaged->roleData->maxHp * 0.7f, 0);
    damaged->hurt(1, 0);
    destroyed->hurt(destroyed->roleData->maxHp * 2, 0);
    ASSERT_TRUE(destroyed->isDead);
    EXPECT_EQ(damaged->animPlayer.get()->currentAnimName, "damaged");
    EXPECT_EQ(destroyed->animPlayer.get()->currentAnimName, "dead");

    // The camera over the base, the shop in view; then nightfall, the ground darkened as the HUD's
    // time bar does it.
    moveHero({2, 0.5f});
    bf().frames(60);
    days()->leftTime = 0;
    bf().frames(2);
    ASSERT_FALSE(days()->isDay);
    ASSERT_TRUE(gm().map);
    gm().map->onMapDayNight(1);
    plat::TexturePtr shot = shoot("nightfall");
    ASSERT_TRUE(shot);

    // Not blank: the frame holds many colours, not one.
    const Color32 first = shot->pixel(0, 0);
    int differ = 0;
    for (int y = 0; y < shot->height(); y += 8)
        for (int x = 0; x < shot->width(); x += 8) {
            const Color32 c = shot->pixel(x, y);
            differ += (std::abs(c.r - first.r) + std::abs(c.g - first.g) + std::abs(c.b - first.b) > 30) ? 1 : 0;
        }
    EXPECT_GT(differ, 100);

    // Each building where it stands, by the colours of its picture.
    auto roofRed = [](Color32 c) { return c.r > 150 && c.r - c.g > 60 && c.r - c.b > 60; };
    auto frostRoof = [](Color32 c) { return c.r > 150 && c.g > 190 && c.b > 220; };
    auto watchRoof = [](Color32 c) { return c.b > 190 && c.g > 150 && c.r < 140; };
    auto boltRoof = [](Color32 c) { return c.g > 170 && c.r > 120 && c.b < 130 && c.g - c.b > 70; };
    auto rubble = [](Color32 c) {
        return c.r < 80 && c.g < 80 && c.b < 90 && std::abs(c.r - c.g) < 12 && std::abs(c.g - c.b) < 20;
    };
    const Vec2 roof{0, 0.25f};
    const Vec2 pPlain = plain->position(), pFrost = frost->position(), pDamaged = damaged->position(),
               pDestroyed = destroyed->position();
    EXPECT_NEAR(pPlain.x, -1, 1e-4f);
    EXPECT_NEAR(pPlain.y, 3, 1e-4f);
    EXPECT_GT(count(shot, pPlain + roof, 0.15f, roofRed), 0);
    EXPECT_GT(count(shot, pFrost + roof, 0.15f, frostRoof), 0);
    EXPECT_GT(count(shot, pDamaged + roof, 0.15f, watchRoof), 0);
    // The upper towers stand in front of the wall: their walls cover its stone where the two meet.
    auto bluish = [](Color32 c) { return c.b > c.r + 8; };
    EXPECT_GT(count(shot, pPlain + Vec2{0.15f, -0.28f}, 0.04f, bluish), 0);
    EXPECT_GT(count(shot, pDamaged + Vec2{-0.15f, -0.28f}, 0.04f, bluish), 0);
    // The destroyed tower is a heap of stones, without its roof.
    EXPECT_GT(count(shot, pDestroyed + Vec2{0, -0.3f}, 0.15f, rubble), 0);
    EXPECT_EQ(count(shot, pDestroyed + roof, 0.15f, boltRoof), 0);
    // A frost roof is not drawn where no tower stands.
    EXPECT_EQ(count(shot, pFrost + Vec2{4, 0}, 0.3f, frostRoof), 0);

    // The shop, closed, with its countdown above it.
    plat::SceneObject* sv = gm().shop ? gm().shop->view() : nullptr;
    ASSERT_TRUE(sv);
    const Vec2 pShop = sv->transform().position().xy();
    EXPECT_NEAR(pShop.x, 6, 1e-4f);
    EXPECT_NEAR(pShop.y, 4, 1e-4f);
    auto shopWall = [](Color32 c) { return c.r > 140 && c.r - c.b > 60 && c.g > 100 && c.g < 150; };
    EXPECT_GT(count(shot, pShop, 0.3f, shopWall), 0);
    plat::TextMesh* text = sv->getComponentInChildren<plat::TextMesh>(true);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text, plat::Fmt::format(mgrLanguage::get("545"), 2));
    EXPECT_TRUE(text->object().activeInHierarchy());
    EXPECT_EQ(log.count(plat::LogLevel::Error), 0u) << errors();
}

} // namespace
