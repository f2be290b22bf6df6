// Draws a sprite (from a texture or an atlas) with colour, flips and simple, sliced or tiled size.
#pragma once

#include "platform/render/Drawable.h"
#include "platform/render/SpriteMesh.h"

namespace plat {

class SpriteRenderer : public Drawable {
public:
    // The sprite shown; an atlas reference is bound late (nothing is drawn until it resolves).
    const SpritePtr& sprite() const { return sprite_; }
    void setSprite(SpritePtr s) {
        sprite_ = std::move(s);
        atlasRef_ = {};
    }
    void setAtlasSprite(std::string atlas, std::string name) {
        sprite_.reset();
        atlasRef_ = {std::move(atlas), std::move(name)};
    }
    const AtlasSpriteRef& atlasSprite() const { return atlasRef_; }
    // The sprite, resolving an atlas reference through the engine's atlases.
    SpritePtr resolvedSprite();

    Color color = Color::white();
    float alpha() const { return color.a; }
    void setAlpha(float a) { color.a = a; }
    bool flipX = false;
    bool flipY = false;
    SpriteDrawMode drawMode = SpriteDrawMode::Simple;
    // Drawn size in local units for sliced and tiled sprites.
    Vec2 size{1, 1};
    bool grayed = false;

    void submit(DrawList& list, const Affine2& worldToTarget) override;

private:
    SpritePtr sprite_;
    AtlasSpriteRef atlasRef_;
    SpritePtr bound_;  // the atlas sprite once resolved
    SpriteMesh mesh_;
};

void registerSpriteRendererComponent();

} // namespace plat
