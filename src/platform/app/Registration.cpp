/*
 * Calls the registration function of each engine module, guarded by a static flag so that repeated
 * calls do nothing.
 */
#include "platform/app/Registration.h"

#include "platform/effects/Effects.h"
#include "platform/nav/PathAgent.h"
#include "platform/physics/Physics2D.h"
#include "platform/render/Components.h"
#include "platform/world/Tilemap.h"
#include "platform/world/TilemapCollider.h"

namespace plat {

void registerEngineComponents() {
    static bool done = false;
    if (done) return;
    // Set before the registrations run, so a nested call returns at once.
    done = true;
    registerPhysicsComponents();
    registerTilemapComponents();
    registerTilemapColliderComponent();
    nav::registerComponents();
    registerMediaComponents();
    registerEffectComponents();
}

} // namespace plat
