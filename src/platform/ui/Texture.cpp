/*
 * Wraps pixels from bitmaps, PNG data or engine textures as toolkit textures, and cuts regions out
 * of them. A region holds only a size and a UV rectangle; pixels and the engine texture belong to
 * its root, so lookups go there. The engine texture is created when first asked for and cached
 * until release.
 */
#include "platform/ui/Texture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cmath>

namespace plat::ui {

// Pixels are stored row by row, four bytes each: in a bitmap 10 wide, (3, 2) starts at byte 92.
// Outside coordinates read as clear.
Color Bitmap::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return Color::clear();
    const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

void Bitmap::setPixel(int x, int y, Color c) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
    auto b = [](float v) { return static_cast<uint8_t>(std::lround(clamp01(v) * 255.0f)); };
    p[0] = b(c.r);
    p[1] = b(c.g);
    p[2] = b(c.b);
    p[3] = b(c.a);
    ++serial;
}

UiTexture::UiTexture(std::shared_ptr<Bitmap> bmp, bool owns) : bmp_(std::move(bmp)), owns_(owns) {
    if (bmp_) {
        w_ = bmp_->width;
        h_ = bmp_->height;
    }
}

UiTexture::UiTexture(TexturePtr tex, bool owns) : owns_(owns) {
    if (!tex) return;
    engineTex_ = tex;
    w_ = tex->width();
    h_ = tex->height();
    bmp_ = std::make_shared<Bitmap>();
    bmp_->width = w_;
    bmp_->height = h_;
    // Without readable pixels a zeroed buffer of the right size stands in, since valid() needs a
    // bitmap; drawing still uses the engine texture.
    if (tex->hasPixels())
        bmp_->rgba = tex->pixels();
    else
        bmp_->rgba.assign(static_cast<size_t>(w_) * h_ * 4, 0);
}

UiTexture::~UiTexture() = default;

TexturePtr UiTexture::engineTexture() const {
    const UiTexture* r = root();
    // A region shares its root's engine texture. One that is no longer valid is made again from
    // the bitmap.
    if (r->engineTex_ && r->engineTex_->valid()) return r->engineTex_;
    if (!r->valid()) return nullptr;
    const Bitmap& b = *r->bitmap();
    r->engineTex_ = Texture::create(b.width, b.height, b.rgba, "ui");
    return r->engineTex_;
}

UiTexturePtr UiTexture::fromBitmap(std::shared_ptr<Bitmap> bmp, bool owns) {
    return std::make_shared<UiTexture>(std::move(bmp), owns);
}

namespace {
// Takes over the surface and frees it on each path; null gives null.
UiTexturePtr fromSurface(SDL_Surface* s) {
    if (!s) return nullptr;
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    if (!c) return nullptr;
    auto bmp = std::make_shared<Bitmap>();
    bmp->width = c->w;
    bmp->height = c->h;
    bmp->rgba.resize(static_cast<size_t>(c->w) * c->h * 4);
    SDL_LockSurface(c);
    // Copied row by row because pitch may be larger than width * 4.
    for (int y = 0; y < c->h; ++y)
        SDL_memcpy(&bmp->rgba[static_cast<size_t>(y) * c->w * 4],
                   static_cast<uint8_t*>(c->pixels) + y * c->pitch, static_cast<size_t>(c->w) * 4);
    SDL_UnlockSurface(c);
    SDL_FreeSurface(c);
    return UiTexture::fromBitmap(bmp, true);
}
} // namespace

UiTexturePtr UiTexture::fromPngBytes(const std::string& bytes) {
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) return nullptr;
    // The 1 makes SDL_image close rw. The pixels are copied, so bytes need only last for this
    // call.
    return fromSurface(IMG_Load_RW(rw, 1));
}

UiTexturePtr UiTexture::fromPngFile(const std::string& path) {
    return fromSurface(IMG_Load(path.c_str()));
}

UiTexturePtr UiTexture::solid(int w, int h, Color c) {
    auto bmp = std::make_shared<Bitmap>();
    bmp->width = w;
    bmp->height = h;
    bmp->rgba.resize(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bmp->setPixel(x, y, c);
    return fromBitmap(bmp, true);
}

UiTexturePtr UiTexture::region(Rect px) const {
    auto r = std::make_shared<UiTexture>();
    const UiTexture* base = root();
    // A region of a region links straight to the top root. The last case holds a non-owning
    // pointer for an object outside a shared_ptr, which must then outlive the region.
    if (root_)
        r->root_ = root_;
    else if (auto self = weak_from_this().lock())
        r->root_ = self;
    else
        r->root_ = std::shared_ptr<const UiTexture>(std::shared_ptr<const UiTexture>{}, this);
    r->w_ = static_cast<int>(px.w);
    r->h_ = static_cast<int>(px.h);
    float bw = static_cast<float>(base->w_ > 0 ? base->w_ : 1),
          bh = static_cast<float>(base->h_ > 0 ? base->h_ : 1);
    Rect o = uv_;
    // In a root 256 wide, x 64 and w 128 give u 0.25 and width 0.5; a further region at x 32
    // starts at 0.375.
    r->uv_ = {o.x + px.x / bw, o.y + px.y / bh, px.w / bw, px.h / bh};
    return r;
}

void UiTexture::release() {
    if (released_) return;
    released_ = true;
    // Only an owning root destroys the shared data, which also makes its regions invalid.
    if (owns_ && !root_) {
        bmp_.reset();
        native.reset();
        if (engineTex_) engineTex_->destroy();
    }
    engineTex_.reset();
}

} // namespace plat::ui
