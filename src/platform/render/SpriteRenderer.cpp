/*
 * Turns a scene object's sprite settings into one draw item per submit. A directly set sprite
 * wins; otherwise resolvedSprite looks up the stored atlas and sprite names, and the result feeds
 * the mesh builder, the object's world map and the draw list. Templates load in two stages:
 * readSprite parses the JSON into a SpriteSpec, then applySprite hands that to a renderer, which
 * keeps either a sprite or just the names until drawing needs them. writeSprite goes the other
 * way, from renderer to JSON.
 */
#include "platform/render/SpriteRenderer.h"

#include "platform/render/DrawableProps.h"
#include "platform/render/Renderer.h"
#include "platform/render/SpriteDraw.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"

namespace plat {

SpritePtr SpriteRenderer::resolvedSprite() {
    if (sprite_) return sprite_;
    if (atlasRef_.empty()) return nullptr;
    if (!bound_ || bound_->name != atlasRef_.sprite) {
        Engine* e = Engine::current();
        // Null without a current engine. A null result is not final: while bound_ is empty the
        // lookup runs again on the next call.
        bound_ = e ? e->service<SpriteAtlases>().registry.sprite(atlasRef_.atlas, atlasRef_.sprite) : nullptr;
    }
    return bound_;
}

void SpriteRenderer::submit(DrawList& list, const Affine2& worldToTarget) {
    SpritePtr sp = resolvedSprite();
    if (!sp || !sp->texture || !sp->texture->valid()) return;
    // Rebuilt on each submit, so changes to size, flips or draw mode need no dirty flag.
    buildSpriteMesh(*sp, drawMode, size, flipX, flipY, mesh_);
    const Transform& t = transform();
    Vec3 p = t.position();
    Vec3 s = t.lossyScale();
    // Only the rotation about z enters the map. It is converted because trs takes radians: 90
    // degrees become about 1.571.
    Affine2 world = Affine2::trs(p.xy(), t.eulerZ() * Deg2Rad, s.xy());
    const Material& m = activeMaterial();
    DrawItem& it = addWorldMesh(list, worldToTarget, mesh_, world, sp->texture, toColor32(color * m.tint),
                                m.blend, sortingLayer, drawOrder(), p.z);
    it.grayed = grayed;
}

namespace {

// A sprite property as read from a template: none, an atlas sprite or an asset of a kind.
struct SpriteSpec {
    enum class Kind { None, Atlas, Asset } kind = Kind::None;
    std::string first;  // the atlas, or the asset key
    std::string second; // the sprite name, or the asset kind
};

// JSON null is valid and means no sprite, while false rejects the value and leaves out untouched.
// If both "atlas" and "asset" are present, "atlas" decides, and a bad "sprite" beside it fails
// without trying the asset.
bool readSprite(const TplJson& j, SpriteSpec& out) {
    if (j.is_null()) {
        out.kind = SpriteSpec::Kind::None;
        return true;
    }
    if (!j.is_object()) return false;
    if (j.contains("atlas")) {
        if (!j["atlas"].is_string() || !j.contains("sprite") || !j["sprite"].is_string()) return false;
        out = {SpriteSpec::Kind::Atlas, j["atlas"].get<std::string>(), j["sprite"].get<std::string>()};
        return true;
    }
    if (j.contains("asset") && j["asset"].is_string()) {
        out = {SpriteSpec::Kind::Asset, j["asset"].get<std::string>(), j.value("kind", "Sprite")};
        return true;
    }
    return false;
}

bool applySprite(SpriteRenderer& r, const SpriteSpec& s, PropertyContext& ctx) {
    switch (s.kind) {
    case SpriteSpec::Kind::None:
        r.setSprite(nullptr);
        break;
    case SpriteSpec::Kind::Atlas:
        r.setAtlasSprite(s.first, s.second);
        break;
    case SpriteSpec::Kind::Asset:
        // {"kind":"Sprite"} resolves to a Sprite; a "Texture" becomes a full-rect sprite with a
        // centred pivot.
        if (s.second == "Texture") {
            // The cast is unchecked, so the kind passed to ctx.asset must match the type cast to.
            auto tex = std::static_pointer_cast<Texture>(ctx.asset(s.first, s.second));
            r.setSprite(tex ? Sprite::fromTexture(tex) : nullptr);
        } else {
            r.setSprite(std::static_pointer_cast<Sprite>(ctx.asset(s.first, "Sprite")));
        }
        break;
    }
    return true;
}

TplJson writeSprite(const SpriteRenderer& r) {
    // setSprite and setAtlasSprite each clear the other's source, so at most one of these two
    // branches can apply.
    if (!r.atlasSprite().empty())
        return TplJson{{"atlas", r.atlasSprite().atlas}, {"sprite", r.atlasSprite().sprite}};
    if (r.sprite() && r.sprite()->texture)
        return TplJson{{"asset", r.sprite()->texture->name()}, {"kind", "Sprite"}};
    return nullptr;
}

} // namespace

void registerSpriteRendererComponent() {
    ComponentRegistry::add<SpriteRenderer>(
        "SpriteRenderer",
        drawableProps<SpriteRenderer>()
            // Read once per template: instances only copy the names.
            .prepared<SpriteSpec>(
                "sprite", readSprite, applySprite,
                [](const SpriteRenderer& r, PropertyContext&) { return writeSprite(r); })
            .field("color", &SpriteRenderer::color)
            .field("flipX", &SpriteRenderer::flipX)
            .field("flipY", &SpriteRenderer::flipY)
            .custom(
                "drawMode",
                [](SpriteRenderer& r, const TplJson& j, PropertyContext&) {
                    // The order must match SpriteDrawMode, since the index is cast to it: "Tiled"
                    // and 2 both give Tiled.
                    static const char* names[] = {"Simple", "Sliced", "Tiled"};
                    for (int i = 0; i < 3; ++i)
                        if ((j.is_string() && j.get<std::string>() == names[i]) ||
                            (j.is_number_integer() && j.get<int>() == i)) {
                            r.drawMode = static_cast<SpriteDrawMode>(i);
                            return true;
                        }
                    return false;
                },
                [](const SpriteRenderer& r, PropertyContext&) {
                    static const char* names[] = {"Simple", "Sliced", "Tiled"};
                    return TplJson(names[static_cast<int>(r.drawMode)]);
                })
            .field("size", &SpriteRenderer::size)
            .field("grayed", &SpriteRenderer::grayed));
}

} // namespace plat
