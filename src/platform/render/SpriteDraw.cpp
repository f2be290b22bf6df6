/*
 * Projects sprite meshes into target pixels and adds them to the draw list; the camera overload
 * only builds the map and forwards to the other.
 */
#include "platform/render/SpriteDraw.h"

namespace plat {

Affine2 worldToTargetMap(const CameraView& cam) {
    float k = cam.pixelsPerUnit();
    // The camera's position lands mid-screen and y is negated: at 800 by 600, k = 100 and camera
    // (1, 2), world (2, 3) maps to (500, 200).
    return {k, 0, 0, -k, cam.screenWidth * 0.5f - cam.position.x * k, cam.screenHeight * 0.5f + cam.position.y * k};
}

DrawItem& addWorldMesh(DrawList& list, const CameraView& cam, const SpriteMesh& mesh, const Affine2& world,
                       const TexturePtr& tex, Color32 color, BlendMode blend, int32_t layer, int32_t order, float z) {
    return addWorldMesh(list, worldToTargetMap(cam), mesh, world, tex, color, blend, layer, order, z);
}

DrawItem& addWorldMesh(DrawList& list, const Affine2& worldToTarget, const SpriteMesh& mesh, const Affine2& world,
                       const TexturePtr& tex, Color32 color, BlendMode blend, int32_t layer, int32_t order, float z) {
    // Reused by later calls on the same thread, which saves an allocation per mesh.
    thread_local std::vector<Vertex> verts;
    verts.clear();
    verts.reserve(mesh.verts.size());
    Affine2 m = worldToTarget * world;
    for (const LocalVertex& v : mesh.verts) {
        Vec2 p = m.apply(v.pos);
        verts.push_back({p.x, p.y, color, v.uv.x, v.uv.y});
    }
    return list.addMesh(tex, verts, mesh.indices, blend, layer, order, z);
}

} // namespace plat
