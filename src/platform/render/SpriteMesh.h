// Sprite geometry in local world units (y up): simple quads, 9-slice and tiled meshes.
#pragma once

#include <optional>

#include <cstdint>
#include <vector>

#include "platform/render/Sprite.h"

namespace plat {

enum class SpriteDrawMode : uint8_t { Simple, Sliced, Tiled };

struct LocalVertex {
    Vec2 pos; // local world units, y up
    Vec2 uv;  // texture coordinates, origin top-left
};

struct SpriteMesh {
    std::vector<LocalVertex> verts;
    std::vector<int32_t> indices;
    void clear() {
        verts.clear();
        indices.clear();
    }
};

// Builds the sprite's mesh. `size` (world units) is used by Sliced and Tiled; Simple uses the
// sprite's own size. Flips mirror around the local origin.
void buildSpriteMesh(const Sprite& s, SpriteDrawMode mode, Vec2 size, bool flipX, bool flipY,
                     SpriteMesh& out);

// 2D affine map: p' = (a*x + c*y + tx, b*x + d*y + ty).
struct Affine2 {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // Translation, rotation about z (radians), then scale: T * R * S.
    static Affine2 trs(Vec2 t, float rotRad, Vec2 s);
    Affine2 operator*(const Affine2& o) const;
    // None when the map is degenerate (a zero scale).
    std::optional<Affine2> inverse() const;
};

} // namespace plat
