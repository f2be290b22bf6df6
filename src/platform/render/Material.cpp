/*
 * Creates one default material on the first call and shares it with every caller.
 */
#include "platform/render/Material.h"

namespace plat {

std::shared_ptr<Material> Material::defaultSprite() {
    static const std::shared_ptr<Material> m = std::make_shared<Material>();
    return m;
}

} // namespace plat
