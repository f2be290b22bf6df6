/*
 * Runs the whole program: run() picks the devices, creates the engine, boots the game and calls
 * frame() until shouldStop() says so. The per-frame work sits in phase hooks that installHooks()
 * registers with this App as owner. The hooks and run() share State, which carries the event pump,
 * the input script, pending focus and pause changes, and the captured picture. The exit code is 1
 * when the input script cannot be loaded or a requested screenshot fails.
 */
#include "platform/core/App.h"

#include <atomic>
#include <csignal>
#include <thread>

#include "platform/core/Platform.h"
#include "platform/core/Diag.h"
#include "platform/sys/Log.h"
#include "platform/time/FrameClock.h"

namespace plat {

namespace {
std::atomic<bool> gSignalled{false};
// The handler just sets an atomic flag, because little else may be done inside a signal handler;
// the main loop acts on it between frames.
extern "C" void onSignal(int) { gSignalled = true; }

void forwardToGui(const void* ev, void* user) { static_cast<ImGuiBackend*>(user)->processEvent(ev); }
} // namespace

struct App::State {
    std::unique_ptr<SdlEventPump> pump;
    std::optional<InputScript> script;
    std::optional<bool> focusChange;
    std::optional<bool> pauseChange;
    FrameClock clock;
    TexturePtr shot;
    bool failed = false;
};

App::App(EngineConfig config) : config_(std::move(config)), state_(std::make_unique<State>()) {}

App::~App() {
    // state_ is declared after engine_ and would be destroyed first, yet the engine's hooks hold
    // references into it, so the engine goes first by hand.
    engine_.reset();
}

bool App::shouldStop() const {
    if (gSignalled || engine_->quitRequested()) return true;
    if (config_.frames && static_cast<int64_t>(engine_->frameCount()) >= *config_.frames) return true;
    // The slack of 1e-9 absorbs rounding in the summed frame times: a total of 0.9999999995 counts
    // as having reached a limit of 1.
    if (config_.seconds && engine_->time().unscaledTimeD() + 1e-9 >= *config_.seconds) return true;
    return false;
}

void App::installHooks() {
    Engine& e = *engine_;
    Platform& pf = e.service<Platform>();
    State& st = *state_;

    e.addPhaseHook(Phase::Input, [this, &e, &pf, &st] {
        Input& in = pf.input();
        in.beginFrame();
        if (config_.rotateAtFrame && static_cast<int64_t>(e.frameCount()) == *config_.rotateAtFrame) {
            pf.video().rotateSurface();
            Log::info("surface rotated to {}x{}", pf.screenSize().x, pf.screenSize().y);
        }
        // Set after a possible rotation, so that input in this frame already uses the new size.
        in.setScreenSize(pf.screenSize());
        AppEvents ev;
        if (st.pump) ev = st.pump->poll(in, st.script.has_value());
        if (st.script) {
            // Read after the poll, so only a change made by the script counts, and it then
            // replaces a focus event from the window.
            bool wasFocused = in.focused();
            st.script->apply(in, static_cast<int64_t>(e.frameCount()), e.time().unscaledTimeD());
            if (in.focused() != wasFocused) ev.focus = in.focused();
        }
        if (ev.quit) e.requestQuit();
        if (ev.focus) st.focusChange = ev.focus;
        if (ev.pause) st.pauseChange = ev.pause;
    }, 0, this);

    // Order -50 puts this after the engine's main-thread queue (-100) and before its message
    // delivery (100). Clearing both values afterwards makes each change go out once.
    e.addPhaseHook(Phase::Focus, [&e, &st] {
        if (st.focusChange) e.world().broadcastFocus(*st.focusChange);
        if (st.pauseChange) e.world().broadcastPause(*st.pauseChange);
        st.focusChange.reset();
        st.pauseChange.reset();
    }, -50, this);

    e.addPhaseHook(Phase::Render, [&pf] {
        pf.video().beginFrame(Color::black());
        pf.drawList().clear();
    }, -100, this);
    // Order 90 opens the GUI frame just before the engine runs the world's GUI code at 100; the
    // hook at 200 closes it and draws the sorted list.
    e.addPhaseHook(Phase::Render, [&e, &pf] { pf.gui().beginFrame(pf.screenSize(), e.time().unscaledDeltaTime()); },
                   90, this);
    e.addPhaseHook(Phase::Render, [&pf] {
        pf.gui().endFrame(pf.drawList());
        pf.drawList().sort();
        pf.video().device().execute(pf.drawList());
    }, 200, this);

    e.addPhaseHook(Phase::EndOfFrame, [this, &e, &pf, &st] {
        if (config_.screenshot.empty()) return;
        bool atFrame = config_.screenshotAt && static_cast<int64_t>(e.frameCount()) == *config_.screenshotAt;
        // Without a chosen frame, the picture is taken when the loop is about to end. The frame
        // count already includes the current frame, so with a limit of 3 the capture happens
        // during frame 3.
        if (atFrame || (!config_.screenshotAt && shouldStop())) st.shot = pf.video().readScreen();
    }, 100, this);

    e.addPhaseHook(Phase::Present, [this, &e, &pf, &st] {
        pf.video().present();
        // Headless and fixed-step runs do not wait, so they go as fast as they can.
        if (!pf.headless() && !config_.fixedDt) {
            double wait = st.clock.remaining(e.time().targetFrameRate());
            if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
        }
    }, 0, this);
}

void App::saveScreenshot() {
    if (config_.screenshot.empty()) return;
    if (!state_->shot) {
        Log::error("no frame was captured for {}", config_.screenshot);
        state_->failed = true;
        return;
    }
    if (!state_->shot->savePng(config_.screenshot)) {
        Log::error("could not write the screenshot {}", config_.screenshot);
        state_->failed = true;
        return;
    }
    Log::info("screenshot written to {}", config_.screenshot);
}

int App::run(const std::function<void(Engine&)>& boot) {
    Log::setLevel(config_.logLevel);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    gSignalled = false;

    VideoConfig vc;
    vc.width = config_.windowWidth;
    vc.height = config_.windowHeight;
    std::unique_ptr<IVideoBackend> video;
    if (!config_.headless) {
        video = WindowVideoBackend::create(vc);
        if (!video) {
            Log::warn("no window could be opened: running headless");
            // Set before the engine is built from config_, so that the engine and the checks below
            // see the real mode.
            config_.headless = true;
        }
    }
    if (config_.headless) {
        Log::info("running headless at {}x{}", config_.windowWidth, config_.windowHeight);
        video = std::make_unique<HeadlessVideoBackend>(config_.windowWidth, config_.windowHeight);
    }

    engine_ = std::make_unique<Engine>(config_);
    Engine& e = *engine_;
    if (!config_.headless) Log::openFile(e.files().dataPath("nightwave.log"));
    Platform& pf = e.service<Platform>();
    // Fetched now because the next line moves the backend away.
    SDL_Window* window = video->window();
    pf.setVideo(std::move(video));
    if (!config_.headless && !config_.noAudio) {
        if (auto mixer = MixerAudioBackend::create()) pf.setAudio(std::move(mixer));
        else Log::warn("no audio device: sound is off");
    }
    ImGuiBackend* imgui = nullptr;
    if (window) {
        if (auto g = ImGuiBackend::create(window)) {
            imgui = g.get();
            pf.setGui(std::move(g));
        }
    }
    state_->pump = std::make_unique<SdlEventPump>();
    // The pump gets a plain pointer; the platform service owns the GUI backend.
    if (imgui) state_->pump->setRawHook(forwardToGui, imgui);
    if (!config_.inputFile.empty()) {
        std::string err;
        state_->script = InputScript::load(config_.inputFile, &err);
        if (!state_->script) {
            Log::error("input script {}: {}", config_.inputFile, err);
            return 1;
        }
    }
    installHooks();
    // An exception from boot is logged and the frame loop still starts.
    if (boot) diag::guarded("boot", [&] { boot(e); });

    // Zero means that the measured time is used.
    const double fixed = config_.fixedDt ? *config_.fixedDt : (config_.headless ? 1.0f / 60.0f : 0.0);
    while (!shouldStop()) {
        double measured = state_->clock.beginFrame(e.time().targetFrameRate());
        e.frame(fixed > 0 ? fixed : measured);
    }
    if (gSignalled) Log::info("stopped by a signal");
    saveScreenshot();
    e.removePhaseHooks(this);
    engine_.reset();
    // Closed after the engine is gone, so that messages from its teardown still reach the file.
    Log::closeFile();
    return state_->failed ? 1 : 0;
}

} // namespace plat
