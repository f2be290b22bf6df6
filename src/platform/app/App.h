// The app: makes the engine with its devices (a window or headless), lets the game boot it, then
// runs frames until a quit, the end of --frames / --seconds, or a signal.
#pragma once

#include <functional>
#include <memory>

#include "platform/core/Engine.h"
#include "platform/core/EngineConfig.h"

namespace plat {

class App {
  public:
    explicit App(EngineConfig config);
    ~App();
    // Runs the app; `boot` is called once the engine and its devices exist. Returns the exit code.
    int run(const std::function<void(Engine&)>& boot);

  private:
    bool stopsAfter(double nextDt) const;

    EngineConfig config_;
    std::unique_ptr<Engine> engine_;
};

} // namespace plat
