// The one report of a view template lacking a part its bullet, weapon or view kind binds (a child,
// collider, component or sequence): one error line per template and missing name, naming the
// bullet or weapon row, the template and the part; the kind then goes on without that part.
#pragma once

#include <string>
#include <string_view>

namespace plat {
class SceneObject;
}
class EntityBullet;
class EntityWeapon;

class BulletPartReport {
  public:
    // "bullet_db [id]: template [key] has no \"name\" (kind), that part is skipped"
    static void missing(const EntityBullet& b, std::string_view kind, std::string_view name);
    // "weapon_db [id]: template [key] has no \"name\" (kind), that part is skipped"
    static void missing(const EntityWeapon& w, std::string_view kind, std::string_view name);
    // A view component's part: the template is named by the view's root object; the row is its
    // bullet's once the view is bound to one ("view [root]" before).
    static void missing(const plat::SceneObject& viewPart, std::string_view kind, std::string_view name);
    // True the first time `key` is told: other once-only complaints of these kinds.
    static bool first(const std::string& key);
    // A new battle reports again.
    static void reset();
};
