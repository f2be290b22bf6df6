// Small render records shared by textures, the draw list and the backends.
#pragma once

#include <cmath>
#include <cstdint>

#include "platform/core/Math.h"

namespace plat {

// An 8-bit RGBA colour as the renderer receives it.
struct Color32 {
    uint8_t r = 255, g = 255, b = 255, a = 255;
    constexpr bool operator==(const Color32&) const = default;
};

// Float colours reach the renderer as round(clamp(c) * 255).
inline uint8_t toByte(float c) {
    return static_cast<uint8_t>(std::nearbyint(clamp01(c) * 255.0f));
}
inline Color32 toColor32(Color c) { return {toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a)}; }
inline Color toColor(Color32 c) { return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f}; }

enum class BlendMode : uint8_t { Alpha, Add, Multiply, Opaque };

// One vertex in target pixels (origin top-left, y down) with texture coordinates in [0, 1].
// Its layout matches SDL_Vertex so a whole mesh goes to SDL_RenderGeometry unchanged.
struct Vertex {
    float x = 0, y = 0;
    Color32 color;
    float u = 0, v = 0;
};

enum class Orientation : uint8_t { LandscapeLeft, Portrait };

} // namespace plat
