#include <gtest/gtest.h>

#include "platform/app/Platform.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/Layers.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/ui/Painter.h"
#include "platform/ui/Tween.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/Widgets.h"
#include "support/EngineFixture.h"

namespace uitest {
namespace {

using namespace plat;
using namespace plat::ui;

class UiEngine : public nwtest::EngineFixture {
  protected:
    UiSystem& ui() { return engine().service<UiSystem>(); }
    std::shared_ptr<ui::Component> box(const std::string& name, float x, float y, float w, float h) {
        auto c = std::make_shared<ui::Component>();
        c->setName(name);
        c->setXY(x, y);
        c->setSize(w, h);
        c->setOpaque(true);
        return c;
    }
};

struct Ticking : ui::Component {
    float total = 0;
    void onUpdate(float dt) override { total += dt; }
};

TEST_F(UiEngine, PhasesDispatchTouchesAndTickOnUnscaledTime) {
    auto t = std::make_shared<Ticking>();
    t->setSize(100, 100);
    t->setOpaque(true);
    ui().root().addChild(t);
    int clicks = 0;
    t->onClick().add([&](EventContext&) { ++clicks; });
    engine().time().setTimeScale(0); // the battle paused: the UI still runs
    ui().queueTouch(0, ui::TouchPhase::Began, {10, 10});
    ui().queueTouch(0, ui::TouchPhase::Ended, {10, 10});
    EXPECT_EQ(clicks, 0);
    step(3);
    EXPECT_EQ(clicks, 1);
    EXPECT_NEAR(t->total, 3 * kDt, 1e-6);
    // The draw list is built at the Render phase.
    auto g = std::make_shared<Graph>();
    g->drawRect(5, 5, 0, Color::black(), Color::white());
    t->addChild(g);
    step();
    EXPECT_FALSE(ui().drawList().vertices.empty());
}

TEST_F(UiEngine, NodeTimersUseTheEngineServiceAndLapseWithTheNode) {
    auto n = box("n", 0, 0, 10, 10);
    ui().root().addChild(n);
    int fired = 0, everyFrame = 0;
    Timers::add(n.get(), 0.05f, 0, [&] { ++fired; });
    Timers::callEveryFrame(n.get(), [&] { ++everyFrame; });
    EXPECT_EQ(engine().timers().count(), 2u);
    step(3); // 3 x (1/60 f) reaches 0.05 on the third frame
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(everyFrame, 3);
    n->dispose();
    EXPECT_EQ(engine().timers().count(), 0u);
    step(10);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(everyFrame, 3);
    // Repeat counts are the service's.
    auto m = box("m", 0, 0, 1, 1);
    int twice = 0;
    Timers::add(m.get(), 0.01f, 2, [&] { ++twice; });
    step(5);
    EXPECT_EQ(twice, 2);
    EXPECT_EQ(Timers::count(), 0u);
}

TEST_F(UiEngine, EngineObjectsSitAtTheNodesTopLeftWithYUp) {
    auto layer = box("layer", 0, 0, 1024, 576);
    auto holder = box("holder", 100, 50, 200, 100);
    holder->setPivot(0.5f, 0.5f, true);
    layer->addChild(holder);
    ui().root().addChild(layer);
    SceneObject* o = holder->engineObject();
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(holder->engineObject(), o);
    EXPECT_EQ(o->transform().localPosition(), (Vec3{0, 0, 0})); // topLeft = xy - P = (0, 0)
    holder->setXY(300, 250);
    EXPECT_EQ(o->transform().localPosition(), (Vec3{200, -200, 0}));
    // Under the parent's engine object, in the UI scene.
    ASSERT_NE(o->parent(), nullptr);
    EXPECT_EQ(o->parent(), layer->engineObjectIfAny());
    EXPECT_EQ(o->layer(), Layers::UI);
    // A move through the transform shows on the node.
    o->transform().setLocalPosition({10, -20, 0});
    step();
    EXPECT_FLOAT_EQ(holder->x(), 110);
    EXPECT_FLOAT_EQ(holder->y(), 70);
    // Hiding the node deactivates what hangs under it.
    holder->setVisible(false);
    EXPECT_FALSE(o->activeSelf());
    // Dispose destroys it at once.
    ObjRef ref = o->ref();
    holder->dispose();
    EXPECT_FALSE(ref);
}

TEST_F(UiEngine, TimersOwnedThroughTheEngineObjectLapseOnDispose) {
    auto n = box("n", 0, 0, 10, 10);
    ui().root().addChild(n);
    SceneObject* o = n->engineObject();
    ASSERT_NE(o, nullptr);
    int fired = 0;
    ObjRef ref = o->ref();
    engine().timers().add(
        0.01f, 0, o, [&](const std::any&) { ++fired; }, {}, [ref] { return static_cast<bool>(ref); });
    step(2);
    EXPECT_EQ(fired, 2);
    n->dispose();
    step(3);
    EXPECT_EQ(fired, 2);
}

TEST_F(UiEngine, WrapperReparentsTheEngineObjectUnderTheGraph) {
    auto g = std::make_shared<Graph>();
    g->setXY(40, 30);
    g->setSize(100, 60);
    ui().root().addChild(g);
    SceneObject* fx = world().createObject("fx");
    g->setNativeObject(std::make_shared<EngineWrapper>(fx));
    ASSERT_NE(g->engineObjectIfAny(), nullptr);
    EXPECT_EQ(fx->parent(), g->engineObjectIfAny());
    // The holder's centre in its engine space (y up) is half the height below its origin.
    fx->transform().setLocalPosition({g->width() * 0.5f, -g->height() * 0.5f, 100});
    EXPECT_EQ(fx->transform().position(), (Vec3{90, -60, 100}));
    // Disposing the graph takes the wrapped object with it.
    ObjRef ref = fx->ref();
    g->dispose();
    EXPECT_FALSE(ref);
}

TEST_F(UiEngine, ReadsPlatformTouchesAndDrawsIntoTheUiPass) {
    Platform& pf = engine().service<Platform>();
    ui();
    Vec2i sz = pf.screenSize();
    pf.input().setScreenSize(sz);
    auto t = box("t", 0, 0, 100, 100);
    auto g = std::make_shared<Graph>();
    g->drawRect(100, 100, 0, Color::black(), Color{1, 0, 0, 1});
    t->addChild(g);
    ui().root().addChild(t);
    int clicks = 0;
    t->onClick().add([&](EventContext&) { ++clicks; });
    float s = ui().root().contentScale();
    // Touches arrive after the input service has started the frame.
    auto hook = engine().addPhaseHook(
        Phase::Input,
        [&] {
            pf.input().touchEvent(0, plat::TouchPhase::Began, {10 * s, 10 * s});
            pf.input().touchEvent(0, plat::TouchPhase::Ended, {10 * s, 10 * s});
        },
        10);
    step();
    engine().removePhaseHook(hook);
    EXPECT_EQ(clicks, 1);
    EXPECT_NEAR(ui().root().width() * s, static_cast<float>(sz.x), 1e-2);
    // The UI pass holds the red quad in target pixels.
    const DrawPass* pass = nullptr;
    for (auto& p : pf.drawList().passes())
        if (p.kind == PassKind::Ui && p.name == "ui") pass = &p;
    ASSERT_NE(pass, nullptr);
    ASSERT_FALSE(pass->items.empty());
    auto v = pf.drawList().vertices(pass->items[0]);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].color, (Color32{255, 0, 0, 255}));
    EXPECT_NEAR(v[2].x, 100 * s, 1e-3);
}

TEST_F(UiEngine, ToolkitMadeAfterTheWindowStartsAtItsSize) {
    config.windowWidth = 2400;
    config.windowHeight = 1080;
    resetEngine();
    engine().service<Platform>();
    // No frame has run yet: the root already has the window's size under the content scale.
    EXPECT_FLOAT_EQ(ui().root().contentScale(), 1.875f);
    EXPECT_FLOAT_EQ(ui().root().width(), 1280);
    EXPECT_FLOAT_EQ(ui().root().height(), 576);
}

TEST_F(UiEngine, ResizeHandlersRunOnSizeChangesWhileTheirOwnerLives) {
    Root& r = ui().root();
    auto owner = box("owner", 0, 0, 1, 1);
    std::vector<float> widths;
    r.onResized(owner, [&](Root& root) { widths.push_back(root.width()); });
    r.setScreenSize(1280, 720); // same design aspect: the root stays 1024 x 576
    r.setScreenSize(2400, 1080);
    r.setScreenSize(2400, 1080);
    EXPECT_EQ(widths, (std::vector<float>{1280}));
    owner->dispose();
    r.setScreenSize(1024, 576);
    EXPECT_EQ(widths.size(), 1u);
}

// An engine sprite of w x h pixels, one pixel per world unit, under `parent`.
SpriteRenderer* engineSprite(World& w, SceneObject* parent, Vec3 pos, Color32 c, int order = 0,
                             int size = 40) {
    SceneObject* o = w.createObject("sprite", parent);
    o->transform().setLocalPosition(pos);
    auto* r = o->addComponent<SpriteRenderer>();
    auto tex = Texture::solid(size, size, c, "sprite");
    tex->filter = FilterMode::Point;
    r->setSprite(Sprite::fromTexture(tex, 1));
    r->sortingOrder = order;
    return r;
}

std::vector<const DrawCmd*> engineCmds(const ui::DrawList& l) {
    std::vector<const DrawCmd*> out;
    for (auto& c : l.cmds)
        if (c.engineTexture) out.push_back(&c);
    return out;
}

Rect boundsOf(const ui::DrawList& l, const DrawCmd& c) {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (int i = 0; i < c.indexCount; ++i) {
        Vec2 p = l.vertices[l.indices[c.firstIndex + i]].pos;
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

TEST_F(UiEngine, WrappedEngineObjectsDrawInsideTheirNodeAfterItsContent) {
    engine().service<Platform>();
    auto outer = box("outer", 10, 20, 300, 200);
    auto g = std::make_shared<Graph>();
    g->setXY(90, 30);
    g->setSize(100, 60);
    g->drawRect(100, 60, 0, Color::black(), Color{0, 0, 1, 1});
    outer->addChild(g);
    ui().root().addChild(outer);
    SceneObject* fx = world().createObject("fx");
    g->setNativeObject(std::make_shared<EngineWrapper>(fx));
    // Centred in the graph (y up under the node), drawn in sorting order, not creation order.
    SpriteRenderer* front = engineSprite(world(), fx, {50, -30, 0}, {255, 0, 0, 255}, 5);
    SpriteRenderer* back = engineSprite(world(), fx, {50, -30, 0}, {0, 255, 0, 255}, 1, 60);
    step();
    const ui::DrawList& l = ui().drawList();
    auto cmds = engineCmds(l);
    ASSERT_EQ(cmds.size(), 2u) << "drawn once, by the graph only";
    EXPECT_EQ(cmds[0]->engineTexture, back->sprite()->texture);
    EXPECT_EQ(cmds[1]->engineTexture, front->sprite()->texture);
    EXPECT_GT(cmds[0] - l.cmds.data(), 0) << "after the graph's own rectangle";
    Rect r = boundsOf(l, *cmds[1]);
    EXPECT_NEAR(r.x, 10 + 90 + 50 - 20, 1e-3);
    EXPECT_NEAR(r.y, 20 + 30 + 30 - 20, 1e-3);
    EXPECT_NEAR(r.w, 40, 1e-3);
    // The software painter and the engine's UI pass both show it.
    auto bmp = rasterize(l, 1024, 576);
    EXPECT_EQ(bmp->pixel(150, 80), (Color{1, 0, 0, 1}));
    EXPECT_EQ(bmp->pixel(150 - 25, 80), (Color{0, 1, 0, 1}));
    EXPECT_EQ(bmp->pixel(150 - 45, 80), (Color{0, 0, 1, 1}));
    bool inUiPass = false;
    for (auto& p : engine().service<Platform>().drawList().passes())
        for (auto& it : p.items)
            if (it.texture == front->sprite()->texture) inUiPass = p.kind == PassKind::Ui;
    EXPECT_TRUE(inUiPass);
    // The node's alpha reaches the sprite; a hidden node hides it.
    outer->setAlpha(0.5f);
    step();
    auto half = engineCmds(ui().drawList());
    ASSERT_EQ(half.size(), 2u);
    EXPECT_FLOAT_EQ(ui().drawList().vertices[ui().drawList().indices[half[1]->firstIndex]].color.a, 0.5f);
    g->setVisible(false);
    step();
    EXPECT_TRUE(engineCmds(ui().drawList()).empty());
}

TEST_F(UiEngine, EngineObjectsFollowRotatedAndPivotedNodes) {
    auto n = box("n", 300, 250, 200, 100);
    n->setPivot(0.5f, 0.5f, true);
    n->setRotation(90);
    ui().root().addChild(n);
    SceneObject* o = n->engineObject();
    ASSERT_NE(o, nullptr);
    // The object sits at the node's local origin, wherever pivot and rotation put it.
    Vec2 origin = n->toParent({0, 0});
    EXPECT_NEAR(origin.x, 350, 1e-3);
    EXPECT_NEAR(origin.y, 150, 1e-3);
    EXPECT_NEAR(o->transform().localPosition().x, origin.x, 1e-3);
    EXPECT_NEAR(o->transform().localPosition().y, -origin.y, 1e-3);
    // A sprite at the node's local (20, 10) is drawn where the node maps that point.
    engineSprite(world(), o, {20, -10, 0}, {255, 255, 255, 255}, 0, 2);
    step();
    auto cmds = engineCmds(ui().drawList());
    ASSERT_EQ(cmds.size(), 1u);
    Rect r = boundsOf(ui().drawList(), *cmds[0]);
    Vec2 want = n->localToGlobal({20, 10});
    EXPECT_NEAR(r.x + r.w / 2, want.x, 1e-3);
    EXPECT_NEAR(r.y + r.h / 2, want.y, 1e-3);
    // Moving the object moves the node by the same amount.
    o->transform().setLocalPosition({origin.x + 10, -origin.y - 20, 0});
    step();
    EXPECT_NEAR(n->x(), 310, 1e-3);
    EXPECT_NEAR(n->y(), 270, 1e-3);
}

} // namespace
} // namespace uitest
