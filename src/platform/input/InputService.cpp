#include "platform/input/InputService.h"

#include "platform/render/Screen.h"
#include "platform/sys/Log.h"

namespace plat {

InputService::InputService(Engine& e) : engine_(e) {
    const std::string& file = e.config().inputFile;
    if (!file.empty()) {
        std::string err;
        script_ = InputScript::load(file, &err);
        if (!script_) Log::error("input script: {}", err);
    }
    e.addPhaseHook(
        Phase::Input, [this] { poll(); }, 0, this);
    // Focus and pause hooks run at the Focus phase, before the main-thread queue.
    e.addPhaseHook(
        Phase::Focus, [this] { deliver(); }, -200, this);
}

InputService::~InputService() {
    engine_.removePhaseHooks(this);
}

Input& InputService::get() {
    return Engine::get().service<InputService>().state();
}

void InputService::poll() {
    input_.setScreenSize(Screen::size());
    input_.beginFrame();
    events_ = pump_.poll(input_, script_.has_value());
    if (script_) {
        // The script's clock: this frame's number and its virtual time at the frame's end.
        double t = engine_.time().realtimeSinceStartupD() + engine_.frameDelta();
        script_->apply(input_, static_cast<int64_t>(engine_.frameCount()), t);
    }
    if (events_.quit) engine_.requestQuit();
}

void InputService::deliver() {
    if (auto f = input_.focusChange()) engine_.world().broadcastFocus(*f);
    if (events_.pause) engine_.world().broadcastPause(*events_.pause);
}

} // namespace plat
