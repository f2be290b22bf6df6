// The app: picks the backends (a window or headless), makes the engine, lets the game boot it,
// then runs frames until a quit, the end of --frames / --seconds, or a signal.
#pragma once

#include <functional>

#include "platform/core/Engine.h"
#include "platform/sys/EngineConfig.h"

namespace plat {

class App {
  public:
    explicit App(EngineConfig config);
    ~App();
    // Runs the app; `boot` is called once the engine and its devices exist. Returns the exit code.
    int run(const std::function<void(Engine&)>& boot);
    Engine* engine() { return engine_.get(); }

  private:
    void installHooks();
    bool shouldStop() const;
    void saveScreenshot();

    EngineConfig config_;
    std::unique_ptr<Engine> engine_;
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace plat
