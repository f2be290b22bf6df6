// Templates name the battle's components; one registration call makes every one of them known.
#include <gtest/gtest.h>

#include "battle/BattleComponents.h"
#include "platform/scene/ComponentRegistry.h"

TEST(BattleComponents, EveryTemplateComponentIsRegisteredByName) {
    registerBattleComponents();
    for (const char* name :
         {"SpriteSheetPlayer", "SpriteSwitcher", "SpriteLineTool", "AnimPlayer", "PsPlayer",
          "BehaviourTrigger", "BehaviourCollision", "BehaviourVisible", "PhysicsTrigger", "BehaviourScript",
          "Curve", "RoleAnimPlayer", "AiPathForMon"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(plat::ComponentRegistry::find(name), nullptr);
    }
}
