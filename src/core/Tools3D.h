// Helpers on 3D directions and object trees.
#pragma once

#include <string_view>

#include "platform/core/Math.h"

namespace plat {
class SceneObject;
}

class Tools3D {
  public:
    // Degrees between the direction and world up, counter-clockwise positive: up 0, right -90, left 90.
    static float worldDirToRotation(plat::Vec2 dir);
    // The layer of the object and, recursively, of all its descendants.
    static void setAllLayer(plat::SceneObject* obj, int layer);
    // Depth-first: the root itself, then each child's subtree in child order; null when none matches.
    static plat::SceneObject* findChild(plat::SceneObject* root, std::string_view name);
    // The rotation from one vector to another as its axis (the normalised cross product) and its angle
    // in degrees.
    static plat::Vec3 createQuaternionFromTo(plat::Vec3 from, plat::Vec3 to, float& angle);
};
