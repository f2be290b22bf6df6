/*
 * Turns a UI draw list into pixels in memory and hands the result back as a bitmap, a texture or a
 * PNG file. A render has its own surface, software renderer and texture cache, so nothing carries
 * over between calls. The list's vertices are converted once, then its commands are drawn in
 * order, each with its own clip, texture and blend mode. Rendering a node or a root first builds
 * the list and then takes the same path.
 */
#include "platform/ui/Painter.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cmath>
#include <map>
#include <tuple>
#include <vector>

#include "platform/render/SdlGeometry.h"
#include "platform/sys/Log.h"
#include "platform/ui/Node.h"
#include "platform/ui/Root.h"

namespace plat::ui {

namespace {

// Clamps before scaling so an out-of-range colour cannot wrap; 0.5 gives 127.5, which lround takes
// to 128.
uint8_t byteOf(float v) {
    return static_cast<uint8_t>(std::lround(clamp01(v) * 255.0f));
}

// The weights sum to 1, so white stays white; pure green becomes 0.587, or 150 as a byte. Alpha is
// kept.
Color grayOf(Color c) {
    float l = 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
    return {l, l, l, c.a};
}

// Uploads a texture once per render for each mix of grayed state and blend mode, since both are
// fixed in the SDL texture. The key holds raw addresses, so the draw list must outlive the cache.
class TextureCache {
  public:
    explicit TextureCache(SDL_Renderer* r) : r_(r) {}
    ~TextureCache() {
        for (auto& [k, t] : tex_)
            SDL_DestroyTexture(t);
    }
    // The toolkit texture or the engine texture of a command, in its blend mode.
    SDL_Texture* get(const DrawCmd& c) {
        const void* id = c.engineTexture ? static_cast<const void*>(c.engineTexture.get())
                                         : static_cast<const void*>(c.texture);
        if (!id) return nullptr;
        Key key{id, c.grayed, c.blend};
        auto it = tex_.find(key);
        if (it != tex_.end()) return it->second;
        int w = 0, h = 0;
        std::vector<uint8_t> px;
        if (c.engineTexture) {
            if (!c.engineTexture->hasPixels()) return nullptr;
            w = c.engineTexture->width();
            h = c.engineTexture->height();
            px = c.engineTexture->pixels();
        } else {
            if (!c.texture->bitmap()) return nullptr;
            const Bitmap& b = *c.texture->bitmap();
            w = b.width;
            h = b.height;
            px = b.rgba;
        }
        if (c.grayed)
            for (size_t i = 0; i + 3 < px.size(); i += 4) {
                Color g = grayOf({px[i] / 255.0f, px[i + 1] / 255.0f, px[i + 2] / 255.0f, 1});
                px[i] = px[i + 1] = px[i + 2] = byteOf(g.r);
            }
        // The surface borrows px instead of copying it, so px must stay alive until the surface is
        // freed.
        SDL_Surface* s =
            SDL_CreateRGBSurfaceWithFormatFrom(px.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32);
        SDL_Texture* t = s ? SDL_CreateTextureFromSurface(r_, s) : nullptr;
        if (s) SDL_FreeSurface(s);
        if (t) SDL_SetTextureBlendMode(t, sdlBlend(c.blend));
        // A failed upload is stored as null too, so later commands with the same key do not retry
        // it.
        tex_[key] = t;
        return t;
    }

  private:
    using Key = std::tuple<const void*, bool, BlendMode>;
    SDL_Renderer* r_;
    std::map<Key, SDL_Texture*> tex_;
};

void paint(SDL_Renderer* r, const DrawList& list, TextureCache& cache) {
    std::vector<SDL_Vertex> verts(list.vertices.size());
    for (size_t i = 0; i < list.vertices.size(); ++i) {
        const UiVertex& v = list.vertices[i];
        verts[i].position = {v.pos.x, v.pos.y};
        verts[i].color = {byteOf(v.color.r), byteOf(v.color.g), byteOf(v.color.b), byteOf(v.color.a)};
        verts[i].tex_coord = {v.uv.x, v.uv.y};
    }
    snapToPixels(verts.data(), static_cast<int>(verts.size()));
    for (const DrawCmd& c : list.cmds) {
        if (c.clipped) {
            SDL_Rect cr{static_cast<int>(std::floor(c.clip.x)), static_cast<int>(std::floor(c.clip.y)),
                        static_cast<int>(std::ceil(c.clip.w)), static_cast<int>(std::ceil(c.clip.h))};
            SDL_RenderSetClipRect(r, &cr);
        } else {
            SDL_RenderSetClipRect(r, nullptr);
        }
        SDL_Texture* t = cache.get(c);
        // Without a texture SDL takes the blend mode from the renderer; with one it uses the mode
        // set on the texture.
        if (!t) SDL_SetRenderDrawBlendMode(r, sdlBlend(c.blend));
        const SDL_Vertex* vp = verts.data();
        std::vector<SDL_Vertex> grayVerts;
        // SDL multiplies the texture by the vertex colour, so the tint has to be gray as well. A
        // copy is changed because other commands use the same vertex array.
        if (c.grayed) {
            grayVerts = verts;
            for (auto& v : grayVerts) {
                Color g = grayOf({v.color.r / 255.0f, v.color.g / 255.0f, v.color.b / 255.0f, 1});
                v.color.r = v.color.g = v.color.b = byteOf(g.r);
            }
            vp = grayVerts.data();
        }
        // Indices count from the start of the whole vertex array, so the full array is passed and
        // only the index range moves.
        SDL_RenderGeometry(r, t, vp, static_cast<int>(verts.size()), list.indices.data() + c.firstIndex,
                           c.indexCount);
    }
    SDL_RenderSetClipRect(r, nullptr);
}

} // namespace

std::shared_ptr<Bitmap> rasterize(const DrawList& list, int w, int h, Color clear) {
    auto out = std::make_shared<Bitmap>();
    out->width = std::max(1, w);
    out->height = std::max(1, h);
    out->rgba.assign(static_cast<size_t>(out->width) * out->height * 4, 0);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, out->width, out->height, 32, SDL_PIXELFORMAT_RGBA32);
    // On failure the caller still gets a bitmap of the requested size, fully transparent, not
    // null.
    if (!s) {
        Log::error(std::string("ui: cannot make a surface: ") + SDL_GetError());
        return out;
    }
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(s);
    if (!r) {
        Log::error(std::string("ui: cannot make a software renderer: ") + SDL_GetError());
        SDL_FreeSurface(s);
        return out;
    }
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(r, byteOf(clear.r), byteOf(clear.g), byteOf(clear.b), byteOf(clear.a));
    SDL_RenderClear(r);
    {
        // The cache sits in an inner scope so its textures are destroyed before the renderer that
        // owns them.
        TextureCache cache(r);
        paint(r, list, cache);
        // Flushes queued drawing to the surface before its pixels are read.
        SDL_RenderPresent(r);
    }
    SDL_DestroyRenderer(r);
    SDL_LockSurface(s);
    // Copied row by row because the surface's pitch may be wider than width * 4.
    for (int y = 0; y < out->height; ++y)
        SDL_memcpy(&out->rgba[static_cast<size_t>(y) * out->width * 4],
                   static_cast<uint8_t*>(s->pixels) + y * s->pitch, static_cast<size_t>(out->width) * 4);
    SDL_UnlockSurface(s);
    SDL_FreeSurface(s);
    return out;
}

UiTexturePtr paintToTexture(Node& n, float scale) {
    DrawList list;
    Root::drawSubtree(n, list, scale);
    // Rounded up so a fractional edge keeps its pixel: 10.2 units at scale 1 give 11 pixels.
    int w = static_cast<int>(std::ceil(n.width() * scale)),
        h = static_cast<int>(std::ceil(n.height() * scale));
    return UiTexture::fromBitmap(rasterize(list, w, h), true);
}

std::shared_ptr<Bitmap> renderRoot(Root& root, Color clear) {
    DrawList list;
    root.buildDrawList(list);
    return rasterize(list, static_cast<int>(root.screenSize().x), static_cast<int>(root.screenSize().y),
                     clear);
}

bool savePng(const Bitmap& bmp, const std::string& path) {
    SDL_Surface* s =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(bmp.rgba.data()), bmp.width, bmp.height, 32,
                                           bmp.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) return false;
    bool ok = IMG_SavePNG(s, path.c_str()) == 0;
    SDL_FreeSurface(s);
    if (!ok) Log::error("ui: cannot write " + path);
    return ok;
}

} // namespace plat::ui
