// What the SDL renderers share: blend modes and the pixel snapping the software renderer needs.
#pragma once

#include <SDL.h>

#include <cmath>

#include "platform/render/RenderTypes.h"

namespace plat {

inline SDL_BlendMode sdlBlend(BlendMode b) {
    switch (b) {
    case BlendMode::Alpha:
        return SDL_BLENDMODE_BLEND;
    case BlendMode::Add:
        return SDL_BLENDMODE_ADD;
    case BlendMode::Multiply:
        return SDL_BLENDMODE_MUL;
    case BlendMode::Opaque:
        return SDL_BLENDMODE_NONE;
    }
    return SDL_BLENDMODE_BLEND;
}

inline bool isSoftwareRenderer(SDL_Renderer* r) {
    SDL_RendererInfo info{};
    return SDL_GetRendererInfo(r, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

// The software renderer draws axis-aligned quads as blits whose position and size it truncates
// apart, so quads meeting at a fractional pixel leave a one-pixel seam; whole pixels close it.
inline void snapToPixels(SDL_Vertex* v, int n) {
    for (int i = 0; i < n; ++i) {
        v[i].position.x = std::floor(v[i].position.x + 0.5f);
        v[i].position.y = std::floor(v[i].position.y + 0.5f);
    }
}

} // namespace plat
