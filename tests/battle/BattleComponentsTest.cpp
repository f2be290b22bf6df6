// Templates name the battle's components; one registration call makes every one of them known.
#include <gtest/gtest.h>

#include <string>

#include "battle/BattleComponents.h"
#include "battle/SpriteSheetPlayer.h"
#include "platform/core/Engine.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Template.h"
#include "platform/sys/Log.h"

TEST(BattleComponents, EveryTemplateComponentIsRegisteredByName) {
    registerBattleComponents();
    // find() returns null for an unknown name. A component missing from the registration call
    // therefore fails here, with its name in the trace.
    for (const char* name :
         {"SpriteSheetPlayer", "SpriteSwitcher", "SpriteLineTool", "AnimPlayer", "PsPlayer",
          "BehaviourTrigger", "BehaviourCollision", "BehaviourVisible", "PhysicsTrigger", "BehaviourScript",
          "Curve", "RoleAnimPlayer", "AiPathForMon"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(plat::ComponentRegistry::find(name), nullptr);
    }
}

// Sprite sequences are read once per template and shared by its players, and a sequence list
// that does not read is reported for every instance.
TEST(BattleComponents, SpriteSequencesOfATemplateAreReadOnceAndShared) {
    registerBattleComponents();
    plat::Engine engine;
    plat::LogCapture log;
    // The root has two sequences, the second with a null sprite. The child "Bad" has a sprite
    // entry with an atlas but no sprite name, which is meant to fail. The log capture is already
    // in place, so warnings from parsing or instantiating are both caught.
    auto tpl = plat::Template::parse(R"({"format":"tpl/1","root":{"name":"R","components":[
        {"type":"SpriteSheetPlayer","props":{"anims":[{"name":"idle","sprites":[{"atlas":"monster","sprite":"a"},
        {"atlas":"monster","sprite":"b"}]},{"name":"hit","sprites":[null]}]}}],
        "children":[{"name":"Bad","components":[{"type":"SpriteSheetPlayer","props":{"anims":[{"name":"idle",
        "sprites":[{"atlas":"monster"}]}]}}]}]}})",
                                     "anims.prefab");
    ASSERT_TRUE(tpl);
    plat::SceneObject* a = plat::instantiate(*tpl);
    plat::SceneObject* b = plat::instantiate(*tpl);
    auto* pa = a->getComponent<SpriteSheetPlayer>();
    auto* pb = b->getComponent<SpriteSheetPlayer>();
    ASSERT_TRUE(pa && pb);
    ASSERT_EQ(pa->anims.size(), 2u);
    EXPECT_EQ(pa->anims[0].name, "idle");
    EXPECT_EQ(pa->anims[0].atlasSprites[1].sprite, "b");
    EXPECT_EQ(pa->anims[0].sprites.size(), 2u);
    // A null sprite keeps its place in the sequence as an empty entry instead of making the list
    // unreadable.
    EXPECT_TRUE(pa->anims[1].atlasSprites[0].empty());
    // Equal contents would not prove sharing, so the storage and the address of the first element
    // are compared as well.
    EXPECT_TRUE(pa->anims.sharedWith(pb->anims));
    EXPECT_EQ(&pa->anims[0], &pb->anims[0]);
    // One bad entry rejects the whole list, leaving the player with no sequences.
    EXPECT_TRUE(a->child(0)->getComponent<SpriteSheetPlayer>()->anims.empty());
    const std::string bad =
        "template anims.prefab: /root/children/0/components/0: bad value for property \"anims\" of SpriteSheetPlayer";
    size_t reported = 0;
    for (const std::string& line : log.texts(plat::LogLevel::Warn))
        reported += line == bad ? 1 : 0;
    // Two instances were made from one template, so the same warning is expected twice.
    EXPECT_EQ(reported, 2u);
}
