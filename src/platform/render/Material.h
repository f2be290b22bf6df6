// Materials carry a tint and a blend; there are no shaders.
#pragma once

#include <memory>
#include <string>

#include "platform/render/RenderTypes.h"

namespace plat {

struct Material {
    std::string name = "Sprites-Default";
    Color tint = Color::white();
    BlendMode blend = BlendMode::Alpha;

    static std::shared_ptr<Material> defaultSprite();
    std::shared_ptr<Material> clone() const { return std::make_shared<Material>(*this); }
};
using MaterialPtr = std::shared_ptr<Material>;

} // namespace plat
