/*
 * Writes a small scene to a temporary assets folder and loads it through SceneManager, stepping
 * frames to see when the load finishes. An object made beforehand shows whether the old scene is
 * still there: it goes when the new scene activates and stays when the load fails. Objects marked
 * to persist survive the change.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "EngineFixture.h"
#include "platform/scene/SceneManager.h"

using namespace plat;

namespace {
struct SceneManagerTest : nwtest::EngineFixture {
    nwtest::TempDir assets;
    SceneManagerTest() {
        std::filesystem::create_directories(assets.path() / "Game");
        // The stream is a temporary, so the file is written and closed by the end of this
        // statement, before the engine is reset.
        std::ofstream(assets.path() / "Game" / "SceneMain.scene")
            << R"({"format":"tpl/1","root":{"name":"SceneMain","children":[{"name":"Camera"},{"name":"Map"}]}})";
        config.assetsDir = assets.str();
        resetEngine();
    }
};
} // namespace

TEST_F(SceneManagerTest, ProgressHoldsAtNineTenthsWhileActivationIsHeld) {
    SceneObject* keep = world().createObject("Main");
    world().dontDestroyOnLoad(keep);
    ObjRef old = world().createObject("OldRoot")->ref();
    bool done = false;
    auto op = SceneManager::get().loadAsync("Assets/Game/SceneMain.scene", false,
                                            [&](SceneLoadOp&) { done = true; });
    EXPECT_FALSE(op->isDone());
    step(3);
    EXPECT_EQ(op->progress(), 0.9f);
    EXPECT_FALSE(done);
    EXPECT_TRUE(old);
    // The load was started with activation held (the false above); progress rests at exactly 0.9
    // until this flag is set, and the next step swaps the scenes.
    op->allowSceneActivation = true;
    step();
    EXPECT_TRUE(done);
    EXPECT_FALSE(old);
    EXPECT_TRUE(keep->ref());
    EXPECT_EQ(SceneManager::get().activeSceneName(), "SceneMain");
    EXPECT_NE(world().find("Camera"), nullptr);
    EXPECT_NE(world().find("Map"), nullptr);
}

TEST_F(SceneManagerTest, LoadCompletesInALaterFrameNeverInsideTheCall) {
    auto op = SceneManager::get().loadAsync("Assets/Game/SceneMain.scene");
    EXPECT_FALSE(op->isDone());
    step();
    EXPECT_TRUE(op->isDone());
    EXPECT_FALSE(op->failed());
}

TEST_F(SceneManagerTest, MissingSceneFailsAndKeepsTheCurrentOne) {
    ObjRef old = world().createObject("OldRoot")->ref();
    auto op = SceneManager::get().loadAsync("Assets/Game/Nope.scene");
    step(2);
    EXPECT_TRUE(op->isDone());
    // A failed load counts as done too, so callers have to ask failed() as well.
    EXPECT_TRUE(op->failed());
    EXPECT_TRUE(old);
    EXPECT_TRUE(log.contains("scene Assets/Game/Nope.scene could not be loaded"));
}
