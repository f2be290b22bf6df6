/*
 * Wraps one entry of the engine's timer service, keyed by the Timer's own address, around a
 * callback and an optional owner. The create() overloads store the callback, start() registers the
 * entry, and the service then calls fire(), which checks the owner before running the callback.
 * While registered, the entry holds a shared pointer to the timer, so callers may drop theirs.
 * Once the owner is found gone, _lapsed is set and never cleared, and start() refuses from then
 * on.
 */
#include "core/Timer.h"

#include "platform/core/Engine.h"
#include "platform/scene/Component.h"
#include "platform/scene/SceneObject.h"
#include "platform/sys/Log.h"
#include "platform/time/TimerService.h"

Timer::Owner::Owner(const plat::SceneObject* obj) {
    // A null pointer leaves ref_ empty, which counts as having no owner, not as a dead one.
    if (obj) ref_ = obj->ref();
}

Timer::Owner::Owner(const plat::Component* comp) {
    if (comp) ref_ = comp->ref();
}

// Looks the handle up anew on each call; a timer without an owner counts as alive.
bool Timer::Owner::alive() const {
    if (auto* o = std::get_if<plat::ObjRef>(&ref_)) return o->get() != nullptr;
    if (auto* c = std::get_if<plat::CompRef<plat::Component>>(&ref_)) return c->get() != nullptr;
    return true;
}

// make_shared needs a public constructor; the privately declared tag type marks this one as meant
// for create().
Timer::Timer(Private, float interval_, int repeat_, Owner owner)
    : interval(interval_), repeat(repeat_), _owner(std::move(owner)) {}

std::shared_ptr<Timer> Timer::create(float interval, int repeat, TimerCallback callback, Owner owner,
                                     bool autoStart) {
    // Each overload fills just one of the two callback fields, and fire() picks whichever is set.
    auto t = std::make_shared<Timer>(Private{}, interval, repeat, std::move(owner));
    t->_withTimer = std::move(callback);
    if (autoStart) t->start();
    return t;
}

std::shared_ptr<Timer> Timer::create(float interval, int repeat, Callback callback, Owner owner,
                                     bool autoStart) {
    auto t = std::make_shared<Timer>(Private{}, interval, repeat, std::move(owner));
    t->_plain = std::move(callback);
    if (autoStart) t->start();
    return t;
}

// One repeat, started at once. The loop variants below pass 0 instead, or the caller's own count.
std::shared_ptr<Timer> Timer::callLater(float time, Callback cb, Owner owner) {
    return create(time, 1, std::move(cb), std::move(owner), true);
}
std::shared_ptr<Timer> Timer::callLater(float time, TimerCallback cb, Owner owner) {
    return create(time, 1, std::move(cb), std::move(owner), true);
}
std::shared_ptr<Timer> Timer::callLoop(float delta, Callback cb, Owner owner) {
    return create(delta, 0, std::move(cb), std::move(owner), true);
}
std::shared_ptr<Timer> Timer::callLoop(float delta, TimerCallback cb, Owner owner) {
    return create(delta, 0, std::move(cb), std::move(owner), true);
}
std::shared_ptr<Timer> Timer::callLoop(float delta, int repeat, Callback cb, Owner owner) {
    return create(delta, repeat, std::move(cb), std::move(owner), true);
}
std::shared_ptr<Timer> Timer::callLoop(float delta, int repeat, TimerCallback cb, Owner owner) {
    return create(delta, repeat, std::move(cb), std::move(owner), true);
}
std::shared_ptr<Timer> Timer::callLoopFrame(Callback cb, Owner owner) {
    return create(plat::TimerService::kFrameInterval, 0, std::move(cb), std::move(owner), true);
}
std::shared_ptr<Timer> Timer::callLoopFrame(TimerCallback cb, Owner owner) {
    return create(plat::TimerService::kFrameInterval, 0, std::move(cb), std::move(owner), true);
}

void Timer::start() {
    if (_lapsed) {
        plat::Log::warn("Timer已失效");
        return;
    }
    plat::Engine* e = plat::Engine::current();
    if (!e) {
        plat::Log::warn("Timer.start without a running engine");
        return;
    }
    plat::TimerService& svc = e->timers();
    // The service is asked by address, so a second start() does not add another entry for the same
    // timer.
    if (svc.exists(this)) return;
    // The registration holds the timer while it runs; the owner check drops it early once the owner
    // is gone, and the firing check covers the frame of the destruction.
    std::weak_ptr<Timer> weak = weak_from_this();
    plat::TimerOwnerAlive ownerAlive;
    if (!_owner.empty()) {
        ownerAlive = [weak] {
            auto t = weak.lock();
            if (!t) return false;
            if (t->_owner.alive()) return true;
            // Does the work of lapse() except for stop(): returning false is what makes the
            // service drop the entry. Clearing the callbacks releases whatever they captured.
            t->_lapsed = true;
            t->_plain = nullptr;
            t->_withTimer = nullptr;
            return false;
        };
    }
    svc.add(
        interval, repeat, this, [self = shared_from_this()](const std::any&) { self->fire(); }, {},
        std::move(ownerAlive));
}

void Timer::stop() {
    if (plat::Engine* e = plat::Engine::current()) e->timers().remove(this);
}

void Timer::finish() {
    // The service may hold the last reference, so this one keeps the object valid through stop().
    // As stop() comes after the callback, a start() made inside the callback is undone.
    auto keep = shared_from_this();
    fire();
    stop();
}

bool Timer::isRunning() const {
    plat::Engine* e = plat::Engine::current();
    // The service is the one source of this state, so there is no flag here to keep in step;
    // without an engine the answer is false.
    return e && e->timers().exists(this);
}

void Timer::lapse() {
    // Sets the flag before anything else, so start() and fire() already refuse while the rest is
    // torn down.
    _lapsed = true;
    stop();
    _plain = nullptr;
    _withTimer = nullptr;
}

void Timer::fire() {
    if (_lapsed) return;
    if (!_owner.alive()) {
        lapse();
        return;
    }
    // Copies: the callback may stop, restart or drop this timer.
    if (_withTimer) {
        auto cb = _withTimer;
        cb(*this);
    } else if (_plain) {
        auto cb = _plain;
        cb();
    }
}
