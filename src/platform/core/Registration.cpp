#include "platform/core/Registration.h"

#include "platform/physics/Physics2D.h"
#include "platform/world/Tilemap.h"
#include "platform/render/Components.h"

namespace plat {

void registerEngineComponents() {
    static bool done = false;
    if (done) return;
    done = true;
    registerPhysicsComponents();
    registerTilemapComponents();
    registerMediaComponents();
}

} // namespace plat
