/*
 * Starts a Platform on headless video, null audio and a recording GUI; the setters swap devices
 * and pass the new GUI or screen size on to Gui and Input.
 */
#include "platform/core/Platform.h"

namespace plat {

Platform::Platform(Engine& engine) {
    const EngineConfig& cfg = engine.config();
    video_ = std::make_unique<HeadlessVideoBackend>(cfg.windowWidth, cfg.windowHeight);
    audio_ = std::make_unique<NullAudioBackend>();
    gui_ = std::make_unique<RecordingGui>();
    Gui::setBackend(gui_.get());
    input_.setScreenSize(video_->size());
}

Platform::~Platform() {
    // Another backend may have been set since; only this object's own is cleared.
    if (Gui::backend() == gui_.get()) Gui::setBackend(nullptr);
}

Platform& Platform::get() { return Engine::get().service<Platform>(); }

void Platform::setVideo(std::unique_ptr<IVideoBackend> v) {
    video_ = std::move(v);
    input_.setScreenSize(video_->size());
}

void Platform::setGui(std::unique_ptr<IGuiBackend> g) {
    gui_ = std::move(g);
    Gui::setBackend(gui_.get());
}

} // namespace plat
