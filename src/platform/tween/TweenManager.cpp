/*
 * Holds the root tweens, steps them in update() and kills them by id, by target or all together.
 * tweens_ owns them in creation order, and byTarget_ points to the same tweens by target key, so a
 * tween must leave the index before its slot goes. busy_ counts the updates and kill walks in
 * progress; slots are removed only when it is back at zero, which keeps indices valid while
 * callbacks add or kill tweens. The free functions at the end forward to main(), which picks the
 * manager.
 */
#include "platform/tween/TweenManager.h"

#include <algorithm>

namespace plat::tw {

namespace {

// Set by setMain() and preferred over the engine's manager; null means no override.
TweenManager* g_main = nullptr;
// The running engine's manager as last looked up (cleared when that manager goes).
Engine* g_lastEngine = nullptr;
TweenManager* g_lastManager = nullptr;

// The last resort when there is neither an override nor a running engine. No phase hook drives it,
// so its tweens move only when update() is called on it.
TweenManager& builtIn() {
    static TweenManager m;
    return m;
}

// Lists a kill loop borrows and hands back empty, so a kill allocates nothing once warm (kills
// nest when callbacks kill, each taking its own).
std::vector<std::vector<TweenPtr>>& spareLists() {
    // One pool per thread, so borrowing needs no lock.
    thread_local std::vector<std::vector<TweenPtr>> spare;
    return spare;
}
std::vector<TweenPtr> borrowList() {
    auto& spare = spareLists();
    if (spare.empty()) return {};
    std::vector<TweenPtr> v = std::move(spare.back());
    spare.pop_back();
    return v;
}
void returnList(std::vector<TweenPtr>&& v) {
    // Clearing lets go of the tweens but keeps the capacity, which is what the next borrower
    // gains.
    v.clear();
    spareLists().push_back(std::move(v));
}

} // namespace

TweenManager::TweenManager() = default;

TweenManager::TweenManager(Engine& engine) : engine_(&engine) {
    // The last argument is the owner key by which the destructor removes this hook again; the
    // closure captures this and must not outlive the manager.
    engine.addPhaseHook(
        Phase::Tweens, [this] { update(engine_->time().deltaTime(), engine_->time().unscaledDeltaTime()); },
        0, this);
    // Shakes draw from the engine's generator unless setRandom() replaces it.
    random_ = [this](float lo, float hi) { return engine_->random().range(lo, hi); };
}

TweenManager::~TweenManager() {
    // main() would otherwise go on returning the cached pointer to a manager that is gone.
    if (g_lastManager == this) {
        g_lastManager = nullptr;
        g_lastEngine = nullptr;
    }
    // The hook goes first, so the engine can no longer call update() while the tweens are being
    // dropped.
    if (engine_) engine_->removePhaseHooks(this);
    clear();
}

TweenManager& TweenManager::main() {
    if (g_main) return *g_main;
    if (Engine* e = Engine::current()) {
        // The service lookup is repeated only when another engine is current or the cached manager
        // has been destroyed.
        if (e != g_lastEngine || !g_lastManager) {
            g_lastManager = &e->service<TweenManager>();
            g_lastEngine = e;
        }
        return *g_lastManager;
    }
    return builtIn();
}

void TweenManager::setMain(TweenManager* manager) {
    g_main = manager;
}

void TweenManager::update(float scaledDt, float unscaledDt) {
    ++busy_;
    // The count is fixed before the walk, so tweens that callbacks create first move at the next
    // update.
    const size_t n = tweens_.size();
    bool dead = false;
    for (size_t i = 0; i < n; ++i) {
        // The vector may grow under callbacks, but keeps every tween alive until sweep().
        Tween* t = tweens_[i].get();
        if (!t->active_ || t->nested_) {
            dead = true;
            continue;
        }
        // Tested before playing_, so a paused tween whose object has gone is removed too.
        if (!t->targetAlive()) {
            t->killSilently();
            dead = true;
            continue;
        }
        if (!t->playing_) continue;
        // Both factors apply: a frame of 0.02 at a tween time scale of 0.5 advances it by 0.01.
        double dt = static_cast<double>(t->updateType_ == UpdateType::Unscaled ? unscaledDt : scaledDt) *
                    t->timeScale_;
        // Written this way round so that NaN is skipped as well as zero and negative steps; time
        // never runs backward here.
        if (!(dt > 0)) continue;
        t->advance(dt);
        dead = dead || !t->active_;
    }
    --busy_;
    // Tweens killed during the update (or added and nested by it) are swept now or next time.
    if (busy_ == 0 && dead) sweep();
}

// Closes the gaps in place and keeps creation order: with A, a dead B and C, C moves to slot 1 and
// the list shrinks to two. Call it only when busy_ is 0, since it shifts the indices that the
// walks rely on.
void TweenManager::sweep() {
    size_t w = 0;
    for (size_t r = 0; r < tweens_.size(); ++r) {
        TweenPtr& t = tweens_[r];
        if (t->nested_) {
            // A nested tween leaves the list but is not released, because its sequence still needs
            // its callbacks and accessors.
            drop(*t);
            continue;
        }
        if (!t->active_) {
            t->release();
            drop(*t);
            continue;
        }
        if (w != r) tweens_[w] = std::move(t);
        ++w;
    }
    tweens_.resize(w);
}

void TweenManager::refile(Tween& t) {
    // Nested tweens count as having no key, so this call also takes them out of the index.
    const void* key = t.nested_ ? nullptr : t.target_;
    if (key == t.indexedAs_) return;
    unfile(t);
    if (!key) return;
    byTarget_[key].push_back(&t);
    t.indexedAs_ = key;
}

// Looks under indexedAs_ and not target_, because setTarget() has already overwritten target_ when
// it gets here.
void TweenManager::unfile(Tween& t) {
    if (!t.indexedAs_) return;
    auto it = byTarget_.find(t.indexedAs_);
    t.indexedAs_ = nullptr;
    if (it == byTarget_.end()) return;
    std::vector<Tween*>& list = it->second;
    list.erase(std::remove(list.begin(), list.end(), &t), list.end());
    // Empty lists are erased, so a key that is present has at least one tween filed under it.
    if (list.empty()) byTarget_.erase(it);
}

void TweenManager::drop(Tween& t) {
    unfile(t);
    // A caller may still hold the tween; with no owner, a later setTarget() on it leaves this
    // index alone.
    t.owner_ = nullptr;
}

// Serials only grow, which lets killByTarget() sort by creation and tell new tweens from those it
// has met. A target set before this call is filed here.
void TweenManager::add(TweenPtr tween) {
    if (!tween) return;
    tween->owner_ = this;
    tween->serial_ = nextSerial_++;
    refile(*tween);
    tweens_.push_back(std::move(tween));
}

std::shared_ptr<Sequence> TweenManager::sequence() {
    auto s = std::make_shared<Sequence>();
    add(s);
    return s;
}

std::shared_ptr<WaypointTweener> TweenManager::punch(std::function<Vec3()> getter,
                                                     std::function<void(const Vec3&)> setter, Vec3 punch,
                                                     float duration, int vibrato, float elasticity) {
    auto offsets = punchOffsets(punch, vibrationSegments(vibrato, duration), elasticity);
    auto t =
        std::make_shared<WaypointTweener>(std::move(getter), std::move(setter), std::move(offsets), duration);
    // Added without a target; the caller's setTarget() files it later.
    add(t);
    return t;
}

std::shared_ptr<WaypointTweener> TweenManager::shake(std::function<Vec3()> getter,
                                                     std::function<void(const Vec3&)> setter, float duration,
                                                     float strength, int vibrato, float randomness,
                                                     bool fadeOut) {
    // The offsets are drawn now, when the shake is created, through this manager's random().
    auto offsets = shakeOffsets(strength, vibrationSegments(vibrato, duration), randomness, fadeOut,
                                [this](float lo, float hi) { return random(lo, hi); });
    auto t =
        std::make_shared<WaypointTweener>(std::move(getter), std::move(setter), std::move(offsets), duration);
    add(t);
    return t;
}

std::shared_ptr<PathTweener> TweenManager::path(std::function<Vec3()> getter,
                                                std::function<void(const Vec3&)> setter,
                                                std::vector<Vec3> points, float duration) {
    auto t = std::make_shared<PathTweener>(std::move(getter), std::move(setter), std::move(points), duration);
    add(t);
    return t;
}

int TweenManager::kill(const std::string& id, bool complete) {
    int n = 0;
    ++busy_;
    // By index: onComplete may create tweens.
    for (size_t i = 0; i < tweens_.size(); ++i) {
        // A copy, not a reference: a callback may add tweens and make the vector reallocate during
        // kill().
        TweenPtr t = tweens_[i];
        if (!t->active_ || t->nested_ || t->id_ != id) continue;
        t->kill(complete);
        // Counts the tweens asked to die, including one that is in the middle of its own update
        // and finishes later.
        ++n;
    }
    if (--busy_ == 0) sweep();
    return n;
}

int TweenManager::killByTarget(const void* target, bool complete) {
    if (!target) return killUntargeted(complete);
    // Ends early when nothing is filed under the key, before any list is borrowed.
    if (!byTarget_.contains(target)) return 0;
    int n = 0;
    ++busy_;
    // In creation order, as a walk over every tween would meet them; tweens that callbacks
    // create for the same target on the way are met too.
    std::vector<TweenPtr> batch = borrowList(), killed = borrowList();
    uint64_t next = 0;
    // Each round takes the tweens with a serial of at least next. With 4 and 7 filed, and 4
    // creating 9 as it dies, the first batch is 4 and 7, next becomes 8, the second batch is 9,
    // and the third is empty and ends the loop.
    for (;;) {
        batch.clear();
        // The pointers are copied out because callbacks can change the filed list, or erase it,
        // during the kills.
        if (auto it = byTarget_.find(target); it != byTarget_.end())
            for (Tween* t : it->second)
                if (t->active_ && !t->nested_ && t->serial_ >= next) batch.push_back(t->shared_from_this());
        if (batch.empty()) break;
        std::sort(batch.begin(), batch.end(),
                  [](const TweenPtr& a, const TweenPtr& b) { return a->serial_ < b->serial_; });
        for (TweenPtr& t : batch) {
            // Raised before the tests below, so a tween that is skipped, or that dies later, is
            // not collected again.
            next = t->serial_ + 1;
            // An earlier kill in this batch may have killed, nested or retargeted this one.
            if (!t->active_ || t->nested_ || t->target_ != target) continue;
            t->kill(complete);
            ++n;
            killed.push_back(t);
        }
    }
    // The dead let go of their callbacks now; their slots are swept at the next update.
    if (--busy_ == 0)
        for (TweenPtr& t : killed)
            if (!t->active_) {
                // Done only outside updates and other walks. The inactive tween keeps its slot in
                // tweens_, while unfiling it at once keeps the index to live entries.
                t->release();
                unfile(*t);
            }
    // Dropped as the locals were: the killed first, then the batch.
    returnList(std::move(killed));
    returnList(std::move(batch));
    return n;
}

// Tweens without a target are not filed: a walk over all of them.
int TweenManager::killUntargeted(bool complete) {
    int n = 0;
    ++busy_;
    for (size_t i = 0; i < tweens_.size(); ++i) {
        TweenPtr t = tweens_[i];
        if (!t->active_ || t->nested_ || t->target_) continue;
        t->kill(complete);
        ++n;
    }
    if (--busy_ == 0) sweep();
    return n;
}

int TweenManager::killAll(bool complete) {
    int n = 0;
    ++busy_;
    // The size is read again at each turn, so tweens created by callbacks during the walk are
    // killed too.
    for (size_t i = 0; i < tweens_.size(); ++i) {
        TweenPtr t = tweens_[i];
        if (!t->active_ || t->nested_) continue;
        t->kill(complete);
        ++n;
    }
    if (--busy_ == 0) sweep();
    return n;
}

// True only for a tween that is really running: paused and completed ones do not count. The
// liveness test matters because a tween whose object has gone stays filed until the next update.
bool TweenManager::isTweening(const void* target) const {
    if (!target)
        return std::any_of(tweens_.begin(), tweens_.end(), [](const TweenPtr& t) {
            return t->active_ && !t->nested_ && !t->target_ && t->targetAlive() && t->isPlaying();
        });
    auto it = byTarget_.find(target);
    if (it == byTarget_.end()) return false;
    return std::any_of(it->second.begin(), it->second.end(), [target](const Tween* t) {
        return t->active_ && !t->nested_ && t->target_ == target && t->targetAlive() && t->isPlaying();
    });
}

// Includes paused and completed tweens that were kept; leaves out nested ones and dead slots still
// waiting for a sweep.
int TweenManager::count() const {
    return static_cast<int>(std::count_if(tweens_.begin(), tweens_.end(),
                                          [](const TweenPtr& t) { return t->active_ && !t->nested_; }));
}

void TweenManager::clear() {
    // During a walk the slots must stay where they are, so the tweens are only marked dead and a
    // later sweep removes them. onKill does not fire on either route.
    if (busy_ > 0) {
        for (const TweenPtr& t : tweens_)
            t->killSilently();
        return;
    }
    std::vector<TweenPtr> all;
    // The list is emptied first, so whatever the released closures do on destruction cannot
    // disturb the loop.
    all.swap(tweens_);
    for (TweenPtr& t : all) {
        drop(*t);
        if (t->nested_) continue;
        t->killSilently();
        t->release();
    }
    byTarget_.clear();
}

// An empty function brings back the built-in generator.
void TweenManager::setRandom(RandomRange random) {
    random_ = std::move(random);
}

float TweenManager::random(float min, float max) {
    if (random_) return random_(min, max);
    // Built-in fallback: xorshift32.
    seed_ ^= seed_ << 13;
    // Xorshift maps 0 to 0, so the seed must not be zero.
    seed_ ^= seed_ >> 17;
    seed_ ^= seed_ << 5;
    // Dropping the low 8 bits leaves 24, which a float holds exactly, so u is at least 0 and below
    // 1. For a range of -1 to 1, u = 0.25 gives -0.5.
    float u = static_cast<float>(seed_ >> 8) / 16777216.0f;
    return min + (max - min) * u;
}

// These shortcuts ask for main() at each call, so they follow a change of engine or a setMain().
std::shared_ptr<Sequence> sequence() {
    return TweenManager::main().sequence();
}
int kill(const std::string& id, bool complete) {
    return TweenManager::main().kill(id, complete);
}
int killByTarget(const void* target, bool complete) {
    return TweenManager::main().killByTarget(target, complete);
}
bool isTweening(const void* target) {
    return TweenManager::main().isTweening(target);
}

} // namespace plat::tw
