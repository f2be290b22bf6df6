// Frame-by-frame sprite sequences: frame clock, loops, chained sequences and their callbacks.
#include "EngineFixture.h"
#include "battle/SpriteSheetPlayer.h"
#include "platform/scene/SceneObject.h"

namespace {

plat::SpritePtr sprite(const std::string& n) {
    auto s = std::make_shared<plat::Sprite>();
    s->name = n;
    return s;
}

SpriteSheetData seq(const std::string& name, int frames) {
    SpriteSheetData d;
    d.name = name;
    for (int i = 0; i < frames; ++i) d.sprites.push_back(sprite(name + std::to_string(i)));
    return d;
}

class SpriteSheetPlayerTest : public nwtest::EngineFixture {
protected:
    void SetUp() override {
        auto* obj = world().createObject("view");
        render = obj->addComponent<SpriteRenderer>();
        player = obj->addComponent<SpriteSheetPlayer>();
        player->anims = {seq("idle", 3), seq("run", 2)};
    }
    std::string shown() const { return render->sprite ? render->sprite->name : ""; }
    SpriteRenderer* render = nullptr;
    SpriteSheetPlayer* player = nullptr;
};

TEST_F(SpriteSheetPlayerTest, ThreeFramesAtTenFpsCompleteOnce) {
    std::vector<std::string> done;
    player->setComplateCallback([&](const std::string& n) { done.push_back(n); });
    player->play("idle", false);
    std::vector<std::string> frames{shown()};
    for (int i = 0; i < 4; ++i) {
        player->tick(0.1f);
        frames.push_back(shown());
    }
    EXPECT_EQ(frames, (std::vector<std::string>{"idle0", "idle1", "idle2", "idle2", "idle2"}));
    EXPECT_EQ(done, std::vector<std::string>{"idle"});
    EXPECT_FLOAT_EQ(player->getAnimDuration("idle"), 0.3f);
    player->play("idle", false);
    EXPECT_EQ(player->currentSprites, nullptr) << "an ended sequence is still current";
    player->stop();
    player->play("idle", false);
    EXPECT_NE(player->currentSprites, nullptr);
}

TEST_F(SpriteSheetPlayerTest, AtMostOneFramePerTick) {
    player->fps = 60;
    player->play("idle", true);
    player->tick(1.0f / 30);
    EXPECT_EQ(shown(), "idle1");
}

TEST_F(SpriteSheetPlayerTest, ReplayingTheCurrentLoopDoesNotRestart) {
    player->play("idle", true);
    player->tick(0.1f);
    player->play("idle", true);
    EXPECT_EQ(player->currentSpriteIdx, 1);
    player->tick(0.1f);
    player->tick(0.1f);
    EXPECT_EQ(shown(), "idle0") << "loops back";
}

TEST_F(SpriteSheetPlayerTest, ChainedSequenceLoopsAfterTheFirst) {
    std::vector<std::string> done;
    player->setComplateCallback([&](const std::string& n) { done.push_back(n); });
    player->play("idle", "run", true);
    for (int i = 0; i < 3; ++i) player->tick(0.1f);
    EXPECT_EQ(done, std::vector<std::string>{"run"});
    EXPECT_TRUE(player->loop);
    EXPECT_EQ(shown(), "run0");
    for (int i = 0; i < 4; ++i) player->tick(0.1f);
    EXPECT_EQ(shown(), "run0");
}

TEST_F(SpriteSheetPlayerTest, SpeedZeroFreezes) {
    player->play("idle", true);
    player->setAnimSpeed(0);
    for (int i = 0; i < 10; ++i) player->tick(0.1f);
    EXPECT_EQ(shown(), "idle0");
}

TEST_F(SpriteSheetPlayerTest, SwitcherShowsValidIndexesOnly) {
    auto* sw = world().createObject("sw")->addComponent<SpriteSwitcher>();
    auto* r = sw->object().addComponent<SpriteRenderer>();
    sw->render = r;
    sw->sprites = {sprite("a"), sprite("b")};
    sw->setIndex(1);
    EXPECT_EQ(r->sprite->name, "b");
    sw->setIndex(2);
    EXPECT_EQ(sw->spriteIndex, 1);
}

} // namespace
