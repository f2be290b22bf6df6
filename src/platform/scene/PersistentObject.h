// The one way to reach a named object that lives across scene loads: found when it is there,
// otherwise made in the active scene and kept across scene loads.
#pragma once

#include <string>

namespace plat {

class SceneObject;
class World;

// The active object named `name`, or a new persistent root of that name. `created` (when given)
// says which; the caller logs what it wants about it.
SceneObject* findOrCreatePersistent(World& world, const std::string& name, bool* created = nullptr);

} // namespace plat
