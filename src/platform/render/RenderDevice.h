// The device the draw list is executed on: an SDL_Renderer, windowed or software.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/render/DrawList.h"
#include "platform/render/SpriteBlit.h"
#include "platform/render/Texture.h"

struct SDL_Renderer;
struct SDL_Surface;

namespace plat {

class RenderDevice {
  public:
    explicit RenderDevice(SDL_Renderer* r);
    ~RenderDevice();
    RenderDevice(const RenderDevice&) = delete;
    RenderDevice& operator=(const RenderDevice&) = delete;

    SDL_Renderer* sdl() const { return renderer_; }
    // Unique per device; textures remember which device their GPU copy belongs to.
    uint64_t serial() const { return serial_; }
    static bool alive(uint64_t serial);

    Vec2i outputSize() const;

    // Draws into `target` (null: the screen) until reset.
    void setTarget(const RenderTexturePtr& target);
    const RenderTexturePtr& target() const { return target_; }
    void clear(Color c);

    // Executes every pass in order; items are sorted first.
    void execute(DrawList& list);
    void drawItem(const DrawList& list, const DrawItem& it);
    void drawRaw(const TexturePtr& tex, bool grayed, BlendMode blend, const std::optional<IntRect>& clip,
                 std::span<const Vertex> verts, std::span<const int32_t> indices);

    // RGBA pixels of the current target (rows top to bottom).
    std::vector<uint8_t> readPixels(std::optional<IntRect> area = std::nullopt);
    // A new CPU texture holding `rt`'s pixels; the previous target is restored.
    TexturePtr readPixels(const RenderTexturePtr& rt);
    // Draws `src` scaled over the whole of `dst`, replacing its pixels.
    void blit(const TexturePtr& src, const RenderTexturePtr& dst);

    // The RGBA32 surface a software renderer draws the screen into. With it, axis-aligned
    // sprites on the screen are blended straight into its pixels instead of going through
    // SDL's geometry; everything else still goes to SDL.
    void setScreenSurface(SDL_Surface* s);
    // On by default; off sends every sprite through SDL's geometry (tests compare the two).
    void setBlitSprites(bool on) { blitSprites_ = on; }
    bool blitSprites() const { return blitSprites_; }

    uint64_t drawCalls() const { return drawCalls_; }
    uint64_t blittedQuads() const { return blittedQuads_; }
    const SpriteBlitter& blitter() const { return blitter_; }

  private:
    // Items [from, to) of a pass with one texture, blend and clip go out as one call.
    void drawRun(const DrawList& list, const DrawPass& pass, size_t from, size_t to);
    bool blitTarget(BlitTarget& out) const;
    // The texture to blit the item from when all of it is axis-aligned quads (read into quads_)
    // of a texture with CPU pixels; null otherwise.
    TexturePtr blitSource(const DrawList& list, const DrawItem& it);
    void blitQuads(const DrawItem& it, const Texture& tex, const BlitTarget& bt);

    SDL_Renderer* renderer_;
    uint64_t serial_;
    RenderTexturePtr target_;
    uint64_t drawCalls_ = 0;
    bool software_;
    std::vector<Vertex> snapped_; // software renderer: the call's vertices on whole pixels
    std::vector<Vertex> batchV_;
    std::vector<int32_t> batchI_;
    SDL_Surface* screen_ = nullptr;
    bool blitSprites_ = true;
    bool sdlPending_ = false; // SDL may hold queued drawing not yet in the surface
    SpriteBlitter blitter_;
    std::vector<BlitQuad> quads_;
    uint64_t blittedQuads_ = 0;
};

} // namespace plat
