// The director's tower-defence base: the wall and the shop, towers by class, their removal, the
// vehicles, the revive of every building, taps on buildings and on the shop, and the shop's days.
#include <algorithm>
#include <string>

#include "battle/BehaviourScript.h"
#include "battle/EntityBuilding.h"
#include "battle/EntityTower.h"
#include "battle/EntityWall.h"
#include "battle/GameManager.h"
#include "battle/SpriteSheetPlayer.h"
#include "combat/EntityRole.h"
#include "core/KVEventDispatcher.h"
#include "core/ObjExtentions.h"
#include "core/Seams.h"
#include "core/db.h"
#include "core/mgrLanguage.h"
#include "platform/app/Platform.h"
#include "platform/data/Fmt.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics2D.h"
#include "platform/render/Camera.h"
#include "platform/render/TextMesh.h"
#include "platform/scene/SceneObject.h"
#include "platform/sys/Log.h"
#include "progression/mgrAlert.h"
#include "progression/mgrRole.h"
#include "progression/mgrSkill.h"
#include "ui/Director.h"

namespace {

constexpr const char* kShopPrefab = "Assets/Game/res/prefab/map/Shop.prefab";
// Compared with a wave index that counts from 0, so the shop opens at index 2, the third day.
constexpr int kShopOpenDay = 2;

// The shop beside the wall: a view only.
class ShopObject : public EntityBase {};

// Gives null for null and for entities of another kind, such as the ShopObject above.
EntityBuilding* buildingOf(EntityBase* e) {
    return dynamic_cast<EntityBuilding*>(e);
}

// The earliest entry in the list wins when several buildings share a gid.
EntityBuilding* firstWithGid(const std::vector<EntityBase*>& list, int gid) {
    for (EntityBase* e : list) {
        EntityBuilding* b = buildingOf(e);
        if (b && b->roleDb && b->roleDb->gid == gid) return b;
    }
    return nullptr;
}

plat::Camera* cameraOf(const plat::ObjRef& ref) {
    plat::SceneObject* o = ref.get();
    return o ? o->getComponent<plat::Camera>() : nullptr;
}

// What lies on the Shop layer under the primary pointer.
std::optional<plat::RaycastHit> pressRay(const plat::ObjRef& cameraObject) {
    // An empty result means either no camera or nothing hit. Press and release both use this ray,
    // so they test the same layer.
    plat::Camera* cam = cameraOf(cameraObject);
    if (!cam) return std::nullopt;
    const plat::Input& in = plat::Platform::get().input();
    const plat::Vec2 p = in.pointerPosition();
    const plat::Vec3 origin = cam->screenToWorldPoint({p.x, p.y, 0});
    return plat::Physics2D::get().rayIntersect(origin, 100, static_cast<uint32_t>(PhyMask::Shop));
}

// Fills the entries through which other code reaches the base. Those that need the director look
// up GameManager::Inst at call time, so they do nothing, or return null, while there is none.
void fillSeams() {
    using BE = Seams::BattleEntries;
    BE& b = Seams::battle;
    b.Wall = [](const std::string& wallId) -> EntityBase* { return EntityWall::make(wallId); };
    b.Shop = []() -> EntityBase* {
        auto* s = new ShopObject();
        s->init();
        s->setBornPosition({6, 4});
        s->LoadView(kShopPrefab);
        return s;
    };
    b.TowerShop_Inst = []() -> std::optional<BE::ShopInfo> {
        TowerShop* s = TowerShop::Inst;
        // A disposed shop tower counts as no shop.
        if (!s || s->isDisposed) return std::nullopt;
        BE::ShopInfo info;
        info.position = s->position();
        info.radius = s->effectRadius;
        // Without an upgrade row the values are neutral: no extra experience and a price factor of
        // 1.
        info.shopExp = s->curUpDb ? s->curUpDb->shopExp : 0.0f;
        info.shopPrice = s->curUpDb ? s->curUpDb->shopPrice : 1.0f;
        return info;
    };
    b.createTowerUnderHero = [](const std::string& towerId) {
        if (GameManager* gm = GameManager::Inst) gm->createTowerUnderHero(towerId);
    };
    b.GameManager_updateClickBuilding = [] {
        if (GameManager* gm = GameManager::Inst) gm->updateClickBuilding();
    };
    b.GameManager_getBoat = []() -> EntityBase* {
        GameManager* gm = GameManager::Inst;
        return gm ? gm->getBoat() : nullptr;
    };
    b.GameManager_removeTower = [](EntityBase* e) {
        GameManager* gm = GameManager::Inst;
        if (EntityBuilding* bd = buildingOf(e); gm && bd) gm->removeTower(bd);
    };
    b.Shop_play = [](const std::string& anim, bool loop) {
        if (GameManager* gm = GameManager::Inst) gm->playShop(anim, loop);
    };
    b.Shop_updateUnlock = [] {
        if (GameManager* gm = GameManager::Inst) gm->updateShopUnlock();
    };
    b.TowerPower_clear = [] { TowerPower::towerList.clear(); };
    b.EntityBuilding_onFreeTime = [](EntityBase* e, bool isFree) {
        if (EntityBuilding* bd = buildingOf(e)) bd->onFreeTime(isFree);
    };
    b.EntityBuilding_refreshUpSign = [](EntityBase* e, bool isFree) {
        if (EntityBuilding* bd = buildingOf(e)) bd->updatelvupSign(isFree);
    };
    b.EntityBuilding_addSkill = [](EntityBase* e, const std::string& skillId) -> EntitySkill* {
        EntityBuilding* bd = buildingOf(e);
        return bd ? bd->addSkill(skillId) : nullptr;
    };
    b.refullAllTower = [] {
        if (GameManager* gm = GameManager::Inst) gm->refullAllTower();
    };
    b.Boat_getOff = [](EntityBase*) {
        GameManager* gm = GameManager::Inst;
        // The passed entity is ignored; the boat is looked up by its gid and has to be a
        // TowerBoat.
        if (auto* boat = dynamic_cast<TowerBoat*>(gm ? gm->getBoat() : nullptr)) boat->offHero();
    };
}

} // namespace

// createWall calls the Wall and Shop entries, so they must be filled before the first wall is
// made.
void EntityTower::registerClasses() {
    Seams::fill(fillSeams);
}

// ---- wall, shop and towers ----

void GameManager::createWall(const std::string& id) {
    // One wall per director: a second call warns and keeps the first.
    if (wall) {
        plat::Log::warn("createWall: wall is exists.");
        return;
    }
    if (id.empty()) return;
    EntityBase* w = Seams::battle.Wall(id);
    if (!w) return;
    w->setBornPosition({0, 2});
    wall = w;
    // The wall joins buildingList but the shop does not, so loops over the buildings skip the
    // shop, and taps on it are handled separately.
    buildingList.push_back(w);
    if (!shop) shop = Seams::battle.Shop();
    if (plat::SceneObject* sv = shop ? shop->view() : nullptr) {
        sv->transform().setPosition({6, 4, 0});
        if (auto* text = sv->getComponentInChildren<plat::TextMesh>(true)) {
            // The reference is kept so that updateShopUnlock can rewrite the text each day. It
            // starts at the full 2 days.
            shopUnlockText = text->object().ref();
            text->text = plat::Fmt::format(mgrLanguage::get("545"), kShopOpenDay);
        }
    }
    KVEventDispatcher::DispatchEventImm(MSG::ADD_ARROW_ITEM, w);
}

EntityTower* GameManager::createTower(const std::string& id) {
    EntityTower* t = EntityTower::make(id);
    if (!t) return nullptr;
    const int cls = t->classId();
    // The first tower of a class other than Base or Shop marks the defence as started.
    if (cls != TowerClassId::Base && cls != TowerClassId::Shop) isTaFangStart = true;
    buildingList.push_back(t);
    return t;
}

EntityTower* GameManager::createTowerUnderHero(const std::string& id) {
    EntityTower* t = createTower(id);
    // Without a hero the tower keeps the position it was made with.
    if (t && hero) t->setBornPosition(hero->entity().position());
    return t;
}

// Takes the building out of play at once but leaves disposal to flushRemovedTowers. It leaves
// buildingList immediately, so searches no longer find it, while the object stays valid for code
// still holding its pointer.
void GameManager::removeTower(EntityBuilding* building) {
    if (!building) return;
    auto it = std::find(buildingList.begin(), buildingList.end(), static_cast<EntityBase*>(building));
    if (it != buildingList.end()) buildingList.erase(it);
    // A building already waiting for disposal must not be queued twice, or it would be retired
    // twice.
    if (std::find(removedTowers.begin(), removedTowers.end(), building) != removedTowers.end()) return;
    if (plat::SceneObject* v = building->view()) v->setActive(false);
    // The static pointer is cleared here, otherwise the shop's bonuses would still be read from a
    // removed tower.
    if (TowerShop::Inst == building) TowerShop::Inst = nullptr;
    if (auto* boat = dynamic_cast<TowerBoat*>(building)) boat->offHero();
    removedTowers.push_back(building);
}

void GameManager::flushRemovedTowers() {
    if (removedTowers.empty()) return;
    std::vector<EntityBuilding*> list;
    // The swap empties the member first, so a removal triggered while retiring goes into the next
    // batch and not into the list being walked.
    list.swap(removedTowers);
    // Disposed, not pooled; kept allocated until the tear-down for bullets still in flight.
    for (EntityBuilding* b : list)
        EntityRole::retire(b);
}

EntityBuilding* GameManager::getPlane() const {
    return firstWithGid(buildingList, 2);
}

EntityBuilding* GameManager::getBoat() const {
    return firstWithGid(buildingList, 3);
}

void GameManager::refullAllTower() {
    if (!isTaFangMode) return;
    // Works on a copy, since reviving or healing may change buildingList.
    const std::vector<EntityBase*> list = buildingList;
    for (EntityBase* e : list) {
        EntityBuilding* b = buildingOf(e);
        if (!b) continue;
        if (b->isDead)
            b->revive(1);
        else
            b->fullHp(1);
    }
}

// ---- taps ----

bool GameManager::isPanelOpenOrOpening(const std::string& panelName) {
    return Director::findPanelByName(panelName) != nullptr;
}

// Remembers whether the press began on the Shop layer. It has to run before updateClickBuilding,
// which accepts a release only if this flag is set; between presses the flag keeps its value.
void GameManager::updateClickBuildBefore() {
    if (!isTaFangMode) return;
    if (!plat::Platform::get().input().pointerDown()) return;
    canClickBuilding = pressRay(gameCameraGo).has_value();
}

// Returns true only when the tap was used on a building or the shop. Outside free time the player
// just gets a message, and an open shop or building panel swallows the tap.
bool GameManager::updateClickBuilding() {
    if (!isStart || isPause() || !isTaFangMode || !canClickBuilding || !wall) return false;
    if (!plat::Platform::get().input().pointerUp()) return false;
    const bool free = monCreater && monCreater->isFreeTime();
    if (!free) {
        mgrAlert::alertText(mgrLanguage::get("23"));
        return false;
    }
    if (isPanelOpenOrOpening("Panel_shop") || isPanelOpenOrOpening("Panel_jianzao")) return false;
    // The ray is cast again on release: letting go over empty ground cancels the tap, and letting
    // go over another building selects that one.
    const std::optional<plat::RaycastHit> hit = pressRay(gameCameraGo);
    if (!hit || !hit->collider) return false;
    EntityBase* e = BehaviourScript::entityOf(*hit->collider);
    // The shop and a collider without an entity both fall through to the shop handling below.
    if (e && e != shop) {
        onClickBuilding(e);
        return true;
    }
    const int day = monCreaterDayNight ? monCreaterDayNight->curWaveIdx() : 0;
    // Indexes 0 and 1 are refused with the day number 3; from index 2 on the panel opens.
    if (day < kShopOpenDay)
        mgrAlert::alertText(plat::Fmt::format(mgrLanguage::get("24"), "3"));
    else if (hero && hero->changedRole())
        mgrSkill::alertSkillShopPanel();
    else
        mgrRole::alertRoleShopPanel();
    return true;
}

void GameManager::onClickBuilding(EntityBase* entity) {
    if (EntityBuilding* b = buildingOf(entity)) {
        if (b->isDead)
            Seams::battle.Panel_jianzhuxiufu(b);
        else
            b->onClick();
    }
    // Any entity passed here ends the first-game state, even one that is no EntityBuilding. The
    // pointing finger is destroyed only if the wall still has one.
    if (isFirstGame()) {
        setIsFirstGame(false);
        auto* w = dynamic_cast<EntityWall*>(wall);
        if (plat::SceneObject* f = w ? w->finger.get() : nullptr) ObjExtentions::DestorySelfImm(f);
    }
}

// ---- the shop over the days ----

void GameManager::updateShopUnlock() {
    if (!shop) return;
    const int idx = monCreaterDayNight ? monCreaterDayNight->curWaveIdx() : 0;
    // Index 0 leaves 2 days, index 1 leaves 1, and index 2 leaves 0, which opens the shop.
    const int left = kShopOpenDay - idx;
    plat::SceneObject* t = shopUnlockText.get();
    if (left > 0) {
        if (auto* text = t ? t->getComponent<plat::TextMesh>() : nullptr)
            text->text = plat::Fmt::format(mgrLanguage::get("545"), left);
        return;
    }
    // Hides the parent of the text, so the sign around it goes too.
    if (plat::SceneObject* p = t ? t->parent() : nullptr) p->setActive(false);
    // Tested for equality so that the unlock panel does not appear again on later days.
    if (idx == kShopOpenDay) Seams::Panel_gongxijiesuo(std::any());
}

void GameManager::playShop(const std::string& anim, bool loop) {
    // Without a shop or its animation player the call does nothing, so callers need not check.
    SpriteSheetPlayer* p = shop ? shop->animPlayer.get() : nullptr;
    if (p) p->play(anim, loop);
}
