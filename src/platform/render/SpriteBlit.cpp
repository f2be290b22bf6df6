/*
 * Turns meshes into axis-aligned quads and blends them into a pixel buffer row by row. quadsOf
 * accepts a mesh only if every pair of triangles forms a plain, evenly coloured rectangle over
 * whole texels. The blitter then clips a quad, picks the texture itself or a cached copy scaled to
 * the quad's size, and passes each visible row to blendSpan. The cache is shared by all draws, and
 * endFrame must run once a frame because the age of a copy is counted in those calls.
 */
#include "platform/render/SpriteBlit.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace plat {

namespace {

// Halves go up on both sides of zero, so a quad from -0.5 to 0.5 becomes 0 to 1; rounding away
// from zero would make it two pixels wide.
float snap(float p) {
    return std::floor(p + 0.5f);
}

// A texture coordinate as a whole texel index; false when it falls between texels.
bool wholeTexel(float t, int32_t size, int32_t& out) {
    // With size 64, t = 0.25 gives texel 16 and 0.2501 gives 16.006, still 16, but 0.251 gives
    // 16.064 and is refused.
    float k = t * static_cast<float>(size);
    float r = std::floor(k + 0.5f);
    // r may equal size, as a right or bottom edge lies one past the last texel. Coordinates
    // outside the texture fail, so a blit needs no wrapping.
    if (std::fabs(k - r) > 0.01f || r < 0 || r > static_cast<float>(size)) return false;
    out = static_cast<int32_t>(r);
    return true;
}

// The quad of triangles (k0, k1, k2) and (k3, k4, k5).
bool quadOf(std::span<const Vertex> vs, const int32_t (&k)[6], int32_t texW, int32_t texH, BlitQuad& q,
            bool& empty) {
    // Indices come from the mesh and are checked here before any vertex is read.
    for (int32_t i : k)
        if (i < 0 || static_cast<size_t>(i) >= vs.size()) return false;
    float x0 = snap(vs[k[0]].x), x1 = x0, y0 = snap(vs[k[0]].y), y1 = y0;
    for (int32_t i : k) {
        x0 = std::min(x0, snap(vs[i].x));
        x1 = std::max(x1, snap(vs[i].x));
        y0 = std::min(y0, snap(vs[i].y));
        y1 = std::max(y1, snap(vs[i].y));
    }
    // A quad from 10.1 to 10.4 snaps to 10 on both sides and covers no pixel. That counts as
    // success, and the caller leaves it out instead of giving up on the mesh.
    empty = x0 == x1 || y0 == y1;
    if (empty) return true;
    // Each vertex on a corner (0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right); vertices
    // on one corner agree; the corners only one triangle has are opposite, so the two cover it.
    int32_t at[4] = {-1, -1, -1, -1};
    unsigned tri[2] = {0, 0};
    for (int j = 0; j < 6; ++j) {
        const Vertex& v = vs[k[j]];
        float x = snap(v.x), y = snap(v.y);
        if ((x != x0 && x != x1) || (y != y0 && y != y1)) return false;
        int slot = (x == x1 ? 1 : 0) + (y == y1 ? 2 : 0);
        if (at[slot] < 0) {
            at[slot] = k[j];
        } else {
            const Vertex& o = vs[at[slot]];
            if (!(o.color == v.color) || o.u != v.u || o.v != v.v) return false;
        }
        // Collects the corners each triangle touches as a bit mask, the first three vertices in
        // tri[0] and the rest in tri[1].
        tri[j / 3] |= 1u << slot;
    }
    auto corners = [](unsigned m) { return (m & 1) + (m >> 1 & 1) + (m >> 2 & 1) + (m >> 3 & 1); };
    // Fewer than three different corners means the triangle has collapsed to a line or a point.
    if (corners(tri[0]) != 3 || corners(tri[1]) != 3) return false;
    // Corners 0, 1, 2 and 1, 2, 3 give masks 0111 and 1110, whose lone corners make 1001, a
    // diagonal. Passing this test also means all four entries of at are filled.
    unsigned lone0 = tri[0] & ~tri[1], lone1 = tri[1] & ~tri[0];
    if ((lone0 | lone1) != 0b1001u && (lone0 | lone1) != 0b0110u) return false;

    const Vertex &tl = vs[at[0]], &tr = vs[at[1]], &bl = vs[at[2]], &br = vs[at[3]];
    if (!(tl.color == tr.color && tl.color == bl.color && tl.color == br.color)) return false;
    // u may change only from left to right and v only from top to bottom, which rules out a
    // rotated or skewed image.
    if (tl.u != bl.u || tr.u != br.u || tl.v != tr.v || bl.v != br.v) return false;
    int32_t uL, uR, vT, vB;
    // An image of zero texels across is refused too, as there would be nothing to scale.
    if (!wholeTexel(tl.u, texW, uL) || !wholeTexel(tr.u, texW, uR) || !wholeTexel(tl.v, texH, vT) ||
        !wholeTexel(bl.v, texH, vB) || uL == uR || vT == vB)
        return false;
    q.dst = {static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(x1 - x0),
             static_cast<int32_t>(y1 - y0)};
    // The source rectangle is stored with positive size; a reversed direction survives only in the
    // flip flags.
    q.src = {std::min(uL, uR), std::min(vT, vB), std::abs(uR - uL), std::abs(vB - vT)};
    q.flipX = uL > uR;
    q.flipY = vT > vB;
    q.color = tl.color;
    return true;
}

inline uint32_t mul255(uint32_t a, uint32_t b) {
    // Rounds down: 200 * 128 / 255 gives 100. Multiplying by 255 returns the value unchanged.
    return a * b / 255;
}

// Blend mode and tinting are template parameters, so the inner loop carries no test for either.
// The pointers advance in the loop header, which lets a pixel be skipped with continue; a negative
// step reads the source backwards.
template <BlendMode M, bool Tint>
void blendSpanT(uint8_t* d, const uint8_t* s, ptrdiff_t step, int32_t n, Color32 m) {
    for (int32_t i = 0; i < n; ++i, d += 4, s += step) {
        uint32_t r = s[0], g = s[1], b = s[2], a = s[3];
        if constexpr (Tint) {
            r = mul255(r, m.r);
            g = mul255(g, m.g);
            b = mul255(b, m.b);
            a = mul255(a, m.a);
        }
        if constexpr (M == BlendMode::Opaque) {
            d[0] = static_cast<uint8_t>(r);
            d[1] = static_cast<uint8_t>(g);
            d[2] = static_cast<uint8_t>(b);
            d[3] = static_cast<uint8_t>(a);
        } else if constexpr (M == BlendMode::Alpha) {
            if (a == 0) continue;
            if (a == 255) {
                d[0] = static_cast<uint8_t>(r);
                d[1] = static_cast<uint8_t>(g);
                d[2] = static_cast<uint8_t>(b);
                d[3] = 255;
                continue;
            }
            uint32_t k = 255 - a;
            // Source 200 at alpha 128 over 100 gives 100 + 49 = 149. The two weights add up to 255
            // and both products round down, so the sum cannot overflow a byte.
            d[0] = static_cast<uint8_t>(mul255(r, a) + mul255(k, d[0]));
            d[1] = static_cast<uint8_t>(mul255(g, a) + mul255(k, d[1]));
            d[2] = static_cast<uint8_t>(mul255(b, a) + mul255(k, d[2]));
            d[3] = static_cast<uint8_t>(a + mul255(k, d[3]));
        } else if constexpr (M == BlendMode::Add) {
            if (a < 255) {
                r = mul255(r, a);
                g = mul255(g, a);
                b = mul255(b, a);
            }
            // The target's alpha is left as it was.
            d[0] = static_cast<uint8_t>(std::min(255u, r + d[0]));
            d[1] = static_cast<uint8_t>(std::min(255u, g + d[1]));
            d[2] = static_cast<uint8_t>(std::min(255u, b + d[2]));
        } else {
            uint32_t k = 255 - a;
            // Needs the clamp: source 255 with alpha 0 over 200 comes to 400.
            d[0] = static_cast<uint8_t>(std::min(255u, (r * d[0] + d[0] * k) / 255));
            d[1] = static_cast<uint8_t>(std::min(255u, (g * d[1] + d[1] * k) / 255));
            d[2] = static_cast<uint8_t>(std::min(255u, (b * d[2] + d[2] * k) / 255));
            d[3] = static_cast<uint8_t>(std::min(255u, (a * d[3] + d[3] * k) / 255));
        }
    }
}

template <BlendMode M> void blendSpanM(uint8_t* d, const uint8_t* s, ptrdiff_t step, int32_t n, Color32 m) {
    // The default colour is taken as no tint and skips four multiplications per pixel.
    if (m == Color32{})
        blendSpanT<M, false>(d, s, step, n, m);
    else
        blendSpanT<M, true>(d, s, step, n, m);
}

} // namespace

bool quadsOf(std::span<const Vertex> vs, std::span<const int32_t> is, int32_t texW, int32_t texH,
             std::vector<BlitQuad>& out) {
    out.clear();
    // Without indices the vertices are taken in order, six to a quad. An empty mesh gives false,
    // not an empty success.
    size_t count = is.empty() ? vs.size() : is.size();
    if (count == 0 || count % 6 != 0 || texW <= 0 || texH <= 0) return false;
    for (size_t i = 0; i < count; i += 6) {
        int32_t k[6];
        for (size_t j = 0; j < 6; ++j)
            k[j] = is.empty() ? static_cast<int32_t>(i + j) : is[i + j];
        BlitQuad q;
        bool empty = false;
        if (!quadOf(vs, k, texW, texH, q, empty)) return false;
        if (!empty) out.push_back(q);
    }
    return true;
}

void blendSpan(uint8_t* dst, const uint8_t* src, ptrdiff_t srcStep, int32_t n, Color32 tint,
               BlendMode blend) {
    switch (blend) {
    case BlendMode::Alpha:
        blendSpanM<BlendMode::Alpha>(dst, src, srcStep, n, tint);
        break;
    case BlendMode::Add:
        blendSpanM<BlendMode::Add>(dst, src, srcStep, n, tint);
        break;
    case BlendMode::Multiply:
        blendSpanM<BlendMode::Multiply>(dst, src, srcStep, n, tint);
        break;
    case BlendMode::Opaque:
        blendSpanM<BlendMode::Opaque>(dst, src, srcStep, n, tint);
        break;
    }
}

const SpriteBlitter::Copy& SpriteBlitter::scaled(const Texture& tex, const BlitQuad& q) {
    // The version is part of the key, so a changed texture gets a new copy and the old one ages
    // out. Flips, tint and position are left out because they are applied while blending.
    Key key{tex.uid(), tex.version(), q.src.x,
            q.src.y,   q.src.w,       q.src.h,
            q.dst.w,   q.dst.h,       tex.filter == FilterMode::Point};
    if (last_ && key == lastKey_) {
        last_->lastUse = frame_;
        return *last_;
    }
    auto [it, fresh] = cache_.try_emplace(key);
    Copy& c = it->second;
    c.lastUse = frame_;
    lastKey_ = key;
    // Map nodes do not move on insertion, so this pointer stays good until an erase.
    last_ = &c;
    if (!fresh) return c;

    const int32_t tw = tex.width();
    const uint8_t* px = tex.pixels().data();
    c.px.resize(static_cast<size_t>(q.dst.w) * static_cast<size_t>(q.dst.h) * 4);
    // bytes_ must equal the summed size of all copies; evict subtracts the same amounts.
    bytes_ += c.px.size();
    bool done = false;
    if (!key.point) {
        // SDL's own linear stretch, so a scaled sprite looks as the SDL renderers draw it.
        SDL_Surface* from = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(px), tw, tex.height(), 32,
                                                               tw * 4, SDL_PIXELFORMAT_RGBA32);
        // Both surfaces wrap existing memory, so the stretch writes straight into the copy and
        // freeing them leaves the pixels alone.
        SDL_Surface* to = SDL_CreateRGBSurfaceWithFormatFrom(c.px.data(), q.dst.w, q.dst.h, 32, q.dst.w * 4,
                                                             SDL_PIXELFORMAT_RGBA32);
        SDL_Rect sr{q.src.x, q.src.y, q.src.w, q.src.h};
        done = from && to && SDL_SoftStretchLinear(from, &sr, to, nullptr) == 0;
        if (to) SDL_FreeSurface(to);
        if (from) SDL_FreeSurface(from);
    }
    // Reached for point filtering and also when SDL could not stretch.
    if (!done) {
        // Nearest texel, stepped in 16.16 fixed point from half a step in.
        uint32_t incX = (static_cast<uint32_t>(q.src.w) << 16) / static_cast<uint32_t>(q.dst.w);
        // Four texels over eight pixels step by 0.5 from 0.25, giving 0, 0, 1, 1, 2, 2, 3, 3. As
        // the step is rounded down, the last position stays inside the source.
        uint32_t incY = (static_cast<uint32_t>(q.src.h) << 16) / static_cast<uint32_t>(q.dst.h);
        uint32_t posY = incY / 2;
        uint8_t* d = c.px.data();
        for (int32_t y = 0; y < q.dst.h; ++y, posY += incY) {
            const uint8_t* row = px + (static_cast<size_t>(q.src.y + static_cast<int32_t>(posY >> 16)) *
                                           static_cast<size_t>(tw) +
                                       static_cast<size_t>(q.src.x)) *
                                          4;
            uint32_t posX = incX / 2;
            for (int32_t x = 0; x < q.dst.w; ++x, posX += incX, d += 4)
                std::memcpy(d, row + static_cast<size_t>(posX >> 16) * 4, 4);
        }
    }
    return c;
}

void SpriteBlitter::draw(const BlitTarget& target, const IntRect& clip, const Texture& tex, const BlitQuad& q,
                         BlendMode blend) {
    int32_t x0 = std::max(q.dst.x, clip.x), x1 = std::min(q.dst.x + q.dst.w, clip.x + clip.w);
    int32_t y0 = std::max(q.dst.y, clip.y), y1 = std::min(q.dst.y + q.dst.h, clip.y + clip.h);
    // Leaves before scaling, so a quad wholly outside the clip adds nothing to the cache.
    if (x0 >= x1 || y0 >= y1) return;
    const uint8_t* image;
    size_t pitch;
    if (q.src.w == q.dst.w && q.src.h == q.dst.h) {
        pitch = static_cast<size_t>(tex.width()) * 4;
        image = tex.pixels().data() + static_cast<size_t>(q.src.y) * pitch + static_cast<size_t>(q.src.x) * 4;
    } else {
        // The copy covers the whole quad, not the clipped part, so it can be reused as the sprite
        // slides past an edge.
        image = scaled(tex, q).px.data();
        pitch = static_cast<size_t>(q.dst.w) * 4;
    }
    // Flips read the image backwards; scaled copies are shared by both directions.
    int32_t ix = q.flipX ? q.dst.w - 1 - (x0 - q.dst.x) : x0 - q.dst.x;
    // For a flipped quad 10 wide at x 5, clipped to start at 7, reading begins at column 7 and
    // goes left.
    ptrdiff_t step = q.flipX ? -4 : 4;
    for (int32_t y = y0; y < y1; ++y) {
        int32_t iy = q.flipY ? q.dst.h - 1 - (y - q.dst.y) : y - q.dst.y;
        uint8_t* d =
            target.pixels + static_cast<ptrdiff_t>(y) * target.pitch + static_cast<ptrdiff_t>(x0) * 4;
        blendSpan(d, image + static_cast<size_t>(iy) * pitch + static_cast<size_t>(ix) * 4, step, x1 - x0,
                  q.color, blend);
    }
}

void SpriteBlitter::endFrame() {
    ++frame_;
    // The subtraction is guarded because the counter is unsigned. At frame 160 the limit is 40, so
    // copies last used before frame 40 go.
    if (frame_ % 16 == 0 || bytes_ > kBudgetBytes) evict(frame_ > kIdleFrames ? frame_ - kIdleFrames : 0);
}

void SpriteBlitter::evict(uint64_t idleBefore) {
    // The remembered copy may be erased below, so the shortcut is dropped first.
    last_ = nullptr;
    for (auto it = cache_.begin(); it != cache_.end();) {
        if (it->second.lastUse < idleBefore) {
            bytes_ -= it->second.px.size();
            it = cache_.erase(it);
        } else {
            ++it;
        }
    }
    // Runs only between frames; while drawing, the cache may exceed its budget.
    while (bytes_ > kBudgetBytes && !cache_.empty()) {
        auto oldest = std::min_element(cache_.begin(), cache_.end(), [](const auto& a, const auto& b) {
            return a.second.lastUse < b.second.lastUse;
        });
        bytes_ -= oldest->second.px.size();
        cache_.erase(oldest);
    }
}

} // namespace plat
