/*
 * Carries the engine from creation to shutdown. run() sets up logging and signals, registers the
 * component types, creates the engine, boots the game and then steps frames. stopsAfter() looks
 * one frame ahead, so the renderer learns that a frame is the last before that frame runs. The
 * signal handler and the loop share only gSignalled.
 */
#include "platform/app/App.h"

#include <atomic>
#include <csignal>

#include "platform/app/Platform.h"
#include "platform/app/Registration.h"
#include "platform/core/Diag.h"
#include "platform/render/Renderer.h"
#include "platform/sys/Log.h"
#include "platform/time/FrameClock.h"

namespace plat {

namespace {
// A signal handler may do very little, so it only sets this atomic flag; the loop tests it between
// frames.
std::atomic<bool> gSignalled{false};
extern "C" void onSignal(int) {
    gSignalled = true;
}
} // namespace

App::App(EngineConfig config) : config_(std::move(config)) {}

App::~App() {
    engine_.reset();
}

// True when the frame about to run is the last one.
bool App::stopsAfter(double nextDt) const {
    // With a limit of 3 and 2 frames done, 2 + 1 >= 3 makes the coming frame the last.
    if (config_.frames && static_cast<int64_t>(engine_->frameCount()) + 1 >= *config_.frames) return true;
    // The 1e-9 absorbs rounding, so a sum a hair below the limit does not cost an extra frame.
    if (config_.seconds && engine_->time().unscaledTimeD() + nextDt + 1e-9 >= *config_.seconds) return true;
    return false;
}

int App::run(const std::function<void(Engine&)>& boot) {
    Log::setLevel(config_.logLevel);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    gSignalled = false;

    registerEngineComponents();
    engine_ = std::make_unique<Engine>(config_);
    Engine& e = *engine_;
    Platform& pf = e.service<Platform>();
    if (pf.headless()) {
        Vec2i s = pf.screenSize();
        Log::info("running headless at {}x{}", s.x, s.y);
    } else {
        Log::openFile(e.files().dataPath("nightwave.log"));
    }
    if (boot) diag::guarded("boot", [&] { boot(e); });

    FrameClock clock;
    const bool fixed = config_.fixedDt || pf.headless();
    const double fixedDt = config_.fixedDt ? *config_.fixedDt : static_cast<double>(1.0f / 60.0f);
    bool failed = false;
    while (!gSignalled && !e.quitRequested()) {
        if (!pf.headless()) clock.waitUntilDue(e.time().targetFrameRate()); // windows keep real time
        double measured = clock.beginFrame(e.time().targetFrameRate());
        double dt = fixed ? fixedDt : measured;
        bool last = stopsAfter(dt);
        if (last) e.service<Renderer>().markLastFrame();
        e.frame(dt);
        if (last) break;
    }
    if (gSignalled) Log::info("stopped by a signal");
    // However the run ended, the game hears that it quits (and saves what it holds).
    e.finishQuit();
    // A requested screenshot that does not exist by now turns the exit code into 1.
    if (!config_.screenshot.empty() && !FileSys::fileExists(config_.screenshot)) {
        Log::error("no screenshot was written to {}", config_.screenshot);
        failed = true;
    }
    // The engine goes before the log file closes, so messages from its teardown can still be
    // written.
    engine_.reset();
    Log::closeFile();
    return failed ? 1 : 0;
}

} // namespace plat
