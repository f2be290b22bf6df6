/*
 * Executes draw lists on an SDL renderer, merging neighbouring compatible items into one geometry
 * call. With a software renderer and a suitable screen surface, axis-aligned sprites are written
 * straight into the surface's pixels instead. Both paths touch the same pixels, so sdlPending_
 * records that SDL may still hold queued drawing, which must be flushed before a direct write.
 * Scratch vectors are members reused between calls, so their contents last only until the next
 * item or run. Off-screen helpers switch the target and put the previous one back.
 */
#include "platform/render/RenderDevice.h"

#include <SDL.h>

#include <algorithm>
#include <cstddef>
#include <set>

#include "platform/render/SdlGeometry.h"
#include "platform/sys/Log.h"

namespace plat {

// drawRaw() reinterprets Vertex arrays as SDL_Vertex without converting them, so a change to
// either layout has to stop the build here.
static_assert(sizeof(Vertex) == sizeof(SDL_Vertex));
static_assert(offsetof(Vertex, x) == offsetof(SDL_Vertex, position));
static_assert(offsetof(Vertex, color) == offsetof(SDL_Vertex, color));
static_assert(offsetof(Vertex, u) == offsetof(SDL_Vertex, tex_coord));

namespace {

std::set<uint64_t>& liveDevices() {
    static std::set<uint64_t> s;
    return s;
}
// Serials start at 1 and are not reused, so 0 never names a device, and a new device at an old
// one's address is still told apart.
uint64_t g_nextSerial = 1;

bool sameClip(const std::optional<IntRect>& a, const std::optional<IntRect>& b) {
    return a.has_value() == b.has_value() && (!a || *a == *b);
}

} // namespace

RenderDevice::RenderDevice(SDL_Renderer* r)
    : renderer_(r), serial_(g_nextSerial++), software_(r && isSoftwareRenderer(r)) {
    liveDevices().insert(serial_);
}

// The target is released while the serial still counts as alive, so a render texture owned only by
// this device is destroyed before alive() turns false for it.
RenderDevice::~RenderDevice() {
    target_.reset();
    liveDevices().erase(serial_);
}

bool RenderDevice::alive(uint64_t serial) {
    return liveDevices().count(serial) != 0;
}

Vec2i RenderDevice::outputSize() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return {w, h};
}

void RenderDevice::setTarget(const RenderTexturePtr& target) {
    target_ = target;
    SDL_Texture* t = target ? target->deviceTexture(*this) : nullptr;
    if (SDL_SetRenderTarget(renderer_, t) != 0) Log::warn("render target: {}", SDL_GetError());
}

void RenderDevice::clear(Color c) {
    Color32 k = toColor32(c);
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, k.r, k.g, k.b, k.a);
    SDL_RenderClear(renderer_);
    // SDL may queue the clear. Without this mark a sprite blitted next would reach the surface
    // first and then be wiped by the late clear.
    sdlPending_ = true;
}

void RenderDevice::drawItem(const DrawList& list, const DrawItem& it) {
    drawRaw(it.texture, it.grayed, it.blend, it.clip, list.vertices(it), list.indices(it));
}

// Blend mode and clip are renderer or texture state that outlives the call, so both are set on
// every draw. Without indices the vertices are taken in order, three to a triangle. drawCalls_
// counts only calls that reach SDL, not those that return early for empty vertices or a missing
// device texture.
void RenderDevice::drawRaw(const TexturePtr& texture, bool grayed, BlendMode blend,
                           const std::optional<IntRect>& clip, std::span<const Vertex> vs,
                           std::span<const int32_t> is) {
    if (vs.empty()) return;
    SDL_Texture* tex = nullptr;
    if (texture) {
        TexturePtr t = grayed ? texture->grayed() : texture;
        tex = t->deviceTexture(*this);
        if (!tex) return; // destroyed textures draw nothing
        SDL_SetTextureBlendMode(tex, sdlBlend(blend));
    } else {
        SDL_SetRenderDrawBlendMode(renderer_, sdlBlend(blend));
    }
    if (clip) {
        SDL_Rect r{clip->x, clip->y, clip->w, clip->h};
        SDL_RenderSetClipRect(renderer_, &r);
    } else {
        SDL_RenderSetClipRect(renderer_, nullptr);
    }
    const auto* sv = reinterpret_cast<const SDL_Vertex*>(vs.data());
    // Snapping changes positions in place, so it works on a copy: the caller's vertices belong to
    // the draw list and are const.
    if (software_) {
        snapped_.assign(vs.begin(), vs.end());
        sv = reinterpret_cast<SDL_Vertex*>(snapped_.data());
        snapToPixels(reinterpret_cast<SDL_Vertex*>(snapped_.data()), static_cast<int>(snapped_.size()));
    }
    SDL_RenderGeometry(renderer_, tex, sv, static_cast<int>(vs.size()), is.empty() ? nullptr : is.data(),
                       static_cast<int>(is.size()));
    ++drawCalls_;
    sdlPending_ = true;
}

// Direct blitting writes RGBA bytes, so a surface of another format is treated as none, and
// blitTarget() then leaves all drawing to SDL.
void RenderDevice::setScreenSurface(SDL_Surface* s) {
    screen_ = s && s->format->format == SDL_PIXELFORMAT_RGBA32 ? s : nullptr;
}

// An active render target rules blitting out, because the surface holds the screen's pixels and
// not the target's.
bool RenderDevice::blitTarget(BlitTarget& out) const {
    if (!software_ || !blitSprites_ || !screen_ || target_) return false;
    out = {static_cast<uint8_t*>(screen_->pixels), screen_->pitch, screen_->w, screen_->h};
    return out.pixels != nullptr;
}

// Success leaves the item's quads in quads_, where blitQuads() reads them, so the two calls must
// be paired for the same item with no other blitSource() between. Null sends the item to the SDL
// batch.
TexturePtr RenderDevice::blitSource(const DrawList& list, const DrawItem& it) {
    if (!it.texture || !it.texture->valid()) return nullptr;
    TexturePtr tex = it.grayed ? it.texture->grayed() : it.texture;
    if (!tex->hasPixels() || tex->isRenderTarget()) return nullptr;
    if (!quadsOf(list.vertices(it), list.indices(it), tex->width(), tex->height(), quads_)) return nullptr;
    return tex;
}

void RenderDevice::blitQuads(const DrawItem& it, const Texture& tex, const BlitTarget& bt) {
    if (sdlPending_) {
        // What SDL still holds goes into the surface first, so the order stays.
        SDL_RenderFlush(renderer_);
        sdlPending_ = false;
    }
    IntRect clip{0, 0, bt.width, bt.height};
    // Intersects the item's clip with the surface so the blitter gets no pixel outside it. On an
    // 800x600 surface, clip {-10, 20, 50, 700} becomes {0, 20, 40, 580}. A clip wholly outside
    // would give a negative size, which is raised to 0.
    if (it.clip) {
        int32_t x0 = std::max(0, it.clip->x), y0 = std::max(0, it.clip->y);
        int32_t x1 = std::min(bt.width, it.clip->x + it.clip->w),
                y1 = std::min(bt.height, it.clip->y + it.clip->h);
        clip = {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    }
    for (const BlitQuad& q : quads_)
        blitter_.draw(bt, clip, tex, q, it.blend);
    blittedQuads_ += quads_.size();
}

// Merges the items into one vertex and index array. Each item's indices count from its own first
// vertex, so they are shifted by the vertices already gathered: after a 4-vertex item, indices 0,
// 1, 2 become 4, 5, 6. State comes from the first item alone, so the caller must pass only items
// that match it.
void RenderDevice::drawRun(const DrawList& list, const DrawPass& pass, size_t from, size_t to) {
    if (to <= from) return;
    if (to == from + 1) {
        drawItem(list, pass.items[from]);
        return;
    }
    batchV_.clear();
    batchI_.clear();
    for (size_t k = from; k < to; ++k) {
        const DrawItem& it = pass.items[k];
        auto base = static_cast<int32_t>(batchV_.size());
        auto vs = list.vertices(it);
        batchV_.insert(batchV_.end(), vs.begin(), vs.end());
        auto is = list.indices(it);
        // An item without indices gets sequential ones, since a merged call uses a single index
        // array for all its items.
        if (is.empty()) {
            for (uint32_t n = 0; n < it.vertexCount; ++n)
                batchI_.push_back(base + static_cast<int32_t>(n));
        } else {
            for (int32_t idx : is)
                batchI_.push_back(base + idx);
        }
    }
    const DrawItem& first = pass.items[from];
    drawRaw(first.texture, first.grayed, first.blend, first.clip, batchV_, batchI_);
}

void RenderDevice::execute(DrawList& list) {
    list.sort();
    BlitTarget bt;
    bool blits = blitTarget(bt);
    if (blits && SDL_MUSTLOCK(screen_)) SDL_LockSurface(screen_);
    for (const DrawPass& pass : list.passes()) {
        if (pass.clearColor) clear(*pass.clearColor);
        // Consecutive items with the same texture, blend and clip go out as one call; a blitted
        // item ends the run before it.
        size_t run = 0;
        // `run` is the first item not yet sent. With items A A S B B, where S can be blitted, i =
        // 2 sends [0, 2), blits S and sets run to 3; the call after the loop sends [3, 5). Sending
        // the run before the blit keeps S above the items sorted before it.
        for (size_t i = 0; i < pass.items.size(); ++i) {
            const DrawItem& it = pass.items[i];
            if (blits) {
                if (TexturePtr tex = blitSource(list, it)) {
                    drawRun(list, pass, run, i);
                    blitQuads(it, *tex, bt);
                    run = i + 1;
                    continue;
                }
            }
            const DrawItem& first = pass.items[run];
            if (i > run && !(it.texture == first.texture && it.blend == first.blend &&
                             it.grayed == first.grayed && sameClip(it.clip, first.clip))) {
                drawRun(list, pass, run, i);
                run = i;
            }
        }
        drawRun(list, pass, run, pass.items.size());
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
    // Flushes what the last runs queued, so the surface holds the whole list's drawing before it
    // is unlocked.
    if (sdlPending_) {
        SDL_RenderFlush(renderer_);
        sdlPending_ = false;
    }
    if (blits && SDL_MUSTLOCK(screen_)) SDL_UnlockSurface(screen_);
    blitter_.endFrame();
}

// The result holds w * h * 4 bytes, so a 10x5 area gives 200. A failed read is logged and returns
// that size filled with zeros, so callers can still index it; an empty area returns an empty
// vector without asking SDL.
std::vector<uint8_t> RenderDevice::readPixels(std::optional<IntRect> area) {
    Vec2i sz;
    if (target_) {
        sz = {target_->width(), target_->height()};
    } else {
        sz = outputSize();
    }
    IntRect r = area ? *area : IntRect{0, 0, sz.x, sz.y};
    std::vector<uint8_t> px(static_cast<size_t>(r.w) * static_cast<size_t>(r.h) * 4);
    SDL_Rect sr{r.x, r.y, r.w, r.h};
    if (px.empty() || SDL_RenderReadPixels(renderer_, &sr, SDL_PIXELFORMAT_RGBA32, px.data(), r.w * 4) != 0) {
        if (!px.empty()) Log::warn("read pixels: {}", SDL_GetError());
        px.assign(px.size(), 0);
    }
    return px;
}

TexturePtr RenderDevice::readPixels(const RenderTexturePtr& rt) {
    if (!rt || !rt->valid()) return nullptr;
    // A copy of the pointer is needed: setTarget() overwrites target_, and the copy also keeps the
    // previous target alive until it is restored.
    RenderTexturePtr prev = target_;
    setTarget(rt);
    auto px = readPixels();
    setTarget(prev);
    return Texture::create(rt->width(), rt->height(), std::move(px), rt->name());
}

void RenderDevice::blit(const TexturePtr& src, const RenderTexturePtr& dst) {
    if (!src || !src->valid() || !dst || !dst->valid()) return;
    RenderTexturePtr prev = target_;
    setTarget(dst);
    clear(Color::clear());
    DrawList l;
    l.addQuad(src, {0, 0, static_cast<float>(dst->width()), static_cast<float>(dst->height())}, {0, 0, 1, 1},
              Color32{}, BlendMode::Opaque);
    // The list holds just this quad, so it is drawn directly, without the sorting, batching and
    // blitting of execute().
    drawItem(l, l.passes().front().items.front());
    setTarget(prev);
}

} // namespace plat
