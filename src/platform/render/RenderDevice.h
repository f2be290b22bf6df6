// The device the draw list is executed on: an SDL_Renderer, windowed or software.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/render/DrawList.h"
#include "platform/render/Texture.h"

struct SDL_Renderer;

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

    uint64_t drawCalls() const { return drawCalls_; }

  private:
    SDL_Renderer* renderer_;
    uint64_t serial_;
    RenderTexturePtr target_;
    uint64_t drawCalls_ = 0;
    bool software_;
    std::vector<Vertex> snapped_; // software renderer: the call's vertices on whole pixels
};

} // namespace plat
