/*
 * Drives an Animator from a JSON controller and checks both the state it is in and the pose it
 * writes to the scene. The fixture builds hero, body and flag and puts the animator on hero, so
 * track paths start there. Parameters feed the transition conditions; an update moves the clip
 * time on, follows a transition that applies and poses the objects. Some tests call update() with
 * a chosen time, others step whole frames so that other components and the time scale take part.
 */
#include <gtest/gtest.h>

#include <string>

#include "EngineFixture.h"
#include "platform/effects/Animator.h"
#include "platform/effects/Effects.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"

namespace plat {
namespace {

// The order of the transitions matters, because the first match wins and "hurt" stands ahead of
// "move". An empty track path means the animator's own object, and "body/flag" reaches two levels
// down. "dash" has no clip, which a state may lack.
const char* kController = R"({
  "parameters": [
    {"name": "state", "type": "int"},
    {"name": "hit", "type": "trigger"},
    {"name": "run", "type": "bool"},
    {"name": "power", "type": "float", "default": 0.5}
  ],
  "clips": {
    "idle": {"length": 1.0, "tracks": [
      {"path": "body", "property": "position", "keys": [{"t": 0, "v": [0, 0, 0]}, {"t": 1, "v": [2, 4, 0]}]},
      {"path": "body", "property": "alpha", "keys": [{"t": 0, "v": 1}, {"t": 1, "v": 0}]},
      {"path": "body", "property": "sprite", "keys": [{"t": 0, "v": {"atlas": "hero", "sprite": "a"}},
                                                       {"t": 0.5, "v": {"atlas": "hero", "sprite": "b"}}]}
    ]},
    "move": {"length": 0.5, "tracks": [
      {"path": "", "property": "rotation", "keys": [{"t": 0, "v": 0}, {"t": 0.5, "v": 90}]},
      {"path": "body", "property": "scale", "keys": [{"t": 0, "v": [1, 1]}, {"t": 0.5, "v": [3, 3]}]},
      {"path": "body/flag", "property": "active", "keys": [{"t": 0, "v": false}, {"t": 0.25, "v": true}]}
    ]},
    "hurt": {"length": 0.5}
  },
  "states": [
    {"name": "idle", "clip": "idle"},
    {"name": "move", "clip": "move", "speed": 2},
    {"name": "hurt", "clip": "hurt", "loop": false},
    {"name": "dash"}
  ],
  "default": "idle",
  "transitions": [
    {"from": "Any", "to": "hurt", "conditions": [{"param": "hit", "op": "if"}]},
    {"from": "Any", "to": "move", "conditions": [{"param": "state", "op": "equals", "value": 1}]},
    {"from": "move", "to": "idle", "conditions": [{"param": "state", "op": "equals", "value": 0}]},
    {"from": "hurt", "to": "idle", "exitTime": 1.0},
    {"from": "idle", "to": "dash", "conditions": [{"param": "run", "op": "true"}, {"param": "power", "op": "greater", "value": 0.8}]}
  ]
})";

// Sets the int "state" from its update, as game code does.
class StateSetter : public Component {
  public:
    Animator* anim = nullptr;
    // A negative value leaves the parameter alone until a test picks a state.
    int value = -1;
    void onUpdate() override {
        if (value >= 0) anim->setInteger("state", value);
    }
};

class AnimatorTest : public nwtest::EngineFixture {
  protected:
    // The children and the body's SpriteRenderer are in place before the controller is set, so its
    // tracks have targets for position, alpha, sprite and the active flag.
    void SetUp() override {
        std::string err;
        controller = AnimatorController::parse(kController, "hero.controller", &err);
        ASSERT_TRUE(controller) << err;
        root = world().createObject("hero");
        body = world().createObject("body", root);
        body->addComponent<SpriteRenderer>();
        flag = world().createObject("flag", body);
        anim = root->addComponent<Animator>();
        anim->setController(controller);
    }
    AnimatorControllerPtr controller;
    SceneObject *root = nullptr, *body = nullptr, *flag = nullptr;
    Animator* anim = nullptr;
};

TEST_F(AnimatorTest, IntTransitionHappensInTheSameFrame) {
    auto* setter = root->addComponent<StateSetter>();
    // The setter writes the parameter during its own update, and the same step must already show
    // the new state, so the animator has to evaluate after that write.
    setter->anim = anim;
    step();
    EXPECT_EQ(anim->currentStateName(), "idle");
    setter->value = 1;
    step();
    EXPECT_EQ(anim->currentStateName(), "move");
    EXPECT_FALSE(flag->activeSelf()); // the new state's pose is shown at once
    setter->value = 0;
    step();
    EXPECT_EQ(anim->currentStateName(), "idle");
}

TEST_F(AnimatorTest, TracksMoveChildPathsAndStepSprites) {
    // A quarter of the way from (0,0,0) to (2,4,0) is (0.5,1,0), and alpha has gone from 1 to
    // 0.75. Sprites do not blend: "a" holds until the key at 0.5 s.
    anim->update(0.25f);
    EXPECT_TRUE(approxEqual(body->transform().localPosition(), {0.5f, 1, 0}));
    auto* r = body->getComponent<SpriteRenderer>();
    EXPECT_FLOAT_EQ(r->alpha(), 0.75f);
    EXPECT_EQ(r->atlasSprite().sprite, "a");
    anim->update(0.5f);
    EXPECT_EQ(r->atlasSprite().sprite, "b");
    anim->update(0.5f); // loops: 1.25 s is 0.25 s into the clip
    EXPECT_TRUE(approxEqual(body->transform().localPosition(), {0.5f, 1, 0}, 1e-4f));
    EXPECT_EQ(r->atlasSprite().sprite, "a");
}

TEST_F(AnimatorTest, StateSpeedAnimatorSpeedAndPlayAtNormalisedTime) {
    // With state at 0 the transition from "move" to "idle" would apply on the next update.
    anim->setInteger("state", 1);
    // The second argument is a fraction of the clip: half of 0.5 s is 0.25 s, which gives 45 of 90
    // degrees and reaches the flag's key. The pose is there without an update.
    ASSERT_TRUE(anim->play("move", 0.5f));
    EXPECT_FLOAT_EQ(root->transform().localEulerZ(), 45);
    EXPECT_TRUE(flag->activeSelf());
    anim->speed = 0.5f;
    anim->update(0.1f); // state speed 2 x animator speed 0.5
    // 0.25 + 0.1 x 2 x 0.5 = 0.35. The Any transition to "move" still matches here, so it must not
    // restart the state it is already in.
    EXPECT_NEAR(anim->stateTime(), 0.35f, 1e-6f);
    // 0.35 s of 0.5 s is 70 percent of the way from 1 to 3, hence 2.4.
    EXPECT_NEAR(body->transform().localScale().x, 2.4f, 1e-5f);
    // An unknown state is refused and the current one keeps running.
    EXPECT_FALSE(anim->play("nope"));
    EXPECT_EQ(anim->currentStateName(), "move");
}

TEST_F(AnimatorTest, TriggerIsConsumedAndExitTimeReturns) {
    anim->setTrigger("hit");
    anim->update(0.1f);
    EXPECT_EQ(anim->currentStateName(), "hurt");
    // Exit time is a fraction of the clip length. This 0.3 s stays short of hurt's 0.5 s, and the
    // next 0.3 s passes it.
    anim->update(0.3f);
    EXPECT_EQ(anim->currentStateName(), "hurt"); // the trigger was used up
    anim->update(0.3f);
    EXPECT_EQ(anim->currentStateName(), "idle"); // exit time 1.0 reached
}

TEST_F(AnimatorTest, FirstMatchingTransitionWins) {
    anim->setInteger("state", 1);
    anim->setTrigger("hit");
    // Transitions are tested even when no time passes. Both Any transitions match, and the one
    // listed first is taken.
    anim->update(0);
    EXPECT_EQ(anim->currentStateName(), "hurt");
}

TEST_F(AnimatorTest, BoolAndFloatConditionsAllHold) {
    anim->setInteger("state", 0);
    anim->setBool("run", true);
    // "run" holds, but "power" is still at its default 0.5 and not above 0.8, so one condition of
    // two is not enough.
    anim->update(0);
    EXPECT_EQ(anim->currentStateName(), "idle");
    anim->setFloat("power", 0.9f);
    anim->update(0);
    EXPECT_EQ(anim->currentStateName(), "dash");
    EXPECT_FLOAT_EQ(anim->getFloat("power"), 0.9f);
    EXPECT_TRUE(anim->getBool("run"));
}

TEST_F(AnimatorTest, DisabledAnimatorAndTimeScaleZeroFreeze) {
    anim->update(0.2f);
    anim->setEnabled(false);
    step(30);
    EXPECT_FLOAT_EQ(anim->stateTime(), 0.2f);
    anim->setEnabled(true);
    engine().time().setTimeScale(0);
    step(30);
    EXPECT_FLOAT_EQ(anim->stateTime(), 0.2f);
    engine().time().setTimeScale(1);
    // Six frames add 0.1 s to the 0.2 s from before, so the frozen time is not made up afterwards.
    step(6);
    EXPECT_NEAR(anim->stateTime(), 0.3f, 1e-5f);
}

TEST_F(AnimatorTest, BadControllersAreRejected) {
    // Covers text that is not JSON, an empty state list, an undefined clip, an unknown target
    // state, a transition with neither condition nor exit time, a condition on an undeclared
    // parameter and an unknown track property.
    const char* bad[] = {
        "not json",
        R"({"states": []})",
        R"({"states": [{"name": "a", "clip": "missing"}]})",
        R"({"states": [{"name": "a"}], "transitions": [{"from": "a", "to": "b", "exitTime": 1}]})",
        R"({"states": [{"name": "a"}, {"name": "b"}], "transitions": [{"to": "b"}]})",
        R"({"states": [{"name": "a"}, {"name": "b"}], "transitions": [{"to": "b", "conditions": [{"param": "x"}]}]})",
        R"({"clips": {"c": {"tracks": [{"property": "colour", "keys": []}]}}, "states": [{"name": "a"}]})",
    };
    for (const char* text : bad) {
        std::string err;
        EXPECT_FALSE(AnimatorController::parse(text, "bad", &err)) << text;
        // A refusal must also explain itself through the error string.
        EXPECT_FALSE(err.empty()) << text;
    }
}

} // namespace
} // namespace plat
