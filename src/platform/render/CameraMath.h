// Orthographic camera maths. Screen pixels have their origin at the bottom-left, y up.
#pragma once

#include "platform/core/DesignSize.h"
#include "platform/core/Math.h"

namespace plat {

struct CameraView {
    Vec3 position;
    float orthographicSize = 5.0f; // half the view height in world units
    float screenWidth = kDesignSize.units().x;
    float screenHeight = kDesignSize.units().y;

    float pixelsPerUnit() const { return screenHeight / (2.0f * orthographicSize); }

    // cam.xy + (p - (W/2, H/2)) * 2 * size / H, with z = cam.z + d.
    Vec3 screenToWorld(Vec2 p, float d = 0) const {
        float k = 2.0f * orthographicSize / screenHeight;
        return {position.x + (p.x - screenWidth * 0.5f) * k, position.y + (p.y - screenHeight * 0.5f) * k,
                position.z + d};
    }
    // The inverse; z is the distance in front of the camera.
    Vec3 worldToScreen(Vec3 w) const {
        float k = screenHeight / (2.0f * orthographicSize);
        return {(w.x - position.x) * k + screenWidth * 0.5f, (w.y - position.y) * k + screenHeight * 0.5f,
                w.z - position.z};
    }
    // Screen pixels (bottom-left) to target pixels (top-left, y down).
    Vec2 worldToTarget(Vec2 w) const {
        float k = screenHeight / (2.0f * orthographicSize);
        return {(w.x - position.x) * k + screenWidth * 0.5f, screenHeight * 0.5f - (w.y - position.y) * k};
    }
    // World rectangle the camera sees.
    Rect worldBounds() const {
        float hh = orthographicSize, hw = orthographicSize * screenWidth / screenHeight;
        return {position.x - hw, position.y - hh, 2 * hw, 2 * hh};
    }
};

struct Ray {
    Vec3 origin;
    Vec3 direction{0, 0, 1};
};

// The pointer ray starts at (x, y, cam.z) and points along +z.
inline Ray pointerRay(const CameraView& cam, Vec2 screen) {
    Vec3 o = cam.screenToWorld(screen, 0);
    return {o, {0, 0, 1}};
}

} // namespace plat
