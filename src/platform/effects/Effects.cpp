/*
 * Steps the engine's effect components once per Effects phase: the constructor hooks tick() into
 * that phase, and ensure() creates the service on the running engine, if there is one.
 */
#include "platform/effects/Effects.h"

#include "platform/core/Diag.h"
#include "platform/effects/Animator.h"
#include "platform/effects/ParticleSystem.h"
#include "platform/effects/TrailRenderer.h"

namespace plat {

Effects::Effects(Engine& e) : engine_(e) {
    e.addPhaseHook(
        Phase::Effects, [this] { tick(engine_.time().deltaTime()); }, -10, this);
}

Effects::~Effects() {
    // The hook's lambda captures this, so it has to go before the object does.
    engine_.removePhaseHooks(this);
}

void Effects::tick(float dt) {
    World* w = engine_.worldIfAlive();
    if (!w) return;
    for (Animator* a : w->findAll<Animator>())
        diag::guarded("animator", [&] { a->update(dt); });
    for (ParticleSystem* p : w->findAll<ParticleSystem>())
        diag::guarded("particles", [&] { p->update(dt); });
    for (TrailRenderer* t : w->findAll<TrailRenderer>())
        diag::guarded("trail", [&] { t->update(dt); });
}

void Effects::ensure() {
    if (Engine* e = Engine::current()) e->service<Effects>();
}

} // namespace plat
