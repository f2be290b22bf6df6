/*
 * Looks a name up in the world and, only on a miss, creates the object and marks it to outlive
 * scene loads.
 */
#include "platform/scene/PersistentObject.h"

#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"

namespace plat {

SceneObject* findOrCreatePersistent(World& world, const std::string& name, bool* created) {
    SceneObject* obj = world.find(name);
    if (created) *created = obj == nullptr;
    if (obj) return obj;
    obj = world.createObject(name);
    world.dontDestroyOnLoad(obj);
    return obj;
}

} // namespace plat
