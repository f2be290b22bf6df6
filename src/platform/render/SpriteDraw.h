// Puts world-space sprite meshes into the draw list as a camera sees them.
#pragma once

#include "platform/render/CameraMath.h"
#include "platform/render/DrawList.h"
#include "platform/render/SpriteMesh.h"

namespace plat {

// `world` maps the mesh's local units to world units; the camera maps world to target pixels.
DrawItem& addWorldMesh(DrawList& list, const Affine2& worldToTarget, const SpriteMesh& mesh, const Affine2& world,
                       const TexturePtr& tex, Color32 color, BlendMode blend, int32_t layer, int32_t order, float z);
DrawItem& addWorldMesh(DrawList& list, const CameraView& cam, const SpriteMesh& mesh, const Affine2& world,
                       const TexturePtr& tex, Color32 color, BlendMode blend, int32_t layer, int32_t order, float z);

// Camera transform as an affine map from world units to target pixels (top-left, y down).
Affine2 worldToTargetMap(const CameraView& cam);

} // namespace plat
