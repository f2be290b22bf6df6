/*
 * Checks the Bezier sampling helpers, the Curve component and the particle effect wrapper GEffect,
 * the last against the shipped sample prefab. The fixture rebuilds the engine on the real assets,
 * makes templates decode into parsed objects and empties the resource loader, so that a first load
 * is asynchronous and has to be stepped for. Effect tests therefore keep an order: create, step
 * until loaded, play, then step past the asked time and look at what is left. The UI effect tests
 * go through mgrAlert instead and watch the children of a Director layer.
 */
#include <gtest/gtest.h>

#include "battle/BezierUtil.h"
#include "battle/Curve.h"
#include "battle/GEffect.h"
#include "core/ResLoader.h"
#include "core/Seams.h"
#include "platform/assets/AssetService.h"
#include "platform/effects/Effects.h"
#include "platform/effects/ParticleSystem.h"
#include "platform/scene/Layers.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Template.h"
#include "platform/scene/World.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/Widgets.h"
#include "progression/mgrAlert.h"
#include "support/EngineFixture.h"
#include "ui/Director.h"

namespace {

using plat::Vec3;

constexpr const char* kEffect = "Assets/Game/res/prefab/effect/Sample.prefab";

class Effects : public nwtest::EngineFixture {
  protected:
    Effects() {
        config.assetsDir = NW_ASSETS_DIR;
        resetEngine();
        engine().service<plat::AssetService>(); // loose files from the shipped assets
        plat::registerEffectComponents();
        // The engine reads templates as text; the effect needs them parsed.
        plat::AssetDecoders::set(plat::AssetKind::Template, [](const plat::Bytes& b, const std::string& key) {
            // A failed parse must come back as an empty AssetObject, not as an object around a
            // null template. The cast drops the const of the parsed template, because the asset
            // object is made from a mutable pointer.
            auto t = plat::Template::parse(
                std::string_view(reinterpret_cast<const char*>(b.data()), b.size()), key);
            return t ? plat::AssetObject::of(std::const_pointer_cast<plat::Template>(t))
                     : plat::AssetObject{};
        });
        // The loader's state is static and outlives a test, so it is emptied here and again in the
        // destructor; otherwise a test could find the prefab cached and never see the asynchronous
        // path.
        ResLoader::reset();
    }
    ~Effects() override { ResLoader::reset(); }

    // The screens' layers with the UI effect's real body; layer 2, where the effects show.
    plat::ui::Component* uiEffectLayer() {
        // The order matters: the UI system is requested first, then Director is rebuilt on it, and
        // fillSeam() puts the real effect body behind the seam that mgrAlert calls. The layer is
        // fetched last because init() has to run before it can be asked for.
        engine().service<plat::ui::UiSystem>();
        Director::reset();
        Director::init();
        GEffect::fillSeam();
        return Director::getLayer(PANEL_LAYER::UI_TOP);
    }

    // An object with a Curve over children at the given local positions.
    Curve* curveWith(std::initializer_list<Vec3> pts) {
        plat::SceneObject* root = world().createObject("curve");
        for (Vec3 p : pts)
            world().createObject("c", root)->transform().setLocalPosition(p);
        // The children exist before the component is added, and UpdatePoints() is called by hand,
        // so the curve can be sampled at once without stepping the world.
        Curve* c = root->addComponent<Curve>();
        c->UpdatePoints();
        return c;
    }
};

TEST(BezierUtil, PathSamplesFromTheFirstStepToTheEnd) {
    const Vec3 s{0, 0, 0}, c{1, 2, 0}, e{2, 0, 0};
    auto path = BezierUtil::GetBezier2Path(s, c, e, 10);
    ASSERT_EQ(path.size(), 10u);
    // Sample k stands at t = (k + 1) / 10: path[0] is t = 0.1 and path[9] is t = 1. The start
    // point itself is not part of the path.
    for (int k = 0; k < 10; ++k)
        EXPECT_TRUE(plat::approxEqual(path[k], BezierUtil::Bezier2(s, c, e, (k + 1) / 10.0f)));
    EXPECT_TRUE(plat::approxEqual(path.back(), e));
    // The weights at the middle are 1/4, 1/2 and 1/4, so x = 0.5 * 1 + 0.25 * 2 = 1 and y = 0.5 *
    // 2 = 1.
    EXPECT_TRUE(plat::approxEqual(BezierUtil::Bezier2(s, c, e, 0.5f), Vec3{1, 1, 0}));
    EXPECT_TRUE(BezierUtil::GetBezier2Path(s, c, e, 0).empty());
    const Vec3 c2{2, 2, 0}, e3{3, 0, 0};
    EXPECT_TRUE(plat::approxEqual(BezierUtil::Bezier3(s, c, c2, e3, 0), s));
    EXPECT_TRUE(plat::approxEqual(BezierUtil::Bezier3(s, c, c2, e3, 1), e3));
    // The cubic weights at the middle are 1/8, 3/8, 3/8 and 1/8: x = 0.375 + 0.75 + 0.375 = 1.5
    // and y = 0.75 + 0.75 = 1.5.
    EXPECT_TRUE(plat::approxEqual(BezierUtil::Bezier3(s, c, c2, e3, 0.5f), Vec3{1.5f, 1.5f, 0}));
}

TEST_F(Effects, CurveThroughTwoChildren) {
    Curve* c = curveWith({{0, 0, 0}, {4, 2, 0}});
    // Two children make four points, one more at each end, because a segment is interpolated with
    // a neighbour on both sides.
    EXPECT_EQ(c->pointsLength, 4);
    EXPECT_EQ(c->object().child(0)->name(), "Point1");
    EXPECT_EQ(c->object().child(1)->name(), "Point2");
    EXPECT_TRUE(plat::approxEqual(c->GetPosition(0), Vec3{0, 0, 0}));
    EXPECT_TRUE(plat::approxEqual(c->GetPosition(1), Vec3{4, 2, 0}));
    EXPECT_TRUE(plat::approxEqual(c->GetPosition(0.5f), Vec3{2, 1, 0}));
    EXPECT_TRUE(plat::approxEqual(c->GetPosition(7), Vec3{4, 2, 0})); // clamped
    // The two points span a straight segment, so the length is the root of 4 * 4 + 2 * 2.
    EXPECT_FLOAT_EQ(c->GetLength(true), plat::fsqrt(20));
    // UpdatePoints() tells whether it rebuilt the points; setting refreshPoints forces a rebuild
    // even though the children are the same.
    EXPECT_FALSE(c->UpdatePoints()); // nothing changed
    c->refreshPoints = true;
    EXPECT_TRUE(c->UpdatePoints());
}

TEST_F(Effects, CurveFollowsItsObjectAndInterpolatesPlainPositions) {
    Curve* c = curveWith({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    c->object().transform().setPosition({10, 5, 0});
    // The middle child sits at local (1, 0), so with the object at (10, 5) the world point is (11,
    // 5). Passing false leaves the object's position out.
    EXPECT_TRUE(plat::approxEqual(c->GetPosition(0.5f), Vec3{11, 5, 0}));
    EXPECT_TRUE(plat::approxEqual(c->GetPosition(0.5f, false), Vec3{1, 0, 0}));
    EXPECT_TRUE(plat::approxEqual(c->GetForwardNormal(0.5f, 0.1f, true), Vec3{1, 0, 0}));
    // Interpolate() takes the end points already doubled; halfway between y = 0 and y = 3 gives
    // 1.5.
    const std::vector<Vec3> pos{{0, 0, 0}, {0, 0, 0}, {0, 3, 0}, {0, 3, 0}};
    EXPECT_TRUE(plat::approxEqual(Curve::Interpolate(0.5f, pos), Vec3{0, 1.5f, 0}));
    EXPECT_TRUE(plat::approxEqual(Curve::Interpolate(0.5f, {{1, 2, 3}}), Vec3{1, 2, 3}));
}

TEST_F(Effects, CurveWithoutChildrenGetsOnePoint) {
    plat::SceneObject* root = world().createObject("curve");
    root->transform().setPosition({3, 4, 0});
    Curve* c = root->addComponent<Curve>();
    step(); // starts the component
    ASSERT_EQ(root->childCount(), 1u);
    EXPECT_EQ(root->child(0)->name(), "Point1");
    EXPECT_TRUE(plat::approxEqual(c->GetPosition(0.3f), Vec3{3, 4, 0}));
    EXPECT_EQ(c->GetLength(true), 0.0f);
    EXPECT_EQ(c->GetForwardNormal(0.3f, 0.1f, true), Vec3{});
}

TEST_F(Effects, CurveOfNoLengthOrLostPointsGivesZero) {
    Curve* still = curveWith({{1, 1, 0}, {1, 1, 0}});
    // Both samples fall on the same spot, so there is no direction to normalise and the answer has
    // to be a plain zero vector.
    EXPECT_EQ(still->GetForwardNormal(0.5f, 0.1f, true), Vec3{});

    Curve* c = curveWith({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    // The point goes after the curve has collected it, so the curve still counts on a child that
    // is dead. Sampling then logs and yields zero, and length and direction built on such samples
    // are zero too.
    world().destroyImmediate(c->object().child(1));
    EXPECT_EQ(c->GetPosition(0.5f), Vec3{});
    EXPECT_TRUE(log.contains("Curve.GetPosition: a point no longer exists"));
    EXPECT_EQ(c->GetLength(true), 0.0f);
    EXPECT_EQ(c->GetForwardNormal(0.5f, 0.1f, true), Vec3{});
}

TEST_F(Effects, CurveDebugTestLogsElevenSamples) {
    Curve* c = curveWith({{0, 0, 0}, {10, 0, 0}});
    c->debug_test();
    EXPECT_TRUE(log.contains("-------- start"));
    EXPECT_TRUE(log.contains("(5.00, 0.00, 0.00)"));
    EXPECT_TRUE(log.contains("-------- end"));
}

TEST_F(Effects, EffectLoadsIntoItsContainerAndDisposesOnTime) {
    int loaded = 0;
    GEffect fx(kEffect, [&](GEffect&) { ++loaded; });
    ASSERT_TRUE(fx.gameObject);
    EXPECT_EQ(fx.gameObject->name(), "Sample.prefab");
    // The container exists from the constructor on, while the prefab's own objects arrive later as
    // its single child; ps is filled only by then.
    ASSERT_TRUE(stepUntil([&] { return fx.isLoaded(); }, 120));
    EXPECT_EQ(loaded, 1);
    ASSERT_FALSE(fx.ps.empty());
    EXPECT_EQ(fx.gameObject->childCount(), 1u);
    fx.setOrderInLayer(7);
    EXPECT_EQ(fx.ps.front()->sortingOrder, 7);

    fx.play(0.5f);
    EXPECT_TRUE(fx.ps.front()->isPlaying());
    // At about sixty steps a second, 20 steps are a third of a second and 40 are two thirds, which
    // puts the 0.5 second limit between the two checks.
    step(20);
    EXPECT_FALSE(fx.isDisposed);
    step(20);
    EXPECT_TRUE(fx.isDisposed);
    EXPECT_FALSE(fx.gameObject);
    EXPECT_TRUE(fx.ps.empty());
}

TEST_F(Effects, EffectPlayWithoutTimeStaysAndEarlyDisposeDropsTheLoad) {
    GEffect kept(kEffect, nullptr);
    ASSERT_TRUE(stepUntil([&] { return kept.isLoaded(); }, 120));
    // A time of zero sets no timed dispose: two seconds later the effect is still there, and
    // stop() only ends its emission.
    kept.play(0);
    step(120);
    EXPECT_FALSE(kept.isDisposed);
    kept.stop();
    EXPECT_FALSE(kept.ps.front()->isEmitting());

    ResLoader::reset(); // the next load has to wait for the file again
    bool called = false;
    auto early = std::make_unique<GEffect>(kEffect, [&](GEffect&) { called = true; });
    // A separate reference to the container is kept because dispose() is about to destroy it; the
    // effect object stays alive so that isLoaded() can still be read after the load would have
    // arrived.
    plat::ObjRef container = early->gameObject;
    early->dispose();
    EXPECT_FALSE(container);
    step(60);
    EXPECT_FALSE(called);
    EXPECT_FALSE(early->isLoaded());

    // Destroying the container first cancels the timed dispose; so does deleting the effect.
    auto gone = std::make_unique<GEffect>(kEffect, nullptr);
    ASSERT_TRUE(stepUntil([&] { return gone->isLoaded(); }, 120));
    gone->play(0.2f);
    gone.reset();
    // Thirty steps outlast the 0.2 second timer, which must not reach the deleted effect.
    step(30);

    GEffect none("", nullptr);
    step(5);
    EXPECT_FALSE(none.isLoaded());
}

// The alerts' UI effect through its real body: a holder on UI layer 2 at the layer's point, the
// effect's objects on the engine's "UI" layer at sorting order 3000, gone after one second.
TEST_F(Effects, UiEffectShowsUnderLayerTwoAndEndsAfterOneSecond) {
    plat::ui::Component* layer = uiEffectLayer();
    ASSERT_NE(layer, nullptr);
    const size_t before = layer->numChildren();
    mgrAlert::alertUiEffect(kEffect, plat::Vec2{40, 30}, 9);
    EXPECT_TRUE(Seams::callsOf("GEffect").empty()) << "the real body, not the stand-in";
    ASSERT_EQ(layer->numChildren(), before + 1);
    // The new holder is appended, so its index is the number of children counted before the call.
    auto holder = std::dynamic_pointer_cast<plat::ui::Graph>(layer->getChildAt(static_cast<int>(before)));
    ASSERT_NE(holder, nullptr);
    EXPECT_FLOAT_EQ(holder->x(), 40);
    EXPECT_FLOAT_EQ(holder->y(), 30);
    ASSERT_TRUE(stepUntil([&] { return holder->nativeObject() != nullptr; }, 120));
    plat::SceneObject* obj = holder->nativeObject()->object();
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(holder->nativeObject()->sortingOrder, 3000);
    auto systems = obj->getComponentsInChildren<plat::ParticleSystem>(true);
    ASSERT_FALSE(systems.empty());
    for (plat::ParticleSystem* p : systems) {
        EXPECT_EQ(p->object().layer(), plat::Layers::UI);
        EXPECT_EQ(p->sortingOrder, 3000);
        EXPECT_TRUE(p->isPlaying());
    }
    // The raw pointer dangles once the effect is disposed, so the later check needs a reference
    // that turns false.
    plat::ObjRef shown = obj->ref();
    step(70); // one second and a little, whatever time was asked for
    EXPECT_FALSE(shown) << "the effect is disposed";
    EXPECT_EQ(layer->numChildren(), before) << "and its holder removed";
}

// A UI effect whose asset never loads leaves nothing behind.
TEST_F(Effects, UiEffectOfAMissingAssetLeavesNothingBehind) {
    plat::ui::Component* layer = uiEffectLayer();
    ASSERT_NE(layer, nullptr);
    const size_t before = layer->numChildren();
    mgrAlert::alertUiEffect("Assets/Game/res/prefab/effect/Absent.prefab", plat::Vec2{1, 2}, 1);
    // About seven seconds pass before the count is compared, so the holder may exist for a while
    // as long as it is gone by the end.
    step(60 * 7);
    EXPECT_EQ(layer->numChildren(), before);
}

} // namespace
