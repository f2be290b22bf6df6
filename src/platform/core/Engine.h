// The engine: owns the world and every engine service, and runs one frame as a fixed sequence of
// phases. Services register work at a phase; the world's lifecycle phases are registered here.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <typeindex>
#include <utility>
#include <vector>

#include "platform/core/EngineConfig.h"
#include "platform/scene/World.h"
#include "platform/sys/BuiltinResources.h"
#include "platform/sys/FileSys.h"
#include "platform/sys/MainThreadQueue.h"
#include "platform/time/Clock.h"
#include "platform/time/Random.h"
#include "platform/time/Routine.h"
#include "platform/time/Time.h"
#include "platform/time/TimerService.h"

namespace plat {

enum class Phase : uint8_t {
    Input,      // window events or the input script
    Time,       // time advances
    Focus,      // focus and pause hooks, main-thread queue, engine messages
    Start,      // start hooks
    Physics,    // physics steps and contacts
    UiInput,    // UI touch dispatch
    Update,     // onUpdate
    Async,      // async completions (HTTP, assets, scenes, audio) in request order
    Routines,   // routines
    Timers,     // timer service (unscaled)
    UiUpdate,   // UI hooks, toolkit tweens and clips (unscaled)
    Tweens,     // tweens (scaled)
    LateUpdate, // onLateUpdate
    Effects,    // animators, particles, trails, physics sync
    Destroy,    // deferred destruction
    Render,     // cameras, then UI, then the immediate GUI
    EndOfFrame, // end-of-frame routines, capture
    Present,    // present, pacing, quit
    Count
};

// Base of engine services (physics, tweens, UI, HTTP, assets...). A service type T is created on
// first use by Engine::service<T>() through T(Engine&) and destroyed with the engine, last first.
class Service {
  public:
    virtual ~Service() = default;
};

class Engine {
  public:
    explicit Engine(const EngineConfig& config = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The running engine (one at a time); null when none exists.
    static Engine* current();
    static Engine& get();

    World& world() { return *world_; }
    // Null while the engine is shutting down (after the world is gone).
    World* worldIfAlive() { return world_.get(); }
    const EngineConfig& config() const { return config_; }
    Time& time() { return time_; }
    TimerService& timers() { return timers_; }
    RoutineScheduler& routines() { return routines_; }
    MainThreadQueue& mainThread() { return mainThread_; }
    FileSys& files() { return files_; }
    BuiltinResources& builtins() { return builtins_; }
    // The engine's one random source and wall clock; tests may put scripted or fake ones in.
    IRandom& random() { return *random_; }
    void setRandom(std::unique_ptr<IRandom> r) { random_ = std::move(r); }
    IClock& clock() { return *clock_; }
    void setClock(std::unique_ptr<IClock> c) {
        startClock_ = nullptr;
        clock_ = std::move(c);
    }
    // The folder holding "Game/..." (asset keys "Assets/Game/...") and "resources/".
    const std::filesystem::path& assetsRoot() const { return assetsRoot_; }

    template <class T> T& service() {
        if (T* s = findService<T>()) return *s;
        auto up = std::make_unique<T>(*this);
        T* raw = up.get();
        services_.emplace_back(std::type_index(typeid(T)), std::move(up));
        return *raw;
    }
    template <class T> T* findService() const {
        for (auto& [t, s] : services_)
            if (t == std::type_index(typeid(T))) return static_cast<T*>(s.get());
        return nullptr;
    }

    using HookId = uint64_t;
    // Work run every frame at a phase, ordered by `order`, then by registration.
    HookId addPhaseHook(Phase phase, std::function<void()> fn, int order = 0, const void* owner = nullptr);
    void removePhaseHook(HookId id);
    void removePhaseHooks(const void* owner);

    // Runs one frame of `unscaledDt` seconds through every phase.
    void frame(double unscaledDt);
    // The unscaled delta of the frame being run (read by the time service at the Time phase).
    double frameDelta() const { return frameDelta_; }
    uint64_t frameCount() const { return frameCount_; }
    Phase currentPhase() const { return phase_; }
    bool inFrame() const { return inFrame_; }

    // Quit at the end of this frame; the quit hooks run once.
    void requestQuit();
    bool quitRequested() const { return quitRequested_; }
    // The end of a run outside a frame (a frame or time limit, a signal): quits, running the quit
    // hooks now unless a frame already ran them.
    void finishQuit();

    // The scaled delta used for timed destruction; set by the time service at the Time phase.
    void setScaledDelta(float dt) { scaledDelta_ = dt; }
    float scaledDelta() const { return scaledDelta_; }

    // Hooks run when an engine is destroyed, so game statics start fresh in the next one (tests).
    static void addResetHook(std::function<void()> fn);

  private:
    struct Hook {
        HookId id;
        int order;
        const void* owner;
        std::function<void()> fn;
        bool removed = false;
    };
    void runPhase(Phase p);
    void sweepRemovedHooks();

    EngineConfig config_;
    std::filesystem::path assetsRoot_;
    Time time_;
    TimerService timers_;
    RoutineScheduler routines_{time_};
    MainThreadQueue mainThread_;
    FileSys files_;
    BuiltinResources builtins_;
    std::unique_ptr<IRandom> random_;
    std::unique_ptr<IClock> clock_;
    FakeClock* startClock_ = nullptr; // the --clock clock, advanced by the frame time
    std::unique_ptr<World> world_;
    std::vector<std::pair<std::type_index, std::unique_ptr<Service>>> services_;
    // Boxed so a running hook stays put while hooks are added; removal waits until none runs.
    std::vector<std::unique_ptr<Hook>> hooks_[static_cast<size_t>(Phase::Count)];
    HookId nextHook_ = 1;
    int runningPhases_ = 0;
    bool hooksRemoved_ = false;
    double frameDelta_ = 0;
    float scaledDelta_ = 0;
    uint64_t frameCount_ = 0;
    Phase phase_ = Phase::Input;
    bool inFrame_ = false;
    bool quitRequested_ = false;
    bool quitHooksRun_ = false;
    Engine* previous_ = nullptr;
};

} // namespace plat
