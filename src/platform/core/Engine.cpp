#include "platform/core/Engine.h"

#include <algorithm>

#include "platform/core/Diag.h"

namespace plat {

namespace {
Engine* gCurrent = nullptr;
std::vector<std::function<void()>>& resetHooks() {
    static std::vector<std::function<void()>> hooks;
    return hooks;
}
} // namespace

Engine* Engine::current() { return gCurrent; }

Engine& Engine::get() {
    if (!gCurrent) {
        diag::error("no engine is running");
        std::abort();
    }
    return *gCurrent;
}

Engine::Engine() : world_(std::make_unique<World>()), previous_(gCurrent) {
    gCurrent = this;
    addPhaseHook(Phase::Focus, [this] { world_->deliverMessages(); }, 100);
    addPhaseHook(Phase::Start, [this] { world_->runStart(); });
    addPhaseHook(Phase::Update, [this] { world_->runUpdate(); });
    addPhaseHook(Phase::LateUpdate, [this] { world_->runLateUpdate(); });
    addPhaseHook(Phase::Destroy, [this] { world_->runDestroy(scaledDelta_); });
    addPhaseHook(Phase::Render, [this] { world_->runGui(); }, 100);
}

Engine::~Engine() {
    // Objects first (their hooks may still use services), then services, last created first.
    world_.reset();
    while (!services_.empty()) services_.pop_back();
    for (auto& fn : resetHooks()) diag::guarded("reset hook", fn);
    gCurrent = previous_;
}

void Engine::addResetHook(std::function<void()> fn) { resetHooks().push_back(std::move(fn)); }

Engine::HookId Engine::addPhaseHook(Phase phase, std::function<void()> fn, int order, const void* owner) {
    auto& list = hooks_[static_cast<size_t>(phase)];
    Hook h{nextHook_++, order, owner, std::move(fn)};
    auto at = std::upper_bound(list.begin(), list.end(), order, [](int o, const Hook& x) { return o < x.order; });
    list.insert(at, std::move(h));
    return nextHook_ - 1;
}

void Engine::removePhaseHook(HookId id) {
    for (auto& list : hooks_) std::erase_if(list, [&](const Hook& h) { return h.id == id; });
}

void Engine::removePhaseHooks(const void* owner) {
    if (!owner) return;
    for (auto& list : hooks_) std::erase_if(list, [&](const Hook& h) { return h.owner == owner; });
}

void Engine::requestQuit() { quitRequested_ = true; }

void Engine::runPhase(Phase p) {
    phase_ = p;
    // A snapshot: hooks added while the phase runs take part from the next frame.
    std::vector<std::function<void()>> fns;
    for (auto& h : hooks_[static_cast<size_t>(p)]) fns.push_back(h.fn);
    for (auto& fn : fns) diag::guarded("engine phase", fn);
}

void Engine::frame(double unscaledDt) {
    Engine* saved = gCurrent;
    gCurrent = this;
    inFrame_ = true;
    frameDelta_ = unscaledDt;
    ++frameCount_;
    for (size_t i = 0; i < static_cast<size_t>(Phase::Count); ++i) runPhase(static_cast<Phase>(i));
    if (quitRequested_ && !quitHooksRun_) {
        quitHooksRun_ = true;
        world_->broadcastQuit();
    }
    inFrame_ = false;
    gCurrent = saved;
}

} // namespace plat
