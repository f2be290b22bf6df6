// The shipped drop and map-object templates and the day-start light load through the real
// loader on the battle world: the icon shows a packed sprite, the glow starts hidden and the
// idle sequence finds all of its frames.
#include "TemplateViewTest.h"
#include "battle/EntityBase.h"
#include "battle/SpriteSheetPlayer.h"
#include "platform/effects/ParticleSystem.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/SceneObject.h"

#include <string>

namespace {

using ShippedDropViews = nwtest::TemplateViewTest;

// Loads one template after another in the same world. Loading, binding the frames and resolving
// the icon finish at different times, so each has its own `stepUntil` before its result is read.
TEST_F(ShippedDropViews, LoadWithTheirIconHiddenGlowAndIdleFrames) {
    bw().camera();
    for (const char* name :
         {"Exp1", "Exp2", "ExpRed", "ItemCoin", "ItemDiamond", "ItemHp", "ItemPickup", "ItemBox1", "ItemBox2",
          "ItemBox3", "ItemSkill", "object/Object_3001", "object/Object_3002", "object/Object_3003"}) {
        SCOPED_TRACE(name);
        nwtest::TemplateView v;
        v.key = std::string("Assets/Game/res/prefab/") + name + ".prefab";
        v.init();
        // Steps the world until the load has finished; the view is not asked for before that.
        ASSERT_TRUE(bw().stepUntil([&] { return v.bLoaded; }));
        plat::SceneObject* view = v.view();
        ASSERT_NE(view, nullptr);
        plat::SceneObject* icon = view->findDirectChild("icon");
        plat::SceneObject* qipao = view->findDirectChild("qipao");
        ASSERT_NE(icon, nullptr);
        ASSERT_NE(qipao, nullptr);
        EXPECT_FALSE(qipao->activeSelf());
        auto players = view->getComponentsInChildren<SpriteSheetPlayer>(true);
        // Exactly one player is required, because the checks below take the first one as the idle
        // sequence.
        ASSERT_EQ(players.size(), 1u);
        SpriteSheetPlayer* idle = players[0];
        EXPECT_EQ(idle->currentAnimName, "idle");
        // The frames are bound separately from the load. Checking the sprites before this flag is
        // set could find null entries that are merely late.
        ASSERT_TRUE(bw().stepUntil([&] { return idle->anims[0].framesBound; }));
        for (const plat::SpritePtr& s : idle->anims[0].sprites)
            EXPECT_NE(s, nullptr);
        auto* iconSprite = icon->getComponent<plat::SpriteRenderer>();
        ASSERT_NE(iconSprite, nullptr);
        ASSERT_TRUE(bw().stepUntil([&] { return iconSprite->resolvedSprite() != nullptr; }));
        v.dispose();
    }
    // Collected once after the loop, so a complaint about any of the fourteen templates fails the
    // test.
    EXPECT_EQ(complaints(), "");
}

TEST_F(ShippedDropViews, TheDayStartLightPlaysItsRays) {
    bw().camera();
    nwtest::TemplateView v;
    v.key = "Assets/Artist/Effect/Prefab/fx_rayshine01.prefab";
    v.init();
    ASSERT_TRUE(bw().stepUntil([&] { return v.bLoaded; }));
    auto* rays = v.view()->getComponent<plat::ParticleSystem>();
    ASSERT_NE(rays, nullptr);
    EXPECT_TRUE(rays->loop);
    // The test starts nothing itself, so the effect has to be playing through loading alone. The
    // particle count then shows that it really emits and is not just marked as playing.
    EXPECT_TRUE(rays->isPlaying());
    EXPECT_TRUE(bw().stepUntil([&] { return rays->particleCount() > 0; }));
    EXPECT_EQ(complaints(), "");
    v.dispose();
}

} // namespace
