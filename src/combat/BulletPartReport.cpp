#include "combat/BulletPartReport.h"

#include <set>
#include <tuple>

#include "battle/BehaviourScript.h"
#include "combat/EntityBullet.h"
#include "combat/EntityWeapon.h"
#include "core/db_d.h"
#include "platform/scene/SceneObject.h"
#include "platform/sys/Log.h"

namespace {

std::set<std::string>& told() {
    static std::set<std::string> s;
    return s;
}

void report(std::string_view row, const std::string& id, const std::string& key, std::string_view kind,
            std::string_view name) {
    std::string once = key;
    once += '\n';
    once += name;
    if (!told().insert(std::move(once)).second) return;
    plat::Log::error("{} [{}]: template [{}] has no \"{}\" ({}), that part is skipped", row, id, key, name,
                     kind);
}

} // namespace

void BulletPartReport::missing(const EntityBullet& b, std::string_view kind, std::string_view name) {
    report("bullet_db", b.bulletId, b.bulletDb ? b.bulletDb->prefab : std::string(), kind, name);
}

void BulletPartReport::missing(const EntityWeapon& w, std::string_view kind, std::string_view name) {
    report("weapon_db", w.weaponId, w.weaponDb ? w.weaponDb->prefab : std::string(), kind, name);
}

void BulletPartReport::missing(const plat::SceneObject& viewPart, std::string_view kind,
                               std::string_view name) {
    // A view reports before its bullet binds it (when it is made) as well as after (when a pooled
    // bullet is shown again): its template is named by its root object, which reads the same both ways.
    const auto* b = dynamic_cast<const EntityBullet*>(BehaviourScript::entityOf(&viewPart));
    const plat::SceneObject* root = b ? b->view() : nullptr;
    if (!root) {
        root = &viewPart;
        while (root->parent())
            root = root->parent();
    }
    if (b)
        report("bullet_db", b->bulletId, root->name(), kind, name);
    else
        report("view", root->name(), root->name(), kind, name);
}

bool BulletPartReport::first(const std::string& key) {
    return told().insert(key).second;
}

void BulletPartReport::reset() {
    told().clear();
}
