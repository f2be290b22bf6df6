/*
 * Provides the surface that frames are drawn to, either a real SDL window or an in-memory image.
 * createVideoBackend picks one and falls back to the headless kind when no window can be made. The
 * shared part starts frames, reads the screen back and describes the machine through the
 * RenderDevice that each backend owns. Both backends drop that device before its SDL renderer, and
 * the renderer before the window or surface it draws to.
 */
#include "platform/render/VideoBackend.h"

#include <SDL.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <fstream>

#include "platform/sys/Log.h"

namespace plat {

DeviceTexts IVideoBackend::deviceTexts() const {
    DeviceTexts t;
    t.model = "Linux desktop";
    char host[256] = {};
    // Passing one byte less keeps the last zero in place, so even a truncated name stays
    // terminated.
    if (gethostname(host, sizeof(host) - 1) == 0) t.name = host;
    utsname u{};
    t.operatingSystem = uname(&u) == 0 ? std::string("Linux ") + u.release : "Linux";
    std::ifstream id("/etc/machine-id");
    std::getline(id, t.uniqueIdentifier);
    // Without a readable machine id the host name stands in, so this can still be empty if that
    // failed too.
    if (t.uniqueIdentifier.empty()) t.uniqueIdentifier = t.name;
    t.graphicsDevice = "software";
    return t;
}

void IVideoBackend::beginFrame(Color clear) {
    RenderDevice& d = device();
    d.setTarget(nullptr);
    d.clear(clear);
}

TexturePtr IVideoBackend::readScreen() {
    // Runs before the target switch and the read, so whatever the hook leaves on the screen is
    // part of the copy.
    if (beforeScreenRead_) beforeScreenRead_();
    RenderDevice& d = device();
    // Held and restored so that a capture in the middle of drawing into a texture does not
    // redirect the drawing that follows.
    RenderTexturePtr prev = d.target();
    d.setTarget(nullptr);
    Vec2i s = d.outputSize();
    auto px = d.readPixels();
    d.setTarget(prev);
    return Texture::create(s.x, s.y, std::move(px), "screen");
}

// --- window -------------------------------------------------------------------------------

std::unique_ptr<WindowVideoBackend> WindowVideoBackend::create(const VideoConfig& cfg) {
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Log::error("video: {}", SDL_GetError());
        return nullptr;
    }
    std::unique_ptr<WindowVideoBackend> b(new WindowVideoBackend());
    Uint32 flags = SDL_WINDOW_SHOWN | (cfg.resizable ? SDL_WINDOW_RESIZABLE : 0);
    b->window_ = SDL_CreateWindow(cfg.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  cfg.width, cfg.height, flags);
    if (!b->window_) {
        Log::error("window: {}", SDL_GetError());
        return nullptr;
    }
    Uint32 rflags = SDL_RENDERER_ACCELERATED | (cfg.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    SDL_Renderer* r = SDL_CreateRenderer(b->window_, -1, rflags);
    // The second attempt asks for software rendering without vsync; only if that fails as well is
    // the window given up.
    if (!r) {
        Log::warn("accelerated renderer unavailable ({}), using software", SDL_GetError());
        r = SDL_CreateRenderer(b->window_, -1, SDL_RENDERER_SOFTWARE);
        b->software_ = true;
    }
    if (!r) {
        Log::error("renderer: {}", SDL_GetError());
        SDL_DestroyWindow(b->window_);
        // Cleared because b is destroyed on return, and its destructor would destroy the window a
        // second time.
        b->window_ = nullptr;
        return nullptr;
    }
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(r, &info) == 0) {
        // The flags asked for are only a request, so both settings are taken from what the
        // renderer reports.
        b->software_ = b->software_ || (info.flags & SDL_RENDERER_SOFTWARE) != 0;
        b->vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    }
    b->device_ = std::make_unique<RenderDevice>(r);
    return b;
}

WindowVideoBackend::~WindowVideoBackend() {
    if (device_) {
        SDL_Renderer* r = device_->sdl();
        device_.reset();
        SDL_DestroyRenderer(r);
    }
    // The video subsystem stays up for the life of the process: quitting it unloads the X11
    // libraries, which would turn their caches into leak reports.
    if (window_) SDL_DestroyWindow(window_);
}

Vec2i WindowVideoBackend::size() const {
    return device_->outputSize();
}

// Swaps the window's sides: 1280x720 becomes 720x1280.
void WindowVideoBackend::rotateSurface() {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    SDL_SetWindowSize(window_, h, w);
}

float WindowVideoBackend::dpi() const {
    float d = 0;
    int idx = SDL_GetWindowDisplayIndex(window_);
    // Falls back to 96 when the display is unknown or reports no usable density.
    if (idx < 0 || SDL_GetDisplayDPI(idx, &d, nullptr, nullptr) != 0 || d <= 0) return 96.0f;
    return d;
}

DeviceTexts WindowVideoBackend::deviceTexts() const {
    DeviceTexts t = IVideoBackend::deviceTexts();
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(device_->sdl(), &info) == 0 && info.name) t.graphicsDevice = info.name;
    return t;
}

void WindowVideoBackend::present() {
    SDL_RenderPresent(device_->sdl());
}

// --- headless -----------------------------------------------------------------------------

HeadlessVideoBackend::HeadlessVideoBackend(int32_t w, int32_t h) : width_(w), height_(h) {
    makeSurface();
}

HeadlessVideoBackend::~HeadlessVideoBackend() {
    if (device_) {
        SDL_Renderer* r = device_->sdl();
        device_.reset();
        SDL_DestroyRenderer(r);
    }
    if (surface_) SDL_FreeSurface(surface_);
}

// Also used to replace an existing surface. The old renderer draws into the old surface, so it has
// to go first. The new image starts blank, and textures made for the old device are recreated when
// next requested, as the device serial differs.
void HeadlessVideoBackend::makeSurface() {
    if (device_) {
        SDL_Renderer* r = device_->sdl();
        device_.reset();
        SDL_DestroyRenderer(r);
    }
    if (surface_) SDL_FreeSurface(surface_);
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, width_, height_, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* r = surface_ ? SDL_CreateSoftwareRenderer(surface_) : nullptr;
    if (!r) Log::error("software renderer: {}", SDL_GetError());
    device_ = std::make_unique<RenderDevice>(r);
    if (r) device_->setScreenSurface(surface_);
}

void HeadlessVideoBackend::rotateSurface() {
    std::swap(width_, height_);
    makeSurface();
}

// With headless set, no window is attempted. Of the configuration, the headless backend uses just
// the width and height.
std::unique_ptr<IVideoBackend> createVideoBackend(bool headless, const VideoConfig& cfg) {
    if (!headless) {
        if (auto w = WindowVideoBackend::create(cfg)) return w;
        Log::warn("no window could be opened: running headless");
    }
    return std::make_unique<HeadlessVideoBackend>(cfg.width, cfg.height);
}

} // namespace plat
