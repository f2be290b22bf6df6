// Sprites (a rectangle of a texture with pivot, pixels per unit and 9-slice border) and atlases.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "platform/render/Texture.h"

namespace plat {

// Border in pixels, as left, bottom, right, top.
struct SpriteBorder {
    float left = 0, bottom = 0, right = 0, top = 0;
    constexpr bool operator==(const SpriteBorder&) const = default;
    bool empty() const { return left == 0 && bottom == 0 && right == 0 && top == 0; }
};

struct Sprite {
    std::string name;
    TexturePtr texture;
    Rect rect;                  // pixels in the texture, origin top-left
    Vec2 pivot{0.5f, 0.5f};     // normalised, origin bottom-left of the rect
    float pixelsPerUnit = 100.0f;
    SpriteBorder border;

    // Size in world units.
    Vec2 worldSize() const { return {rect.w / pixelsPerUnit, rect.h / pixelsPerUnit}; }
    // A full-rect sprite with a centred pivot.
    static std::shared_ptr<Sprite> fromTexture(const TexturePtr& tex, float ppu = 100.0f);
};
using SpritePtr = std::shared_ptr<Sprite>;

// Our ".spriteatlas": JSON {"texture": "file.png", "sprites": [{"name", "rect": [x, y, w, h],
// "pivot": [px, py], "border": [l, b, r, t], "ppu"}]}; rect in pixels from the top-left.
class SpriteAtlas {
public:
    SpriteAtlas(std::string tag, TexturePtr texture, std::vector<SpritePtr> sprites);
    // Parses the description; the texture is resolved by the caller from the "texture" field.
    // Returns null and sets `error` on bad input.
    static std::shared_ptr<SpriteAtlas> parse(std::string tag, std::string_view json,
                                              const std::function<TexturePtr(const std::string&)>& loadTexture,
                                              std::string* error = nullptr);

    const std::string& tag() const { return tag_; }
    const TexturePtr& texture() const { return texture_; }
    SpritePtr sprite(std::string_view name) const;
    const std::vector<SpritePtr>& sprites() const { return sprites_; }

private:
    std::string tag_;
    TexturePtr texture_;
    std::vector<SpritePtr> sprites_;
    std::map<std::string, size_t, std::less<>> byName_;
};
using SpriteAtlasPtr = std::shared_ptr<SpriteAtlas>;

// Atlases by tag. An unknown tag asks the request handler once; the handler answers through
// `resolve` (at once or in a later frame). A null answer warns once and stays missing.
class AtlasRegistry {
public:
    using RequestHandler = std::function<void(const std::string& tag)>;
    enum class State : uint8_t { Unknown, Pending, Ready, Missing };

    void setRequestHandler(RequestHandler h) { handler_ = std::move(h); }
    // The atlas when loaded; otherwise null (asking for it the first time).
    SpriteAtlasPtr find(const std::string& tag);
    SpritePtr sprite(const std::string& tag, std::string_view name);
    void resolve(const std::string& tag, SpriteAtlasPtr atlas);
    void add(SpriteAtlasPtr atlas);
    State state(const std::string& tag) const;
    void clear();

private:
    struct Entry {
        State state = State::Unknown;
        SpriteAtlasPtr atlas;
        bool warned = false;
    };
    RequestHandler handler_;
    std::map<std::string, Entry, std::less<>> entries_;
};

// A sprite named through an atlas, bound late: {"atlas": tag, "sprite": name}.
struct AtlasSpriteRef {
    std::string atlas;
    std::string sprite;
    bool empty() const { return atlas.empty(); }
};

} // namespace plat
