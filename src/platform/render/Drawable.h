// Base of the components the renderer draws (sprites, text meshes, meshes): sorting and the
// submission of their geometry for one camera.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/render/CameraMath.h"
#include "platform/render/DrawList.h"
#include "platform/render/Material.h"
#include "platform/render/SpriteMesh.h"
#include "platform/scene/Component.h"

namespace plat {

// Named sorting layers with their order values ("Default" is 0).
namespace SortingLayers {
void add(std::string name, int32_t value);
// nullopt for an unknown name.
std::optional<int32_t> valueOf(std::string_view name);
std::string nameOf(int32_t value);
void reset();
} // namespace SortingLayers

class Drawable : public Component {
  public:
    int32_t sortingLayer = 0; // the layer's order value
    int32_t sortingOrder = 0;

    // Ordered by height instead: the order is worked out as it is drawn, from the world height
    // of `anchor` (nearbyint(y * perUnit) + offset), so nothing has to write it as the anchor
    // moves. sortingOrder holds again once the anchor is gone or the ordering cleared.
    void orderByHeight(const SceneObject& anchor, float perUnit, int32_t offset = 0);
    // The height ordering of `other`, `offset` above it; sortingOrder when `other` has none.
    void followHeightOrder(const Drawable& other, int32_t offset);
    void clearHeightOrder();
    bool ordersByHeight() const { return heightPerUnit_ != 0 && heightAnchor_.get() != nullptr; }
    // The order it is drawn with.
    int32_t drawOrder() const { return heightPerUnit_ == 0 ? sortingOrder : heightOrder(); }

    // The shared material (an asset, or the default sprite material).
    const MaterialPtr& sharedMaterial() const { return shared_; }
    void setSharedMaterial(MaterialPtr m) {
        shared_ = m ? std::move(m) : Material::defaultSprite();
        own_.reset();
    }
    // This renderer's own copy, cloned from the shared one on first use.
    Material& material() {
        if (!own_) own_ = shared_->clone();
        return *own_;
    }
    const Material& activeMaterial() const { return own_ ? *own_ : *shared_; }

    // Adds this drawable's geometry; `worldToTarget` maps world units to target pixels.
    virtual void submit(DrawList& list, const Affine2& worldToTarget) = 0;

  protected:
    MaterialPtr shared_ = Material::defaultSprite();
    MaterialPtr own_;

  private:
    int32_t heightOrder() const;
    ObjRef heightAnchor_;
    float heightPerUnit_ = 0;
    int32_t heightOffset_ = 0;
};

} // namespace plat
