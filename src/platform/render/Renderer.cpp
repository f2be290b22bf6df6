/*
 * Drives a frame's drawing through hooks on the engine's phases. The draw list is rebuilt from the
 * cameras and UI drawers, executed on the video backend's device, optionally saved as a
 * screenshot, and presented. World drawables are submitted once per camera that sees their layer,
 * while UI scene objects are left to the UI pass. The list is shared between the building and
 * rendering steps, so building has to come first.
 */
#include "platform/render/Renderer.h"

#include <algorithm>

#include "platform/core/Diag.h"
#include "platform/render/Camera.h"
#include "platform/render/Drawable.h"
#include "platform/render/SpriteDraw.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/sys/Log.h"

namespace plat {

Fonts::Fonts(Engine& e) {
    if (e.config().headless) {
        registry.add("default", std::make_shared<FixedMetricsFont>("default"));
    } else {
        registry.addSystemFonts();
    }
}

Renderer* Renderer::current() {
    Engine* e = Engine::current();
    return e ? e->findService<Renderer>() : nullptr;
}

// Each hook is tagged with `this`, which the destructor uses to remove them; their lambdas capture
// `this` and must not run after the renderer is gone. In the Render phase the list is built at
// order 0 and executed at order 110.
Renderer::Renderer(Engine& e) : engine_(e) {
    const EngineConfig& cfg = e.config();
    VideoConfig vc;
    vc.width = cfg.windowWidth;
    vc.height = cfg.windowHeight;
    video_ = createVideoBackend(cfg.headless, vc);

    e.addPhaseHook(
        Phase::Input,
        [this] {
            // --rotate-at-frame N swaps the surface's sides at the start of frame N.
            const auto& at = engine_.config().rotateAtFrame;
            if (at && static_cast<int64_t>(engine_.frameCount()) == *at) {
                video_->rotateSurface();
                Log::info("surface rotated to {}x{}", video_->size().x, video_->size().y);
            }
        },
        -100, this);
    e.addPhaseHook(
        Phase::Render, [this] { buildDrawList(); }, 0, this);
    e.addPhaseHook(
        Phase::Render, [this] { render(); }, 110, this);
    e.addPhaseHook(
        Phase::EndOfFrame, [this] { endOfFrame(); }, 100, this);
    e.addPhaseHook(
        Phase::Present, [this] { present(); }, 0, this);
}

Renderer::~Renderer() {
    engine_.removePhaseHooks(this);
}

// Keeps the drawers sorted by order. upper_bound places a new one after those of equal order, so
// ties draw in the order they were added: adding 0 to {0, 10} puts it between them.
void Renderer::addUiDrawer(const void* owner, UiDrawer fn, int order) {
    Drawer d{owner, order, std::move(fn)};
    auto at = std::upper_bound(uiDrawers_.begin(), uiDrawers_.end(), order,
                               [](int o, const Drawer& x) { return o < x.order; });
    uiDrawers_.insert(at, std::move(d));
}

void Renderer::removeUiDrawers(const void* owner) {
    std::erase_if(uiDrawers_, [&](const Drawer& d) { return d.owner == owner; });
}

namespace {

bool inUiScene(const SceneObject& o, World& w) {
    return o.scene() == &w.uiScene();
}

} // namespace

void Renderer::drawCamera(Camera& cam) {
    World& w = engine_.world();
    CameraView v = cam.view();
    list_.beginPass(PassKind::World, cam.object().name(),
                    cam.clear ? std::optional<Color>(cam.backgroundColor) : std::nullopt);
    Affine2 m = worldToTargetMap(v);
    for (Drawable* d : w.findAll<Drawable>()) {
        const SceneObject& o = d->object();
        int32_t layer = o.layer();
        // The range check comes before the shift because shifting a 32-bit value by a negative
        // amount or by 32 and more is undefined. Layer 5 is drawn when the mask has bit 32 set.
        if (layer < 0 || layer > 31 || (cam.cullingMask & (1u << layer)) == 0) continue;
        if (inUiScene(o, w)) continue; // drawn by the UI pass only
        diag::guarded("render", [&] { d->submit(list_, m); });
    }
}

void Renderer::buildDrawList() {
    list_.clear();
    World& w = engine_.world();
    auto cams = w.findAll<Camera>();
    // Lower depths are drawn first and so end up underneath. The stable sort keeps cameras of
    // equal depth in the order findAll() returned them, which avoids swaps between frames.
    std::stable_sort(cams.begin(), cams.end(),
                     [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    for (Camera* c : cams)
        drawCamera(*c);
    if (!uiDrawers_.empty()) {
        list_.beginPass(PassKind::Ui, "ui");
        // Iterates over a copy so that a drawer may add or remove drawers while it runs; such
        // changes show from the next build of the list.
        auto drawers = uiDrawers_;
        for (auto& d : drawers)
            diag::guarded("ui render", [&] { d.fn(list_); });
    }
}

void Renderer::render() {
    video_->beginFrame(clearColor);
    device().execute(list_);
    ++framesRendered_;
}

TexturePtr Renderer::capture() {
    if (engine_.currentPhase() != Phase::EndOfFrame) {
        Log::error("screen capture is only possible at the end of the frame");
        return nullptr;
    }
    return video_->readScreen();
}

// Reads the screen without capture()'s phase check, so the caller must choose a moment when the
// frame is fully drawn, as endOfFrame() does. False means the read or the write failed.
bool Renderer::saveScreenshot(const std::string& path) {
    TexturePtr t = video_->readScreen();
    bool ok = t && t->savePng(path);
    if (ok) Log::info("screenshot written to {}", path);
    return ok;
}

void Renderer::endOfFrame() {
    const EngineConfig& cfg = engine_.config();
    if (cfg.screenshot.empty()) return;
    auto frame = static_cast<int64_t>(engine_.frameCount());
    bool due = false;
    if (cfg.screenshotAt) {
        due = frame == *cfg.screenshotAt;
    } else {
        // Without a fixed frame the shot is taken when the run is ending: on a quit request, or
        // once the frame or time limit is reached. The 1e-9 keeps floating-point rounding from
        // missing a time that just equals the limit.
        due = lastFrame_ || engine_.quitRequested() || (cfg.frames && frame >= *cfg.frames) ||
              (cfg.seconds && engine_.time().realtimeSinceStartupD() + 1e-9 >= *cfg.seconds);
    }
    if (due) saveScreenshot(cfg.screenshot);
}

void Renderer::present() {
    video_->present();
}

TexturePtr ScreenCapture::capture() {
    Renderer* r = Renderer::current();
    if (!r) {
        Log::error("screen capture without a renderer");
        return nullptr;
    }
    return r->capture();
}

} // namespace plat
