// Video backends: a resizable SDL window, or a headless software renderer on an RGBA32 surface.
#pragma once

#include <memory>
#include <string>

#include "platform/core/DesignSize.h"
#include "platform/render/RenderDevice.h"

struct SDL_Window;
struct SDL_Surface;

namespace plat {

struct VideoConfig {
    std::string title = "Nightwave";
    int32_t width = kDesignSize.width;
    int32_t height = kDesignSize.height;
    bool vsync = true;
    bool resizable = true;
};

struct DeviceTexts {
    std::string model;            // "Linux desktop"
    std::string name;             // host name
    std::string operatingSystem;  // "Linux <release>"
    std::string graphicsDevice;   // renderer name
    std::string uniqueIdentifier; // stable per machine
};

class IVideoBackend {
  public:
    virtual ~IVideoBackend() = default;

    virtual bool headless() const = 0;
    // Drawable size in pixels.
    virtual Vec2i size() const = 0;
    // Landscape when width >= height.
    Orientation orientation() const {
        Vec2i s = size();
        return s.x >= s.y ? Orientation::LandscapeLeft : Orientation::Portrait;
    }
    // Swaps the surface's sides (width <-> height).
    virtual void rotateSurface() = 0;
    virtual float dpi() const = 0;
    virtual DeviceTexts deviceTexts() const;

    virtual RenderDevice& device() = 0;
    virtual SDL_Window* window() const { return nullptr; }

    // Starts a frame on the screen target with the given clear colour.
    virtual void beginFrame(Color clear);
    // Shows the frame (the window) or does nothing (headless).
    virtual void present() = 0;
    // The backbuffer's pixels as a new CPU texture; legal before present.
    TexturePtr readScreen();
    // Called when the window reports a size change.
    virtual void onResized() {}
};

class WindowVideoBackend : public IVideoBackend {
  public:
    // Null when no window can be made (the reason is logged).
    static std::unique_ptr<WindowVideoBackend> create(const VideoConfig& cfg);
    ~WindowVideoBackend() override;

    bool headless() const override { return false; }
    Vec2i size() const override;
    void rotateSurface() override;
    float dpi() const override;
    DeviceTexts deviceTexts() const override;
    RenderDevice& device() override { return *device_; }
    SDL_Window* window() const override { return window_; }
    void present() override;
    bool software() const { return software_; }

  private:
    WindowVideoBackend() = default;
    SDL_Window* window_ = nullptr;
    std::unique_ptr<RenderDevice> device_;
    bool software_ = false;
    bool vsync_ = false;
};

class HeadlessVideoBackend : public IVideoBackend {
  public:
    HeadlessVideoBackend(int32_t w = kDesignSize.width, int32_t h = kDesignSize.height);
    ~HeadlessVideoBackend() override;

    bool headless() const override { return true; }
    Vec2i size() const override { return {width_, height_}; }
    void rotateSurface() override;
    float dpi() const override { return 96.0f; }
    RenderDevice& device() override { return *device_; }
    void present() override {}

  private:
    void makeSurface();
    int32_t width_, height_;
    SDL_Surface* surface_ = nullptr;
    std::unique_ptr<RenderDevice> device_;
};

// The window backend when asked and possible, else headless.
std::unique_ptr<IVideoBackend> createVideoBackend(bool headless, const VideoConfig& cfg);

} // namespace plat
