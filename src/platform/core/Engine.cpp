/*
 * Builds the engine and drives its frames. The constructor registers the engine's own work as
 * phase hooks, and frame() walks the phases in enum order, running each hook list through
 * runPhase(). Hooks may add or remove hooks while they run, so removal only marks them until no
 * phase is running. The current engine is a global that the constructor, frame() and finishQuit()
 * set, with the earlier value restored afterwards, by the destructor in the constructor's case.
 */
#include "platform/core/Engine.h"

#include <algorithm>

#include "platform/core/Diag.h"

namespace plat {

namespace {
Engine* gCurrent = nullptr;
std::vector<std::function<void()>>& resetHooks() {
    // A local static is built on first use, so hooks can be registered during static
    // initialization in other source files.
    static std::vector<std::function<void()>> hooks;
    return hooks;
}
} // namespace

Engine* Engine::current() {
    return gCurrent;
}

Engine& Engine::get() {
    if (!gCurrent) {
        Log::error("no engine is running");
        std::abort();
    }
    return *gCurrent;
}

namespace {
std::filesystem::path defaultAssetsRoot() {
#ifdef NW_SOURCE_DIR
    return std::filesystem::path(NW_SOURCE_DIR) / "assets";
#else
    // A relative path, resolved against the working directory.
    return "assets";
#endif
}
} // namespace

Engine::Engine(const EngineConfig& config)
    : config_(config),
      assetsRoot_(config.assetsDir.empty() ? defaultAssetsRoot() : std::filesystem::path(config.assetsDir)),
      files_(config.dataDir.empty() ? FileSys::defaultDataDir() : FileSys::Path(config.dataDir)),
      builtins_(assetsRoot_),
      random_(std::make_unique<Random>(config.seed ? *config.seed : Random::clockSeed())),
      world_(std::make_unique<World>()), previous_(gCurrent) {
    gCurrent = this;
    time_.setTimeScale(config.timeScale);
#ifdef NW_RESOURCES_DIR
    // Built-in texts the build makes (the bundle manifest) live in the build tree.
    for (const char* name : {"StreamingAssets"}) {
        // A resource already present wins over the one from the build tree.
        if (builtins_.exists(name)) continue;
        auto path = std::filesystem::path(NW_RESOURCES_DIR) / (std::string(name) + ".bytes");
        if (auto bytes = FileSys::readAllText(path)) builtins_.setOverride(name, std::move(*bytes));
    }
#endif
    if (config.clock) {
        auto start = std::make_unique<FakeClock>(*config.clock);
        // A second, non-owning pointer for advancing the clock; setClock() clears it when the
        // clock is replaced.
        startClock_ = start.get();
        clock_ = std::move(start);
    } else {
        clock_ = std::make_unique<LocalClock>();
    }
    addPhaseHook(Phase::Time, [this] {
        // A clock started at a given time runs with the frames: the first frame reads the start.
        if (startClock_ && frameCount_ > 1) startClock_->advanceSeconds(frameDelta_);
        time_.advance(frameDelta_);
        // Kept for the Destroy phase, which counts timed destruction in scaled time.
        scaledDelta_ = time_.deltaTime();
    });
    // At -100 queued work runs first in this phase, while world messages go out late, at 100.
    addPhaseHook(
        Phase::Focus, [this] { mainThread_.drain(); }, -100);
    addPhaseHook(Phase::Routines, [this] { routines_.step(); });
    addPhaseHook(Phase::Timers, [this] { timers_.tick(time_.unscaledDeltaTime()); });
    addPhaseHook(
        Phase::EndOfFrame, [this] { routines_.endOfFrame(); }, -100);
    // A component's routines end when it is deactivated or destroyed.
    world_->addLapseListener(this, [this](Component& c, World::Lapse) { routines_.stopAll(&c); });
    addPhaseHook(
        Phase::Focus, [this] { world_->deliverMessages(); }, 100);
    addPhaseHook(Phase::Start, [this] { world_->runStart(); });
    addPhaseHook(Phase::Update, [this] { world_->runUpdate(); });
    addPhaseHook(Phase::LateUpdate, [this] { world_->runLateUpdate(); });
    addPhaseHook(Phase::Destroy, [this] { world_->runDestroy(scaledDelta_); });
    addPhaseHook(
        Phase::Render, [this] { world_->runGui(); }, 100);
}

Engine::~Engine() {
    // Objects first (their hooks may still use services), then services, last created first.
    world_.reset();
    routines_.stopEverything();
    while (!services_.empty())
        services_.pop_back();
    // The hooks stay registered, so they run again for the next engine that is destroyed.
    for (auto& fn : resetHooks())
        diag::guarded("reset hook", fn);
    gCurrent = previous_;
}

void Engine::addResetHook(std::function<void()> fn) {
    resetHooks().push_back(std::move(fn));
}

Engine::HookId Engine::addPhaseHook(Phase phase, std::function<void()> fn, int order, const void* owner) {
    auto& list = hooks_[static_cast<size_t>(phase)];
    auto h = std::make_unique<Hook>(Hook{nextHook_++, order, owner, std::move(fn)});
    // upper_bound lands after equal orders, which keeps registration order among them: adding 0 to
    // -100, 0, 100 gives -100, 0, new 0, 100.
    auto at = std::upper_bound(list.begin(), list.end(), order,
                               [](int o, const std::unique_ptr<Hook>& x) { return o < x->order; });
    list.insert(at, std::move(h));
    return nextHook_ - 1;
}

void Engine::removePhaseHook(HookId id) {
    for (auto& list : hooks_)
        for (auto& h : list)
            if (h->id == id) h->removed = true;
    hooksRemoved_ = true;
    sweepRemovedHooks();
}

void Engine::removePhaseHooks(const void* owner) {
    // Hooks added without an owner have a null one, the engine's own included, so null must not
    // match.
    if (!owner) return;
    for (auto& list : hooks_)
        for (auto& h : list)
            if (h->owner == owner) h->removed = true;
    hooksRemoved_ = true;
    sweepRemovedHooks();
}

void Engine::sweepRemovedHooks() {
    // Erasing during a phase would destroy a running function and shift the list under runPhase(),
    // which sweeps again when it ends.
    if (runningPhases_ > 0 || !hooksRemoved_) return;
    for (auto& list : hooks_)
        std::erase_if(list, [](const std::unique_ptr<Hook>& h) { return h->removed; });
    hooksRemoved_ = false;
}

void Engine::requestQuit() {
    quitRequested_ = true;
}

void Engine::finishQuit() {
    quitRequested_ = true;
    if (quitHooksRun_) return;
    quitHooksRun_ = true;
    // This runs outside frame(), so the quit hooks need this engine made current for the call.
    Engine* saved = gCurrent;
    gCurrent = this;
    world_->broadcastQuit();
    gCurrent = saved;
}

void Engine::runPhase(Phase p) {
    phase_ = p;
    // Hooks added while the phase runs take part from the next frame; removed ones stop at once.
    auto& list = hooks_[static_cast<size_t>(p)];
    // Ids only grow, so an id at or above this limit belongs to a hook added after the phase
    // began.
    const HookId limit = nextHook_;
    ++runningPhases_;
    for (size_t i = 0; i < list.size(); ++i) {
        Hook* h = list[i].get();
        if (h->removed || h->id >= limit) continue;
        diag::guarded("engine phase", h->fn);
        // A hook added meanwhile in front of this one moved it; nothing is erased while running.
        while (list[i].get() != h)
            ++i;
    }
    --runningPhases_;
    sweepRemovedHooks();
}

void Engine::frame(double unscaledDt) {
    Engine* saved = gCurrent;
    gCurrent = this;
    inFrame_ = true;
    frameDelta_ = unscaledDt;
    // Counted before the phases, so hooks see 1 in the first frame.
    ++frameCount_;
    for (size_t i = 0; i < static_cast<size_t>(Phase::Count); ++i)
        runPhase(static_cast<Phase>(i));
    // Checked after the last phase, so a quit requested early still lets the whole frame finish.
    if (quitRequested_ && !quitHooksRun_) {
        quitHooksRun_ = true;
        world_->broadcastQuit();
    }
    inFrame_ = false;
    gCurrent = saved;
}

} // namespace plat
