// What the three bosses and their rigs share: the engine clock, the pause, the hero, the boss
// health bar events, the contact relay that hurts the hero, and the one-line report of a rig part
// that a template lacks.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Math.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/Handle.h"

class EntityRole;
namespace plat {
class Collider2D;
class SceneObject;
class Transform;
} // namespace plat

namespace BossParts {

// The engine's scaled time since start and the frame's scaled time (0 without an engine).
float engineTime();
float frameTime();
// The battle's pause mask is set.
bool paused();

// The hero as a role, its transform and whether a collider belongs to it.
EntityRole* heroRole();
plat::Transform* heroTransform();
bool isHero(const plat::Collider2D& other);
// Adds (or reuses) a trigger relay on the collider's object whose enter hurts the hero with the
// owner's attack; the relay checks that the owner still lives.
void hurtHeroOnTrigger(plat::Collider2D& collider, EntityRole& owner);

// The HUD's boss bar.
void showBossHp(bool show);
void updateBossHp(float fraction);

// Logs once per template and part that the part is missing; the caller skips the step.
void reportMissing(const std::string& templateName, const std::string& part);
// The name a template's parts are reported under: the root object's name.
std::string templateOf(const plat::SceneObject& anyPart);
// Forgets what was reported (a new engine).
void resetReported();

// The drawing order of a boss made of several sprites: each keeps its template order above the
// entity's order (-100 × y), so the parts stay layered as drawn while the boss moves.
class SortedParts {
  public:
    void collect(plat::SceneObject& root);
    // Takes in the renderers of a part built after collect (a lazy view child), ordered as the
    // last apply would have left them.
    void add(plat::SceneObject& part);
    void apply(float y);

  private:
    void take(plat::SpriteRenderer& r);

    std::vector<std::pair<plat::CompRef<plat::SpriteRenderer>, int>> parts_;
    // The entity's order at the last apply.
    std::optional<int> base_;
};

// Fills the monster slots 2, 3 and 5 and registers the rig components (once per process).
void registerBossClasses();

} // namespace BossParts
