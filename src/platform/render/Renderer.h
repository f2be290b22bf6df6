// The render service: the video backend, the frame's draw list built from the scene at the Render phase
// (cameras, then the UI, then the immediate GUI), end-of-frame capture and present.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/render/Font.h"
#include "platform/render/Sprite.h"
#include "platform/render/SpriteMesh.h"
#include "platform/render/VideoBackend.h"

namespace plat {

class Camera;
class SceneObject;

// Atlases and fonts of the running engine (cheap services: no video needed).
class SpriteAtlases : public Service {
  public:
    explicit SpriteAtlases(Engine&) {}
    AtlasRegistry registry;
};

class Fonts : public Service {
  public:
    // DejaVu Sans ("default") with WenQuanYi Micro Hei as its fallback ("cjk"); a headless engine
    // starts with fixed metrics only, so layouts do not depend on the machine's fonts.
    explicit Fonts(Engine& e);
    FontRegistry registry;
};

class Renderer : public Service {
  public:
    // Headless engines get the software backend; otherwise a window (falling back to headless).
    explicit Renderer(Engine& e);
    ~Renderer() override;

    static Renderer* current(); // of the running engine, null when it has none yet

    IVideoBackend& video() { return *video_; }
    RenderDevice& device() { return video_->device(); }
    Vec2i screenSize() const { return video_->size(); }
    Orientation orientation() const { return video_->orientation(); }

    // Drawn behind everything when no camera clears.
    Color clearColor = Color::black();

    // The UI toolkit draws its pass through these, after the cameras, in `order`.
    using UiDrawer = std::function<void(DrawList&)>;
    void addUiDrawer(const void* owner, UiDrawer fn, int order = 0);
    void removeUiDrawers(const void* owner);

    // Builds this frame's list (Render phase); public for benchmarks and tools.
    void buildDrawList();
    void drawCamera(Camera& cam);
    DrawList& drawList() { return list_; }
    const DrawList& drawList() const { return list_; }

    // The frame's pixels as a new texture the caller owns; only during the end-of-frame phase.
    TexturePtr capture();
    bool saveScreenshot(const std::string& path);
    // For runs that end on time: the screenshot of --screenshot is taken at this frame's end.
    void markLastFrame() { lastFrame_ = true; }

    // Frames whose list was drawn into pixels: every frame in a window, and in a headless run only
    // frames whose picture is read.
    uint64_t framesRendered() const { return framesRendered_; }

  private:
    void render();
    void drawPicture();
    void endOfFrame();
    void present();

    Engine& engine_;
    std::unique_ptr<IVideoBackend> video_;
    DrawList list_;
    struct Drawer {
        const void* owner;
        int order;
        UiDrawer fn;
    };
    std::vector<std::shared_ptr<Drawer>> uiDrawers_;
    std::vector<std::shared_ptr<Drawer>> drawersNow_;
    std::vector<CompRef<Camera>> cameras_;
    bool lastFrame_ = false;
    bool pictureDrawn_ = true; // nothing is waiting to be drawn before the first frame
    uint64_t framesRendered_ = 0;
};

// End-of-frame screen capture into a texture the caller owns (null outside the end-of-frame phase).
struct ScreenCapture {
    static TexturePtr capture();
};

} // namespace plat
