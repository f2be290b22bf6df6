// An orthographic camera: its object's position and an orthographic size; screen <-> world.
#pragma once

#include <cstdint>

#include "platform/render/CameraMath.h"
#include "platform/scene/Component.h"

namespace plat {

class Camera : public Component {
public:
    float orthographicSize = 5.0f;
    float depth = 0;  // cameras draw in depth order
    bool clear = true;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1};
    // Layers drawn; world cameras leave out "UI".
    uint32_t cullingMask = ~(1u << 5);

    // The camera of the object named "MainCamera", else the first active camera; null when none.
    static Camera* main();

    CameraView view() const;
    // Screen pixels (origin bottom-left) with z = distance in front of the camera.
    Vec3 screenToWorldPoint(Vec3 p) const;
    Vec3 worldToScreenPoint(Vec3 w) const;
    Ray screenPointToRay(Vec2 p) const;
};

void registerCameraComponent();

} // namespace plat
