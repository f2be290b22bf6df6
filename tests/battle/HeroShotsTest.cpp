// Headless pictures of the first starter hero on the first map: standing, running left, behind
// its shield and under the fire, electric and cold effects, each probed at its pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "HeroHarness.h"
#include "battle/EntityCycle.h"
#include "battle/SpriteSheetPlayer.h"
#include "platform/core/Engine.h"
#include "platform/render/Renderer.h"
#include "platform/render/Texture.h"
#include "platform/render/VideoBackend.h"
#include "platform/scene/SceneObject.h"

using namespace nwtest;

namespace {

using plat::Color32;
using plat::Vec2;
using Probe = std::function<bool(Color32)>;

// The first hero's cloak and lantern, and what the shield and effects add.
bool cloak(Color32 c) {
    return std::abs(c.r - 0x2f) <= 6 && std::abs(c.g - 0x5f) <= 6 && std::abs(c.b - 0xb3) <= 6;
}
bool lantern(Color32 c) {
    return c.r > 220 && c.g > 180 && c.b < 130;
}
bool flame(Color32 c) {
    return c.r > 220 && c.g > 60 && c.g < 210 && c.b < 90;
}

class HeroShots : public HeroTest {
  protected:
    HeroShots() { worldOptions.shippedConfig = true; }

    // Draws the next frame, reads it back and keeps it as a PNG in the test's data folder.
    plat::TexturePtr shoot(const std::string& name) {
        auto& video = engine().service<plat::Renderer>().video();
        bf().frames(1);
        plat::TexturePtr shot = video.readScreen();
        EXPECT_TRUE(shot);
        if (!shot) return shot;
        const std::filesystem::path dir = dataDir.path() / "shots";
        std::filesystem::create_directories(dir);
        EXPECT_TRUE(shot->savePng((dir / ("hero_" + name + ".png")).string()));
        return shot;
    }
    // Calls `each(x, y)` for the screen pixels within `radius` world units of the hero's position
    // plus `offset`.
    void window(const plat::TexturePtr& shot, Vec2 offset, float radius,
                const std::function<void(int, int)>& each) {
        const Vec2 c = bf().world().screenPixelOf(hero->position() + offset);
        const Vec2 e = bf().world().screenPixelOf(hero->position() + offset + Vec2{radius, 0});
        const int r = std::max(1, static_cast<int>(std::abs(e.x - c.x)));
        for (int y = -r; y <= r; ++y)
            for (int x = -r; x <= r; ++x) {
                const int px = static_cast<int>(c.x) + x, py = static_cast<int>(c.y) + y;
                if (px >= 0 && py >= 0 && px < shot->width() && py < shot->height()) each(px, py);
            }
    }
    // Pixels of that window that pass `probe`.
    int count(const plat::TexturePtr& shot, Vec2 offset, float radius, const Probe& probe) {
        int n = 0;
        window(shot, offset, radius, [&](int x, int y) { n += probe(shot->pixel(x, y)) ? 1 : 0; });
        return n;
    }
    // Pixels of that window whose blue rose by 30 or more from `before` to `after`.
    int bluer(const plat::TexturePtr& before, const plat::TexturePtr& after, Vec2 offset, float radius) {
        int n = 0;
        window(after, offset, radius,
               [&](int x, int y) { n += after->pixel(x, y).b - before->pixel(x, y).b >= 30 ? 1 : 0; });
        return n;
    }
    Hero* hero = nullptr;
};

TEST_F(HeroShots, IdleRunningShieldAndEffects) {
    hero = startWith("1001", "1");
    ASSERT_TRUE(hero);
    hero->setLeftInvincibleTime(1000);
    SpriteSheetPlayer* anim = hero->animPlayer.get();
    ASSERT_TRUE(anim);
    ASSERT_TRUE(bf().framesUntil([&] { return anim->anims[0].framesBound; }));

    // Standing, facing right: the cloak at the centre, the lantern on the right.
    plat::TexturePtr idle = shoot("idle");
    ASSERT_TRUE(idle);
    EXPECT_EQ(anim->currentAnimName, "idle");
    EXPECT_GT(count(idle, {0, -0.06f}, 0.05f, cloak), 0);
    EXPECT_GT(count(idle, {0.16f, -0.15f}, 0.06f, lantern), 0);
    EXPECT_EQ(count(idle, {-0.16f, -0.15f}, 0.06f, lantern), 0);
    EXPECT_EQ(count(idle, {0, -0.18f}, 0.1f, flame), 0);

    // Running left: the view turns, the lantern swings to the left.
    steer({-1, 0});
    bf().frames(8);
    plat::TexturePtr run = shoot("run_left");
    ASSERT_TRUE(run);
    EXPECT_EQ(anim->currentAnimName, "run");
    EXPECT_GT(count(run, {-0.16f, -0.15f}, 0.07f, lantern), 0);
    EXPECT_EQ(count(run, {0.16f, -0.15f}, 0.07f, lantern), 0);
    resetJoyStick();
    bf().frames(2);

    // Standing again: each addition below is measured against this picture.
    resetJoyStick();
    bf().frames(2);
    plat::TexturePtr still = shoot("still");
    ASSERT_TRUE(still);

    // The shield: a pale ring around the hero.
    DataRole& rd = *hero->roleData;
    rd.bShield = true;
    rd.shieldValue = 10;
    hero->leftShieldTime = 0.001f;
    bf().frames(1);
    ASSERT_TRUE(hero->shieldEffect.get()->activeSelf());
    plat::TexturePtr shield = shoot("shield");
    ASSERT_TRUE(shield);
    EXPECT_GT(bluer(still, shield, {0.43f, 0}, 0.04f) + bluer(still, shield, {-0.43f, 0}, 0.04f), 0);
    EXPECT_EQ(bluer(still, shield, {0.7f, 0.7f}, 0.05f), 0);
    hero->shieldEffect.get()->setActive(false);

    // The burning, electric and cold views, one at a time.
    ASSERT_TRUE(hero->fireBuff && hero->eleBuff && hero->coldBuff);
    hero->fireBuff->start();
    plat::TexturePtr fire = shoot("fire");
    ASSERT_TRUE(fire);
    EXPECT_GT(count(fire, {0, -0.18f}, 0.1f, flame), 0);
    hero->fireBuff->stop();

    hero->eleBuff->start();
    plat::TexturePtr ele = shoot("ele");
    ASSERT_TRUE(ele);
    EXPECT_GT(bluer(still, ele, {-0.03f, 0.2f}, 0.05f), 0);
    hero->eleBuff->stop();

    hero->coldBuff->start();
    plat::TexturePtr cold = shoot("cold");
    ASSERT_TRUE(cold);
    EXPECT_GT(bluer(still, cold, {0.19f, 0.19f}, 0.03f) + bluer(still, cold, {-0.19f, 0.19f}, 0.03f), 0);
    EXPECT_EQ(count(cold, {0, -0.18f}, 0.1f, flame), 0);
    hero->coldBuff->stop();
}

} // namespace
