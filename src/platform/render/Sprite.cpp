/*
 * Builds sprites and atlases and keeps atlases by tag until they are asked for. The parser turns a
 * JSON description into a finished atlas, or into null with an error text, and a single bad sprite
 * rejects the whole atlas. The registry moves a tag from unknown to pending when it is first
 * looked up, and resolve then settles it as ready or missing. Callers therefore repeat a lookup
 * until it stops returning null.
 */
#include "platform/render/Sprite.h"

#include <nlohmann/json.hpp>

#include "platform/sys/Log.h"

namespace plat {

std::shared_ptr<Sprite> Sprite::fromTexture(const TexturePtr& tex, float ppu) {
    auto s = std::make_shared<Sprite>();
    s->texture = tex;
    if (tex) {
        s->name = tex->name();
        s->rect = {0, 0, static_cast<float>(tex->width()), static_cast<float>(tex->height())};
    }
    s->pixelsPerUnit = ppu;
    return s;
}

SpriteAtlas::SpriteAtlas(std::string tag, TexturePtr texture, std::vector<SpritePtr> sprites)
    : tag_(std::move(tag)), texture_(std::move(texture)), sprites_(std::move(sprites)) {
    // A later sprite with a name already taken stays in the list but cannot be found by name.
    for (size_t i = 0; i < sprites_.size(); ++i)
        byName_.emplace(sprites_[i]->name, i); // first wins
}

SpritePtr SpriteAtlas::sprite(std::string_view name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : sprites_[it->second];
}

std::shared_ptr<SpriteAtlas>
SpriteAtlas::parse(std::string tag, std::string_view text,
                   const std::function<TexturePtr(const std::string&)>& loadTexture, std::string* error) {
    // Reads tag by reference, so tag must not be moved from until the last possible failure is
    // past.
    auto fail = [&](std::string msg) -> std::shared_ptr<SpriteAtlas> {
        if (error) *error = "atlas '" + tag + "': " + msg;
        return nullptr;
    };
    // With exceptions turned off, bad JSON comes back as a discarded value, which the next line
    // tests.
    auto j = nlohmann::ordered_json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) return fail("not a JSON object");
    if (!j.contains("texture") || !j["texture"].is_string()) return fail("\"texture\" missing");
    if (!j.contains("sprites") || !j["sprites"].is_array()) return fail("\"sprites\" missing");
    TexturePtr tex = loadTexture ? loadTexture(j["texture"].get<std::string>()) : nullptr;
    if (!tex) return fail("texture '" + j["texture"].get<std::string>() + "' not found");
    std::vector<SpritePtr> sprites;
    size_t i = 0;
    for (const auto& e : j["sprites"]) {
        std::string where = "sprites[" + std::to_string(i++) + "]";
        // An absent key succeeds and leaves the defaults in out; a present one must be an array of
        // exactly n numbers.
        auto nums = [&](const char* key, size_t n, float* out) -> bool {
            if (!e.contains(key)) return true;
            const auto& a = e[key];
            if (!a.is_array() || a.size() != n) return false;
            for (size_t k = 0; k < n; ++k) {
                if (!a[k].is_number()) return false;
                out[k] = a[k].get<float>();
            }
            return true;
        };
        if (!e.is_object() || !e.contains("name") || !e["name"].is_string())
            return fail(where + ": \"name\" missing");
        auto s = std::make_shared<Sprite>();
        s->name = e["name"].get<std::string>();
        s->texture = tex;
        // The default rect is the whole texture, which is why the texture is loaded before any
        // sprite is read.
        float r[4] = {0, 0, static_cast<float>(tex->width()), static_cast<float>(tex->height())};
        float p[2] = {0.5f, 0.5f};
        float b[4] = {0, 0, 0, 0};
        if (!nums("rect", 4, r)) return fail(where + ": bad \"rect\"");
        if (!nums("pivot", 2, p)) return fail(where + ": bad \"pivot\"");
        if (!nums("border", 4, b)) return fail(where + ": bad \"border\"");
        s->rect = {r[0], r[1], r[2], r[3]};
        s->pivot = {p[0], p[1]};
        s->border = {b[0], b[1], b[2], b[3]};
        if (e.contains("ppu")) {
            // Zero is refused because worldSize divides by this value.
            if (!e["ppu"].is_number() || e["ppu"].get<float>() <= 0) return fail(where + ": bad \"ppu\"");
            s->pixelsPerUnit = e["ppu"].get<float>();
        }
        sprites.push_back(std::move(s));
    }
    return std::make_shared<SpriteAtlas>(std::move(tag), std::move(tex), std::move(sprites));
}

SpriteAtlasPtr AtlasRegistry::find(const std::string& tag) {
    auto it = entries_.find(tag);
    if (it == entries_.end()) {
        it = entries_.emplace(tag, Entry{}).first;
        // Marked pending before the handler runs, so a lookup of the same tag from inside the
        // handler does not ask again.
        it->second.state = State::Pending;
        // The handler may resolve at once; it is asked only this once.
        if (handler_) {
            handler_(tag);
        } else {
            Log::warn("atlas '{}' requested with no request handler", tag);
        }
        it = entries_.find(tag);
    }
    Entry& e = it->second;
    if (e.state == State::Missing && !e.warned) {
        e.warned = true;
        Log::warn("atlas '{}' is missing", tag);
    }
    return e.state == State::Ready ? e.atlas : nullptr;
}

SpritePtr AtlasRegistry::sprite(const std::string& tag, std::string_view name) {
    SpriteAtlasPtr a = find(tag);
    return a ? a->sprite(name) : nullptr;
}

void AtlasRegistry::resolve(const std::string& tag, SpriteAtlasPtr atlas) {
    // Creates the entry when nobody has asked yet, so a later find returns the atlas without
    // calling the handler. Resolving a missing tag with an atlas makes it ready.
    Entry& e = entries_[tag];
    e.atlas = std::move(atlas);
    e.state = e.atlas ? State::Ready : State::Missing;
}

void AtlasRegistry::add(SpriteAtlasPtr atlas) {
    // The pointer is copied, not moved: argument order is unspecified, and a move could empty it
    // before its tag is read.
    if (atlas) resolve(atlas->tag(), atlas);
}

AtlasRegistry::State AtlasRegistry::state(const std::string& tag) const {
    auto it = entries_.find(tag);
    return it == entries_.end() ? State::Unknown : it->second.state;
}

void AtlasRegistry::clear() {
    // Also forgets pending and missing tags, so the next find asks the handler again and may warn
    // again.
    entries_.clear();
}

} // namespace plat
