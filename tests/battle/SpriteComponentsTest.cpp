// The sprite components on the battle world: atlas frames from a template drawn on screen, a
// missing frame, the line stretcher and the particle player.
#include <cmath>

#include "battle/BattleWorldTest.h"
#include "battle/EntityBase.h"
#include "battle/SpriteSheetPlayer.h"
#include "platform/effects/ParticleSystem.h"
#include "platform/render/Renderer.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"

namespace {

constexpr const char* kWalker = "Assets/Game/res/prefab/role/Walker.prefab";
// The pixel checks below compare against these exact values, so they must match the walker's idle
// and run frames and stay distinct from each other.
const plat::Color32 kIdle{0x20, 0xc0, 0x40, 255};
const plat::Color32 kRun{0xf0, 0x80, 0x20, 255};

class Walker : public EntityBase {
  public:
    // The base init runs first, then the prefab load is requested. The view isn't ready on return,
    // so callers step the world until bLoaded is set.
    void init() override {
        EntityBase::init();
        LoadView(kWalker);
    }
};

class SpriteComponentsTest : public nwtest::BattleWorldTest {};

TEST_F(SpriteComponentsTest, TemplateFramesFromTheAtlasShowAtTheEntity) {
    bw().camera();
    Walker w;
    w.setBornPosition({1, -0.5f});
    w.init();
    ASSERT_TRUE(bw().stepUntil([&] { return w.bLoaded; }));
    SpriteSheetPlayer* p = w.animPlayer.get();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->currentAnimName, "idle");
    // Frame binding is waited for separately from bLoaded, since the pixel reads below need the
    // atlas sprites in place.
    ASSERT_TRUE(bw().stepUntil([&] { return p->anims[0].framesBound; }));
    plat::Vec2 at = bw().screenPixelOf({1, -0.5f});
    const int x = static_cast<int>(at.x), y = static_cast<int>(at.y);
    EXPECT_EQ(bw().pixel(x, y), kIdle);
    p->play("run", true);
    EXPECT_EQ(bw().pixel(x, y), kRun);
    EXPECT_NE(bw().pixel(x + 40, y), kRun) << "outside the sprite";
    EXPECT_EQ(p->getAnimDuration("run"), 0.2f);
    w.dispose();
}

TEST_F(SpriteComponentsTest, AMissingAtlasSpriteLeavesItsFrameEmptyWithOneWarning) {
    plat::SceneObject* o = world().createObject("odd");
    auto* r = o->addComponent<plat::SpriteRenderer>();
    auto* p = o->addComponent<SpriteSheetPlayer>();
    SpriteSheetData d;
    d.name = "odd";
    // Only the first name resolves. The two bad names share one clip, which lets the test tell one
    // warning per clip from one per missing sprite.
    d.atlasSprites = {{"walker", "idle_0"}, {"walker", "nope"}, {"walker", "nope2"}};
    d.sprites.resize(3);
    p->anims = {d};
    p->fps = 60;
    p->play("odd", true);
    // Binding must finish even though two of the three lookups fail.
    ASSERT_TRUE(bw().stepUntil([&] { return p->anims[0].framesBound; }));
    EXPECT_NE(p->anims[0].sprites[0], nullptr);
    EXPECT_EQ(p->anims[0].sprites[1], nullptr);
    // The looping clip keeps running here, so a warning repeated on each pass over an empty frame
    // would raise the count above one.
    bw().step(6);
    int warnings = 0;
    for (const std::string& t : log.texts(plat::LogLevel::Warn))
        if (t.find("[odd]") != std::string::npos) ++warnings;
    EXPECT_EQ(warnings, 1);
    p->stop();
    p->play("odd", false);
    // Frames 1 and 2 are both empty, so the check holds on either one once playback has left frame
    // 0.
    bw().step();
    EXPECT_EQ(r->sprite(), nullptr) << "the empty frame shows nothing";
}

TEST_F(SpriteComponentsTest, LineToolStretchesTheSpriteToItsTarget) {
    plat::SceneObject* root = world().createObject("beam");
    plat::SceneObject* body = world().createObject("body", root);
    plat::SceneObject* end = world().createObject("end", root);
    body->transform().setLocalScale({2, 1, 1});
    // A 3-4-5 triangle puts the target 5 units from the root.
    end->transform().setLocalPosition({3, 4, 0});
    auto* r = body->addComponent<plat::SpriteRenderer>();
    r->drawMode = plat::SpriteDrawMode::Sliced;
    auto* line = root->addComponent<SpriteLineTool>();
    line->tranRender = body->ref();
    line->target = end->ref();
    line->originSize = {0.5f, 0.25f};
    line->stretch();
    // The length is divided by the body's x scale of 2 before 0.02 is added: 5 / 2 + 0.02 = 2.52.
    // The height stays at originSize.y.
    EXPECT_FLOAT_EQ(r->size.x, 5.0f / 2 + 0.02f);
    EXPECT_FLOAT_EQ(r->size.y, 0.25f);
    // The body sits halfway to the target and turns towards it, about 53.13 degrees; 57.29578
    // converts radians to degrees.
    EXPECT_EQ(body->transform().localPosition().xy(), (plat::Vec2{1.5f, 2}));
    EXPECT_NEAR(body->transform().eulerZ(), std::atan2(4.0f, 3.0f) * 57.29578f, 1e-3f);
    // The distance is now 2, giving 2 / 2 + 0.02 = 1.02. stretch() isn't called again, so the
    // world step has to update the line.
    end->transform().setLocalPosition({-2, 0, 0});
    bw().step();
    EXPECT_FLOAT_EQ(r->size.x, 1.0f + 0.02f) << "every frame";
}

TEST_F(SpriteComponentsTest, PsPlayerStartsAndStopsTheSystemBelowIt) {
    plat::SceneObject* root = world().createObject("fx");
    plat::SceneObject* child = world().createObject("sparks", root);
    auto* ps = child->addComponent<plat::ParticleSystem>();
    // With this off, the isPlaying check below can only pass through the player's own play().
    ps->playOnAwake = false;
    auto* player = root->addComponent<PsPlayer>();
    EXPECT_EQ(player->ps.get(), ps);
    player->play();
    EXPECT_TRUE(ps->isPlaying());
    player->stop();
    // This checks emission rather than isPlaying, so particles already alive don't matter.
    EXPECT_FALSE(ps->isEmitting());
    // With no particle system or animator to drive, both calls must simply return.
    PsPlayer* none = world().createObject("none")->addComponent<PsPlayer>();
    none->play();
    AnimPlayer* anim = world().createObject("noanim")->addComponent<AnimPlayer>();
    anim->playAnim("idle", 0, 1);
    EXPECT_EQ(anim->animator(), nullptr);
}

} // namespace
