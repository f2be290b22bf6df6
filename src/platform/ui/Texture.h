// Toolkit textures: a wrapper over pixels (or an engine texture) with a region.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/render/Texture.h"

namespace plat::ui {

// RGBA8 pixels, rows top to bottom.
struct Bitmap {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    uint32_t serial = 0; // changes when the pixels change
    Color pixel(int x, int y) const;
    void setPixel(int x, int y, Color c);
};

class UiTexture : public std::enable_shared_from_this<UiTexture> {
  public:
    using Ptr = std::shared_ptr<UiTexture>;

    UiTexture() = default;
    // With owns false, release drops only the wrapper and leaves the pixels to their owner.
    explicit UiTexture(std::shared_ptr<Bitmap> bmp, bool owns = false);
    // Wraps an engine texture; with owns false, release drops only the wrapper (the engine
    // texture stays with its owner, such as a web-image cache).
    explicit UiTexture(TexturePtr tex, bool owns = false);
    ~UiTexture();

    static Ptr fromBitmap(std::shared_ptr<Bitmap> bmp, bool owns = true);
    static Ptr fromPngBytes(const std::string& bytes);
    static Ptr fromPngFile(const std::string& path);
    static Ptr solid(int w, int h, Color c);

    // A region of this texture in pixels; the region shares the pixels.
    Ptr region(Rect px) const;

    int width() const { return w_; }
    int height() const { return h_; }
    // The texture that holds the pixels (itself or the atlas of a region).
    const UiTexture* root() const { return root_ ? root_.get() : this; }
    Rect uvRect() const { return uv_; } // in the root's [0, 1] space
    const std::shared_ptr<Bitmap>& bitmap() const { return root()->bmp_; }
    bool owns() const { return owns_; }
    bool valid() const { return !released_ && bitmap() != nullptr; }
    void release();
    bool released() const { return released_; }

    // The engine texture that draws it (made from the pixels on first use).
    TexturePtr engineTexture() const;
    std::shared_ptr<void> native;

  private:
    std::shared_ptr<Bitmap> bmp_;
    std::shared_ptr<const UiTexture> root_;
    mutable TexturePtr engineTex_;
    int w_ = 0, h_ = 0;
    Rect uv_{0, 0, 1, 1};
    bool owns_ = false;
    bool released_ = false;
};

using UiTexturePtr = UiTexture::Ptr;

} // namespace plat::ui
