/*
 * Keeps an image's pixels in memory and mirrors them to an SDL texture when a draw asks for it.
 * Pixels come from raw RGBA or from image bytes; a complete-looking PNG is stored encoded, and
 * decodePixels expands it when something needs the pixels. Changing pixels sets dirty_, raises the
 * version and drops the grayed copy, and deviceTexture uploads again on its next call. The SDL
 * texture belongs to one device, recorded by serial, and is rebuilt when another device asks.
 * Render targets have no CPU pixels here and skip the upload.
 */
#include "platform/render/Texture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>

#include "platform/render/RenderDevice.h"
#include "platform/sys/Log.h"

namespace plat {

namespace {

uint64_t g_nextUid = 1;

// The surface borrows the vector's memory instead of copying it, so px must stay alive and
// unresized until the surface is freed. The const_cast is there because SDL takes a non-const
// pointer.
SDL_Surface* wrapPixels(const std::vector<uint8_t>& px, int32_t w, int32_t h) {
    return SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(px.data()), w, h, 32, w * 4,
                                              SDL_PIXELFORMAT_RGBA32);
}

uint32_t bigEndian32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// The size of a PNG from its header, for bytes that start with the signature and its header chunk
// and end with the closing chunk; false for anything else.
bool pngSize(std::span<const uint8_t> b, int32_t& w, int32_t& h) {
    static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    static constexpr uint8_t kEnd[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xae, 0x42, 0x60, 0x82};
    // The smallest accepted length is 45 bytes: the 8-byte signature, a 25-byte header chunk
    // (length 4, type 4, data 13, checksum 4) and the 12-byte closing chunk.
    if (b.size() < 8 + 25 + 12) return false;
    if (std::memcmp(b.data(), kSignature, 8) != 0) return false;
    if (bigEndian32(b.data() + 8) != 13 || std::memcmp(b.data() + 12, "IHDR", 4) != 0) return false;
    if (std::memcmp(b.data() + b.size() - 12, kEnd, 12) != 0) return false;
    // The header data starts at byte 16, after the signature, length and type, with the width
    // first and the height 4 bytes later.
    const uint32_t pw = bigEndian32(b.data() + 16), ph = bigEndian32(b.data() + 20);
    // A size outside 1 to 16384 is refused here, which makes decode take the immediate path. The
    // bound also keeps the casts to int32_t in range.
    if (pw == 0 || ph == 0 || pw > 16384 || ph > 16384) return false;
    w = static_cast<int32_t>(pw);
    h = static_cast<int32_t>(ph);
    return true;
}

// RGBA pixels (rows top to bottom) of any format SDL_image reads; false and a warning on failure.
bool decodeRgba(std::span<const uint8_t> bytes, const std::string& name, std::vector<uint8_t>& px, int32_t& w,
                int32_t& h) {
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    // The 1 makes SDL_image close rw, on failure too, so it is not closed again here.
    SDL_Surface* s = rw ? IMG_Load_RW(rw, 1) : nullptr;
    if (!s) {
        Log::warn("texture '{}' could not be decoded: {}", name, IMG_GetError());
        return false;
    }
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    if (!c) {
        Log::warn("texture '{}' could not be converted: {}", name, SDL_GetError());
        return false;
    }
    w = c->w;
    h = c->h;
    px.resize(static_cast<size_t>(c->w) * static_cast<size_t>(c->h) * 4);
    SDL_LockSurface(c);
    // Copied row by row because a surface row may be padded: pitch can exceed w * 4, while px is
    // tightly packed.
    for (int y = 0; y < c->h; ++y)
        std::memcpy(px.data() + static_cast<size_t>(y) * static_cast<size_t>(c->w) * 4,
                    static_cast<const uint8_t*>(c->pixels) + static_cast<ptrdiff_t>(y) * c->pitch,
                    static_cast<size_t>(c->w) * 4);
    SDL_UnlockSurface(c);
    SDL_FreeSurface(c);
    return true;
}

} // namespace

// A byte count that does not fit is warned about and then corrected, cutting the excess or filling
// up with zeros, so that later indexing by width and height stays inside the vector. A 2x2 texture
// given 12 bytes grows to 16, which makes its last pixel transparent black.
Texture::Texture(int32_t w, int32_t h, std::vector<uint8_t> rgba, std::string name)
    : width_(w), height_(h), name_(std::move(name)), pixels_(std::move(rgba)), uid_(g_nextUid++) {
    if (pixels_.size() != static_cast<size_t>(w) * static_cast<size_t>(h) * 4) {
        Log::warn("texture '{}': {} bytes for {}x{}", name_, pixels_.size(), w, h);
        pixels_.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    }
}

Texture::Texture(int32_t w, int32_t h, bool renderTarget, std::string name)
    : width_(w), height_(h), name_(std::move(name)), renderTarget_(renderTarget), uid_(g_nextUid++) {}

Texture::~Texture() {
    releaseDevice();
}

TexturePtr Texture::create(int32_t w, int32_t h, std::vector<uint8_t> rgba, std::string name) {
    return std::make_shared<Texture>(w, h, std::move(rgba), std::move(name));
}

TexturePtr Texture::solid(int32_t w, int32_t h, Color32 c, std::string name) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = c.r;
        px[i + 1] = c.g;
        px[i + 2] = c.b;
        px[i + 3] = c.a;
    }
    return create(w, h, std::move(px), std::move(name));
}

TexturePtr Texture::decode(std::span<const uint8_t> bytes, std::string name) {
    // A whole PNG is decoded when its pixels are first used; its header gives the size.
    int32_t w = 0, h = 0;
    if (pngSize(bytes, w, h)) {
        // Uses new because make_shared cannot reach this protected constructor. Damage behind an
        // intact header is noticed only in decodeKept, so a non-null result does not prove that
        // the image decodes.
        TexturePtr t(new Texture(w, h, false, std::move(name)));
        t->encoded_.assign(bytes.begin(), bytes.end());
        return t;
    }
    std::vector<uint8_t> px;
    if (!decodeRgba(bytes, name, px, w, h)) return nullptr;
    return create(w, h, std::move(px), std::move(name));
}

void Texture::decodeKept() const {
    // Emptying encoded_ before decoding makes this a single attempt: decodePixels sees nothing
    // left to decode, even after a failure.
    std::vector<uint8_t> bytes = std::move(encoded_);
    encoded_ = {};
    int32_t w = 0, h = 0;
    std::vector<uint8_t> px;
    if (decodeRgba(bytes, name_, px, w, h) && w == width_ && h == height_) {
        pixels_ = std::move(px);
        return;
    }
    Log::warn("texture '{}': its PNG does not decode to {}x{}", name_, width_, height_);
    // The size was already reported from the header, so a failed or mismatched decode yields
    // transparent black of that size, and callers can still index by width and height.
    pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4, 0);
}

TexturePtr Texture::loadFile(const std::string& path) {
    SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
    if (!rw) {
        Log::warn("texture file '{}' could not be opened", path);
        return nullptr;
    }
    Sint64 n = SDL_RWsize(rw);
    // SDL reports an unknown size as a negative number, which is treated as empty; decode then
    // fails with its warning.
    std::vector<uint8_t> bytes(n > 0 ? static_cast<size_t>(n) : 0);
    size_t got = bytes.empty() ? 0 : SDL_RWread(rw, bytes.data(), 1, bytes.size());
    SDL_RWclose(rw);
    // Trims to what was really read, so a short read does not leave zero bytes at the end.
    bytes.resize(got);
    return decode(bytes, path);
}

void Texture::releaseDevice() {
    // A texture of a device that is gone was freed with it.
    if (sdl_ && RenderDevice::alive(deviceSerial_)) SDL_DestroyTexture(sdl_);
    sdl_ = nullptr;
    deviceSerial_ = 0;
    // The next SDL texture starts without content, so the pixels must be uploaded again.
    dirty_ = true;
}

// Frees the pixels, the PNG bytes, the grayed copy and the SDL texture, but the object and its
// size remain for anyone still holding it. With valid_ false, deviceTexture returns null from now
// on.
void Texture::destroy() {
    releaseDevice();
    pixels_.clear();
    pixels_.shrink_to_fit();
    encoded_ = {};
    grayed_.reset();
    valid_ = false;
    ++version_;
}

void Texture::setPixels(std::vector<uint8_t> rgba) {
    if (rgba.size() != static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4) {
        Log::warn("texture '{}': setPixels with {} bytes", name_, rgba.size());
        return;
    }
    pixels_ = std::move(rgba);
    // Bytes still waiting to be decoded must go, or the next decodePixels would overwrite the new
    // pixels with the old image.
    encoded_ = {};
    dirty_ = true;
    ++version_;
    grayed_.reset();
}

Color32 Texture::pixel(int32_t x, int32_t y) const {
    decodePixels();
    if (pixels_.empty() || x < 0 || y < 0 || x >= width_ || y >= height_) return {0, 0, 0, 0};
    // Four bytes per pixel, row after row: with width 4, pixel (1, 2) starts at (2 * 4 + 1) * 4 =
    // 36.
    size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4;
    return {pixels_[i], pixels_[i + 1], pixels_[i + 2], pixels_[i + 3]};
}

std::vector<uint8_t> Texture::encodePng() const {
    std::vector<uint8_t> out;
    decodePixels();
    if (pixels_.empty()) return out;
    SDL_Surface* s = wrapPixels(pixels_, width_, height_);
    if (!s) return out;
    // Write to a growing memory buffer.
    SDL_RWops* rw = SDL_AllocRW();
    struct Buf {
        std::vector<uint8_t>* v;
        size_t pos;
    } buf{&out, 0};
    // The callbacks find buf through this pointer. It lives on the stack, which suffices because
    // the stream is closed before the function returns.
    rw->hidden.unknown.data1 = &buf;
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->size = [](SDL_RWops* c) -> Sint64 {
        return static_cast<Sint64>(static_cast<Buf*>(c->hidden.unknown.data1)->v->size());
    };
    rw->seek = [](SDL_RWops* c, Sint64 off, int whence) -> Sint64 {
        auto* b = static_cast<Buf*>(c->hidden.unknown.data1);
        Sint64 base = whence == RW_SEEK_SET   ? 0
                      : whence == RW_SEEK_CUR ? static_cast<Sint64>(b->pos)
                                              : static_cast<Sint64>(b->v->size());
        Sint64 p = base + off;
        if (p < 0) return -1;
        b->pos = static_cast<size_t>(p);
        return p;
    };
    rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
    rw->write = [](SDL_RWops* c, const void* p, size_t size, size_t num) -> size_t {
        auto* b = static_cast<Buf*>(c->hidden.unknown.data1);
        size_t n = size * num;
        // Grows only when the write passes the end, so seeking back overwrites earlier bytes in
        // place.
        if (b->pos + n > b->v->size()) b->v->resize(b->pos + n);
        std::memcpy(b->v->data() + b->pos, p, n);
        b->pos += n;
        return num;
    };
    rw->close = [](SDL_RWops* c) -> int {
        SDL_FreeRW(c);
        return 0;
    };
    // The 1 closes rw through the close callback, which frees it. On failure the partial output is
    // dropped, so an empty result means no PNG.
    if (IMG_SavePNG_RW(s, rw, 1) != 0) out.clear();
    SDL_FreeSurface(s);
    return out;
}

bool Texture::savePng(const std::string& path) const {
    decodePixels();
    if (pixels_.empty()) {
        Log::warn("texture '{}' has no pixels to save", name_);
        return false;
    }
    SDL_Surface* s = wrapPixels(pixels_, width_, height_);
    bool ok = s && IMG_SavePNG(s, path.c_str()) == 0;
    if (!ok) Log::warn("could not write '{}': {}", path, IMG_GetError());
    if (s) SDL_FreeSurface(s);
    return ok;
}

// Returns the texture itself when there are no pixels, as for a render target, and does not cache
// that. This needs the texture to be owned by a shared_ptr.
TexturePtr Texture::grayed() {
    if (grayed_) return grayed_;
    decodePixels();
    if (pixels_.empty()) return shared_from_this();
    std::vector<uint8_t> px = pixels_;
    for (size_t i = 0; i < px.size(); i += 4) {
        // Weighted brightness: pure red gives 0.299 * 255 = 76.2, stored as 76. The cap guards
        // against rounding just above 255, and alpha is left alone.
        float l = 0.299f * px[i] + 0.587f * px[i + 1] + 0.114f * px[i + 2];
        auto g = static_cast<uint8_t>(std::nearbyint(l > 255.0f ? 255.0f : l));
        px[i] = px[i + 1] = px[i + 2] = g;
    }
    grayed_ = create(width_, height_, std::move(px), name_ + "#gray");
    grayed_->filter = filter;
    return grayed_;
}

// Call this for each draw rather than keeping the pointer, since a change of device or a destroy
// invalidates it. A failed creation returns null and is tried again on the next call.
SDL_Texture* Texture::deviceTexture(RenderDevice& dev) {
    if (!valid_) return nullptr;
    if (sdl_ && deviceSerial_ != dev.serial()) releaseDevice();
    if (!sdl_) {
        sdl_ = SDL_CreateTexture(dev.sdl(), SDL_PIXELFORMAT_RGBA32,
                                 renderTarget_ ? SDL_TEXTUREACCESS_TARGET : SDL_TEXTUREACCESS_STATIC, width_,
                                 height_);
        if (!sdl_) {
            Log::warn("texture '{}' {}x{}: {}", name_, width_, height_, SDL_GetError());
            return nullptr;
        }
        deviceSerial_ = dev.serial();
        SDL_SetTextureScaleMode(sdl_,
                                filter == FilterMode::Point ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
        dirty_ = true;
        if (renderTarget_) {
            // A new target starts transparent.
            SDL_Texture* prev = SDL_GetRenderTarget(dev.sdl());
            SDL_SetRenderTarget(dev.sdl(), sdl_);
            SDL_SetRenderDrawColor(dev.sdl(), 0, 0, 0, 0);
            SDL_RenderClear(dev.sdl());
            SDL_SetRenderTarget(dev.sdl(), prev);
        }
    }
    // Decoding waits until an upload is due, so a PNG that is never drawn or read stays encoded.
    if (dirty_ && !renderTarget_) decodePixels();
    if (dirty_ && !renderTarget_ && !pixels_.empty())
        SDL_UpdateTexture(sdl_, nullptr, pixels_.data(), width_ * 4);
    dirty_ = false;
    return sdl_;
}

RenderTexture::RenderTexture(int32_t w, int32_t h, std::string name) : Texture(w, h, true, std::move(name)) {}

std::shared_ptr<RenderTexture> RenderTexture::create(int32_t w, int32_t h, std::string name) {
    return std::make_shared<RenderTexture>(w, h, std::move(name));
}

} // namespace plat
