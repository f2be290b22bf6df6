// Text drawn in the world: a registered font at fontSize pixels, 100 pixels per world unit times
// characterSize, anchored on the object's position.
#pragma once

#include <string>

#include "platform/render/Drawable.h"
#include "platform/render/Font.h"

namespace plat {

enum class TextAnchor : uint8_t { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight,
                                  LowerLeft, LowerCenter, LowerRight };

class TextMesh : public Drawable {
public:
    std::string text;
    std::string font;  // registered name; "" is the default font
    int32_t fontSize = 32;
    float characterSize = 1.0f;
    Color color = Color::white();
    TextAnchor anchor = TextAnchor::MiddleCenter;
    TextAlign alignment = TextAlign::Center;

    // Size of the text block in world units (before the object's scale).
    Vec2 localSize();
    void submit(DrawList& list, const Affine2& worldToTarget) override;

private:
    FontPtr resolveFont() const;
    DrawList scratch_;
};

class MeshRenderer : public Drawable {
public:
    // Geometry in local world units, texture coordinates with origin top-left.
    SpriteMesh mesh;
    TexturePtr texture;  // null: untextured
    Color color = Color::white();
    void submit(DrawList& list, const Affine2& worldToTarget) override;
};

void registerTextMeshComponents();

} // namespace plat
