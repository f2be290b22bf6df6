/*
 * Advances tweens, steppers and timers from one function-local state. Ticker::tick runs the
 * locally kept timers, then the tweens, then the steppers, and drops finished entries after each
 * pass. Timers::add hands a timer to the current engine's timer service when there is an engine,
 * and otherwise stores it in the list that tick counts down; both kinds draw their ids from one
 * counter, so an id can be looked up in either store. A UiTween factory samples the start value
 * and registers the tween at once; step then computes the value, apply writes it to the node, and
 * the callbacks run last.
 */
#include "platform/ui/Tween.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/core/Engine.h"
#include "platform/tween/Ease.h"
#include "platform/ui/Node.h"

namespace plat::ui {

// ---- Ticker state ----------------------------------------------------------------------------

namespace {

// A timer counted down by tick itself, used when no engine is current. Removal just sets the flag,
// because erasing from inside a callback would shift the entries tick is indexing.
struct TimerRec {
    uint64_t id;
    std::weak_ptr<Node> owner;
    // Compared by address and not dereferenced. Null means the timer has no owner, which the weak
    // pointer alone could not tell apart from an owner that has expired.
    const Node* ownerRaw;
    float interval;
    int repeat;
    int fired = 0;
    float elapsed = 0;
    Timers::Fn fn;
    bool removed = false;
};

struct Stepper {
    std::weak_ptr<void> owner;
    // Returns false to be dropped from the list.
    std::function<bool(float)> step;
};

// A node timer kept by the engine's timer service; the token's address is its key there.
struct EngineTimer {
    // Heap-allocated so that its address, the service key, stays the same when the record is moved
    // into the map.
    std::unique_ptr<char> token;
    const Node* ownerRaw = nullptr;
    std::weak_ptr<Node> owner;
    // Compared with the current engine before it is used, since the map can outlive the engine
    // that took the timer.
    Engine* engine = nullptr;
};

struct State {
    std::vector<UiTween::Ptr> tweens;
    std::vector<Stepper> steppers;
    std::vector<TimerRec> timers;
    std::map<uint64_t, EngineTimer> engineTimers;
    uint64_t nextTimer = 0;
};

State& st() {
    static State s;
    return s;
}

// An empty weak pointer also counts as gone, so callers test ownerRaw or bound_ first; otherwise
// ownerless entries would lapse at once.
bool ownerGone(const std::weak_ptr<Node>& w) {
    auto s = w.lock();
    return !s || s->isDisposed();
}

} // namespace

void Ticker::tick(float dt) {
    auto& s = st();
    // Timers: those added during this pass start counting next frame.
    size_t n = s.timers.size();
    for (size_t i = 0; i < n; ++i) {
        if (s.timers[i].removed) continue;
        if (s.timers[i].ownerRaw && ownerGone(s.timers[i].owner)) {
            s.timers[i].removed = true;
            continue;
        }
        TimerRec& t = s.timers[i];
        t.elapsed += dt;
        if (t.elapsed < t.interval) continue;
        // Subtracting keeps the remainder: with interval 1.0, an elapsed time of 1.1 fires and
        // leaves 0.1. With interval 0.1 and a 0.35 step, 0.25 would remain, so the next line drops
        // the backlog.
        t.elapsed -= t.interval;
        if (t.elapsed >= t.interval) t.elapsed = 0; // at most one fire per frame
        ++t.fired;
        // Marked before the callback runs, so exists() already answers false during the last fire.
        // A repeat of 0 never gets here.
        if (t.repeat > 0 && t.fired >= t.repeat) t.removed = true;
        auto fn = t.fn; // the vector may grow inside the callback
        if (fn) fn();
    }
    s.timers.erase(
        std::remove_if(s.timers.begin(), s.timers.end(), [](const TimerRec& t) { return t.removed; }),
        s.timers.end());

    // Stepping a copy keeps the loop valid when callbacks start or kill tweens, and a tween
    // started during the pass gets its first step next frame.
    auto tweens = s.tweens;
    for (auto& t : tweens)
        t->step(dt);
    s.tweens.erase(
        std::remove_if(s.tweens.begin(), s.tweens.end(), [](const UiTween::Ptr& t) { return t->isKilled(); }),
        s.tweens.end());

    size_t ns = s.steppers.size();
    std::vector<bool> keep(ns, true);
    for (size_t i = 0; i < ns; ++i) {
        // Held for the whole iteration, so the owner cannot be destroyed while its step function
        // runs.
        auto owner = s.steppers[i].owner.lock();
        if (!owner) {
            keep[i] = false;
            continue;
        }
        // Copied because a step function may add another stepper and reallocate the vector.
        auto fn = s.steppers[i].step;
        keep[i] = fn(dt);
    }
    std::vector<Stepper> next;
    next.reserve(s.steppers.size());
    // Entries from ns on were added during the pass; they have no verdict in keep yet and stay.
    for (size_t i = 0; i < s.steppers.size(); ++i)
        if (i >= ns || keep[i]) next.push_back(std::move(s.steppers[i]));
    s.steppers = std::move(next);
}

void Ticker::add(const UiTween::Ptr& t) {
    st().tweens.push_back(t);
}

void Ticker::addStepper(std::weak_ptr<void> owner, std::function<bool(float)> step) {
    st().steppers.push_back({std::move(owner), std::move(step)});
}

// Works on a copy, since completing a tween runs callbacks that may register new ones.
void Ticker::killTweensOf(const Node* n, bool complete) {
    auto tweens = st().tweens;
    for (auto& t : tweens)
        if (!t->isKilled() && t->target() == n) t->kill(complete);
}

bool Ticker::isTweening(const Node* n) {
    for (auto& t : st().tweens)
        if (!t->isKilled() && t->target() == n) return true;
    return false;
}

size_t Ticker::tweenCount() {
    size_t c = 0;
    for (auto& t : st().tweens)
        if (!t->isKilled()) ++c;
    return c;
}

// Flags the local timers for tick to erase, but takes engine timers out of the service right away,
// before their tokens and with them the keys are freed.
void Ticker::lapseTimersOf(const Node* n) {
    auto& s = st();
    for (auto& t : s.timers)
        if (t.ownerRaw == n) t.removed = true;
    for (auto it = s.engineTimers.begin(); it != s.engineTimers.end();) {
        if (it->second.ownerRaw == n) {
            if (Engine::current() == it->second.engine)
                it->second.engine->timers().remove(it->second.token.get());
            it = s.engineTimers.erase(it);
        } else {
            ++it;
        }
    }
}

// The id counter is left alone, so an id handed out before the reset cannot match a timer made
// after it.
void Ticker::reset() {
    auto& s = st();
    s.tweens.clear();
    s.steppers.clear();
    s.timers.clear();
    for (auto& [id, t] : s.engineTimers)
        if (Engine::current() == t.engine) t.engine->timers().remove(t.token.get());
    s.engineTimers.clear();
}

// ---- Timers ----------------------------------------------------------------------------------

uint64_t Timers::add(Node* owner, float interval, int repeat, Fn fn) {
    auto& s = st();
    if (Engine* e = Engine::current()) {
        uint64_t id = ++s.nextTimer;
        EngineTimer et;
        et.token = std::make_unique<char>();
        et.ownerRaw = owner;
        et.engine = e;
        TimerOwnerAlive alive;
        if (owner) {
            et.owner = owner->weak_from_this();
            alive = [w = et.owner] { return !ownerGone(w); };
        }
        // Read before the move below, which leaves et.token null.
        const void* key = et.token.get();
        s.engineTimers[id] = std::move(et);
        auto cb = [id, fn = std::move(fn), repeat, fired = 0](const std::any&) mutable {
            // A local copy, so the function survives if removing the timer from within the call
            // destroys this closure.
            Fn call = fn;
            // With repeat 3 the third fire erases the entry before calling, so exists() is false
            // inside the last callback.
            if (repeat > 0 && ++fired >= repeat) st().engineTimers.erase(id);
            if (call) call();
        };
        // Zero intervals with repeat 0 or 1 have their own service calls; other cases, such as
        // interval 0 with repeat 3, take the general one.
        if (interval <= 0 && repeat == 0)
            e->timers().addUpdate(key, std::move(cb), {}, std::move(alive));
        else if (interval <= 0 && repeat == 1)
            e->timers().callLater(key, std::move(cb), {}, std::move(alive));
        else
            e->timers().add(interval, repeat, key, std::move(cb), {}, std::move(alive));
        return id;
    }
    TimerRec r;
    r.id = ++s.nextTimer;
    r.ownerRaw = owner;
    if (owner) r.owner = owner->weak_from_this();
    r.interval = interval;
    r.repeat = repeat;
    r.fn = std::move(fn);
    s.timers.push_back(std::move(r));
    return s.nextTimer;
}

void Timers::remove(uint64_t id) {
    auto& s = st();
    if (auto it = s.engineTimers.find(id); it != s.engineTimers.end()) {
        if (Engine::current() == it->second.engine)
            it->second.engine->timers().remove(it->second.token.get());
        s.engineTimers.erase(it);
        return;
    }
    // Flagged, not erased, because a callback may call this while tick is walking the list.
    for (auto& t : s.timers)
        if (t.id == id) t.removed = true;
}

bool Timers::exists(uint64_t id) {
    auto& s = st();
    if (auto it = s.engineTimers.find(id); it != s.engineTimers.end())
        return Engine::current() == it->second.engine &&
               it->second.engine->timers().exists(it->second.token.get()) &&
               !(it->second.ownerRaw && ownerGone(it->second.owner));
    for (auto& t : s.timers)
        if (t.id == id && !t.removed) return !(t.ownerRaw && ownerGone(t.owner));
    return false;
}

// Applies the same conditions as exists(), so lapsed timers that are still stored are not counted.
size_t Timers::count() {
    size_t c = 0;
    auto& s = st();
    for (auto& t : s.timers)
        if (!t.removed && !(t.ownerRaw && ownerGone(t.owner))) ++c;
    for (auto& [id, t] : s.engineTimers)
        if (Engine::current() == t.engine && t.engine->timers().exists(t.token.get()) &&
            !(t.ownerRaw && ownerGone(t.owner)))
            ++c;
    return c;
}

// ---- UiTween ---------------------------------------------------------------------------------

UiTween::Ptr UiTween::make(Node* n, Prop p, int dims, const float* from, const float* to, float duration) {
    auto t = std::make_shared<UiTween>();
    t->prop_ = p;
    t->dims_ = dims;
    for (int i = 0; i < dims; ++i) {
        t->from_[i] = from[i];
        t->to_[i] = to[i];
        // Makes value() return the start value before the first step.
        t->cur_[i] = from[i];
    }
    t->duration_ = duration;
    if (n) t->setTarget(n);
    // Setters chained after the factory still count, because step reads delay, ease and repeat
    // afresh on each tick.
    Ticker::add(t);
    return t;
}

UiTween& UiTween::setTarget(Node* n) {
    // Records that a node was given, so step can tell a tween that never had a target from one
    // whose target has died.
    bound_ = n != nullptr;
    target_ = n ? n->weak_from_this() : std::weak_ptr<Node>();
    return *this;
}

Node* UiTween::target() const {
    return target_.lock().get();
}

UiTween::Ptr UiTween::fade(Node* n, float to, float d) {
    // The start is sampled when the factory is called, not when a delay runs out.
    float f = n->alpha();
    return make(n, Prop::Alpha, 1, &f, &to, d);
}
UiTween::Ptr UiTween::scale(Node* n, Vec2 to, float d) {
    float f[2] = {n->scaleX(), n->scaleY()}, t[2] = {to.x, to.y};
    return make(n, Prop::Scale, 2, f, t, d);
}
UiTween::Ptr UiTween::move(Node* n, Vec2 to, float d) {
    float f[2] = {n->x(), n->y()}, t[2] = {to.x, to.y};
    return make(n, Prop::XY, 2, f, t, d);
}
UiTween::Ptr UiTween::moveX(Node* n, float to, float d) {
    float f = n->x();
    return make(n, Prop::X, 1, &f, &to, d);
}
UiTween::Ptr UiTween::moveY(Node* n, float to, float d) {
    float f = n->y();
    return make(n, Prop::Y, 1, &f, &to, d);
}
UiTween::Ptr UiTween::rotate(Node* n, float to, float d) {
    float f = n->rotation();
    return make(n, Prop::Rotation, 1, &f, &to, d);
}
UiTween::Ptr UiTween::size(Node* n, Vec2 to, float d) {
    float f[2] = {n->width(), n->height()}, t[2] = {to.x, to.y};
    return make(n, Prop::Size, 2, f, t, d);
}
UiTween::Ptr UiTween::to(float from, float to, float d) {
    return make(nullptr, Prop::None, 1, &from, &to, d);
}
UiTween::Ptr UiTween::to(Vec2 from, Vec2 to, float d) {
    float f[2] = {from.x, from.y}, t[2] = {to.x, to.y};
    return make(nullptr, Prop::None, 2, f, t, d);
}
UiTween::Ptr UiTween::delayedCall(float delay) {
    float z = 0;
    // With duration 0 the first step past the delay finishes the tween, and onComplete does the
    // actual work.
    auto t = make(nullptr, Prop::None, 1, &z, &z, 0);
    t->delay_ = delay;
    return t;
}

void UiTween::apply() {
    Node* n = target();
    if (!n) return;
    switch (prop_) {
    case Prop::None:
        break;
    case Prop::Alpha:
        n->setAlpha(cur_[0]);
        break;
    case Prop::Scale:
        n->setScale(cur_[0], cur_[1]);
        break;
    case Prop::XY:
        n->setXY(cur_[0], cur_[1]);
        break;
    case Prop::X:
        n->setX(cur_[0]);
        break;
    case Prop::Y:
        n->setY(cur_[0]);
        break;
    case Prop::Rotation:
        n->setRotation(cur_[0]);
        break;
    case Prop::Size:
        n->setSize(cur_[0], cur_[1]);
        break;
    }
}

bool UiTween::step(float dt) {
    if (killed_) return false;
    if (bound_ && ownerGone(target_)) {
        killed_ = true;
        return false;
    }
    elapsed_ += dt;
    // Negative while the delay runs; nothing is applied and no callback is called until it reaches
    // 0.
    float t = elapsed_ - delay_;
    if (t < 0) return true;
    bool finished = false;
    float p;
    bool reversed = false;
    // Avoids dividing by zero below. An endless repeat ends here too, after one step.
    if (duration_ <= 0) {
        finished = true;
        p = 1;
        reversed = yoyo_ && repeat_ > 0 && (repeat_ % 2) == 1;
    } else {
        // Counts whole plays. With duration 2, repeat 1 and yoyo, t = 3 gives cycle 1 at p = 0.5,
        // played backwards; t = 4 gives cycle 2, which finishes back at the start value.
        double cycles = std::floor(static_cast<double>(t) / duration_);
        if (repeat_ >= 0 && cycles >= repeat_ + 1) {
            finished = true;
            p = 1;
            reversed = yoyo_ && (repeat_ % 2) == 1;
        } else {
            float local = t - static_cast<float>(cycles) * duration_;
            p = local / duration_;
            reversed = yoyo_ && (static_cast<long long>(cycles) % 2) == 1;
        }
    }
    float e = tw::ease(ease_, p);
    for (int i = 0; i < dims_; ++i)
        cur_[i] = reversed ? to_[i] + (from_[i] - to_[i]) * e : from_[i] + (to_[i] - from_[i]) * e;
    // A callback may drop the last outside reference, so the tween holds itself until the step
    // returns.
    auto keep = shared_from_this();
    apply();
    if (onUpdate_) onUpdate_(*this);
    // onUpdate may have killed the tween, in which case onComplete must not run.
    if (finished && !killed_) {
        completed_ = true;
        killed_ = true;
        if (onComplete_) {
            // Moved out so that the captures are released once the call returns.
            auto fn = std::move(onComplete_);
            fn();
        }
        return false;
    }
    return !killed_;
}

void UiTween::kill(bool complete) {
    if (killed_) return;
    auto keep = shared_from_this();
    // Jumps to where the last play would end, skipping remaining repeats: an odd yoyo count ends
    // at from_, otherwise at to_.
    if (complete) {
        bool reversed = yoyo_ && repeat_ > 0 && (repeat_ % 2) == 1;
        for (int i = 0; i < dims_; ++i)
            cur_[i] = reversed ? from_[i] : to_[i];
        if (!(bound_ && ownerGone(target_))) apply();
        if (onUpdate_) onUpdate_(*this);
        completed_ = true;
        killed_ = true;
        if (onComplete_) {
            auto fn = std::move(onComplete_);
            fn();
        }
        return;
    }
    killed_ = true;
}

} // namespace plat::ui
