/*
 * Finds the main camera and converts points between screen and world. The conversions keep no
 * state: each call builds a CameraView from the object's position, orthographicSize and the
 * current screen size, so a moved camera or resized window shows up at once. CameraView and
 * pointerRay do the arithmetic. Registration exposes the public fields as template properties.
 */
#include "platform/render/Camera.h"

#include "platform/core/Engine.h"
#include "platform/render/Renderer.h"
#include "platform/render/Screen.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"

namespace plat {

Camera* Camera::main() {
    Engine* e = Engine::current();
    // This must come before world() below, which is only called once a live world is known to
    // exist.
    if (!e || !e->worldIfAlive()) return nullptr;
    World& w = e->world();
    // The named object wins only while its camera is active and enabled; otherwise the search
    // falls through to the first camera.
    if (SceneObject* o = w.find("MainCamera"))
        if (Camera* c = o->getComponent<Camera>(); c && c->isActiveAndEnabled()) return c;
    return w.first<Camera>();
}

CameraView Camera::view() const {
    Vec2i s = Screen::size();
    return {transform().position(), orthographicSize, static_cast<float>(s.x), static_cast<float>(s.y)};
}

// With size 5 on a 1000x500 screen a pixel is 10 / 500 = 0.02 units, so x = 600 lands (600 - 500)
// * 0.02 = 2 units right of the camera.
Vec3 Camera::screenToWorldPoint(Vec3 p) const {
    return view().screenToWorld(p.xy(), p.z);
}

Vec3 Camera::worldToScreenPoint(Vec3 w) const {
    return view().worldToScreen(w);
}

Ray Camera::screenPointToRay(Vec2 p) const {
    return pointerRay(view(), p);
}

void registerCameraComponent() {
    ComponentRegistry::add<Camera>("Camera", PropertyTable<Camera>()
                                                 .field("orthographicSize", &Camera::orthographicSize)
                                                 .field("depth", &Camera::depth)
                                                 .field("clear", &Camera::clear)
                                                 .field("backgroundColor", &Camera::backgroundColor)
                                                 .custom(
                                                     "cullingMask",
                                                     [](Camera& c, const TplJson& j, PropertyContext&) {
                                                         if (!j.is_number_integer()) return false;
                                                         // Goes through int64_t because the default mask,
                                                         // 4294967263, does not fit a signed 32-bit integer.
                                                         // A value of -1 becomes all 32 bits set.
                                                         c.cullingMask =
                                                             static_cast<uint32_t>(j.get<int64_t>());
                                                         return true;
                                                     },
                                                     [](const Camera& c, PropertyContext&) {
                                                         return TplJson(static_cast<int64_t>(c.cullingMask));
                                                     }));
}

} // namespace plat
