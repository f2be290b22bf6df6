/*
 * Runs whole engine frames without a display and checks what ends up on the screen, in the draw
 * list or in component state. A typical test asks for the renderer, builds a camera and coloured
 * square sprites through the fixture's helpers, calls step() to run a frame, then reads single
 * pixels back. The helpers share one scale, 100 pixels per world unit, so a test can name a pixel
 * by its world position. Tests that change the config must call resetEngine() before they build a
 * scene.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "EngineFixture.h"
#include "platform/gui/GuiService.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderer.h"
#include "platform/render/Screen.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextMesh.h"
#include "platform/scene/Layers.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Template.h"
#include "platform/scene/World.h"

namespace plat {
namespace {

// Point filtering keeps the texel colours unmixed, so tests can compare pixels exactly even at a
// sprite's edge.
TexturePtr pointTexture(int w, int h, Color32 c, const char* name) {
    auto t = Texture::solid(w, h, c, name);
    t->filter = FilterMode::Point;
    return t;
}

class RendererTest : public nwtest::EngineFixture {
  protected:
    Renderer& renderer() { return engine().service<Renderer>(); }

    // A camera with 100 screen pixels per world unit at 1024x576.
    Camera* makeCamera(const char* name = "MainCamera", float depth = 0) {
        // The size is half the visible height: 2 * 2.88 = 5.76 units over 576 pixels gives the 100
        // pixels per unit that at() relies on. Changing either number breaks the pixel positions
        // in the tests.
        SceneObject* o = world().createObject(name);
        o->transform().setPosition({0, 0, -10});
        auto* c = o->addComponent<Camera>();
        c->orthographicSize = 2.88f;
        c->backgroundColor = {0, 0, 0, 1};
        c->depth = depth;
        return c;
    }
    // Makes a 40x40 pixel square centred on pos, which covers 0.4 units, or 20 pixels to each side
    // of its centre. Both the object and its texture take the given name.
    SpriteRenderer* makeSprite(const char* name, Vec3 pos, Color32 c, int order = 0) {
        SceneObject* o = world().createObject(name);
        o->transform().setPosition(pos);
        auto* r = o->addComponent<SpriteRenderer>();
        auto sp = Sprite::fromTexture(pointTexture(40, 40, c, name));
        r->setSprite(sp);
        r->sortingOrder = order;
        return r;
    }
    // Screen pixel (origin top-left) of world point (x, y) under makeCamera.
    Color32 at(float wx, float wy) {
        TexturePtr s = renderer().video().readScreen();
        // The screen centre is (512, 288), and y is subtracted because world y goes up while pixel
        // rows go down: (1, 0.5) reads pixel (612, 238). The point must lie on the screen.
        return s->pixel(static_cast<int>(512 + wx * 100), static_cast<int>(288 - wy * 100));
    }
};

TEST_F(RendererTest, HeadlessFrameShowsTheSceneSprite) {
    renderer();
    makeCamera();
    makeSprite("box", {1, 0.5f, 0}, {255, 0, 0, 255});
    step();
    EXPECT_EQ(at(1, 0.5f), (Color32{255, 0, 0, 255}));
    // 15 pixels from the centre is still inside the 20 pixel half width; the next check, 25 pixels
    // out, is past the edge and sees the camera's black.
    EXPECT_EQ(at(1.15f, 0.65f), (Color32{255, 0, 0, 255}));
    EXPECT_EQ(at(1.25f, 0.5f), (Color32{0, 0, 0, 255}));
    EXPECT_EQ(at(0, 0), (Color32{0, 0, 0, 255}));
    EXPECT_EQ(renderer().framesRendered(), 1u);
}

TEST_F(RendererTest, SortingOrderDecidesOverCreationAndColourTints) {
    renderer();
    makeCamera();
    // The higher order is created first, so a draw in creation order would leave red on top. The
    // texture is white, so the green seen at the end comes from the tint alone.
    makeSprite("top", {0, 0, 0}, {255, 255, 255, 255}, 5)->color = {0, 1, 0, 1};
    makeSprite("bottom", {0, 0, 0}, {255, 0, 0, 255}, 1);
    SpriteRenderer* half = makeSprite("half", {2, 0, 0}, {255, 255, 255, 255});
    half->setAlpha(0.5f);
    step();
    EXPECT_EQ(at(0, 0), (Color32{0, 255, 0, 255}));
    Color32 h = at(2, 0);
    // White at half alpha over black gives 255 * 0.5 = 127.5, and the tolerance of 1 allows
    // rounding either way.
    EXPECT_NEAR(h.r, 128, 1);
}

// The walker's order is the anchor's y times -100, worked out from where the anchor is now. The
// walker itself stays at the origin, on top of the fixed sprite, so the pixel there tells which of
// the two was drawn last.
TEST_F(RendererTest, AnOrderByHeightFollowsItsAnchorAsItIsDrawn) {
    renderer();
    makeCamera();
    const Color32 red{255, 0, 0, 255}, blue{0, 0, 255, 255};
    SpriteRenderer* fixed = makeSprite("fixed", {0, 0, 0}, red, 50);
    SpriteRenderer* walker = makeSprite("walker", {0, 0, 0}, blue);
    SceneObject* anchor = world().createObject("anchor");
    walker->orderByHeight(*anchor, -100);
    // Behind the fixed sprite while high, in front of it once low; nothing writes sortingOrder.
    const std::pair<float, int> heights[] = {{1, -100}, {-1, 100}, {0.255f, -26}};
    // The third height gives 0.255 * -100 = -25.5, which must come out as -26: the product is
    // rounded, not cut to -25. The fixed sprite has order 50, so only the order of 100 puts blue
    // in front.
    for (const auto& [y, order] : heights) {
        SCOPED_TRACE(y);
        anchor->transform().setPosition({0, y, 0});
        step();
        EXPECT_TRUE(walker->ordersByHeight());
        EXPECT_EQ(walker->drawOrder(), order);
        EXPECT_EQ(at(0, 0), order > 50 ? blue : red);
    }
    EXPECT_EQ(walker->sortingOrder, 0);

    // Another drawable follows it with an offset; one following a plain order keeps its own.
    SpriteRenderer* over = makeSprite("over", {3, 0, 0}, red, 7);
    over->followHeightOrder(*walker, 2);
    // The walker is still at -26 from the last height, so the offset of 2 gives -24.
    EXPECT_EQ(over->drawOrder(), -24);
    over->followHeightOrder(*fixed, 2);
    EXPECT_FALSE(over->ordersByHeight());
    EXPECT_EQ(over->drawOrder(), 7);

    // The anchor gone or the ordering cleared, sortingOrder holds again.
    over->followHeightOrder(*walker, 2);
    // Destroying the anchor ends the height order for the walker and also for the drawable that
    // follows it: they fall back to their own orders, 0 and 7.
    world().destroyImmediate(anchor);
    EXPECT_FALSE(walker->ordersByHeight());
    EXPECT_EQ(walker->drawOrder(), 0);
    EXPECT_EQ(over->drawOrder(), 7);
    walker->orderByHeight(fixed->object(), -100);
    walker->clearHeightOrder();
    EXPECT_EQ(walker->drawOrder(), 0);
    step();
    // With the walker back at 0 and the fixed sprite at 50, red is on top again.
    EXPECT_EQ(at(0, 0), red);
}

// Three sprites sit at x = 0, 1 and 2, each kept off the screen for a different reason: its layer,
// its scene, or being disabled. All three spots must show the camera's black.
TEST_F(RendererTest, WorldCamerasCullTheUiLayerAndTheUiScene) {
    renderer();
    makeCamera();
    makeSprite("ui-layer", {0, 0, 0}, {255, 0, 0, 255})->object().setLayer(Layers::UI);
    SceneObject* uiObj = world().createObjectIn(world().uiScene(), "node");
    uiObj->transform().setPosition({1, 0, 0});
    uiObj->addComponent<SpriteRenderer>()->setSprite(
        Sprite::fromTexture(pointTexture(40, 40, {0, 0, 255, 255}, "u")));
    SpriteRenderer* hidden = makeSprite("disabled", {2, 0, 0}, {0, 255, 0, 255});
    hidden->setEnabled(false);
    step();
    EXPECT_EQ(at(0, 0), (Color32{0, 0, 0, 255}));
    EXPECT_EQ(at(1, 0), (Color32{0, 0, 0, 255}));
    EXPECT_EQ(at(2, 0), (Color32{0, 0, 0, 255})); // the UI draws its scene's objects itself
}

// The name outranks depth and creation order. Without an active camera of that name, the other
// camera is returned, both before the named one exists and after its object is switched off.
TEST_F(RendererTest, MainCameraIsFoundByName) {
    Camera* other = makeCamera("Camera", -1);
    EXPECT_EQ(Camera::main(), other);
    Camera* mainCam = makeCamera("MainCamera", 1);
    EXPECT_EQ(Camera::main(), mainCam);
    mainCam->object().setActive(false);
    EXPECT_EQ(Camera::main(), other);
}

TEST_F(RendererTest, CameraConvertsScreenPointsThroughItsPosition) {
    Camera* c = makeCamera();
    c->orthographicSize = 5;
    c->transform().setPosition({3, 2, -10});
    // Screen points here start at the bottom left, unlike at(). The half height is 5 and the half
    // width 5 * 1024 / 576 = 8.888889, so (0, 0) lands that far left of and below the camera. The
    // z of 10 is the distance in front of the camera at -10, which gives world z 0.
    Vec3 w = c->screenToWorldPoint({0, 0, 10});
    EXPECT_NEAR(w.x, 3 - 8.888889f, 1e-5f);
    EXPECT_NEAR(w.y, 2 - 5.0f, 1e-5f);
    EXPECT_NEAR(w.z, 0, 1e-6f);
    Vec3 s = c->worldToScreenPoint({3, 2, 0});
    EXPECT_NEAR(s.x, 512, 1e-3f);
    EXPECT_NEAR(s.y, 288, 1e-3f);
    EXPECT_EQ(c->screenPointToRay({512, 288}).origin, (Vec3{3, 2, -10}));
}

TEST_F(RendererTest, AtlasSpritesBindLateAndAskOncePerTag) {
    renderer();
    makeCamera();
    int asked = 0;
    auto& atlases = engine().service<SpriteAtlases>().registry;
    // The handler only counts and delivers nothing, so the tag stays unresolved. Two sprites
    // wanting it over three frames must still lead to a single request.
    atlases.setRequestHandler([&](const std::string&) { ++asked; });
    SceneObject* o = world().createObject("late");
    auto* r = o->addComponent<SpriteRenderer>();
    r->setAtlasSprite("fx", "spark");
    auto* r2 = world().createObject("late2")->addComponent<SpriteRenderer>();
    r2->setAtlasSprite("fx", "spark");
    step(3);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(at(0, 0), (Color32{0, 0, 0, 255}));
    auto tex = pointTexture(40, 40, {0, 0, 255, 255}, "fx.png");
    auto spark = Sprite::fromTexture(tex);
    spark->name = "spark";
    // Resolving the tag is enough for the waiting sprites to draw in the next frame; neither has
    // its sprite set again. The sprite is looked up by name, so it must be called "spark" before
    // this.
    atlases.resolve("fx", std::make_shared<SpriteAtlas>("fx", tex, std::vector<SpritePtr>{spark}));
    step();
    EXPECT_EQ(at(0, 0), (Color32{0, 0, 255, 255}));
    EXPECT_EQ(asked, 1);
}

// Sprites start out sharing one material. The first call to material() gives the renderer a copy
// of its own, so the red tint shows in a's active material but reaches neither the shared one nor
// b.
TEST_F(RendererTest, MaterialIsClonedOnFirstUse) {
    SpriteRenderer* a = makeSprite("a", {}, {255, 255, 255, 255});
    SpriteRenderer* b = makeSprite("b", {}, {255, 255, 255, 255});
    EXPECT_EQ(a->sharedMaterial(), b->sharedMaterial());
    a->material().tint = {1, 0, 0, 1};
    EXPECT_EQ(a->sharedMaterial()->tint, Color::white());
    EXPECT_EQ(a->activeMaterial().tint, (Color{1, 0, 0, 1}));
    EXPECT_EQ(b->activeMaterial().tint, Color::white());
}

TEST_F(RendererTest, CaptureIsOnlyLegalAtTheEndOfTheFrame) {
    renderer();
    makeCamera();
    SpriteRenderer* box = makeSprite("box", {0, 0, 0}, {255, 255, 255, 255});
    box->color = {0, 1, 0, 1};
    // Outside the end of the frame a capture returns null instead of a stale or half drawn
    // picture.
    EXPECT_EQ(ScreenCapture::capture(), nullptr);
    std::vector<TexturePtr> shots;
    // The hook runs once per step, so two steps leave two shots. The box changes colour in
    // between, which would show if the second frame had overwritten the first shot's pixels.
    engine().addPhaseHook(Phase::EndOfFrame, [&] { shots.push_back(ScreenCapture::capture()); });
    step();
    box->color = {0, 0, 1, 1};
    step();
    ASSERT_EQ(shots.size(), 2u);
    ASSERT_TRUE(shots[0] && shots[1]);
    EXPECT_EQ(shots[0]->width(), 1024);
    // Each capture is a texture of its own.
    EXPECT_EQ(shots[0]->pixel(512, 288), (Color32{0, 255, 0, 255}));
    EXPECT_EQ(shots[1]->pixel(512, 288), (Color32{0, 0, 255, 255}));
}

TEST_F(RendererTest, ScreenshotFlagWritesTheLastFrame) {
    config.frames = 2;
    config.screenshot = (dataDir.path() / "shot.png").string();
    // The rebuilt engine picks up the frame count and path set above, so the renderer and scene
    // are made after it.
    resetEngine();
    renderer();
    makeCamera();
    makeSprite("box", {0, 0, 0}, {255, 0, 255, 255});
    step();
    // With two frames configured, the first must not write the file; it appears during the second,
    // the last one.
    EXPECT_FALSE(std::filesystem::exists(config.screenshot));
    step();
    TexturePtr png = Texture::loadFile(config.screenshot);
    ASSERT_TRUE(png);
    EXPECT_EQ(png->width(), 1024);
    EXPECT_EQ(png->height(), 576);
    EXPECT_EQ(png->pixel(512, 288), (Color32{255, 0, 255, 255}));
}

// The swap belongs to the second frame: one step still leaves landscape, the next turns 1024x576
// into 576x1024.
TEST_F(RendererTest, RotateAtFrameSwapsTheScreen) {
    config.rotateAtFrame = 2;
    resetEngine();
    renderer();
    step();
    EXPECT_EQ(Screen::orientation(), Orientation::LandscapeLeft);
    step();
    EXPECT_EQ(Screen::size(), (Vec2i{576, 1024}));
    EXPECT_EQ(Screen::orientation(), Orientation::Portrait);
}

// The space comes first, so the label must start 100 pixels down and be the second recorded item.
class GuiProbe : public Component {
  public:
    void onGui() override {
        Gui::space(100);
        Gui::label("FSP:60");
    }
};

TEST_F(RendererTest, OnGuiHooksDrawThroughTheRecordingGui) {
    RecordingGui* gui = engine().service<GuiService>().recording();
    world().createObject("Main")->addComponent<GuiProbe>();
    step(2);
    ASSERT_NE(gui, nullptr);
    // Two frames ran but one label is listed, so the recording does not pile up from frame to
    // frame.
    EXPECT_EQ(gui->labels(), (std::vector<std::string>{"FSP:60"}));
    EXPECT_FLOAT_EQ(gui->items()[1].y, 100);
}

// Takes a template from JSON text to an object and back. The sprite is given as an atlas and a
// name, and that pair must survive without the atlas being loaded.
TEST_F(RendererTest, TemplatesCarrySpriteRendererAndCamera) {
    const char* text = R"({"format":"tpl/1","root":{"name":"view","components":[
        {"type":"SpriteRenderer","props":{"sprite":{"atlas":"ui","sprite":"btn"},"color":[1,0,0,0.5],
          "flipX":true,"sortingOrder":-7,"drawMode":"Sliced","size":[2,1]}},
        {"type":"Camera","props":{"orthographicSize":3.5}},
        {"type":"TextMesh","props":{"text":"中文 ok","fontSize":20}},
        {"type":"AudioSource","props":{"loop":true,"volume":0.5}}]}})";
    std::string err;
    auto tpl = Template::parse(text, "view.prefab", &err);
    ASSERT_TRUE(tpl) << err;
    SceneObject* o = instantiate(*tpl);
    ASSERT_TRUE(o);
    auto* r = o->getComponent<SpriteRenderer>();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->atlasSprite().sprite, "btn");
    EXPECT_EQ(r->color, (Color{1, 0, 0, 0.5f}));
    EXPECT_TRUE(r->flipX);
    EXPECT_EQ(r->sortingOrder, -7);
    EXPECT_EQ(r->drawMode, SpriteDrawMode::Sliced);
    EXPECT_FLOAT_EQ(o->getComponent<Camera>()->orthographicSize, 3.5f);
    EXPECT_EQ(o->getComponent<TextMesh>()->text, "中文 ok");
    // Written back through the same tables.
    auto back = Template::fromObject(*o);
    // Components are written back in their order in the template, so index 0 is the sprite
    // renderer.
    const auto& props = back->json()["root"]["components"][0]["props"];
    EXPECT_EQ(props["sprite"]["atlas"], "ui");
    EXPECT_EQ(props["drawMode"], "Sliced");
    EXPECT_EQ(props["sortingOrder"], -7);
}

TEST_F(RendererTest, TextMeshAddsItsStringToTheWorldPass) {
    renderer();
    makeCamera();
    SceneObject* o = world().createObject("label");
    auto* t = o->addComponent<TextMesh>();
    t->text = "hello";
    t->fontSize = 20;
    EXPECT_NEAR(t->localSize().x, 0.5f, 1e-5f); // fixed metrics: 5 * 10 px at 100 px per unit
    step();
    bool found = false;
    // The string travels in the draw item itself, and the draw list can still be read after the
    // frame, so the test looks there instead of at glyph pixels.
    for (const DrawPass& p : renderer().drawList().passes())
        for (const DrawItem& it : p.items)
            found |= it.text == "hello";
    EXPECT_TRUE(found);
}

} // namespace
} // namespace plat
