#include "platform/render/SpriteRenderer.h"

#include "platform/render/Renderer.h"
#include "platform/render/DrawableProps.h"
#include "platform/render/SpriteDraw.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"

namespace plat {

SpritePtr SpriteRenderer::resolvedSprite() {
    if (sprite_) return sprite_;
    if (atlasRef_.empty()) return nullptr;
    if (!bound_ || bound_->name != atlasRef_.sprite) {
        Engine* e = Engine::current();
        bound_ = e ? e->service<SpriteAtlases>().registry.sprite(atlasRef_.atlas, atlasRef_.sprite) : nullptr;
    }
    return bound_;
}

void SpriteRenderer::submit(DrawList& list, const Affine2& worldToTarget) {
    SpritePtr sp = resolvedSprite();
    if (!sp || !sp->texture || !sp->texture->valid()) return;
    buildSpriteMesh(*sp, drawMode, size, flipX, flipY, mesh_);
    const Transform& t = transform();
    Vec3 p = t.position();
    Vec3 s = t.lossyScale();
    Affine2 world = Affine2::trs(p.xy(), t.eulerZ() * Deg2Rad, s.xy());
    const Material& m = activeMaterial();
    DrawItem& it = addWorldMesh(list, worldToTarget, mesh_, world, sp->texture, toColor32(color * m.tint), m.blend,
                                sortingLayer, sortingOrder, p.z);
    it.grayed = grayed;
}

namespace {

bool readSprite(SpriteRenderer& r, const TplJson& j, PropertyContext& ctx) {
    if (j.is_null()) {
        r.setSprite(nullptr);
        return true;
    }
    if (!j.is_object()) return false;
    if (j.contains("atlas")) {
        if (!j["atlas"].is_string() || !j.contains("sprite") || !j["sprite"].is_string()) return false;
        r.setAtlasSprite(j["atlas"].get<std::string>(), j["sprite"].get<std::string>());
        return true;
    }
    if (j.contains("asset") && j["asset"].is_string()) {
        std::string key = j["asset"].get<std::string>();
        std::string kind = j.value("kind", "Sprite");
        // {"kind":"Sprite"} resolves to a Sprite; a "Texture" becomes a full-rect sprite with a
        // centred pivot.
        if (kind == "Texture") {
            auto tex = std::static_pointer_cast<Texture>(ctx.asset(key, kind));
            r.setSprite(tex ? Sprite::fromTexture(tex) : nullptr);
        } else {
            r.setSprite(std::static_pointer_cast<Sprite>(ctx.asset(key, "Sprite")));
        }
        return true;
    }
    return false;
}

TplJson writeSprite(const SpriteRenderer& r) {
    if (!r.atlasSprite().empty()) return TplJson{{"atlas", r.atlasSprite().atlas}, {"sprite", r.atlasSprite().sprite}};
    if (r.sprite() && r.sprite()->texture) return TplJson{{"asset", r.sprite()->texture->name()}, {"kind", "Sprite"}};
    return nullptr;
}

} // namespace

void registerSpriteRendererComponent() {
    ComponentRegistry::add<SpriteRenderer>(
        "SpriteRenderer",
        drawableProps<SpriteRenderer>()
            .custom("sprite", readSprite, [](const SpriteRenderer& r, PropertyContext&) { return writeSprite(r); })
            .field("color", &SpriteRenderer::color)
            .field("flipX", &SpriteRenderer::flipX)
            .field("flipY", &SpriteRenderer::flipY)
            .custom(
                "drawMode",
                [](SpriteRenderer& r, const TplJson& j, PropertyContext&) {
                    static const char* names[] = {"Simple", "Sliced", "Tiled"};
                    for (int i = 0; i < 3; ++i)
                        if ((j.is_string() && j.get<std::string>() == names[i]) || (j.is_number_integer() && j.get<int>() == i)) {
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
