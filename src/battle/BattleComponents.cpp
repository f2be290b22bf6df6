/*
 * Connects component classes to the names and properties that object templates use in JSON. The
 * helpers at the top read and write atlas sprites and animations, nested so that a single sprite
 * is handled in one place. The readers answer false for malformed JSON and fill their output only
 * after the whole value has been checked. registerBattleComponents hands the property tables to
 * ComponentRegistry and then calls the registration functions of other battle sources.
 */
#include "battle/ComponentRefs.h"
#include "battle/BattleComponents.h"

#include "battle/BehaviourScript.h"
#include "battle/CameraController.h"
#include "battle/Curve.h"
#include "battle/GEffect.h"
#include "battle/SpriteSheetPlayer.h"
#include "combat/BulletAreas.h"
#include "combat/BulletBlades.h"
#include "combat/BulletProjectiles.h"
#include "combat/BulletViews.h"
#include "combat/Movers.h"
#include "combat/RoleAnimPlayer.h"
#include "combat/WeaponKinds.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"

namespace {

using plat::PropertyContext;
using plat::TplJson;

// {"atlas": tag, "sprite": name}; null is an empty frame.
bool readAtlasSprite(const TplJson& j, plat::AtlasSpriteRef& out) {
    if (j.is_null()) {
        out = {};
        return true;
    }
    // Both keys are tested before they are read; a missing or non-string one gives false with out
    // unchanged.
    if (!j.is_object() || !j.contains("atlas") || !j["atlas"].is_string() || !j.contains("sprite") ||
        !j["sprite"].is_string())
        return false;
    out = {j["atlas"].get<std::string>(), j["sprite"].get<std::string>()};
    return true;
}

TplJson writeAtlasSprite(const plat::AtlasSpriteRef& r) {
    // The inverse of the reader's null case, so an empty frame survives a write and a read.
    if (r.empty()) return nullptr;
    return TplJson{{"atlas", r.atlas}, {"sprite", r.sprite}};
}

bool readAtlasSprites(const TplJson& j, std::vector<plat::AtlasSpriteRef>& out) {
    if (!j.is_array()) return false;
    // Collected in a local vector first: if the second of three entries is malformed, out still
    // holds its old list, not one frame of the new one.
    std::vector<plat::AtlasSpriteRef> v(j.size());
    for (size_t i = 0; i < j.size(); ++i)
        if (!readAtlasSprite(j[i], v[i])) return false;
    out = std::move(v);
    return true;
}

TplJson writeAtlasSprites(const std::vector<plat::AtlasSpriteRef>& v) {
    TplJson a = TplJson::array();
    for (auto& r : v)
        a.push_back(writeAtlasSprite(r));
    return a;
}

// [{"name": "idle", "sprites": [{"atlas", "sprite"}, ...]}, ...]; read once per template, and the
// players made from it share what was read.
bool readAnims(const TplJson& j, SpriteSheetSet& out) {
    if (!j.is_array()) return false;
    std::vector<SpriteSheetData> anims(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
        const TplJson& a = j[i];
        if (!a.is_object()) return false;
        // The name is optional but must be a string when present; an animation without one keeps
        // the default name.
        if (auto n = a.find("name"); n != a.end()) {
            if (!n->is_string()) return false;
            anims[i].name = n->get<std::string>();
        }
        // Also optional: without the key the animation keeps its default list, while a malformed
        // list fails the whole read.
        if (auto s = a.find("sprites"); s != a.end() && !readAtlasSprites(*s, anims[i].atlasSprites))
            return false;
        // One slot per atlas reference, so the same index fits both lists: four references give
        // four default sprites.
        anims[i].sprites.resize(anims[i].atlasSprites.size());
    }
    out = SpriteSheetSet(std::move(anims));
    return true;
}

// Nothing can fail here, since readAnims has already refused malformed JSON.
bool setAnims(SpriteSheetPlayer& p, const SpriteSheetSet& anims, PropertyContext&) {
    p.anims = anims;
    return true;
}

TplJson writeAnims(const SpriteSheetPlayer& p, PropertyContext&) {
    TplJson a = TplJson::array();
    // The sprites member is not written because readAnims sizes it from atlasSprites; names and
    // references are enough to rebuild the set.
    for (const SpriteSheetData& d : p.anims)
        a.push_back({{"name", d.name}, {"sprites", writeAtlasSprites(d.atlasSprites)}});
    return a;
}

} // namespace

void registerBattleComponents() {
    static bool done = false;
    if (done) return;
    done = true;
    using plat::ComponentRegistry;
    using plat::PropertyTable;

    // compRef returns a pair that custom takes as reader, then writer, the order of the two
    // lambdas given for "sprites" below.
    auto playerRender = compRef(&SpriteSheetPlayer::render);
    ComponentRegistry::add<SpriteSheetPlayer>(
        "SpriteSheetPlayer",
        PropertyTable<SpriteSheetPlayer>()
            .field("loop", &SpriteSheetPlayer::loop)
            .field("fps", &SpriteSheetPlayer::fps)
            .field("playOnAwakeAnim", &SpriteSheetPlayer::playOnAwakeAnim)
            .field("loopLastAnim", &SpriteSheetPlayer::loopLastAnim)
            .accessor<float>("animSpeed", &SpriteSheetPlayer::animSpeed, &SpriteSheetPlayer::setAnimSpeed)
            .custom("render", playerRender.first, playerRender.second)
            .prepared<SpriteSheetSet>("anims", readAnims, setAnims, writeAnims));

    auto switcherRender = compRef(&SpriteSwitcher::render);
    ComponentRegistry::add<SpriteSwitcher>(
        "SpriteSwitcher",
        PropertyTable<SpriteSwitcher>()
            .custom("render", switcherRender.first, switcherRender.second)
            .custom(
                "sprites",
                [](SpriteSwitcher& s, const TplJson& j, PropertyContext&) {
                    // The result is passed on, so a malformed list fails the property and the
                    // switcher keeps its old sprites.
                    return readAtlasSprites(j, s.atlasSprites);
                },
                [](const SpriteSwitcher& s, PropertyContext&) { return writeAtlasSprites(s.atlasSprites); })
            .field("spriteIndex", &SpriteSwitcher::spriteIndex));

    auto lineTran = objRef(&SpriteLineTool::tranRender);
    auto lineTarget = objRef(&SpriteLineTool::target);
    auto lineRender = compRef(&SpriteLineTool::render);
    ComponentRegistry::add<SpriteLineTool>("SpriteLineTool",
                                           PropertyTable<SpriteLineTool>()
                                               .custom("tranRender", lineTran.first, lineTran.second)
                                               .custom("render", lineRender.first, lineRender.second)
                                               .field("offset", &SpriteLineTool::offset)
                                               .custom("target", lineTarget.first, lineTarget.second)
                                               .field("originSize", &SpriteLineTool::originSize));

    // These are given no property table, so they are registered by name alone.
    ComponentRegistry::add<AnimPlayer>("AnimPlayer");
    ComponentRegistry::add<PsPlayer>("PsPlayer");
    ComponentRegistry::add<BehaviourTrigger>("BehaviourTrigger");
    ComponentRegistry::add<BehaviourCollision>("BehaviourCollision");
    ComponentRegistry::add<BehaviourVisible>("BehaviourVisible");
    ComponentRegistry::add<PhysicsTrigger>("PhysicsTrigger");
    ComponentRegistry::add<BehaviourScript>("BehaviourScript");
    // The remaining components register through their own functions, under the same once-only
    // guard as the tables above.
    registerCurveComponent();
    registerRoleAnimPlayerComponent();
    registerMoverComponents();
    GEffect::fillSeam();
    registerCameraComponents();
    registerBulletViews();
    registerProjectileViews();
    registerAreaViews();
    registerBladeViews();
    registerVolleyWeaponViews();
}
