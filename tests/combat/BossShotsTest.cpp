// Pictures of the bosses through the engine's renderer: the slime mid-hop among shells, the
// circling boss at a stop facing the hero, and the hands boss with both hands down, its doors
// open and a ray out. Probes check that each picture is not blank and that the boss's colours
// are where it stands.
#include "BossTest.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>

#include "battle/CameraController.h"
#include "platform/render/Renderer.h"
#include "platform/render/Texture.h"
#include "platform/render/VideoBackend.h"

using namespace nwtest;

namespace {

bool green(plat::Color32 c) { return c.g > c.r + 40 && c.g > c.b + 40; }
bool purple(plat::Color32 c) { return c.b > c.g + 30 && c.r > c.g + 10; }
bool gold(plat::Color32 c) { return c.r > 150 && c.g > 130 && c.b < 130 && c.r > c.b + 60; }
bool stone(plat::Color32 c) {
    return std::abs(c.r - c.g) < 20 && std::abs(c.g - c.b) < 25 && c.r > 90 && c.r < 170;
}
bool red(plat::Color32 c) { return c.r > 200 && c.g < 120 && c.b < 140; }
bool cyan(plat::Color32 c) { return c.b > 180 && c.g > 180 && c.r < 190; }

class BossShots : public BossTest {
  protected:
    plat::TexturePtr shoot(const std::string& name) {
        auto& video = engine().service<plat::Renderer>().video();
        frames(1);
        plat::TexturePtr shot = video.readScreen();
        EXPECT_TRUE(shot);
        if (!shot) return shot;
        const std::filesystem::path dir = std::filesystem::path(NW_BUILD_DIR) / "shots";
        std::filesystem::create_directories(dir);
        EXPECT_TRUE(shot->savePng((dir / ("boss_" + name + ".png")).string()));
        return shot;
    }
    // Pixels within `radius` world units of `at` that pass `probe`.
    int count(const plat::TexturePtr& shot, plat::Vec2 at, float radius, const std::function<bool(plat::Color32)>& probe) {
        const plat::Vec2 c = bf->world().screenPixelOf(at);
        const plat::Vec2 e = bf->world().screenPixelOf(at + plat::Vec2{radius, 0});
        const int r = std::max(1, static_cast<int>(std::abs(e.x - c.x)));
        int n = 0;
        for (int y = -r; y <= r; ++y)
            for (int x = -r; x <= r; ++x) {
                const int px = static_cast<int>(c.x) + x, py = static_cast<int>(c.y) + y;
                if (px >= 0 && py >= 0 && px < shot->width() && py < shot->height() && probe(shot->pixel(px, py))) ++n;
            }
        return n;
    }
    static size_t colours(const plat::TexturePtr& shot) {
        std::set<uint32_t> seen;
        for (int y = 0; y < shot->height(); y += 4)
            for (int x = 0; x < shot->width(); x += 4) {
                const plat::Color32 c = shot->pixel(x, y);
                seen.insert((uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b);
            }
        return seen.size();
    }
    // The camera held over a point (it follows the hero otherwise).
    void lookAt(plat::Vec2 p) {
        CameraController* cam = gm().cameraCtrl.get();
        ASSERT_TRUE(cam);
        cam->setEnabled(false);
        const plat::Vec3 at = cam->transform().position();
        cam->transform().setPosition({p.x, p.y, at.z});
    }
};

TEST_F(BossShots, TheSlimeMidHopAmongItsShells) {
    ASSERT_TRUE(begin(kLibraryMap));
    heroAt({0, -3});
    engine().service<plat::Renderer>();
    Boss_01* parent = spawn<Boss_01>(kSlime, {0.5f, 0});
    ASSERT_TRUE(parent);
    std::vector<Boss_01*> shells;
    for (plat::Vec2 at : {plat::Vec2{-2.5f, 1}, plat::Vec2{3, 1.5f}, plat::Vec2{-1, -1.8f}}) {
        IBattleMonster* m = gm().createBoss(kSlime);
        auto* s = m ? dynamic_cast<Boss_01*>(&m->entity()) : nullptr;
        ASSERT_TRUE(s);
        s->setBossType(Boss_Acid_Type::Empty);
        s->setBornScale(0.9f);
        s->fenLieCount = 5;
        s->setBornPosition(at);
        shells.push_back(s);
    }
    ASSERT_TRUE(until([&] { return parent->bossAnim.get()->updateMove && parent->bossAnim.get()->moveTime > 0.45f; }, 300));
    lookAt({0, 0.5f});
    plat::TexturePtr shot = shoot("slime");
    ASSERT_TRUE(shot);
    EXPECT_GT(colours(shot), 40u);
    const plat::Vec2 jelly = parent->view()->findDescendant("view1")->transform().position().xy();
    EXPECT_GT(jelly.y, parent->position().y + 0.5f);
    EXPECT_GT(count(shot, jelly, 0.3f, green), 20);
    // Its heart rides with it; the shells have none.
    const plat::Vec2 heart = parent->view()->findDescendant("view2")->transform().position().xy();
    EXPECT_GT(count(shot, heart, 0.25f, red), 10);
    for (Boss_01* s : shells) {
        const plat::Vec2 at = s->view()->findDescendant("view1")->transform().position().xy();
        EXPECT_GT(count(shot, at, 0.25f, green), 10);
        EXPECT_FALSE(s->view()->findDescendant("view2")->activeInHierarchy());
    }
}

TEST_F(BossShots, TheCirclingBossAtAStopFacingTheHero) {
    ASSERT_TRUE(begin(kLibraryMap));
    heroAt({0, 0});
    engine().service<plat::Renderer>();
    Boss_02* b = spawn<Boss_02>(kCircler, {4, 4});
    ASSERT_TRUE(b);
    // At its second stop, turned towards the hero.
    ASSERT_TRUE(until([&] { return b->moveState == 1; }, 600));
    lookAt({0, 0});
    plat::TexturePtr shot = shoot("circler");
    ASSERT_TRUE(shot);
    EXPECT_GT(colours(shot), 30u);
    const plat::Vec2 at = b->position();
    EXPECT_GT(count(shot, at, 0.5f, purple), 100);
    const plat::Vec2 toHero = (hero()->position() - at).normalized();
    EXPECT_GT(plat::Vec2::dot(b->lookFacing.normalized(), toHero), 0.9f);
    // The armoured front (gold) faces the hero, the back does not.
    EXPECT_GT(count(shot, at + toHero * 0.95f, 0.3f, gold), 10);
    EXPECT_EQ(count(shot, at - toHero * 0.95f, 0.3f, gold), 0);
}

TEST_F(BossShots, TheHandsBossWithBothHandsDownItsDoorsOpenAndARayOut) {
    ASSERT_TRUE(begin(kHallMap));
    engine().service<plat::Renderer>();
    Boss_03* boss = spawn<Boss_03>(kHands, {0, 0});
    ASSERT_TRUE(boss);
    Boss_03_Anim* rig = boss->bossAnim.get();
    Boss_03_Ray_Anim* ray = rig->rayAnim.get();
    // Both hands lured onto their plates, then the hero out of their reach.
    const plat::Vec2 plates[2] = {{-2.6f, 6.5f}, {2.6f, 6.5f}};
    for (int f = 0; f < 60 * 40 && !rig->isDoorOpen; ++f) {
        const bool leftFirst = !rig->leftLightState;
        Boss_03_Hand_Anim* hand = (leftFirst ? rig->left_hand : rig->right_hand).get();
        const bool leaving = hand->isMoving && hand->usedTime > 0.9f;
        heroAt(leaving ? plates[leftFirst ? 0 : 1] + plat::Vec2{0, -1.6f} : plates[leftFirst ? 0 : 1]);
        frames(1);
    }
    ASSERT_TRUE(rig->isDoorOpen);
    heroAt({0, 2.5f});
    ASSERT_TRUE(until([&] { return ray->isShooting && ray->state == 1 && ray->transform().localEulerZ() > -20; }, 600));
    EXPECT_TRUE(rig->isDoorOpen);
    lookAt({0, 9});
    plat::TexturePtr shot = shoot("hands");
    ASSERT_TRUE(shot);
    EXPECT_GT(colours(shot), 40u);
    EXPECT_GT(count(shot, boss->position() + plat::Vec2{0, 0.9f}, 0.4f, stone), 60);
    for (Boss_03_Hand_Anim* h : {rig->left_hand.get(), rig->right_hand.get()})
        EXPECT_GT(count(shot, h->transform().position().xy() + plat::Vec2{0, 0.2f}, 0.3f, stone), 30);
    // The weak spot shows between the open doors.
    EXPECT_GT(count(shot, boss->position() + plat::Vec2{0, -0.75f}, 0.3f, red), 20);
    // The ray: its end and a line towards it.
    const plat::Vec2 end = ray->endNode.get()->transform().position().xy();
    const plat::Vec2 emitter = ray->transform().position().xy();
    EXPECT_GT(count(shot, end, 0.2f, cyan), 10);
    EXPECT_GT(count(shot, (end + emitter) * 0.5f, 0.1f, cyan), 2);
}

} // namespace
