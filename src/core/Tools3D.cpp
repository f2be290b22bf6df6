/*
 * Computes angles from normalised dot products and walks scene-object trees recursively.
 */
#include "core/Tools3D.h"

#include <cmath>

#include "platform/scene/SceneObject.h"

float Tools3D::worldDirToRotation(plat::Vec2 dir) {
    const float len = dir.magnitude();
    if (len <= 0) return 0;
    // The cosine of the angle to up (0, 1). Rounding may push it just past 1 or -1, where acos
    // gives NaN, hence the clamps. For (1, 1) it is about 0.707, so the result is -45.
    float c = dir.y / len;
    if (c > 1) c = 1;
    if (c < -1) c = -1;
    const float deg = static_cast<float>(std::acos(static_cast<double>(c))) * plat::Rad2Deg;
    return dir.x >= 0 ? -deg : deg;
}

void Tools3D::setAllLayer(plat::SceneObject* obj, int layer) {
    // Also ends the recursion at a null child.
    if (!obj) return;
    obj->setLayer(layer);
    for (size_t i = 0; i < obj->childCount(); ++i)
        setAllLayer(obj->child(i), layer);
}

plat::SceneObject* Tools3D::findChild(plat::SceneObject* root, std::string_view name) {
    if (!root) return nullptr;
    if (root->name() == name) return root;
    for (size_t i = 0; i < root->childCount(); ++i)
        if (plat::SceneObject* hit = findChild(root->child(i), name)) return hit;
    return nullptr;
}

// The angle is written on every path and lies within 0 to 180. From (1, 0, 0) to (0, 1, 0) it is
// 90 about (0, 0, 1).
plat::Vec3 Tools3D::createQuaternionFromTo(plat::Vec3 from, plat::Vec3 to, float& angle) {
    const float lf = from.magnitude(), lt = to.magnitude();
    if (lf <= 0 || lt <= 0) {
        angle = 0;
        return {};
    }
    float c = plat::Vec3::dot(from, to) / (lf * lt);
    if (c > 1) c = 1;
    if (c < -1) c = -1;
    angle = static_cast<float>(std::acos(static_cast<double>(c))) * plat::Rad2Deg;
    return plat::Vec3::cross(from, to).normalized();
}
