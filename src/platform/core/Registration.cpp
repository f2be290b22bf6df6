/*
 * Registers the physics, tilemap, nav and media components on the first call; later calls do
 * nothing.
 */
#include "platform/core/Registration.h"

#include "platform/nav/PathAgent.h"
#include "platform/physics/Physics2D.h"
#include "platform/render/Components.h"
#include "platform/world/Tilemap.h"

namespace plat {

void registerEngineComponents() {
    static bool done = false;
    if (done) return;
    // Set first, so a nested call returns at once.
    done = true;
    registerPhysicsComponents();
    registerTilemapComponents();
    nav::registerComponents();
    registerMediaComponents();
}

} // namespace plat
