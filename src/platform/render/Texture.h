// Textures: an optional CPU copy of RGBA pixels plus a GPU texture created on first draw. A PNG
// keeps its file bytes and is decoded on the first use of its pixels.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/render/RenderTypes.h"

struct SDL_Texture;

namespace plat {

class RenderDevice;
class Texture;
using TexturePtr = std::shared_ptr<Texture>;

enum class FilterMode : uint8_t { Point, Bilinear };

class Texture : public std::enable_shared_from_this<Texture> {
  public:
    // A CPU texture; `rgba` holds w*h*4 bytes, rows top to bottom.
    Texture(int32_t w, int32_t h, std::vector<uint8_t> rgba, std::string name = {});
    virtual ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    static TexturePtr create(int32_t w, int32_t h, std::vector<uint8_t> rgba, std::string name = {});
    static TexturePtr solid(int32_t w, int32_t h, Color32 c, std::string name = {});
    // PNG (or any format SDL_image reads) from memory or a file; null and a warning on failure.
    static TexturePtr decode(std::span<const uint8_t> bytes, std::string name);
    static TexturePtr loadFile(const std::string& path);

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }

    // False once destroyed.
    bool valid() const { return valid_; }
    void destroy();

    bool hasPixels() const { return !pixels_.empty() || !encoded_.empty(); }
    const std::vector<uint8_t>& pixels() const {
        decodePixels();
        return pixels_;
    }
    // Replaces the CPU copy; the GPU texture is refreshed on its next use.
    void setPixels(std::vector<uint8_t> rgba);
    // Writable CPU copy; the GPU texture is refreshed on its next use.
    std::vector<uint8_t>& editPixels() {
        decodePixels();
        dirty_ = true;
        ++version_;
        grayed_.reset();
        return pixels_;
    }
    // Pixel at (x, y) with y counted from the top; transparent black outside or without pixels.
    Color32 pixel(int32_t x, int32_t y) const;
    // Unique per texture for the life of the process; the version counts changes of its pixels.
    uint64_t uid() const { return uid_; }
    uint64_t version() const { return version_; }

    bool savePng(const std::string& path) const;
    std::vector<uint8_t> encodePng() const;

    FilterMode filter = FilterMode::Bilinear;

    // A desaturated copy for grayed drawing, made once and cached.
    TexturePtr grayed();

    bool isRenderTarget() const { return renderTarget_; }
    // The device texture, created or refreshed on demand; null for an invalid texture.
    SDL_Texture* deviceTexture(RenderDevice& dev);

  protected:
    Texture(int32_t w, int32_t h, bool renderTarget, std::string name);
    void releaseDevice();
    // Decodes the kept PNG bytes into the CPU copy, once.
    void decodePixels() const {
        if (!encoded_.empty()) decodeKept();
    }
    void decodeKept() const;

    int32_t width_ = 0, height_ = 0;
    std::string name_;
    // Decoded on first use: until then `encoded_` holds the PNG bytes.
    mutable std::vector<uint8_t> pixels_;
    mutable std::vector<uint8_t> encoded_;
    bool valid_ = true;
    bool renderTarget_ = false;
    bool dirty_ = true;
    uint64_t uid_;
    uint64_t version_ = 0;
    SDL_Texture* sdl_ = nullptr;
    uint64_t deviceSerial_ = 0;
    TexturePtr grayed_;
};

// A texture that can be drawn into. Its pixels live on the device; readPixels copies them back.
class RenderTexture : public Texture {
  public:
    RenderTexture(int32_t w, int32_t h, std::string name = {});
    static std::shared_ptr<RenderTexture> create(int32_t w, int32_t h, std::string name = {});
};
using RenderTexturePtr = std::shared_ptr<RenderTexture>;

} // namespace plat
