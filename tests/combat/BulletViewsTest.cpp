// The self-running bullet views on their own templates: restarts, fades, pause, hit windows,
// strike corners and the meteor shower.
#include <gtest/gtest.h>

#include "SuiteTest.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "battle/BattleComponents.h"
#include "battle/GameManager.h"
#include "battle/GameMap.h"
#include "battle/SpriteSheetPlayer.h"
#include "combat/BulletPartReport.h"
#include "combat/BulletViews.h"
#include "platform/physics/Physics2D.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Template.h"
#include "platform/scene/World.h"
#include "platform/time/Random.h"

namespace {

using plat::SceneObject;
using plat::Vec3;

// The tests set this bit straight in GameManager::pauseFlag, without GameManager::pause, and lift
// it by writing 0 to the whole flag.
constexpr int kPauseBit = 512;

// Runs the views with no bullet and no battle: a test instantiates a template, steps the engine
// and reads the components. The pause flag, the shared view state and the part report are static
// and outlive a test, so they are reset on both sides of it.
class SelfRunningViews : public nwtest::EngineFixture {
  protected:
    void SetUp() override {
        registerBattleComponents();
        resetBulletViewState();
        // Missing parts are reported once per template; without this reset a report made by an
        // earlier test would keep the line out of this one's log.
        BulletPartReport::reset();
        GameManager::pauseFlag = 0;
        // A fixed seed gives the same draws and shuffles on each run, so the tests that expect
        // variety cannot fail by chance.
        engine().setRandom(std::make_unique<plat::Random>(7));
    }
    // Clears the statics before the base class tears down. A test that stops at a failed assertion
    // may leave the pause bit set, which would otherwise reach tests of other fixtures.
    void TearDown() override {
        GameManager::pauseFlag = 0;
        resetBulletViewState();
        BulletPartReport::reset();
        EngineFixture::TearDown();
    }

    // An instance of a test template under prefab/views.
    SceneObject* make(const std::string& name, Vec3 at = {}) {
        // A reference into the map, so the parse below fills the cache and later calls for the
        // same name share one template. A failed parse leaves a null entry, which the next call
        // tries again.
        auto& tpl = templates_[name];
        if (!tpl) {
            std::ifstream in(std::string(NW_TEST_DATA) + "/battle/Game/res/prefab/views/" + name + ".prefab");
            std::stringstream ss;
            ss << in.rdbuf();
            std::string err;
            // The template is given its asset path, not the path on disk; the log check at the end
            // of this method searches for that name.
            tpl = plat::Template::parse(ss.str(), "Assets/Game/res/prefab/views/" + name + ".prefab", &err);
            EXPECT_TRUE(tpl) << name << ": " << err;
            if (!tpl) return nullptr;
        }
        plat::InstantiateOptions opt;
        opt.worldPosition = at;
        SceneObject* o = plat::instantiate(*tpl, opt);
        EXPECT_TRUE(o) << name;
        EXPECT_FALSE(log.contains("views/" + name + ".prefab")) << "a property was refused";
        return o;
    }
    // Hidden and shown again, as a pooled bullet is.
    void reshow(SceneObject* o) {
        // One frame passes while the object is hidden and none after it is shown, so the frames a
        // caller steps next count from the moment of showing.
        o->setActive(false);
        step();
        o->setActive(true);
    }
    static SceneObject* child(SceneObject* o, const char* name) { return o->findDescendant(name); }
    // A missing "col" object or a missing collider also reads as off, so a check for "off" alone
    // does not prove that the part exists.
    static bool colOn(SceneObject* o) {
        SceneObject* c = o->findDescendant("col");
        auto* k = c ? c->getComponent<plat::Collider2D>() : nullptr;
        return k && k->isActiveAndEnabled();
    }

  private:
    std::map<std::string, std::shared_ptr<const plat::Template>> templates_;
};

// What a view looks like after some frames, as numbers.
using Probe = std::function<std::vector<float>(SceneObject*)>;

// Local coordinates, so a probe sees the part's own motion and not where the root stands.
std::vector<float> pos(SceneObject* o) {
    Vec3 p = o->transform().localPosition();
    return {p.x, p.y, p.z};
}
std::vector<float> scale(SceneObject* o) {
    Vec3 s = o->transform().localScale();
    return {s.x, s.y, s.z};
}
// Joins the two lists end to end; it does not add them value by value. Probes use it to put
// several readings into one vector.
std::vector<float> operator+(std::vector<float> a, const std::vector<float>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// Reads the object's own flag; a hidden parent does not turn it to 0.
float on(SceneObject* o) {
    return o->activeSelf() ? 1.0f : 0.0f;
}

// Each view is probed after the same number of frames in two shows, and the readings must agree.
// State carried over from the first show, such as a timer, a phase or a part left visible, makes
// them differ.
SUITE_TEST(BulletViews, EveryViewRestartsWhenShownAgain, SelfRunningViews) {
    const struct {
        const char* tpl;
        // Frames to step before probing; the count has to land where the probed values differ from
        // those at the start, which the loop checks.
        int frames;
        Probe probe;
    } cases[] = {
        {"Alpha", 5,
         [](SceneObject* o) {
             auto* a = o->getComponent<BulletAlphaAnim>();
             return std::vector<float>{float(a->state), a->curTime, o->getComponent<plat::SpriteRenderer>()->color.a};
         }},
        {"BianZi", 4,
         [](SceneObject* o) { return scale(o) + std::vector<float>{o->getComponent<plat::SpriteRenderer>()->color.a}; }},
        {"DaSuan", 7, [](SceneObject* o) { return std::vector<float>{o->transform().localEulerZ()}; }},
        {"FuTou", 7, [](SceneObject* o) { return std::vector<float>{o->transform().localEulerZ()}; }},
        {"JiGuang", 33,
         [](SceneObject* o) {
             auto* j = o->getComponent<BulletJiGuangAnim>();
             return std::vector<float>{float(j->state), j->time, on(child(o, "preRay")), on(child(o, "ray"))} +
                    scale(child(o, "ray"));
         }},
        {"JianZhen", 20,
         [](SceneObject* o) {
             return std::vector<float>{float(o->getComponent<BulletJianZhenAnim>()->state)} + pos(child(o, "View"));
         }},
        {"LeiFa", 16,
         [](SceneObject* o) {
             return std::vector<float>{float(o->getComponent<BulletLeiFaAnim>()->state), on(child(o, "ken"))} +
                    pos(child(o, "yunShi")) + scale(child(o, "yunShi"));
         }},
        {"YunShiBig", 80,
         [](SceneObject* o) {
             auto* b = o->getComponent<BulletYunShiAnim_big>();
             return std::vector<float>{float(b->state), float(b->showYinZhang)} + pos(child(o, "View"));
         }},
        {"ShanDian", 6, [](SceneObject* o) { return pos(child(o, "bird")) + std::vector<float>{on(child(o, "View"))}; }},
        {"ShanDianSuper", 6,
         [](SceneObject* o) {
             return std::vector<float>{on(child(o, "View")), on(child(o, "fx_end_glow")),
                                       o->getComponent<BulletShanDianSuperAnim>()->leftTime};
         }},
        {"ShengShui", 12,
         [](SceneObject* o) {
             auto* s = o->getComponent<BulletShengShuiAnim>();
             return std::vector<float>{s->leftDropTime, on(child(o, "item")), on(child(o, "circle"))};
         }},
        {"DaoGuang", 3, [](SceneObject* o) { return pos(child(o, "View")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tpl);
        SceneObject* o = make(c.tpl);
        ASSERT_TRUE(o);
        // Taken before any step, as the reading that the animated one must differ from.
        std::vector<float> atStart = c.probe(o);
        step(c.frames);
        std::vector<float> first = c.probe(o);
        // Without this, a probe of values that stand still would pass the comparison below and
        // prove nothing.
        EXPECT_NE(first, atStart) << "the view does not animate";
        reshow(o);
        step(c.frames);
        std::vector<float> again = c.probe(o);
        // Has to stop the test on a mismatch, since the loop indexes both vectors by the size of
        // the first.
        ASSERT_EQ(again.size(), first.size());
        for (size_t i = 0; i < first.size(); ++i)
            EXPECT_NEAR(again[i], first[i], 1e-4f) << "value " << i;
        // Removed at once, so the next row runs with its own view alone in the world.
        o->world().destroyImmediate(o);
    }
    // The log is not cleared between rows, so an error from any of the templates shows up here.
    EXPECT_EQ(log.texts(plat::LogLevel::Error), std::vector<std::string>{}) << "a whole template reports nothing";
}

SUITE_TEST(BulletViews, RandomSpriteDrawsAFrameOfTheFirstSequenceEachShow, SelfRunningViews) {
    SceneObject* o = make("RandomSprite");
    ASSERT_TRUE(o);
    auto* p = o->getComponent<SpriteSheetPlayer>();
    // The sprite is put on the renderer without the player running, so no animation can change it
    // between the show and the reading.
    EXPECT_EQ(p->currentAnimIndex, -1) << "the player stays stopped";
    std::vector<std::string> seen;
    for (int i = 0; i < 24; ++i) {
        // Read straight after the show, before any step: the draw has to happen as the object is
        // activated, not on its first frame.
        seen.push_back(o->getComponent<plat::SpriteRenderer>()->atlasSprite().sprite);
        reshow(o);
    }
    // rfind with position 0 matches at the very start only, so this is a prefix test.
    for (const std::string& s : seen)
        EXPECT_EQ(s.rfind("normal_", 0), 0u) << s;
    // std::unique drops equal neighbours only, so the names are sorted first.
    std::sort(seen.begin(), seen.end());
    seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
    EXPECT_GT(seen.size(), 1u);
}

// Unlike the other views, the wheel does not restart: its set-up happens once, and a second show
// carries on with the roll where it stood.
SUITE_TEST(BulletViews, TheWheelSetsUpOnceAndKeepsRolling, SelfRunningViews) {
    SceneObject* o = make("ChiLun");
    ASSERT_TRUE(o);
    auto* w = o->getComponent<BulletChiLunAnim>();
    SceneObject* wheel = child(o, "View");
    step(1);
    EXPECT_FLOAT_EQ(o->transform().position().x, 11);
    EXPECT_FLOAT_EQ(wheel->transform().localPosition().x, 11);
    EXPECT_FALSE(child(o, "Trail")->activeSelf());
    // "start" is two frames at 10 per second.
    step(16);
    // Two frames at 10 per second last 0.2 s, or 12 steps; 17 have passed, so the roll has begun.
    ASSERT_TRUE(w->isRun);
    EXPECT_TRUE(child(o, "Trail")->activeSelf());
    EXPECT_EQ(child(o, "shadow")->getComponent<SpriteSheetPlayer>()->currentAnimName, "TuoYing");
    // leftTime counts frames here, not seconds. After the reshow and one step it must be exactly
    // one higher, so the frame spent hidden does not count.
    const int frames = w->leftTime;
    const float x = wheel->transform().localPosition().x;
    EXPECT_GT(x, 11);
    reshow(o);
    step(1);
    EXPECT_TRUE(w->isRun);
    EXPECT_EQ(w->leftTime, frames + 1) << "the frame count goes on";
    // A second set-up would put the wheel back at 11, below the x noted before.
    EXPECT_GT(wheel->transform().localPosition().x, x) << "no second set-up";
    // Its after-images fade out from 1 s after the roll starts, over 2 s.
    step(200);
    // 200 steps are about 3.3 s, past the 1 s wait and the 2 s fade together.
    EXPECT_LT(child(o, "shadow")->getComponent<plat::SpriteRenderer>()->color.a, 0.01f);
}

// The fade-out starts at total - fadeOutTime. With a total of 0.3 that is 0.2 s: frame 11 is still
// at full alpha, and frame 13, at 0.2167 s, gives (0.3 - 0.2167) / 0.1 = 0.8333. With a total of
// 0.1 it is 0 s, so the full phase is skipped: frame 3, at 0.05 s, is already fading out at 0.5.
SUITE_TEST(BulletViews, AlphaFadeTurnsToTheFadeOutWhenTheLifeIsShort, SelfRunningViews) {
    // Frames of 1/60 s; the fade-in of 0.04 s ends on frame 3.
    const struct {
        float total;
        int frames;
        // 0 is fading in, 1 full, 2 fading out, 3 finished with alpha 0.
        int state;
        // While fading in it is elapsed / fadeInTime: one frame gives 0.0167 / 0.04 = 0.4167.
        float alpha;
    } cases[] = {
        {0.3f, 1, 0, 0.4167f}, {0.3f, 3, 1, 1.0f}, {0.3f, 11, 1, 1.0f},  {0.3f, 13, 2, 0.8333f},
        {0.1f, 2, 0, 0.8333f}, {0.1f, 3, 2, 0.5f}, {0.1f, 5, 2, 0.1667f}, {0.1f, 7, 3, 0.0f},
        {0.1f, 30, 3, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.total << " after " << c.frames);
        SceneObject* o = make("Alpha");
        auto* a = o->getComponent<BulletAlphaAnim>();
        // The instance was first shown with the template's own times; the reshow below makes it
        // start over with these.
        a->totalTime = c.total;
        a->fadeInTime = 0.04f;
        a->fadeOutTime = 0.1f;
        reshow(o);
        step(c.frames);
        EXPECT_EQ(a->state, c.state);
        EXPECT_NEAR(o->getComponent<plat::SpriteRenderer>()->color.a, std::max(0.0f, c.alpha), 0.01f);
        o->world().destroyImmediate(o);
    }
}

SUITE_TEST(BulletViews, PauseFreezesAllButTheBolts, SelfRunningViews) {
    const struct {
        const char* tpl;
        // Frames to run before the pause, so that the probed value is one that is moving by then.
        // The wheel needs 20, because its roll begins after the 0.2 s of "start".
        int warm;
        // Whether the probed value is expected to keep changing during the pause.
        bool runs;
        Probe probe;
    } cases[] = {
        {"Alpha", 1, false, [](SceneObject* o) { return std::vector<float>{o->getComponent<BulletAlphaAnim>()->curTime}; }},
        {"BianZi", 1, false, scale},
        {"DaSuan", 1, false, [](SceneObject* o) { return std::vector<float>{o->transform().localEulerZ()}; }},
        {"FuTou", 1, false, [](SceneObject* o) { return std::vector<float>{o->transform().localEulerZ()}; }},
        {"JiGuang", 1, false, [](SceneObject* o) { return std::vector<float>{o->getComponent<BulletJiGuangAnim>()->time}; }},
        {"JianZhen", 14, false, [](SceneObject* o) { return pos(child(o, "View")); }},
        {"LeiFa", 1, false, [](SceneObject* o) { return scale(child(o, "yunShi")); }},
        {"YunShiSmall", 1, false, [](SceneObject* o) { return std::vector<float>{o->getComponent<BulletYunShiAnim_small>()->leftTime}; }},
        {"YunShiBig", 1, false, [](SceneObject* o) { return std::vector<float>{o->getComponent<BulletYunShiAnim_big>()->leftTime}; }},
        {"ShengShui", 1, false, [](SceneObject* o) { return pos(child(o, "item")); }},
        {"ChiLun", 20, false, [](SceneObject* o) { return pos(child(o, "View")); }},
        {"ShanDian", 1, true, [](SceneObject* o) { return pos(child(o, "bird")); }},
        {"ShanDianSuper", 1, true, [](SceneObject* o) { return pos(child(o, "bird")); }},
        // Tween-driven: the swing runs on through the pause.
        {"DaoGuang", 0, true, [](SceneObject* o) { return pos(child(o, "View")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tpl);
        SceneObject* o = make(c.tpl);
        ASSERT_TRUE(o);
        step(c.warm);
        GameManager::pauseFlag |= kPauseBit;
        std::vector<float> before = c.probe(o);
        step(3);
        // One check serves both kinds: a change must be seen exactly where the row says the view
        // runs on.
        EXPECT_EQ(c.probe(o) != before, c.runs);
        GameManager::pauseFlag = 0;
        // A view that had stopped for good would also look frozen, so the paused ones must move
        // again once the flag is cleared.
        if (!c.runs) {
            step(3);
            EXPECT_NE(c.probe(o), before) << "it goes on after the pause";
        }
        o->world().destroyImmediate(o);
    }
}

SUITE_TEST(BulletViews, TweenPartsFollowScaledTimeNotThePause, SelfRunningViews) {
    // Each runs unpaused until its tween starts, then is paused: the tween goes on; at time scale 0
    // it stands.
    const struct {
        const char* tpl;
        // Steps up to the tween's start. The collider of LeiFa goes on at 0.3 s, frame 18, and
        // that of YunShiBig at 1.6 s, frame 96; 21 and 99 are just past those.
        int warm;
        Probe probe;
    } cases[] = {
        {"DaoGuang", 0, [](SceneObject* o) { return pos(child(o, "View")); }},
        {"LeiFa", 21, [](SceneObject* o) { return scale(child(o, "col")); }},
        {"YunShiBig", 99, [](SceneObject* o) { return scale(child(o, "circle")); }},
    };
    // The pause bit is set in both rounds, so a difference between them comes from the time scale
    // alone.
    for (float timeScale : {1.0f, 0.0f}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.tpl << " at time scale " << timeScale);
            SceneObject* o = make(c.tpl);
            ASSERT_TRUE(o);
            step(c.warm);
            // The collider being on shows that the warm-up got as far as the tween. DaoGuang, the
            // one name starting with D, tweens from its first frame and is exempt.
            ASSERT_TRUE(c.tpl[0] == 'D' || colOn(o)) << "not yet at its damaging moment";
            GameManager::pauseFlag |= kPauseBit;
            // Set after the warm-up, which needs normal time to get to the tween.
            engine().time().setTimeScale(timeScale);
            std::vector<float> before = c.probe(o);
            step(2);
            EXPECT_EQ(c.probe(o) != before, timeScale > 0);
            // Restored before the next row, whose warm-up would otherwise stand still at scale 0.
            engine().time().setTimeScale(1);
            GameManager::pauseFlag = 0;
            o->world().destroyImmediate(o);
        }
    }
}

// Watches the "col" collider frame by frame over two shows of each view, so a window that shifts
// or a collider left on after a reshow is caught too.
SUITE_TEST(BulletViews, CollidersOnlyInTheirWindows, SelfRunningViews) {
    // Seconds from the show to the collider going on and off (-1: stays on).
    const struct {
        const char* tpl;
        float onAt;
        float offAt;
    } cases[] = {
        {"JiGuang", 0.5f, 0.5f + 0.0667f + 0.3f},
        {"JianZhen", 0.2f + 0.3f, -1},
        {"LeiFa", 0.2f + 0.1f, 0.2f + 0.1f + 0.5f},
        {"YunShiSmall", 0.2f + 0.5f, -1},
        {"YunShiBig", 0.6f + 1.0f, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tpl);
        SceneObject* o = make(c.tpl);
        ASSERT_TRUE(o);
        // The small meteor takes its delay from outside; 0.2 s plus its own 0.5 s gives the 0.7 s
        // in the table. The other rows have no such component and skip this.
        if (auto* s = o->getComponent<BulletYunShiAnim_small>()) s->setDelayTime(0.2f);
        for (int shows = 0; shows < 2; ++shows) {
            float onAt = -1, offAt = -1;
            EXPECT_FALSE(colOn(o));
            // 150 frames are 2.5 s, well past the latest start in the table, 1.6 s.
            for (int f = 1; f <= 150; ++f) {
                step();
                const bool now = colOn(o);
                // Notes the first frame with the collider on, and the next line the first one off
                // after that; -1 means it has not happened.
                if (now && onAt < 0) onAt = f * kDt;
                if (!now && onAt >= 0 && offAt < 0) offAt = f * kDt;
            }
            // Allows 2.5 frames, about 0.04 s, for phases that end on whole frames and add up.
            EXPECT_NEAR(onAt, c.onAt, 2.5f * kDt);
            // For a collider that stays on, no switch-off may have been seen up to the last frame.
            if (c.offAt < 0)
                EXPECT_LT(offAt, 0);
            else
                EXPECT_NEAR(offAt, c.offAt, 2.5f * kDt);
            reshow(o);
            if (auto* s = o->getComponent<BulletYunShiAnim_small>()) s->setDelayTime(0.2f);
        }
        o->world().destroyImmediate(o);
    }
}

SUITE_TEST(BulletViews, SuccessiveSuperStrikesComeFromTheTopCornersInTurn, SelfRunningViews) {
    // Left edge -5, bottom -3, width 10, height 6: the right edge is at 5 and the top at 3, the
    // numbers used for the corners below.
    GameMap::screenRect = {-5, -3, 10, 6};
    // Off the origin, so that farPos is seen to be relative to the strike: the right corner comes
    // out as (4, 7) and the left as (-6, 7).
    const Vec3 at{1, -1, 0};
    SceneObject* a = make("ShanDianSuper", at);
    SceneObject* b = make("ShanDianSuper", at);
    ASSERT_TRUE(a && b);
    step();
    // Right corner first, then left: (edge - own x, top + 3 - own y).
    const Vec3 right{5 - 1, 3 + 3 + 1, 0}, left{-5 - 1, 3 + 3 + 1, 0};
    EXPECT_EQ(a->getComponent<BulletShanDianSuperAnim>()->farPos, right);
    EXPECT_EQ(b->getComponent<BulletShanDianSuperAnim>()->farPos, left);
    // The bird points along the line to its far corner, so its up vector must be farPos at length
    // 1.
    Vec3 up = child(a, "bird")->transform().up();
    EXPECT_NEAR(up.x, right.normalized().x, 1e-4f);
    EXPECT_NEAR(up.y, right.normalized().y, 1e-4f);
    // A strike shown again takes the next corner.
    reshow(a);
    step();
    // The third strike in the row right, left, right: the side is shared by all strikes, and does
    // not belong to the instance.
    EXPECT_EQ(a->getComponent<BulletShanDianSuperAnim>()->farPos, right);
    // The shared side starts over for the next battle.
    resetBulletViewState();
    // Without the reset this would be the fourth strike and come from the left.
    SceneObject* c = make("ShanDianSuper", at);
    step();
    EXPECT_EQ(c->getComponent<BulletShanDianSuperAnim>()->farPos, right);
    // Its glow shows with the bolt.
    EXPECT_FALSE(child(c, "fx_end_glow")->activeSelf());
    // With the step before it this makes 12 frames, 0.2 s, by which time bolt and glow are both
    // showing.
    step(11);
    EXPECT_TRUE(child(c, "View")->activeSelf());
    EXPECT_TRUE(child(c, "fx_end_glow")->activeSelf());
}

SUITE_TEST(BulletViews, MeteorShowerMakesSixSmallMeteorsWithShuffledDelays, SelfRunningViews) {
    SceneObject* o = make("YunShi");
    ASSERT_TRUE(o);
    auto* shower = o->getComponent<BulletYunShiAnim>();
    ASSERT_EQ(shower->list.size(), 6u);
    // Child 0 of the ring is the hidden original; the six copies are children 1 to 6, which is why
    // the loops over the ring start at 1.
    EXPECT_FALSE(child(o, "circle")->child(0)->activeSelf()) << "the template is hidden";
    std::vector<std::vector<float>> orders;
    for (int show = 0; show < 4; ++show) {
        std::vector<float> delays;
        for (size_t i = 0; i < 6; ++i) {
            BulletYunShiAnim_small* s = shower->list[i].get();
            ASSERT_TRUE(s);
            EXPECT_TRUE(s->object().activeSelf());
            // The list itself is what gets shuffled: place i gets i * 0.2 s, 0 to 1 s, whichever
            // copy stands there. Read in this order, a shuffle cannot be seen.
            EXPECT_FLOAT_EQ(s->startDelay, static_cast<float>(i) * 0.2f) << "delay by place in the list";
        }
        // The delays by copy, in creation order.
        SceneObject* ring = child(o, "circle");
        for (size_t i = 1; i < ring->childCount(); ++i)
            delays.push_back(ring->child(i)->getComponent<BulletYunShiAnim_small>()->startDelay);
        // Stored before the sort below, which would make all the orders equal.
        orders.push_back(delays);
        std::sort(delays.begin(), delays.end());
        // Sorted, the delays must be the same six steps: none lost and none given twice.
        for (size_t i = 0; i < 6; ++i)
            EXPECT_FLOAT_EQ(delays[i], static_cast<float>(i) * 0.2f);
        reshow(o);
    }
    // Compares with the first show only, so a chance repeat does no harm; the check fails when all
    // four orders are the same.
    EXPECT_TRUE(std::any_of(orders.begin(), orders.end(), [&](const auto& d) { return d != orders[0]; }))
        << "never shuffled";
    // Copy i sits 0.8 up turned by i * 72 degrees: the sixth on the first one's spot.
    SceneObject* ring = child(o, "circle");
    for (size_t i = 1; i < ring->childCount(); ++i) {
        // Turning goes counter-clockwise from the top, hence the minus on x: the second copy, at
        // 72 degrees, sits at about (-0.76, 0.25). The sixth, at 360 degrees, is back at the top.
        const float a = static_cast<float>(i - 1) * 72.0f * plat::Deg2Rad;
        Vec3 p = ring->child(i)->transform().localPosition();
        EXPECT_NEAR(p.x, -0.8f * std::sin(a), 1e-4f) << i;
        EXPECT_NEAR(p.y, 0.8f * std::cos(a), 1e-4f) << i;
    }
}

SUITE_TEST(BulletViews, MissingPartsAreLoggedOncePerTemplateAndSkipped, SelfRunningViews) {
    SceneObject* a = make("JianZhenBroken");
    // Two instances and a reshow make three shows in all; reporting per instance or per show would
    // give more than the three lines expected.
    SceneObject* b = make("JianZhenBroken");
    ASSERT_TRUE(a && b);
    // 40 frames are 0.67 s, past the 0.5 s at which a whole JianZhen turns its collider on, so the
    // steps that need the lacking parts have come up.
    step(40);
    reshow(a);
    step(40);
    // A view of no bullet is named by its root.
    std::vector<std::string> lines;
    for (const char* part : {"hole", "fly", "col"})
        lines.push_back(std::string("view [JianZhenBroken]: template [JianZhenBroken] has no \"") + part +
                        "\" (BulletJianZhenAnim), that part is skipped");
    std::vector<std::string> told = log.texts(plat::LogLevel::Error);
    // Both lists are sorted because the order of the reports does not matter; the comparison still
    // rejects any extra or missing error.
    std::sort(lines.begin(), lines.end());
    std::sort(told.begin(), told.end());
    EXPECT_EQ(told, lines);
    // It still flies in and ends its swing.
    EXPECT_EQ(a->getComponent<BulletJianZhenAnim>()->state, 2);
    EXPECT_NEAR(child(a, "View")->transform().localPosition().y, 0, 1e-4f);
}

} // namespace
