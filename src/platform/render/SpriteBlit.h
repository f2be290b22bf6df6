// Software sprite drawing: axis-aligned textured quads go out as unscaled blended blits, from
// the texture itself or from a cached copy scaled to the quad's size on screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "platform/render/RenderTypes.h"
#include "platform/render/Texture.h"

namespace plat {

// RGBA32 pixels (rows top to bottom) the blitter writes into.
struct BlitTarget {
    uint8_t* pixels = nullptr;
    int32_t pitch = 0; // bytes per row
    int32_t width = 0, height = 0;
};

// One axis-aligned quad in whole target pixels and the texels it shows.
struct BlitQuad {
    IntRect dst;
    IntRect src;
    bool flipX = false, flipY = false;
    Color32 color;
};

// Reads a mesh (target pixels; `is` empty: a triangle list) as quads of one colour each, with
// vertices snapped to whole pixels. False when any triangle pair is not such a quad, or its
// corners do not fall on whole texels of a `texW` x `texH` texture; `out` is then unspecified.
bool quadsOf(std::span<const Vertex> vs, std::span<const int32_t> is, int32_t texW, int32_t texH,
             std::vector<BlitQuad>& out);

// Blends `n` pixels of `src` (stepping `srcStep` bytes a pixel) over `dst`, tinted by `tint`,
// with the blend arithmetic of SDL's software blitters.
void blendSpan(uint8_t* dst, const uint8_t* src, ptrdiff_t srcStep, int32_t n, Color32 tint, BlendMode blend);

class SpriteBlitter {
  public:
    // Scaled copies unused for this many frames are dropped; beyond the byte budget the least
    // recently used go first.
    static constexpr uint64_t kIdleFrames = 120;
    static constexpr size_t kBudgetBytes = size_t{32} << 20;

    // Draws `q` of `tex` (which has CPU pixels) into `target` inside `clip` (target pixels,
    // already inside the target).
    void draw(const BlitTarget& target, const IntRect& clip, const Texture& tex, const BlitQuad& q,
              BlendMode blend);
    // Ends a frame of drawing: ages and evicts scaled copies.
    void endFrame();

    size_t cachedCopies() const { return cache_.size(); }
    size_t cachedBytes() const { return bytes_; }

  private:
    struct Key {
        uint64_t texture = 0, version = 0;
        int32_t sx = 0, sy = 0, sw = 0, sh = 0, dw = 0, dh = 0;
        bool point = false;
        auto operator<=>(const Key&) const = default;
    };
    struct Copy {
        std::vector<uint8_t> px; // dw x dh RGBA, unflipped
        uint64_t lastUse = 0;
    };
    const Copy& scaled(const Texture& tex, const BlitQuad& q);
    void evict(uint64_t idleBefore);

    std::map<Key, Copy> cache_;
    size_t bytes_ = 0;
    uint64_t frame_ = 0;
    // Neighbouring sprites mostly share a texture and size: the last hit is tried first.
    Key lastKey_;
    Copy* last_ = nullptr;
};

} // namespace plat
