// The input service: at the Input phase it reads SDL's events (or applies the --input script, ignoring the
// devices), surfaces quit, focus and pause to the engine, and holds the input state.
#pragma once

#include <optional>

#include "platform/core/Engine.h"
#include "platform/input/Input.h"

namespace plat {

class InputService : public Service {
  public:
    explicit InputService(Engine& e);
    ~InputService() override;

    Input& state() { return input_; }
    // The running engine's input state.
    static Input& get();

    // Replaces the script (tests); null stops scripting.
    void setScript(std::optional<InputScript> s) { script_ = std::move(s); }
    bool scripted() const { return script_.has_value(); }
    SdlEventPump& pump() { return pump_; }
    // Events of the last Input phase.
    const AppEvents& lastEvents() const { return events_; }

  private:
    void poll();
    void deliver();

    Engine& engine_;
    Input input_;
    SdlEventPump pump_;
    std::optional<InputScript> script_;
    AppEvents events_;
};

} // namespace plat
