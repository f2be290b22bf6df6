#include "platform/core/Registration.h"

#include "platform/physics/Physics2D.h"

namespace plat {

void registerEngineComponents() {
    static bool done = false;
    if (done) return;
    done = true;
    registerPhysicsComponents();
}

} // namespace plat
