/*
 * Chooses a GUI backend once, then opens and closes its frame with two render-phase hooks that
 * publish it to the facade just for the time between them.
 */
#include "platform/gui/GuiService.h"

#include "platform/render/Renderer.h"

namespace plat {

GuiService::GuiService(Engine& e) : engine_(e), renderer_(e.service<Renderer>()) {
    if (renderer_.video().window()) gui_ = ImGuiBackend::create(renderer_.video().window());
    // Reached without a window or when create returned null; recording_ merely points into the
    // object gui_ owns.
    if (!gui_) {
        auto rec = std::make_unique<RecordingGui>();
        recording_ = rec.get();
        gui_ = std::move(rec);
    }
    // Between the world's onGui hooks (100) and the renderer's drawing (110).
    e.addPhaseHook(
        Phase::Render,
        [this] {
            gui_->beginFrame(renderer_.screenSize(), engine_.time().unscaledDeltaTime());
            Gui::setBackend(gui_.get());
        },
        90, this);
    e.addPhaseHook(
        Phase::Render,
        [this] {
            gui_->endFrame(renderer_.drawList());
            if (Gui::backend() == gui_.get()) Gui::setBackend(nullptr);
        },
        105, this);
}

GuiService::~GuiService() {
    // The hooks capture this, so they must go before gui_ is destroyed.
    engine_.removePhaseHooks(this);
    if (Gui::backend() == gui_.get()) Gui::setBackend(nullptr);
}

} // namespace plat
