/*
 * Gives the boss rigs their common services: guarded reads of engine time, pause and hero, a
 * contact relay that damages the hero, health bar events, one-time reports of missing template
 * parts, and sprite sorting. The hero is looked up through GameManager::Inst on each call, so no
 * hero pointer is kept between frames. SortedParts records template orders first, then rewrites
 * them from the boss's height on each apply.
 */
#include "combat/Boss_0Parts.h"

#include <cmath>
#include <memory>
#include <set>
#include <utility>

#include "battle/BehaviourScript.h"
#include "battle/GameManager.h"
#include "combat/Boss_01.h"
#include "combat/Boss_02.h"
#include "combat/Boss_03.h"
#include "combat/EntityRole.h"
#include "core/KVEventDispatcher.h"
#include "core/PoolManager.h"
#include "platform/core/Engine.h"
#include "platform/physics/Physics2D.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "platform/sys/Log.h"

namespace BossParts {

namespace {

std::set<std::pair<std::string, std::string>>& reported() {
    static std::set<std::pair<std::string, std::string>> s;
    return s;
}

[[maybe_unused]] const bool kReportHooked = (plat::Engine::addResetHook([] { resetReported(); }), true);

template <class T> void registerSlot(int classId) {
    GameManager::registerMonsterClass(classId, [](const std::string& monsterId) -> IBattleMonster* {
        return PoolManager::Inst().get<T>(PoolId::Monster, monsterId);
    });
}

} // namespace

float engineTime() {
    plat::Engine* e = plat::Engine::current();
    return e ? e->time().time() : 0.0f;
}

float frameTime() {
    plat::Engine* e = plat::Engine::current();
    return e ? e->time().deltaTime() : 0.0f;
}

bool paused() {
    return GameManager::isPause();
}

EntityRole* heroRole() {
    GameManager* gm = GameManager::Inst;
    return gm && gm->hero ? dynamic_cast<EntityRole*>(&gm->hero->entity()) : nullptr;
}

plat::Transform* heroTransform() {
    EntityRole* h = heroRole();
    plat::SceneObject* v = h ? h->view() : nullptr;
    return v ? &v->transform() : nullptr;
}

bool isHero(const plat::Collider2D& other) {
    GameManager* gm = GameManager::Inst;
    return gm && gm->hero && BehaviourScript::entityOf(other) == &gm->hero->entity();
}

void hurtHeroOnTrigger(plat::Collider2D& collider, EntityRole& owner) {
    plat::SceneObject& o = collider.object();
    BehaviourTrigger* relay = o.getComponent<BehaviourTrigger>();
    if (!relay) relay = o.addComponent<BehaviourTrigger>();
    // The relay sits on a scene object and may still fire when the owner is gone, so the callback
    // tests this token before it follows self.
    std::weak_ptr<const void> alive = owner.aliveToken();
    EntityRole* self = &owner;
    relay->setTriggerCallback(
        [self, alive](plat::Collider2D& other) {
            if (alive.expired() || self->isDisposed || !isHero(other)) return;
            if (EntityRole* hero = heroRole()) hero->hurt(self->atk, 0);
        },
        nullptr);
}

void showBossHp(bool show) {
    KVEventDispatcher::DispatchEventImm(MSG::SHOW_BOSS_HP, show);
}

void updateBossHp(float fraction) {
    KVEventDispatcher::DispatchEventImm(MSG::UPDATE_BOSS_HP, fraction);
}

void reportMissing(const std::string& templateName, const std::string& part) {
    // emplace returns false for a pair already in the set, so a part looked up each frame logs a
    // single line until resetReported.
    if (!reported().emplace(templateName, part).second) return;
    plat::Log::error("Boss: template [{}] has no [{}]; what needs it is skipped", templateName, part);
}

std::string templateOf(const plat::SceneObject& anyPart) {
    const plat::SceneObject* t = &anyPart;
    while (t->parent())
        t = t->parent();
    return t->name();
}

void resetReported() {
    reported().clear();
}

void SortedParts::collect(plat::SceneObject& root) {
    parts_.clear();
    base_.reset();
    parts_.reserve(8);
    root.forEachInChildren<plat::SpriteRenderer>(true, [&](plat::SpriteRenderer& r) { take(r); });
}

void SortedParts::add(plat::SceneObject& part) {
    // Each part's order stands alone, so where it sits in the list does not matter.
    part.forEachInChildren<plat::SpriteRenderer>(true, [&](plat::SpriteRenderer& r) {
        take(r);
        // take has just appended this renderer, so back() holds its template order. Before the
        // first apply there is no base, and the renderer keeps that order.
        if (base_) r.sortingOrder = *base_ + parts_.back().second;
    });
}

void SortedParts::take(plat::SpriteRenderer& r) {
    // Stores the present order as the template order, so it must run before apply touches this
    // renderer; otherwise the base would be counted twice.
    parts_.emplace_back(r.refAs<plat::SpriteRenderer>(), r.sortingOrder);
}

void SortedParts::apply(float y) {
    // A lower y gives a higher order: y 12 gives -1200 and y 11.5 gives -1150, where a part of
    // template order 3 is drawn at -1147.
    const int base = static_cast<int>(std::nearbyint(y * -100.0f));
    base_ = base;
    for (const auto& [ref, order] : parts_)
        if (plat::SpriteRenderer* r = ref.get()) r->sortingOrder = base + order;
}

void registerBossClasses() {
    static bool done = false;
    if (done) return;
    done = true;
    registerSlot<Boss_01>(2);
    registerSlot<Boss_02>(3);
    registerSlot<Boss_03>(5);
    Boss_01::registerRig();
    Boss_03::registerRig();
}

} // namespace BossParts
